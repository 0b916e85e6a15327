// How long the page origin's request handler takes to answer vorn's two files, Brotli decoding
// included: every request decodes again, since nothing is cached.

#include "hull/serve/request.hpp"
#include "vorn/context.hpp"

#include <benchmark/benchmark.h>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr const char* origin = "hull://localhost";

hull::Bytes read_page_file(const std::string& name)
{
    std::ifstream in(std::string(VORN_PAGE_DIR) + "/" + name, std::ios::binary);
    return hull::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A figure for the wrong answer would be worthless, so each run first checks that the handler gives
// the file as it is in page/.
void serve(benchmark::State& state, const char* address, const char* file)
{
    const hull::Bytes expected = read_page_file(file);
    const hull::Response first = hull::serve_request(vorn_embedded_assets, origin, address);
    if (expected.empty() || first.status != 200 || first.body != expected) {
        state.SkipWithError(("the answer to " + std::string(address) + " is not page/" + file + " (status " +
                             std::to_string(first.status) + ", " + std::to_string(first.body.size()) + " bytes)")
                                .c_str());
        return;
    }
    for (auto _ : state) {
        hull::Response response = hull::serve_request(vorn_embedded_assets, origin, address);
        benchmark::DoNotOptimize(response.body.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * expected.size()));
}

} // namespace

BENCHMARK_CAPTURE(serve, page, "hull://localhost/", "index.html")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(serve, font, "hull://localhost/Rubik-Light.woff2", "Rubik-Light.woff2")
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

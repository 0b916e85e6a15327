// The page origin's request handler with any bytes as the request address, against vorn's real
// embedded files: every request gets one well-formed answer, and only a missing page may give 500.

#include "hull/serve/request.hpp"
#include "vorn/context.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string address = "hull://localhost/" + std::string(reinterpret_cast<const char*>(data), size);
    const hull::Response response = hull::serve_request(vorn_embedded_assets, "hull://localhost", address);
    if (response.status != 200 || response.headers.size() != 2 || response.body.empty())
        std::abort();
    return 0;
}

#include "vorn/run.hpp"

#include "hull/app.hpp"
#include "hull/base/fatal.hpp"
#include "hull/gtk/create_backend.hpp"
#include "hull/sections/opener.hpp"
#include "vorn/context.hpp"
#include "vorn/greet.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace vorn {
namespace {

// How a failure to build the application begins, whichever part of it failed.
constexpr std::string_view build_failure = "error while running hull application: ";

// vorn's life from start to end. Each step that can fail hands back the whole message a user sees.
// The application is kept in `app`, so that it is still there when a failure ends the process.
hull::Status start_and_run(std::unique_ptr<hull::App>& app)
{
    hull::Builder builder = hull::Builder::with_defaults();
    builder.register_section([](hull::Backend& backend) {
        return hull::make_opener_section(hull::OpenerOptions{.intercept_links = true}, hull::opener_actions(backend));
    });
    builder.set_command_handler(&handle_command);

    auto context = hull::produce_context(&generate_context, vorn_embedded_assets);
    if (!context)
        return hull::Error{context.error()};

    // Building the application: its invocation key, its backend and the application itself. Any of
    // them failing is told as one failure to build. The key needs nothing else, so it comes first.
    auto invoke_key = hull::make_invoke_key();
    if (!invoke_key)
        return hull::Error{std::string(build_failure) + invoke_key.error()};
    auto backend = hull::create_backend(context.value().config.product_name);
    if (!backend)
        return hull::Error{std::string(build_failure) + backend.error()};
    auto built = builder.build(std::move(context).value(), std::move(backend).value(), std::move(invoke_key).value());
    if (!built)
        return hull::Error{std::string(build_failure) + built.error()};
    app = std::move(built).value();

    return app->run([](hull::RunEvent) {});
}

} // namespace

void run()
{
    // The one place where start-up gives up: the message goes to standard error and the process ends
    // with status 101 at once, with the windows that did open still standing, and nothing torn down.
    std::unique_ptr<hull::App> app;
    if (auto status = start_and_run(app); !status)
        hull::fatal(status.error());
}

} // namespace vorn

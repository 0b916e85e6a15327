#include "vorn/run.hpp"

#include "hull/app.hpp"
#include "hull/base/fatal.hpp"
#include "hull/sections/opener.hpp"
#include "vorn/context.hpp"
#include "vorn/greet.hpp"

namespace vorn {

void run()
{
    hull::Builder builder = hull::Builder::with_defaults();
    builder.register_section(hull::make_opener_section(hull::OpenerOptions{.intercept_links = true}));
    builder.set_command_handler(&handle_command);

    hull::Context context = hull::produce_context(&generate_context, vorn_embedded_assets);

    auto app = builder.build(std::move(context));
    if (!app)
        hull::fatal("error while running hull application: " + app.error());
    app.value()->run([](hull::RunEvent) {});
}

} // namespace vorn

#pragma once

// The application as the shell runs it: a builder that collects sections and the command handler,
// and the built application with its event loop. Start-up creates the backend and hands it in; every
// failure comes back as a value, for start-up to report.

#include "hull/backend.hpp"
#include "hull/base/names.hpp"
#include "hull/bridge/call_gate.hpp"
#include "hull/context.hpp"
#include "hull/sections/sections.hpp"
#include "hull/wiring.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hull {

// Life-cycle events reported to the application.
enum class RunEvent { ready, exit_requested, exit };
using RunEventCallback = std::function<void(RunEvent)>;

class App;

// Makes one of the application's sections on the backend it may act through.
using MakeSection = std::function<SectionPtr(Backend& backend)>;

class Builder {
public:
    // A builder with the shell's defaults: no sections of the application's, a command handler that
    // handles nothing.
    [[nodiscard]] static Builder with_defaults();

    // Adds the section `make` makes on the backend once the application is built, replacing one of the
    // same name.
    void register_section(MakeSection make);
    void set_command_handler(CommandHandler handler);

    // Builds the application on `backend`, with `invoke_key` as this run's invocation key (see
    // make_invoke_key); fails when a section does not initialise.
    [[nodiscard]] Result<std::unique_ptr<App>> build(Context context, std::unique_ptr<Backend> backend,
                                                     std::string invoke_key);

private:
    Builder() = default;

    std::vector<MakeSection> m_sections;
    CommandHandler m_command_handler;
};

class App {
public:
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Creates the windows marked for start-up once the loop is ready, then runs the loop until the
    // last window has gone. A window that cannot be created ends the loop at once, creates no further
    // window and fails with "Failed to setup app: <why>"; the windows already open stay.
    [[nodiscard]] Status run(const RunEventCallback& on_event);

    // Sends one posted message through the call gate. The backend calls this for each message.
    void receive(std::string_view message, const Caller& caller, Responder::Sink reply, ByteItems bytes = {});

    [[nodiscard]] const Context& context() const { return m_context; }
    [[nodiscard]] Backend& backend() { return *m_backend; }

private:
    friend class Builder;
    App(Context context, std::unique_ptr<Backend> backend, std::string invoke_key);

    [[nodiscard]] Status create_windows_at_start();
    [[nodiscard]] Status create_window(const WindowConfig& window);
    [[nodiscard]] std::vector<std::string> document_scripts(const WindowConfig& window) const;
    // The scripts of the shell's own script world, which every web view gets.
    [[nodiscard]] std::vector<std::string> shell_world_scripts(const WindowConfig& window) const;

    // Declared in the order they are needed, so they go in the reverse: the backend first, since its
    // windows, destroyed with it, still report pages leaving and messages arriving to the wiring; then
    // the wiring, which refers to the context.
    Context m_context;
    std::string m_invoke_key;
    std::string m_origin;
    std::unique_ptr<Wiring> m_wiring;
    std::unique_ptr<Backend> m_backend;
};

// Fresh random key for one run: 256 bits from the system's secure source, as hex; fails when that
// source cannot be read.
[[nodiscard]] Result<std::string> make_invoke_key();

} // namespace hull

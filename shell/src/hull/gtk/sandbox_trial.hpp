#pragma once

// Whether WebKit's sandbox can start on this system, found by one trial run of its launcher (see
// sandbox_trial.cpp).

namespace hull::gtk {

// Starts the trial in the background; the first call counts, later ones do nothing.
void start_sandbox_trial();

// Waits for the trial (starting it first when needed) and says whether the web process may be put
// in the sandbox. When it may not, the first call writes one line to standard error saying why.
[[nodiscard]] bool web_sandbox_usable();

} // namespace hull::gtk

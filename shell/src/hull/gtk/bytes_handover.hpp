#pragma once

// What the shell's module in the web process (web_process/bytes_module.cpp) and the UI process agree
// on when the module takes an answer's large byte item for the transport, or parks a call's (see
// bridge/parked_bytes.hpp).
//
// The module sends the web view a user message of this name whose parameter is the item's token ("s").
// The reply has the same name: its parameters are "(ht)", the index in its file-descriptor list of a
// sealed memory file holding the bytes and their count, or none when the web view has no such item.
// One memory file crosses the process boundary with its descriptor, so the bytes are written once in
// this process and read once in the web process, with no copy or mapping per piece on the way.

namespace hull::gtk {

inline constexpr char bytes_handover_message[] = "hull-take-bytes";

// The other way, a call's large byte item: the module sends a user message of this name whose
// parameters are "(ht)" as in the reply above, a sealed memory file with the item's bytes. The reply
// has the same name and parameters "(bs)": true and the token the bytes are parked under for the
// posted call to name, or false and why they were refused.
inline constexpr char bytes_park_message[] = "hull-park-bytes";

// The folder that holds the module, beside the executable in a build tree.
inline constexpr char web_process_module_folder[] = "web-process";

} // namespace hull::gtk

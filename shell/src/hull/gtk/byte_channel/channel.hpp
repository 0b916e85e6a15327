#pragma once

// The byte channel: how a large byte item crosses between the page and the shell without riding in a
// script message as base64 (see bridge/parked_bytes.hpp for why). One vocabulary, both ways:
//
// - park:  the UI process keeps an item under a one-time token for one web view;
// - take:  that web view's transport claims it by its token, once;
// - memory file: a sealed memory file carries the bytes from one process to the other with a WebKit
//   user message, written once on one side and read once on the other.
//
// An answer's large item is parked when the answer is made; the transport takes it through the shell's
// module in the web process (web_process_end.cpp), which sends the token and receives the item's
// memory file. A call's large item goes the other way: the module sends its memory file and gets back
// the token it is parked under, which the posted call names; the call gate takes it when the call
// arrives. The UI process's end is shell_end.cpp. memory_file and file_message are the part both
// processes run: they form one library that the executable and the module link.

namespace hull::gtk {

// The module asks for the item under a token: the message's parameter is the token ("s"). The reply
// has the same name: its parameters name a memory file (file_message.hpp) holding the bytes, or there
// are none when the web view has no such item.
inline constexpr char take_bytes_message[] = "hull-take-bytes";

// The module parks a call's item: the message's parameters name a memory file (file_message.hpp) with
// the bytes. The reply has the same name and parameters "(bs)": true and the token the bytes are
// parked under, or false and why they were refused.
inline constexpr char park_bytes_message[] = "hull-park-bytes";

// The folder that holds the module, beside the executable in a build tree.
inline constexpr char web_process_module_folder[] = "web-process";

} // namespace hull::gtk

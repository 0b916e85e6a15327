#pragma once

// Encoded images as commands take them in (image|from_bytes, image|from_path, and the icons of
// menu|new and menu|set_icon): their bytes read from a call or from a file, an image too large refused
// with one text (see check_encoded_image_size), and the decoding done on the worker pool (see
// base/worker_pool.hpp) before the call is settled from the main loop.
//
// Bytes a call hands in count against its page while the call waits (Later::hold_bytes), from before
// they are copied. A file is read on the worker pool, so a file on a stalled mount holds only that
// thread and never the window.

#include "hull/backend.hpp"
#include "hull/base/bytes.hpp"
#include "hull/base/result.hpp"
#include "hull/base/rgba_image.hpp"
#include "hull/bridge/invoke.hpp"
#include "hull/sections/later.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace hull {

// An image file named by its absolute path, read when the work on the worker pool starts.
struct ImageFile {
    std::string path;
};

// An encoded image still to be decoded: bytes a call handed in, or a file to read first.
using EncodedImage = std::variant<Bytes, ImageFile>;

// The encoded image a call hands in: its whole payload (bytes page script passed in place of the
// arguments object), or else its byte list `key`. Checked and counted as encoded_image_from does.
[[nodiscard]] Result<Bytes> encoded_image_arg(const Invocation& call, std::string_view key, Later& answer);

// The encoded image `value`, a byte list the call gave under `key` (an argument or an option). Its
// size is checked, and counted against the page while `answer` waits, before any of it is copied;
// refused under `key` past max_encoded_image_bytes, past the page's waiting bytes, and for an item
// that is not a byte.
[[nodiscard]] Result<Bytes> encoded_image_from(const Invocation& call, std::string_view key, const Json& value,
                                               Later& answer);

// The whole file at `path`; refused when it is not a regular file or holds more than an encoded image
// may. It blocks on the file, so it runs on the worker pool.
[[nodiscard]] Result<Bytes> read_image_file(const std::string& path);

// The call without its arguments: what an answer given later needs to name the command and the
// caller, without holding on to what the page sent.
[[nodiscard]] Invocation without_arguments(const Invocation& call);

// What a command makes of a decoded image (keeps it, or shows it as an icon), run on the main thread
// while the call's page is still there; what it returns settles the call. It is given the call
// without its arguments.
using UseDecodedImage = std::function<Result<Json>(const Invocation& call, RgbaImage image)>;

// Reads `image` (when it is a file) and decodes it on the worker pool, then settles `answer` from the
// main loop with what `use` makes of the pixels. An image that cannot be read or decoded settles an
// argument error under `key` instead: `reason_prefix` followed by the reason, which for a file that
// does not decode starts with the file's path ("`/a/b.png`: not an image that can be read: ...").
void decode_later(Backend& backend, const Invocation& call, std::string_view key, EncodedImage image,
                  std::string_view reason_prefix, Later answer, UseDecodedImage use);

} // namespace hull

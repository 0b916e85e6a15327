#include "hull/sections/image_input.hpp"

#include "hull/base/owned_fd.hpp"
#include "hull/bridge/args.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace hull {
namespace {

// The refusal of what a file is when it is not a regular file, or nothing.
std::optional<Error> not_a_regular_file(const std::string& path, const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
        return Error{"`" + path + "` is a folder, not an image file"};
    if (!S_ISREG(status.st_mode))
        return Error{"`" + path + "` is not a regular file"};
    return std::nullopt;
}

// `image` decoded, its file read first when it is one. Runs on the worker pool.
Result<RgbaImage> read_and_decode(Backend& backend, const EncodedImage& image)
{
    if (const auto* bytes = std::get_if<Bytes>(&image))
        return backend.decode_image(*bytes);
    const std::string& path = std::get<ImageFile>(image).path;
    HULL_TRY(bytes, read_image_file(path));
    auto decoded = backend.decode_image(bytes);
    if (!decoded)
        return Error{"`" + path + "`: " + decoded.error()};
    return decoded;
}

} // namespace

Result<Bytes> encoded_image_arg(const Invocation& call, std::string_view key, Later& answer)
{
    if (const auto* raw = std::get_if<Bytes>(&call.args)) {
        if (auto fits = check_encoded_image_size(raw->size()); !fits)
            return invalid_arg(call, key, fits.error());
        if (auto held = answer.hold_bytes(raw->size()); !held)
            return invalid_arg(call, key, held.error());
        return *raw;
    }
    HULL_TRY(value, required_arg(call, key));
    return encoded_image_from(call, key, *value, answer);
}

Result<Bytes> encoded_image_from(const Invocation& call, std::string_view key, const Json& value, Later& answer)
{
    const std::optional<std::uint64_t> size = byte_list_size(value);
    if (!size)
        return invalid_arg(call, key, "invalid type: " + describe_json_value(value) + ", expected an array of bytes");
    if (auto fits = check_encoded_image_size(*size); !fits)
        return invalid_arg(call, key, fits.error());
    if (auto held = answer.hold_bytes(*size); !held)
        return invalid_arg(call, key, held.error());
    return byte_items(call, key, value);
}

// The file is opened without waiting (a FIFO with no writer would hold the open itself) and judged by
// the descriptor it opened, so a rename between a look at the path and the open cannot slip a FIFO, a
// device or a folder past the check.
Result<Bytes> read_image_file(const std::string& path)
{
    struct stat status {};
    const OwnedFd descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!descriptor.valid()) {
        const int why = errno;
        if (why == ENOENT || why == ENOTDIR)
            return Error{"there is no file at `" + path + "`"};
        // What cannot be opened (a folder or a device without read permission) is named for what it
        // is, as it would be had it opened.
        if (::stat(path.c_str(), &status) == 0) {
            if (auto refused = not_a_regular_file(path, status))
                return *refused;
        }
        return Error{"`" + path + "` cannot be read: " + std::strerror(why)};
    }
    if (::fstat(descriptor.get(), &status) != 0)
        return Error{"`" + path + "` cannot be read: " + std::strerror(errno)};
    if (auto refused = not_a_regular_file(path, status))
        return *refused;

    // Read up to one byte past the limit rather than trust the size the file system reported: the
    // file may grow while it is read.
    Bytes bytes;
    std::uint8_t chunk[65536];
    while (true) {
        const ssize_t got = ::read(descriptor.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return Error{"`" + path + "` cannot be read: " + std::strerror(errno)};
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (auto fits = check_encoded_image_size(bytes.size()); !fits)
            return Error{"`" + path + "` " + fits.error()};
    }
    return bytes;
}

Invocation without_arguments(const Invocation& call) { return Invocation{call.command, Json(), call.caller}; }

void decode_later(Backend& backend, const Invocation& call, std::string_view key, EncodedImage image,
                  std::string_view reason_prefix, Later answer, UseDecodedImage use)
{
    JobFailed failed = answer.on_failure(call.command);
    backend.run_in_background(
        call.caller.webview,
        [&backend,
         call = without_arguments(call),
         key = std::string(key),
         image = std::move(image),
         reason_prefix = std::string(reason_prefix),
         answer,
         use = std::move(use)]() -> MainThreadStep {
            auto decoded = read_and_decode(backend, image);
            return [call, key, reason_prefix, answer, use, decoded = std::move(decoded)]() mutable {
                if (!decoded)
                    return answer.settle(invalid_arg(call, key, reason_prefix + decoded.error()));
                answer.settle_with([&] { return use(call, std::move(decoded).value()); });
            };
        },
        std::move(failed));
}

} // namespace hull

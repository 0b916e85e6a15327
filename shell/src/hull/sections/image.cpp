#include "hull/sections/image.hpp"

#include "hull/base/owned_fd.hpp"
#include "hull/bridge/args.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace hull {
namespace {

// The byte list `key`: an array of whole numbers from 0 to 255 with exactly `expected_size` items, or
// at most `max_size` items when no size is expected. The length is checked before any item is read,
// so an oversized array costs no copy.
Result<Bytes> byte_list_arg(const Invocation& call, std::string_view key, std::optional<std::uint64_t> expected_size,
                            std::uint64_t max_size)
{
    HULL_TRY(value, required_arg(call, key));
    const std::optional<std::uint64_t> size = byte_list_size(*value);
    if (!size)
        return invalid_arg(call, key, "invalid type: " + describe_json_value(*value) + ", expected an array of bytes");
    const std::uint64_t count = *size;
    if (expected_size && count != *expected_size)
        return invalid_arg(call,
                           key,
                           "holds " + std::to_string(count) + " bytes, but the size needs " +
                               std::to_string(*expected_size));
    if (count > max_size)
        return invalid_arg(call,
                           key,
                           "holds " + std::to_string(count) + " bytes, more than the " + std::to_string(max_size) +
                               " it may hold");
    return byte_items(call, key, *value);
}

// The whole file at `path`; refused when it is not a regular file or too large to be an image the
// shell reads. Runs on a background thread: a file on a stalled network or FUSE mount holds only that
// thread. The file is opened without waiting (a FIFO with no writer would hold the open itself) and
// judged by the descriptor it opened, so a rename between a look at the path and the open cannot slip
// a FIFO, a device or a folder past the check.
Result<Bytes> read_image_file(const std::string& path)
{
    const auto refused = [&](const struct stat& status) -> std::optional<Error> {
        if (S_ISDIR(status.st_mode))
            return Error{"`" + path + "` is a folder, not an image file"};
        if (!S_ISREG(status.st_mode))
            return Error{"`" + path + "` is not a regular file"};
        return std::nullopt;
    };
    struct stat status {};
    const OwnedFd descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!descriptor.valid()) {
        const int why = errno;
        if (why == ENOENT || why == ENOTDIR)
            return Error{"there is no file at `" + path + "`"};
        // What cannot be opened (a folder or a device without read permission) is named for what it
        // is, as it would be had it opened.
        if (::stat(path.c_str(), &status) == 0) {
            if (auto error = refused(status))
                return *error;
        }
        return Error{"`" + path + "` cannot be read: " + std::strerror(why)};
    }
    if (::fstat(descriptor.get(), &status) != 0)
        return Error{"`" + path + "` cannot be read: " + std::strerror(errno)};
    if (auto error = refused(status))
        return *error;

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
        if (bytes.size() > max_encoded_image_bytes)
            return Error{"`" + path + "` is larger than the " + std::to_string(max_encoded_image_bytes >> 20) +
                         " MiB an image file may be"};
    }
    return bytes;
}

// The call without its arguments: what an answer given later needs to name the command and the
// caller, without holding on to what the page sent.
Invocation without_arguments(const Invocation& call) { return Invocation{call.command, Json(), call.caller}; }

} // namespace

ImageSection::ImageSection(std::shared_ptr<ResourceTable> resources, Backend& backend)
    : Section("image",
              {
                  {"new", row<&ImageSection::make>(this)},
                  {"from_bytes", row<&ImageSection::from_bytes>(this)},
                  {"from_path", row<&ImageSection::from_path>(this)},
                  {"rgba", row<&ImageSection::rgba>(this)},
                  {"size", row<&ImageSection::size>(this)},
              })
    , m_resources(std::move(resources))
    , m_backend(backend)
{
}

Result<Json> ImageSection::make(const Invocation& call)
{
    HULL_TRY(width, u32_arg(call, "width"));
    HULL_TRY(height, u32_arg(call, "height"));
    if (auto fits = check_image_size(width, height); !fits)
        return invalid_arg(call, width == 0 ? "width" : "height", fits.error());
    const std::uint64_t length = std::uint64_t{width} * height * 4;
    HULL_TRY(rgba, byte_list_arg(call, "rgba", length, length));
    return keep(call, "rgba", RgbaImage{width, height, std::move(rgba)});
}

Result<Bytes> ImageSection::encoded_arg(const Invocation& call, Later& answer)
{
    // The encoded image as the call's whole payload, or as the byte list `bytes`. Its size is checked,
    // and counted against the page while the call waits, before any of it is copied.
    const auto held = [&](std::uint64_t size) -> Status {
        if (size > max_encoded_image_bytes)
            return invalid_arg(call,
                               "bytes",
                               "holds " + std::to_string(size) + " bytes, more than the " +
                                   std::to_string(max_encoded_image_bytes) + " it may hold");
        if (auto counted = answer.hold_bytes(size); !counted)
            return invalid_arg(call, "bytes", counted.error());
        return Ok{};
    };
    if (const auto* raw = std::get_if<Bytes>(&call.args)) {
        HULL_CHECK(held(raw->size()));
        return *raw;
    }
    HULL_TRY(value, required_arg(call, "bytes"));
    const std::optional<std::uint64_t> size = byte_list_size(*value);
    if (!size)
        return invalid_arg(
            call, "bytes", "invalid type: " + describe_json_value(*value) + ", expected an array of bytes");
    HULL_CHECK(held(*size));
    return byte_items(call, "bytes", *value);
}

void ImageSection::from_bytes(const Invocation& call, Later answer)
{
    auto encoded = encoded_arg(call, answer);
    if (!encoded)
        return answer.settle(Error{encoded.error()});
    m_backend.run_in_background(
        call.caller.webview,
        [this, call = without_arguments(call), encoded = std::move(encoded).value(), answer]() -> MainThreadStep {
            auto image = m_backend.decode_image(encoded);
            return [this, call, answer, image = std::move(image)]() mutable {
                if (!image)
                    return answer.settle(invalid_arg(call, "bytes", image.error()));
                answer.settle_with([&] { return keep(call, "bytes", std::move(image).value()); });
            };
        },
        answer.on_failure(call.command));
}

void ImageSection::from_path(const Invocation& call, Later answer)
{
    auto path = string_arg(call, "path");
    if (!path)
        return answer.settle(Error{path.error()});
    if (!std::filesystem::path(path.value()).is_absolute())
        return answer.settle(invalid_arg(call, "path", "`" + path.value() + "` is not an absolute path"));
    m_backend.run_in_background(
        call.caller.webview,
        [this, call = without_arguments(call), path = std::move(path).value(), answer]() -> MainThreadStep {
            auto image = [&]() -> Result<RgbaImage> {
                HULL_TRY(bytes, read_image_file(path));
                auto decoded = m_backend.decode_image(bytes);
                if (!decoded)
                    return Error{"`" + path + "`: " + decoded.error()};
                return decoded;
            }();
            return [this, call, answer, image = std::move(image)]() mutable {
                if (!image)
                    return answer.settle(invalid_arg(call, "path", image.error()));
                answer.settle_with([&] { return keep(call, "path", std::move(image).value()); });
            };
        },
        answer.on_failure(call.command));
}

void ImageSection::rgba(const Invocation& call, Later answer) const
{
    auto image = resource_arg<ImageResource>(call, *m_resources);
    if (!image)
        return answer.settle(Error{image.error()});
    // The pixels are lent, not copied: an image's pixels never change once it is made, and the copy
    // that carries them to the page is written off the main thread when the page takes them. Lent, they
    // live as long as the answer waits, even when the page closes the image meanwhile.
    const std::shared_ptr<ImageResource>& held = image.value();
    answer.settle_bytes(SharedBytes(held, &held->pixels.rgba));
}

Result<Json> ImageSection::size(const Invocation& call) const
{
    HULL_TRY(image, resource_arg<ImageResource>(call, *m_resources));
    return Json{{"width", image->pixels.width}, {"height", image->pixels.height}};
}

Result<Json> ImageSection::keep(const Invocation& call, std::string_view key, RgbaImage image)
{
    auto share = m_resources->take_share(call.caller.webview, 1, image.rgba.size());
    if (!share)
        return invalid_arg(call, key, share.error());
    HULL_TRY(
        id,
        m_resources->add(call.caller.webview,
                         std::make_shared<ImageResource>(ImageResource{std::move(image), std::move(share).value()})));
    return Json(id);
}

} // namespace hull

#include "hull/sections/image.hpp"

#include "hull/bridge/args.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>

namespace hull {
namespace {

// The byte list `key`: an array of whole numbers from 0 to 255 with exactly `expected_size` items, or
// at most `max_size` items when no size is expected. The length is checked before any item is read,
// so an oversized array costs no copy.
Result<Bytes> byte_list_arg(const Invocation& call, std::string_view key, std::optional<std::uint64_t> expected_size,
                            std::uint64_t max_size)
{
    HULL_TRY(value, required_arg(call, key));
    if (!value->is_array())
        return invalid_arg(call, key, "invalid type: " + describe_json_value(*value) + ", expected an array of bytes");
    const std::uint64_t count = value->size();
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

// The whole file at `path`, read now; refused when it is not a regular file or too large to be an
// image the shell reads.
Result<Bytes> read_image_file(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found)
        return Error{"there is no file at `" + path + "`"};
    if (error)
        return Error{"`" + path + "` cannot be read: " + error.message()};
    if (status.type() == fs::file_type::directory)
        return Error{"`" + path + "` is a folder, not an image file"};
    if (status.type() != fs::file_type::regular)
        return Error{"`" + path + "` is not a regular file"};

    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return Error{"`" + path + "` cannot be read: " + std::strerror(errno)};
    // Read up to one byte past the limit rather than trust the size the folder reported: the file
    // may grow between the two looks.
    Bytes bytes;
    std::uint8_t chunk[65536];
    while (true) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > max_encoded_image_bytes)
            return Error{"`" + path + "` is larger than the " + std::to_string(max_encoded_image_bytes >> 20) +
                         " MiB an image file may be"};
        if (got < sizeof chunk)
            break;
    }
    if (std::ferror(file.get()))
        return Error{"`" + path + "` cannot be read: " + std::strerror(errno)};
    return bytes;
}

} // namespace

ImageSection::ImageSection(std::shared_ptr<ResourceTable> resources, Backend& backend)
    : Section("image",
              {
                  {"new", [this](const Invocation& call) { return make(call); }},
                  {"from_bytes", [this](const Invocation& call) { return from_bytes(call); }},
                  {"from_path", [this](const Invocation& call) { return from_path(call); }},
                  {"rgba", [this](const Invocation& call) { return rgba(call); }},
                  {"size", [this](const Invocation& call) { return size(call); }},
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

Result<Json> ImageSection::from_bytes(const Invocation& call)
{
    // The encoded image as the call's whole payload, or as the byte list `bytes`.
    Bytes list;
    std::span<const std::uint8_t> encoded;
    if (const auto* raw = std::get_if<Bytes>(&call.args)) {
        if (raw->size() > max_encoded_image_bytes)
            return invalid_arg(call,
                               "bytes",
                               "holds " + std::to_string(raw->size()) + " bytes, more than the " +
                                   std::to_string(max_encoded_image_bytes) + " it may hold");
        encoded = *raw;
    } else {
        HULL_TRY(items, byte_list_arg(call, "bytes", std::nullopt, max_encoded_image_bytes));
        list = std::move(items);
        encoded = list;
    }
    auto image = m_backend.decode_image(encoded);
    if (!image)
        return invalid_arg(call, "bytes", image.error());
    return keep(call, "bytes", std::move(image).value());
}

Result<Json> ImageSection::from_path(const Invocation& call)
{
    HULL_TRY(path, string_arg(call, "path"));
    if (!std::filesystem::path(path).is_absolute())
        return invalid_arg(call, "path", "`" + path + "` is not an absolute path");
    auto bytes = read_image_file(path);
    if (!bytes)
        return invalid_arg(call, "path", bytes.error());
    auto image = m_backend.decode_image(bytes.value());
    if (!image)
        return invalid_arg(call, "path", "`" + path + "`: " + image.error());
    return keep(call, "path", std::move(image).value());
}

Result<Json> ImageSection::rgba(const Invocation& call) const
{
    HULL_TRY(image, resource_arg<ImageResource>(call, *m_resources));
    return Json(image->pixels.rgba);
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

#include "hull/sections/image.hpp"

#include "hull/bridge/args.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace hull {
namespace {

// The byte list `key`: an array of whole numbers from 0 to 255 with exactly `expected_size` items. The
// length is checked before any item is read, so an array of the wrong length costs no copy.
Result<Bytes> byte_list_arg(const Invocation& call, std::string_view key, std::uint64_t expected_size)
{
    HULL_TRY(value, required_arg(call, key));
    const std::optional<std::uint64_t> size = byte_list_size(*value);
    if (!size)
        return invalid_arg(call, key, "invalid type: " + describe_json_value(*value) + ", expected an array of bytes");
    if (*size != expected_size)
        return invalid_arg(call,
                           key,
                           "holds " + std::to_string(*size) + " bytes, but the size needs " +
                               std::to_string(expected_size));
    return byte_items(call, key, *value);
}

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
    HULL_TRY(rgba, byte_list_arg(call, "rgba", length));
    return keep(call, "rgba", RgbaImage{width, height, std::move(rgba)});
}

void ImageSection::from_bytes(const Invocation& call, Later answer)
{
    auto encoded = encoded_image_arg(call, "bytes", answer);
    if (!encoded)
        return answer.settle(Error{encoded.error()});
    decode_later(m_backend, call, "bytes", std::move(encoded).value(), {}, std::move(answer), keeper("bytes"));
}

void ImageSection::from_path(const Invocation& call, Later answer)
{
    auto path = string_arg(call, "path");
    if (!path)
        return answer.settle(Error{path.error()});
    if (!std::filesystem::path(path.value()).is_absolute())
        return answer.settle(invalid_arg(call, "path", "`" + path.value() + "` is not an absolute path"));
    decode_later(m_backend, call, "path", ImageFile{std::move(path).value()}, {}, std::move(answer), keeper("path"));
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

UseDecodedImage ImageSection::keeper(std::string_view key)
{
    return [this, key](const Invocation& call, RgbaImage image) { return keep(call, key, std::move(image)); };
}

} // namespace hull

/*
 * Turns the icon a call gives into a MenuIcon in two steps. read picks the form from the JSON
 * value: a string is a theme name, a whole number a rid, a byte list an encoded image. when_ready
 * then runs the caller's finish step, directly for the first two and after decoding for the third.
 * Both paths that yield pixels take a page share, which travels inside the icon.
 */
#include "hull/sections/menu_icon.hpp"

#include "hull/bridge/args.hpp"
#include "hull/sections/image.hpp"
#include "hull/sections/image_input.hpp"

#include <limits>
#include <string>
#include <utility>

namespace hull {

MenuIconInput::MenuIconInput(std::shared_ptr<ResourceTable> resources, Backend& backend)
    : m_resources(std::move(resources))
    , m_backend(backend)
{
}

Result<GivenIcon> MenuIconInput::read(const Invocation& call, std::string_view key, const Json& value,
                                      Later& answer) const
{
    GivenIcon given;
    if (value.is_string()) {
        given.icon.theme_name = value.get<std::string>();
        if (given.icon.theme_name.empty())
            return invalid_arg(call, key, "an icon name is not empty");
        return given;
    }
    // The upper bound is the largest ResourceId, so the cast below loses nothing; a larger number
    // falls through to the type error at the end.
    if (const auto rid = whole_number(value, std::numeric_limits<ResourceId>::max())) {
        auto image = m_resources->get<ImageResource>(call.caller.webview, static_cast<ResourceId>(*rid));
        if (!image)
            return invalid_arg(call, key, image.error());
        // A copy: the image may be closed while the item still shows it.
        HULL_TRY(share, pixels_share(call, key, image.value()->pixels));
        // The share is already granted here, so an image past the page's limit is refused before
        // its pixels are copied.
        given.icon.image = image.value()->pixels;
        given.icon.share = std::move(share);
        return given;
    }
    if (byte_list_size(value)) {
        HULL_TRY(bytes, encoded_image_from(call, key, value, answer));
        given.encoded = std::move(bytes);
        return given;
    }
    return invalid_arg(call,
                       key,
                       "invalid type: " + describe_json_value(value) +
                           ", expected an image's rid, an icon name or an array of bytes");
}

void MenuIconInput::when_ready(const Invocation& call, std::string_view key, GivenIcon given, Later answer,
                               Finish finish) const
{
    if (!given.encoded)
        return answer.settle_with([&] { return finish(call, std::move(given.icon)); });
    decode_later(m_backend,
                 call,
                 key,
                 std::move(*given.encoded),
                 "the icon cannot be read: ",
                 std::move(answer),
                 // The key is kept as text of its own: the decoding outlives the call that named it.
                 [this, key = std::string(key), finish = std::move(finish)](const Invocation& named,
                                                                            RgbaImage pixels) -> Result<Json> {
                     // The size of the pixels is known only after decoding, so this path takes its
                     // share here and can still be refused, under the same key.
                     HULL_TRY(share, pixels_share(named, key, pixels));
                     MenuIcon icon;
                     icon.image = std::move(pixels);
                     icon.share = std::move(share);
                     return finish(named, std::move(icon));
                 });
}

Result<PageShare> MenuIconInput::pixels_share(const Invocation& call, std::string_view key,
                                              const RgbaImage& pixels) const
{
    // What counts is the length of the pixel buffer, not that of the encoded bytes.
    auto share = m_resources->take_share(call.caller.webview, 0, pixels.rgba.size());
    if (!share)
        return invalid_arg(call, key, share.error());
    return std::move(share).value();
}

} // namespace hull

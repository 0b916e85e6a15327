#pragma once

// The icons of icon items as calls give them (the `icon` option of menu|new, and menu|set_icon): an
// image's rid, whose pixels are copied so that closing the image leaves the icon; the name of an icon
// of the desktop's theme; or an encoded image as bytes, decoded on the worker pool as image|from_bytes
// decodes (see image_input.hpp). An icon's pixels count against the page while its item has them.

#include "hull/backend.hpp"
#include "hull/base/bytes.hpp"
#include "hull/base/page_share.hpp"
#include "hull/base/result.hpp"
#include "hull/bridge/invoke.hpp"
#include "hull/menu/menu.hpp"
#include "hull/sections/later.hpp"
#include "hull/sections/resources.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace hull {

// An icon as a call gave it: ready to show, or an encoded image still to be decoded.
struct GivenIcon {
    MenuIcon icon;
    std::optional<Bytes> encoded;
};

class MenuIconInput {
public:
    // What a command does with an icon once it is ready to show (makes the node, or changes its icon);
    // what it returns settles the call.
    using Finish = std::function<Result<Json>(const Invocation& call, MenuIcon icon)>;

    MenuIconInput(std::shared_ptr<ResourceTable> resources, Backend& backend);

    // The icon `value` the call gives under `key`; encoded bytes count against the page while `answer`
    // waits. Refused under `key` for anything that is not an icon.
    [[nodiscard]] Result<GivenIcon> read(const Invocation& call, std::string_view key, const Json& value,
                                         Later& answer) const;

    // Hands `finish` the icon and settles `answer` with what it returns: at once when the icon needs no
    // decoding, from the main loop once it is decoded otherwise. An icon that cannot be decoded answers
    // "the icon cannot be read: <why>" under `key` (a literal) instead.
    void when_ready(const Invocation& call, std::string_view key, GivenIcon given, Later answer, Finish finish) const;

private:
    // A share of the caller's page for an icon of `pixels`; refused, under `key`, past its limit.
    [[nodiscard]] Result<PageShare> pixels_share(const Invocation& call, std::string_view key,
                                                 const RgbaImage& pixels) const;

    std::shared_ptr<ResourceTable> m_resources;
    Backend& m_backend;
};

} // namespace hull

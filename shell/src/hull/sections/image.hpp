#pragma once

// The "image" section: page script makes images, which live in its web view's resource table (see
// resources.hpp) under a resource id, and reads their size and pixels back.
//
//   new        {rgba, width, height} -> rid    rgba: width × height × 4 bytes, straight RGBA, rows
//                                                top to bottom
//   from_bytes {bytes} -> rid                   an encoded image: PNG, JPEG, ICO, GIF, BMP and what
//                                                else the desktop's image library reads
//   from_path  {path} -> rid                    an absolute path to such a file
//
// from_bytes and from_path answer later: the file is read and the image decoded on a background
// thread (see base/worker_pool.hpp), so a large image or a slow file never holds the window. Their
// argument errors answer at once; an image whose page has gone by the time it is decoded is dropped.
//   rgba       {rid} -> [r, g, b, a, r, ...]   the pixels, as new takes them: a Uint8Array in page
//                                                script. The image lends them to the answer; the
//                                                copy that carries them to the page is made off the
//                                                main thread (see gtk/byte_channel/shell_end.cpp).
//   size       {rid} -> {width, height}
//
// How bytes travel: commands carry JSON, so `rgba` and `bytes` are arrays of numbers from 0 to 255
// (from a typed array: Array.from(bytes)), and `rgba` answers with such an array. from_bytes also
// takes the encoded image as the call's whole payload (a Uint8Array or ArrayBuffer passed in place
// of the arguments object), which the bridge carries as raw bytes.
//
// Limits: an image holds at most max_image_bytes of pixels (256 MiB), an encoded image or file is
// read up to max_encoded_image_bytes (64 MiB); more is refused with an argument error, as is a length
// that does not match the size, data the image library cannot read, a folder or a path to nothing.
// Every image counts against its page's limits (page_limits.hpp): images, menus and items together,
// and the pixel bytes of images and icons together. While from_bytes and from_path wait, each counts
// as a waiting call of its page, and from_bytes's encoded bytes as bytes waiting; past either limit
// the call is refused at once. Their work not yet started is dropped when the page goes; work that
// fails outright (out of memory) answers "command `from_bytes` could not finish: ...".

#include "hull/backend.hpp"
#include "hull/base/rgba_image.hpp"
#include "hull/sections/image_input.hpp"
#include "hull/sections/resources.hpp"
#include "hull/sections/section.hpp"

#include <memory>
#include <string_view>

namespace hull {

// An image as the resource table keeps it.
struct ImageResource {
    static constexpr std::string_view resource_kind = "image";
    RgbaImage pixels;
    PageShare share; // the image and its pixel bytes, counted against its page
};

class ImageSection final : public Section {
public:
    ImageSection(std::shared_ptr<ResourceTable> resources, Backend& backend);

private:
    [[nodiscard]] Result<Json> make(const Invocation& call);
    // Decode (and for from_path read) on a background thread; they answer later.
    void from_bytes(const Invocation& call, Later answer);
    void from_path(const Invocation& call, Later answer);
    void rgba(const Invocation& call, Later answer) const;
    [[nodiscard]] Result<Json> size(const Invocation& call) const;

    // Keeps `image` in the caller's web view and answers its id; refused, under `key`, when the page
    // may hold no more.
    [[nodiscard]] Result<Json> keep(const Invocation& call, std::string_view key, RgbaImage image);
    // keep, for an image decoded later (see image_input.hpp); `key` names a literal.
    [[nodiscard]] UseDecodedImage keeper(std::string_view key);

    std::shared_ptr<ResourceTable> m_resources;
    Backend& m_backend;
};

} // namespace hull

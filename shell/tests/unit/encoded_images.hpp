#pragma once

// A small image and its encodings, made with GdkPixbuf (which needs no display), for the tests of
// decoding and of the image section.

#include "hull/base/bytes.hpp"
#include "hull/base/rgba_image.hpp"

#include <algorithm>
#include <cstdint>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

namespace hull::testing {

// 3 × 2 pixels, each with its own colour and alpha, so a swapped channel or row shows.
inline const RgbaImage sample{3, 2, {255, 0,  0,  255, 0,  255, 0,  128, 0,  0,   255, 0, //
                                     10,  20, 30, 40,  50, 60,  70, 80,  90, 100, 110, 255}};

// `image` encoded by GdkPixbuf as `format` ("png", "ico", ...).
inline Bytes encode(const RgbaImage& image, const char* format)
{
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width), static_cast<int>(image.height));
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (std::uint32_t y = 0; y < image.height; ++y)
        std::copy_n(image.rgba.begin() + y * image.width * 4, image.width * 4, pixels + y * stride);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr));
    Bytes bytes(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

} // namespace hull::testing

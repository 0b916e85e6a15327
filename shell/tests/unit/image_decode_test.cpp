// Decoding with GdkPixbuf (which needs no display): a PNG and an ICO round trip, and damaged and lying
// images refused with the reason.

#include "encoded_images.hpp"
#include "hull/gtk/image_decode.hpp"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

using hull::Bytes;
using hull::testing::encode;
using hull::testing::sample;

// The CRC-32 a PNG chunk ends with (over its type and data).
std::uint32_t png_crc(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

// `png` with the size its header names changed to `width` × `height`, with a valid checksum: a PNG
// that lies about its size.
Bytes with_header_size(Bytes png, std::uint32_t width, std::uint32_t height)
{
    // Signature (8), chunk length (4), "IHDR" (4), then width and height, big-endian.
    const auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    put(29, png_crc(png.data() + 12, 17)); // over "IHDR" and its 13 bytes of data
    return png;
}

std::string decode_error(const Bytes& bytes)
{
    const auto decoded = hull::gtk::decode_image_with_pixbuf(bytes);
    return decoded ? "decoded" : decoded.error();
}

TEST(DecodeImage, APngOrIcoComesBackAsTheSameStraightRgbaPixels)
{
    for (const char* format : {"png", "ico"}) {
        SCOPED_TRACE(format);
        const auto decoded = hull::gtk::decode_image_with_pixbuf(encode(sample, format));
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded.value().width, sample.width);
        EXPECT_EQ(decoded.value().height, sample.height);
        // The fully transparent pixel's colour is not kept by every format; its alpha is.
        Bytes expected = sample.rgba, got = decoded.value().rgba;
        ASSERT_EQ(got.size(), expected.size());
        std::fill_n(expected.begin() + 8, 3, 0);
        std::fill_n(got.begin() + 8, 3, 0);
        EXPECT_EQ(got, expected);
    }
}

TEST(DecodeImage, RefusesWhatIsNotAWholeImageOfASizeTheShellHolds)
{
    const Bytes png = encode(sample, "png");
    const std::string unreadable = "not an image that can be read: ";
    EXPECT_TRUE(decode_error({}).starts_with(unreadable)) << decode_error({});
    EXPECT_TRUE(decode_error({'h', 'e', 'l', 'l', 'o'}).starts_with(unreadable));
    const Bytes truncated(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    EXPECT_TRUE(decode_error(truncated).starts_with(unreadable)) << decode_error(truncated);
    // A header naming more pixels than the data holds: refused however the loader takes it.
    EXPECT_EQ(decode_error(with_header_size(png, 300, 200)),
              unreadable + "its data ends before the last of the rows its header names");
    EXPECT_EQ(decode_error(with_header_size(png, 100000, 100000)),
              "100000 × 100000 pixels are more than an image may hold (256 MiB of pixels, 67108864 pixels)");
    EXPECT_EQ(decode_error(with_header_size(png, 8193, 8192)),
              "8193 × 8192 pixels are more than an image may hold (256 MiB of pixels, 67108864 pixels)");
}

} // namespace

/*
 * Checks the sizes of raw and encoded images against the limits in the header, answering with a
 * status whose error text names the offending size or the limit.
 */
#include "hull/base/rgba_image.hpp"

#include <string>

namespace hull {

Status check_image_size(std::uint64_t width, std::uint64_t height)
{
    const std::string dimensions = std::to_string(width) + " × " + std::to_string(height) + " pixels";
    if (width == 0 || height == 0)
        return Error{dimensions + ": an image is at least 1 pixel wide and high"};
    // Each side alone within the limit keeps the product below 2^64.
    const std::uint64_t max_pixels = max_image_bytes / 4;
    // The limit is 2^26 pixels, so two sides that pass the first tests multiply to at most 2^52.
    // 8192 × 8192 is exactly 2^26 and passes; 8193 × 8192 does not.
    if (width > max_pixels || height > max_pixels || width * height > max_pixels)
        return Error{dimensions + " are more than an image may hold (" + std::to_string(max_image_bytes >> 20) +
                     " MiB of pixels, " + std::to_string(max_pixels) + " pixels)"};
    return Ok{};
}

Status check_encoded_image_size(std::uint64_t size)
{
    if (size > max_encoded_image_bytes)
        return Error{"holds more than the " + std::to_string(max_encoded_image_bytes) +
                     " bytes an encoded image may have"};
    return Ok{};
}

} // namespace hull

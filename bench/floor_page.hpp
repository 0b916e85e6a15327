#pragma once

// The page files as the floor host serves them: raw bytes compiled in, no compression, so serving
// costs nothing beyond handing WebKit a pointer.

#include <array>
#include <cstddef>

struct FloorFile {
    const char* path; // the request path, for example "/index.html"
    const char* content_type;
    const unsigned char* data;
    std::size_t size;
};

// The page first: any path the table does not hold is answered with it.
extern const std::array<FloorFile, 2> floor_files;

#pragma once

#include <cstdint>
#include <vector>

namespace hull {

// Raw bytes: a decoded page file, a binary command payload.
using Bytes = std::vector<std::uint8_t>;

} // namespace hull

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace hull {

// Raw bytes: a decoded page file, a binary command payload.
using Bytes = std::vector<std::uint8_t>;

// Bytes that several owners read and nobody changes: an answer's pixels lent from the image that holds
// them, for as long as they wait to be taken, instead of a copy made on the main thread.
using SharedBytes = std::shared_ptr<const Bytes>;

[[nodiscard]] inline SharedBytes shared_bytes(Bytes bytes) { return std::make_shared<Bytes>(std::move(bytes)); }

// The bytes `shared` holds, as bytes of one's own: moved out when nobody else holds them (a call's
// item that waited on its own), copied otherwise. Every SharedBytes is made from bytes that can
// change (shared_bytes, or an alias of an image's pixels), so moving out of the only holder is sound.
[[nodiscard]] inline Bytes owned_bytes(SharedBytes shared)
{
    if (!shared)
        return {};
    if (shared.use_count() == 1)
        return std::move(const_cast<Bytes&>(*shared));
    return *shared;
}

} // namespace hull

#pragma once

// A version number as Semantic Versioning 2.0.0 writes it: "1.2.0", "2.0.0-rc.1+build.5".

#include "hull/base/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace hull {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build;

    [[nodiscard]] static Result<SemVer> parse(std::string_view text);
    [[nodiscard]] std::string to_string() const;
    bool operator==(const SemVer&) const = default;
};

} // namespace hull

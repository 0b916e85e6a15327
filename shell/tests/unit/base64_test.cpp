// Base64 as byte items cross the web view's script messages: exactly what an encoder writes decodes,
// and encoding gives that text back.

#include "hull/base/base64.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using hull::Bytes;

TEST(Base64, DecodesExactlyWhatAnEncoderWritesAndEncodesBackTheSame)
{
    struct Case {
        std::string_view text;
        std::optional<Bytes> bytes;
    };
    const std::vector<Case> cases{
        {"", Bytes{}},
        {"AA==", Bytes{0x00}},
        {"AAE=", Bytes{0x00, 0x01}},
        {"AAEC", Bytes{0x00, 0x01, 0x02}},
        {"/+8=", Bytes{0xFF, 0xEF}},
        {"aGVsbG8gd29ybGQ=", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"A", std::nullopt},
        {"AAE", std::nullopt}, // padding left out
        {"AA=", std::nullopt},
        {"A===", std::nullopt},
        {"====", std::nullopt},
        {"AB==", std::nullopt}, // bits after the last byte set
        {"AAF=", std::nullopt},
        {"AB=C", std::nullopt},
        {"AA==AA==", std::nullopt},
        {"AA ==", std::nullopt},
        {"AA-_", std::nullopt}, // the URL alphabet is not this one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(hull::base64_decode(c.text), c.bytes);
        if (c.bytes) {
            EXPECT_EQ(hull::base64_encode(*c.bytes), c.text);
        }
    }
    Bytes every(256 * 3 + 1);
    for (std::size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(hull::base64_decode(hull::base64_encode(every)), every);
}

} // namespace

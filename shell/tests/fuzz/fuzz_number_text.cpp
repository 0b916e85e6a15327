// shortest_number_text for any double: the text reads back to the same value (sign of zero included),
// has the promised layout (no "+", no ".0", no trailing zeros after a point), and no text with fewer
// significant digits reads back to it.

#include "hull/bridge/args.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool well_formed(const std::string& text)
{
    std::size_t i = text[0] == '-' ? 1 : 0;
    const std::size_t digits_start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == digits_start)
        return false;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction_start = ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == fraction_start || text[i - 1] == '0')
            return false;
    }
    if (i < text.size() && text[i] == 'e') {
        ++i;
        if (i < text.size() && text[i] == '-')
            ++i;
        const std::size_t exponent_start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == exponent_start || text[exponent_start] == '0')
            return false;
    }
    return i == text.size();
}

int significant_digits(const std::string& text)
{
    std::string digits;
    for (char c : text.substr(0, text.find('e'))) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits.push_back(c);
    }
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 1;
    const auto last = digits.find_last_not_of('0');
    return static_cast<int>(last - first + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size != sizeof(double))
        return 0;
    double value;
    std::memcpy(&value, data, sizeof value);
    if (!std::isfinite(value))
        return 0;

    const std::string text = hull::shortest_number_text(value);
    const double back = std::strtod(text.c_str(), nullptr);
    if (back != value || std::signbit(back) != std::signbit(value) || !well_formed(text))
        std::abort();

    // One digit fewer must not be enough.
    const int digits = significant_digits(text);
    if (digits > 1) {
        char shorter[64];
        std::snprintf(shorter, sizeof shorter, "%.*e", digits - 2, value);
        if (std::strtod(shorter, nullptr) == value)
            std::abort();
    }
    return 0;
}

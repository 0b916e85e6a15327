/*
 * Turns version text into three numbers and two optional tails, and back into text. Parsing works
 * from the right end: it cuts off the build part, then the pre-release part, and counts dots only
 * in what is left, because both tails may hold dots of their own. The first part that breaks a
 * rule ends the parse with an error.
 */
#include "hull/base/semver.hpp"

#include "hull/base/text.hpp"

#include <charconv>

namespace hull {
namespace {

bool parse_number(std::string_view text, std::uint64_t& out)
{
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return false; // leading zeros are not allowed
    // For an unsigned target from_chars takes neither a sign nor leading space, and a number above
    // 2^64 - 1 sets `error`. The check on `end` refuses trailing bytes, as in "1x".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

bool valid_identifiers(std::string_view text)
{
    if (text.empty())
        return false;
    for (const std::string_view part : split(text, ".")) {
        if (part.empty())
            return false;
        for (char c : part) {
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-'))
                return false;
        }
    }
    return true;
}

} // namespace

Result<SemVer> SemVer::parse(std::string_view text)
{
    const auto fail = [&] { return Error{"invalid semantic version: " + std::string(text)}; };
    SemVer version;
    // The build part goes first because it may contain '-': in "1.2.0+a-b" the dash belongs to the
    // build, not to a pre-release.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        version.build = text.substr(plus + 1);
        if (!valid_identifiers(version.build))
            return fail();
        text = text.substr(0, plus);
    }
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        version.pre_release = text.substr(dash + 1);
        if (!valid_identifiers(version.pre_release))
            return fail();
        text = text.substr(0, dash);
    }
    const auto first = text.find('.');
    const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
    if (second == std::string_view::npos || text.find('.', second + 1) != std::string_view::npos)
        return fail();
    if (!parse_number(text.substr(0, first), version.major) ||
        !parse_number(text.substr(first + 1, second - first - 1), version.minor) ||
        !parse_number(text.substr(second + 1), version.patch))
        return fail();
    return version;
}

std::string SemVer::to_string() const
{
    std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty())
        text += "-" + pre_release;
    if (!build.empty())
        text += "+" + build;
    return text;
}

} // namespace hull

// The menu tree's own readers: accelerators as page script writes them.

#include "menu_fixture.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using hull::testing::spelled;

// Parses each text and spells the result back in one fixed form, so that different ways of writing
// an accelerator can be compared as plain strings.
TEST(ParseAccelerator, ReadsModifiersInAnySpellingAndCaseThenOneKey)
{
    // Modifiers come back in the order Ctrl, Shift, Alt, Super whatever order they were written
    // in, and letters in lower case. A "+" separates parts but can also be the key: in "Ctrl++"
    // the first one separates and the second is the key.
    const std::vector<std::pair<std::string_view, std::string_view>> accepted{
        {"Ctrl+Q", "Ctrl+q"},
        {"ctrl+shift+q", "Ctrl+Shift+q"},
        {"CONTROL+A", "Ctrl+a"},
        {"CmdOrCtrl+Shift+K", "Ctrl+Shift+k"},
        {"CommandOrControl+1", "Ctrl+1"},
        {"Alt+F4", "Alt+F4"},
        {"option+f12", "Alt+F12"},
        {"Super+x", "Super+x"},
        {"Meta+x", "Super+x"},
        {"Cmd+x", "Super+x"},
        {"Command+x", "Super+x"},
        {"Super+Alt+Shift+Ctrl+Z", "Ctrl+Shift+Alt+Super+z"},
        {"F1", "F1"},
        {"F24", "F24"},
        {"Enter", "Return"},
        {"Shift+space", "Shift+space"},
        {"Backspace", "BackSpace"},
        {"Esc", "Escape"},
        {"PageUp", "Page_Up"},
        {"pagedown", "Page_Down"},
        {"ArrowLeft", "Left"},
        {"Del", "Delete"},
        {"Ctrl+=", "Ctrl+equal"},
        {"Ctrl+,", "Ctrl+comma"},
        {"Ctrl+.", "Ctrl+period"},
        {"Ctrl+-", "Ctrl+minus"},
        {"Ctrl+/", "Ctrl+slash"},
        {"Ctrl+;", "Ctrl+semicolon"},
        {"Ctrl+'", "Ctrl+apostrophe"},
        {"Ctrl+[", "Ctrl+bracketleft"},
        {"Ctrl+]", "Ctrl+bracketright"},
        {"Ctrl+\\", "Ctrl+backslash"},
        {"Ctrl+`", "Ctrl+grave"},
        {"Ctrl+Plus", "Ctrl+plus"},
        {"Ctrl++", "Ctrl+plus"},
        {"Ctrl+Shift++", "Ctrl+Shift+plus"},
        {"+", "plus"},
    };
    for (const auto& [text, expected] : accepted) {
        SCOPED_TRACE(text);
        const auto parsed = hull::parse_accelerator(text);
        // Asserted because value() is read next; a refusal prints its reason.
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(spelled(parsed.value()), expected);
    }

    const std::string not_a_key =
        " is not a key: write a letter, a digit, a punctuation mark, F1 to F24 or a key name such as Enter or PageUp";
    const std::string not_a_modifier =
        " is not a modifier (Ctrl, Shift, Alt or Super); only the last part names the key";
    // "Ctrl+" ends in a separator with no key after it, unlike "Ctrl++" above. The last part has
    // to be a key, so a lone "Ctrl" is refused as one. Function keys run from 1 to 24 without a
    // leading zero, which rules out F0, F25 and F01.
    const std::vector<std::pair<std::string_view, std::string>> refused{
        {"", "an accelerator is not empty: write a key, such as \"Ctrl+Q\""},
        {"Ctrl+", "\"Ctrl+\" has an empty part next to a \"+\""},
        {"+A", "\"+A\" has an empty part next to a \"+\""},
        {"Ctrl++A", "\"Ctrl++A\" has an empty part next to a \"+\""},
        {"Ctrl+Foo", "`Foo` in \"Ctrl+Foo\"" + not_a_key},
        {"Ctrl", "`Ctrl` in \"Ctrl\"" + not_a_key},
        {"F25", "`F25` in \"F25\"" + not_a_key},
        {"F0", "`F0` in \"F0\"" + not_a_key},
        {"F01", "`F01` in \"F01\"" + not_a_key},
        {"Hyper+A", "`Hyper` in \"Hyper+A\"" + not_a_modifier},
        {"A+B", "`A` in \"A+B\"" + not_a_modifier},
    };
    for (const auto& [text, expected] : refused) {
        SCOPED_TRACE(text);
        const auto parsed = hull::parse_accelerator(text);
        // An accepted text becomes a string as well, so a wrong acceptance fails the comparison
        // and shows what was read.
        EXPECT_EQ(parsed ? "accepted as " + spelled(parsed.value()) : parsed.error(), expected);
    }
}

} // namespace

// The tables page scripts share with the native side reach the scripts from the native side's one copy:
// the embedded scripts carry the values of the C++ tables, and no script source keeps a copy of its own.

#include "hull/base/names.hpp"
#include "hull/desktop/folder_kind.hpp"
#include "hull/js/scripts.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

TEST(EmbeddedScripts, CarryTheNativeSidesTables)
{
    nlohmann::ordered_json directories = nlohmann::ordered_json::object();
    for (const hull::FolderKindName& entry : hull::folder_kind_names)
        directories[std::string(entry.name)] = static_cast<int>(entry.kind);
    EXPECT_TRUE(contains(hull::scripts::api, "Object.freeze(" + directories.dump() + ")")) << hull::scripts::api;

    const std::string handler = nlohmann::json(hull::message_handler_name).dump();
    EXPECT_TRUE(contains(hull::scripts::courier, "handlers[" + handler + "]")) << hull::scripts::courier;

    for (const hull::scripts::Script& script : hull::scripts::in_order) {
        SCOPED_TRACE(script.name);
        EXPECT_FALSE(contains(script.source, "__HULL_BASE_DIRECTORIES__"));
        EXPECT_FALSE(contains(script.source, "__HULL_HANDLER_NAME__"));
    }
}

TEST(EmbeddedScripts, NoScriptSourceKeepsACopyOfTheTables)
{
    // A folder kind's name as an object key ("AppData: 10", "'AppData': 10"), or the handler named
    // directly (".hull", "['hull']").
    std::string names;
    for (const hull::FolderKindName& entry : hull::folder_kind_names)
        names += (names.empty() ? "" : "|") + std::string(entry.name);
    const std::regex folder_key("['\"]?\\b(" + names + ")\\b['\"]?\\s*:\\s*\\d");
    const std::string handler(hull::message_handler_name);
    const std::regex handler_by_name("messageHandlers\\s*(\\.\\s*" + handler + "\\b|\\[\\s*['\"]" + handler +
                                     "['\"])|"
                                     "handlers\\s*(\\.\\s*" +
                                     handler + "\\b|\\[\\s*['\"]" + handler + "['\"])");

    int sources = 0;
    for (const auto& entry : std::filesystem::directory_iterator(HULL_SCRIPT_SOURCE_DIR)) {
        if (entry.path().extension() != ".js")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_FALSE(std::regex_search(text.str(), folder_key));
        EXPECT_FALSE(std::regex_search(text.str(), handler_by_name));
        ++sources;
    }
    EXPECT_EQ(sources, static_cast<int>(hull::scripts::in_order.size()));
}

} // namespace

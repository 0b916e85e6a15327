/*
 * Checks how hull::Sections picks a section and row for a call, orders the document scripts and
 * hands out settings at start. The tests build their sections through shell_with, which puts the
 * application's own sections together with the shell's over a FakeBackend. Calls then go through
 * route, which turns the answer into a short text, so one table can compare values, errors and
 * calls that no row took.
 */
#include "answer_text.hpp"
#include "fake_backend.hpp"
#include "hull/js/scripts.hpp"
#include "hull/sections/opener.hpp"
#include "hull/sections/sections.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using hull::Json;
using hull::testing::FakeBackend;

// A section of the application's with one row, which says which section answered.
class Named final : public hull::Section {
public:
    // The row's lambda keeps a string_view, not a copy, so the text behind `answer` must outlive
    // the section. The string literals passed in this test do.
    Named(std::string_view name, std::string_view answer)
        : Section(name, {{"who", [answer](const hull::Invocation&) -> hull::Result<Json> { return Json(answer); }}})
    {
    }
};

// The backend goes in by reference; the tests declare theirs before the sections, so it is
// destroyed after them.
hull::Sections shell_with(std::vector<hull::SectionPtr> application, FakeBackend& backend)
{
    const hull::Config config{.identifier = "org.vorn.vorn"};
    return hull::Sections(hull::with_shell_sections(std::move(application), config, {}, backend));
}

// "ok: <value>", "error: <text>", or "not routed" when no row took the call.
std::string route(hull::Sections& sections, std::string_view command, Json args = Json::object())
{
    // The responder writes into this local, so a row has to answer before the function returns.
    std::optional<hull::Answer> answer;
    hull::Responder responder([&](hull::Answer a) { answer = std::move(a); });
    const auto name = hull::split_plugin_command(command);
    // The split name is dereferenced unchecked: commands given to this helper need the
    // "plugin:<section>|<row>" form.
    const bool routed = sections.route(*name, {std::string(command), std::move(args), {"main", "main", ""}}, responder);
    // Being routed and being answered must agree: a row that takes the call without answering
    // fails here, and so does an answer to a call that was not routed.
    EXPECT_EQ(routed, answer.has_value());
    if (!answer)
        return "not routed";
    return hull::testing::answer_text(*answer);
}

TEST(Sections, RouteEachCallToTheFirstSectionOfItsNameAndItsRow)
{
    FakeBackend backend;
    backend.windows["main"] = {};
    std::vector<hull::SectionPtr> application;
    application.push_back(std::make_unique<Named>("mine", "mine"));
    application.push_back(std::make_unique<Named>("window", "the application's window section"));
    hull::Sections sections = shell_with(std::move(application), backend);

    struct Case {
        std::string_view command;
        std::string outcome;
    };
    // The arguments are an empty object in each case. An error about a missing `rid` or `paths`
    // therefore proves that the call reached its row, while "not routed" means that the section or
    // the row was not found.
    const std::vector<Case> cases{
        {"plugin:mine|who", "ok: mine"},
        {"plugin:window|who", "ok: the application's window section"},
        // The application's section of that name hides the shell's whole section, not just one row.
        {"plugin:window|minimize", "not routed"},
        {"plugin:path|join", "error: invalid args `paths` for command `join`: command join missing required key paths"},
        {"plugin:path|exists", "not routed"},
        {"plugin:webview|get_all_webviews", R"(ok: [{"label":"main","windowLabel":"main"}])"},
        {"plugin:resources|close",
         "error: invalid args `rid` for command `close`: command close missing required key rid"},
        {"plugin:image|size", "error: invalid args `rid` for command `size`: command size missing required key rid"},
        {"plugin:menu|text", "error: invalid args `rid` for command `text`: command text missing required key rid"},
        // Sections the shell does not have.
        {"plugin:tray|new", "not routed"},
        {"plugin:|who", "not routed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(route(sections, c.command), c.outcome);
    }
    // The window "main" exists, so a `minimize` that slipped through to the shell's window section
    // would have left an action here.
    EXPECT_TRUE(backend.performed.empty());
}

TEST(Sections, GatherDocumentScriptsInSectionOrder)
{
    FakeBackend backend;
    std::vector<hull::SectionPtr> application;
    application.push_back(hull::make_opener_section({.intercept_links = true}));
    const hull::Sections sections = shell_with(std::move(application), backend);
    // The comparison depends on order: the application's opener comes first, then the scripts of
    // the shell's sections.
    EXPECT_EQ(sections.document_scripts(),
              (std::vector<std::string_view>{
                  hull::scripts::opener_links, hull::scripts::path, hull::scripts::event, hull::scripts::drag}));
}

TEST(Sections, StartEachSectionWithItsOwnSettings)
{
    FakeBackend backend;
    // Builds a new list for each shell, because shell_with takes the list by move.
    const auto opener_sections = [] {
        std::vector<hull::SectionPtr> application;
        application.push_back(hull::make_opener_section({}));
        return application;
    };
    hull::Sections started = shell_with(opener_sections(), backend);
    // The number 5 under "window" does not stop the start, although the same value under "opener"
    // does below.
    ASSERT_TRUE(started.start(backend, Json{{"opener", Json::object()}, {"window", 5}}).ok());

    for (const Json& settings : {Json{{"opener", 5}}, Json{{"opener", "x"}, {"path", nullptr}}}) {
        SCOPED_TRACE(settings.dump());
        hull::Sections sections = shell_with(opener_sections(), backend);
        const hull::Status status = sections.start(backend, settings);
        ASSERT_FALSE(status.ok());
        // Only the start of the message is compared, so the wording after it may differ between
        // the number and the string.
        EXPECT_TRUE(status.error().starts_with("invalid settings for the opener service: expected null or an object"))
            << status.error();
    }
    // Null or an empty array in place of the whole settings object holds nothing for the opener,
    // and the start still succeeds.
    hull::Sections without_settings = shell_with(opener_sections(), backend);
    EXPECT_TRUE(without_settings.start(backend, Json()).ok());
    EXPECT_TRUE(without_settings.start(backend, Json::array()).ok());
}

} // namespace

// Which document a web view's calls come from: the steps of a load as the engine reports them, and
// when the page shown so far counts as left.

#include "hull/webview/committed_document.hpp"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

using hull::LoadStep;

// One report fed to on_load. A case's steps run in list order against a single document, so a
// later step meets the state the earlier ones left.
struct Step {
    LoadStep step;
    std::string_view address;
};

TEST(CommittedDocument, OnlyACommitMovesTheAddressAndLeavesThePage)
{
    // pages_left is the number of listener calls the steps alone must cause; the call made when
    // the web view goes is checked separately, as one more.
    struct Case {
        std::string_view description;
        std::vector<Step> steps;
        std::string_view address;
        int pages_left;
    };
    const std::vector<Case> cases{
        {"nothing loaded yet", {}, "", 0},
        {"a load under way, redirected to the shell's origin",
         {{LoadStep::started, "https://example.com/"}, {LoadStep::redirected, "hull://localhost/"}},
         "",
         0},
        {"a load that commits",
         {{LoadStep::started, "hull://localhost/"},
          {LoadStep::committed, "hull://localhost/"},
          {LoadStep::finished, "hull://localhost/"}},
         "hull://localhost/",
         1},
        {"a load that never commits after one that did (a refused download)",
         {{LoadStep::started, "hull://localhost/"},
          {LoadStep::committed, "hull://localhost/"},
          {LoadStep::started, "https://example.com/file.bin"},
          {LoadStep::redirected, "https://example.com/other.bin"}},
         "hull://localhost/",
         1},
        {"a redirect, then the commit where it ended",
         {{LoadStep::started, "https://example.com/go"},
          {LoadStep::redirected, "https://example.com/next"},
          {LoadStep::committed, "https://example.com/next"}},
         "https://example.com/next",
         1},
        {"two documents, one after the other",
         {{LoadStep::committed, "hull://localhost/"}, {LoadStep::committed, "https://example.com/"}},
         "https://example.com/",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        int pages_left = 0;
        // The listener holds a reference to the counter, which is declared first so that it
        // outlives the document. Both are new for each case, so no count carries over.
        hull::CommittedDocument document([&pages_left] { ++pages_left; });
        for (const Step& step : c.steps)
            document.on_load(step.step, step.address);
        EXPECT_EQ(document.address(), c.address);
        EXPECT_EQ(pages_left, c.pages_left);

        // The web view going takes its page with it; the address stays that of the last document.
        document.on_webview_gone();
        EXPECT_EQ(pages_left, c.pages_left + 1);
        EXPECT_EQ(document.address(), c.address);
    }
}

TEST(CommittedDocument, WithoutAListenerStillFollowsTheCommits)
{
    // A commit and the web view going both notify the listener when there is one, so these two
    // calls cover both places where a null one has to be tolerated.
    hull::CommittedDocument document(nullptr);
    document.on_load(LoadStep::committed, "hull://localhost/");
    document.on_webview_gone();
    EXPECT_EQ(document.address(), "hull://localhost/");
}

} // namespace

#pragma once

// Calls answered later: a row that waits on something outside the main thread (a file, a decode, the
// desktop) starts its work and settles the call when the work is done, from the main loop. By then
// the page that sent the call may have gone (a reload, a navigation, its window closing); its answer
// is then dropped, and what the work made is released instead of kept.
//
// A call counts against its page from the moment it is taken until it is answered or dropped: one
// waiting call, and the bytes its work holds (see page_limits.hpp). Past either limit it is refused at
// once, before any work starts.

#include "hull/base/page_share.hpp"
#include "hull/base/worker_pool.hpp"
#include "hull/bridge/invoke.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hull {

// Which page each web view shows, as a number that changes whenever its page goes away, and what of
// that page's calls waits for an answer. The labels of web views are reused across reloads, so a label
// alone cannot tell one page from the next.
class PageWatch {
public:
    [[nodiscard]] std::uint64_t page_of(std::string_view webview) const;
    // The page of `webview` has gone: calls it sent from now on belong to the next one, which starts
    // with nothing waiting.
    void page_left(std::string_view webview);

    // Counts `calls` more waiting calls holding `bytes` more against the page of `webview` for as long
    // as the share is kept; refused past max_page_waiting_calls or max_page_waiting_bytes, with the
    // error that names the limit.
    [[nodiscard]] Result<PageShare> take_waiting(std::string_view webview, std::size_t calls, std::uint64_t bytes);

private:
    struct Page {
        std::uint64_t number = 0;
        std::shared_ptr<PageTally> waiting = std::make_shared<PageTally>();
    };
    Page& page(std::string_view webview);

    std::map<std::string, Page, std::less<>> m_pages;
    std::uint64_t m_last_page = 0;
};

// The one-shot answer to a call that a row settles later. Copies share the one answer, so a handler
// may hand it to several steps of its work; the first settle wins, as with Responder. Used on the
// main thread only.
class Later {
public:
    // `pages` null: the caller's page never goes and nothing is counted (tests that run one section on
    // its own). `waiting` is the call's share of its page, given back once the call is answered or
    // dropped.
    Later(Responder responder, std::shared_ptr<PageWatch> pages, std::string_view webview, PageShare waiting = {});

    // Counts `bytes` more that the call's work holds against its page until the call is answered;
    // refused past max_page_waiting_bytes, with the error that names the limit.
    [[nodiscard]] Status hold_bytes(std::uint64_t bytes);

    // Whether the page that sent the call is still there.
    [[nodiscard]] bool page_present() const;

    // What answers the call when its background work throws (see base/worker_pool.hpp): an error
    // "command `<command>` could not finish: <why>".
    [[nodiscard]] JobFailed on_failure(std::string_view command) const;

    // Settles the call with `result`, or drops it when its page has gone.
    void settle(Result<Json> result);
    // Resolves the call with `bytes`, lent rather than copied (see Responder::resolve_bytes), or drops
    // it when its page has gone.
    void settle_bytes(SharedBytes bytes);
    // Settles the call with what `finish` returns, run only while the page is still there: `finish`
    // keeps what the work made (an image in the page's resource table). When the page has gone the
    // call is dropped, `finish` does not run, and what it would have kept goes with it.
    void settle_with(const std::function<Result<Json>()>& finish);

private:
    struct State {
        Responder responder;
        std::shared_ptr<PageWatch> pages;
        std::string webview;
        std::uint64_t page = 0;
        std::vector<PageShare> waiting;
    };
    // The call is answered (or dropped): what it counted against its page goes back.
    void done();
    std::shared_ptr<State> m_state;
};

} // namespace hull

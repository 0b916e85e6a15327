#include "hull/sections/later.hpp"

#include "hull/bridge/args.hpp"
#include "hull/sections/page_limits.hpp"

#include <utility>

namespace hull {

std::uint64_t PageWatch::page_of(std::string_view webview) const
{
    const auto it = m_pages.find(webview);
    return it == m_pages.end() ? 0 : it->second.number;
}

PageWatch::Page& PageWatch::page(std::string_view webview)
{
    auto it = m_pages.find(webview);
    if (it == m_pages.end())
        it = m_pages.emplace(std::string(webview), Page{}).first;
    return it->second;
}

void PageWatch::page_left(std::string_view webview)
{
    // The shares of the calls still under way give back to the tally they were taken from, which no
    // page counts any more.
    page(webview) = Page{++m_last_page};
}

Result<PageShare> PageWatch::take_waiting(std::string_view webview, std::size_t calls, std::uint64_t bytes)
{
    const std::shared_ptr<PageTally>& tally = page(webview).waiting;
    if (calls > max_page_waiting_calls - tally->waiting_calls)
        return Error{too_many_waiting_calls()};
    if (bytes > max_page_waiting_bytes - tally->waiting_bytes)
        return Error{too_many_waiting_bytes(tally->waiting_bytes, bytes)};
    return PageShare(tally, PageTally{.waiting_calls = calls, .waiting_bytes = bytes});
}

Later::Later(Responder responder, std::shared_ptr<PageWatch> pages, std::string_view webview, PageShare waiting)
    : m_state(std::make_shared<State>(State{std::move(responder), std::move(pages), std::string(webview), 0, {}}))
{
    m_state->waiting.push_back(std::move(waiting));
    if (m_state->pages)
        m_state->page = m_state->pages->page_of(webview);
}

Status Later::hold_bytes(std::uint64_t bytes)
{
    // A call whose page has gone is dropped whatever it holds; the page now shown does not pay for it.
    if (!m_state->pages || m_state->responder.answered() || !page_present())
        return Ok{};
    HULL_TRY(share, m_state->pages->take_waiting(m_state->webview, 0, bytes));
    m_state->waiting.push_back(std::move(share));
    return Ok{};
}

JobFailed Later::on_failure(std::string_view command) const
{
    return [answer = *this, label = std::string(command_label(command))](const std::string& why) mutable {
        answer.settle(Error{"command `" + label + "` could not finish: " + why});
    };
}

void Later::done() { m_state->waiting.clear(); }

bool Later::page_present() const
{
    return !m_state->pages || m_state->pages->page_of(m_state->webview) == m_state->page;
}

void Later::settle(Result<Json> result)
{
    // A page that has gone cannot hear its answer; the reply goes unanswered with the page.
    if (page_present())
        m_state->responder.settle(std::move(result));
    done();
}

void Later::settle_bytes(SharedBytes bytes)
{
    if (page_present())
        m_state->responder.resolve_bytes(std::move(bytes));
    done();
}

void Later::settle_with(const std::function<Result<Json>()>& finish)
{
    if (page_present() && !m_state->responder.answered())
        m_state->responder.settle(finish());
    done();
}

} // namespace hull

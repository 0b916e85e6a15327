#include "hull/sections/later.hpp"

#include <utility>

namespace hull {

std::uint64_t PageWatch::page_of(std::string_view webview) const
{
    const auto it = m_pages.find(webview);
    return it == m_pages.end() ? 0 : it->second;
}

void PageWatch::page_left(std::string_view webview)
{
    const auto it = m_pages.find(webview);
    if (it == m_pages.end())
        m_pages.emplace(std::string(webview), ++m_last_page);
    else
        it->second = ++m_last_page;
}

Later::Later(Responder responder, std::shared_ptr<const PageWatch> pages, std::string_view webview)
    : m_state(std::make_shared<State>(State{std::move(responder), std::move(pages), std::string(webview), 0}))
{
    if (m_state->pages)
        m_state->page = m_state->pages->page_of(webview);
}

bool Later::page_present() const
{
    return !m_state->pages || m_state->pages->page_of(m_state->webview) == m_state->page;
}

void Later::settle(Result<Json> result)
{
    // A page that has gone cannot hear its answer; the reply goes unanswered with the page.
    if (page_present())
        m_state->responder.settle(std::move(result));
}

void Later::settle_with(const std::function<Result<Json>()>& finish)
{
    if (page_present() && !m_state->responder.answered())
        m_state->responder.settle(finish());
}

} // namespace hull

#include "hull/webview/committed_document.hpp"

#include <utility>

namespace hull {

CommittedDocument::CommittedDocument(std::function<void()> on_page_left)
    : m_on_page_left(std::move(on_page_left))
{
}

void CommittedDocument::on_load(LoadStep step, std::string_view webview_address)
{
    // Before the commit the address names the load's target, after it the document shown: only the
    // commit moves the calls to another document.
    if (step != LoadStep::committed)
        return;
    m_address = webview_address;
    if (m_on_page_left)
        m_on_page_left();
}

void CommittedDocument::on_webview_gone()
{
    if (m_on_page_left)
        m_on_page_left();
}

} // namespace hull

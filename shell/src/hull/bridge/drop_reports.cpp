/*
 * Keeps one tally per web view: the first drops are written as they happen, later ones only raise
 * the tally, and the excess is written when the page leaves or the object is destroyed.
 */
#include "hull/bridge/drop_reports.hpp"

#include <cstdio>
#include <utility>

namespace hull {
namespace {

// A name from the page, quoted and with anything that is not valid UTF-8 replaced, so that a line
// never carries bytes a terminal would act on.
std::string as_json_text(std::string_view text)
{
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void write_to_stderr(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

DropReports::DropReports(Writer write)
    : m_write(write ? std::move(write) : Writer(&write_to_stderr))
{
}

DropReports::~DropReports()
{
    // The writer is still called here, so whatever it refers to must outlive this object.
    for (const auto& [webview, page] : m_pages)
        write_count(page);
}

void DropReports::dropped(const Caller& caller, std::string_view reason)
{
    Page& page = m_pages[caller.webview];
    page.drops += 1;
    if (page.drops > described_per_page)
        return;
    // Stored already quoted for the count line, which therefore names the address of the last
    // described drop.
    page.window = as_json_text(caller.window);
    page.url = as_json_text(caller.url);
    std::string line = "hull: dropped a command message from window " + page.window + " at " + page.url + ": ";
    line += reason;
    if (page.drops == described_per_page)
        line += " (further drops from this page are only counted)";
    m_write(line + "\n");
}

void DropReports::page_left(std::string_view webview)
{
    const auto found = m_pages.find(webview);
    if (found == m_pages.end())
        return;
    write_count(found->second);
    // Erasing restarts the tally, so the next page in this web view gets its own described lines.
    m_pages.erase(found);
}

void DropReports::write_count(const Page& page)
{
    // With 8 drops, five were described and the line reports 3 more.
    if (page.drops <= described_per_page)
        return;
    m_write("hull: dropped " + std::to_string(page.drops - described_per_page) + " more command messages from window " +
            page.window + " at " + page.url + "\n");
}

} // namespace hull

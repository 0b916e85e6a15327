#pragma once

// The diagnostics about command messages the shell drops without an answer. A page may post as many
// broken or forged messages as it likes, so a line each would let it fill standard error without
// bound: each page's first few drops are described, one line each, and the rest only counted; the
// count is written in one line when the page goes (the next document commits, or its web view goes)
// and for the pages still shown when the shell ends.

#include "hull/bridge/invoke.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace hull {

class DropReports {
public:
    using Writer = std::function<void(std::string_view line)>;

    // How many drops of one page are described one by one.
    static constexpr std::size_t described_per_page = 5;

    // Writes each line, with its newline, to `write`; by default to standard error.
    explicit DropReports(Writer write = {});
    ~DropReports();
    DropReports(const DropReports&) = delete;
    DropReports& operator=(const DropReports&) = delete;

    // A message from `caller`'s page was dropped for `reason`, which must not quote the message.
    void dropped(const Caller& caller, std::string_view reason);

    // The page shown in the web view `webview` went: its uncounted drops are written as one line.
    void page_left(std::string_view webview);

private:
    struct Page {
        std::size_t drops = 0;
        std::string window; // as the diagnostics name it
        std::string url;
    };

    void write_count(const Page& page);

    Writer m_write;
    std::map<std::string, Page, std::less<>> m_pages; // by web view
};

} // namespace hull

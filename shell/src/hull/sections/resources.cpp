/*
 * Keeps the objects page script made under their ids, and a tally for each web view of what its
 * page holds. Both get and close reach an entry through find, which checks the id, the owning web
 * view and, if asked, the kind. Leaving a page drops its entries and its tally together; the next
 * take_share then starts a new tally, while shares taken earlier were given the old one.
 */
#include "hull/sections/resources.hpp"

#include <limits>

namespace hull {

Result<ResourceId> ResourceTable::add_entry(std::string_view webview, std::string_view kind,
                                            std::shared_ptr<void> object)
{
    // Four billion objects in one run is far beyond any page; refusing beats reusing an id.
    if (m_last_id == std::numeric_limits<ResourceId>::max())
        return Error{"every resource id of this run has been handed out; restart the application"};
    // Counting up first makes 1 the first id and leaves 0 unused. The last id, 4294967295, is
    // still handed out; one more step would wrap to 0, hence the check above.
    const ResourceId id = ++m_last_id;
    // The kind is kept as a view, so its text must outlive the entry, as a static resource_kind
    // does.
    m_entries.emplace(id, Entry{std::string(webview), kind, std::move(object)});
    return id;
}

Result<const ResourceTable::Entry*> ResourceTable::find(std::string_view webview, ResourceId id,
                                                        std::string_view kind) const
{
    // The id is written out for an error only: a call of many rids looks each up.
    if (id == 0 || id > m_last_id)
        return Error{"there is no resource with id " + std::to_string(id)};
    const auto entry = m_entries.find(id);
    // An object of another web view gets the same error as a closed one.
    if (entry == m_entries.end() || entry->second.webview != webview)
        return Error{"resource " + std::to_string(id) +
                     " is not open in this web view: it was closed, or released when its page was left"};
    if (!kind.empty() && entry->second.kind != kind)
        return Error{"resource " + std::to_string(id) + " is of kind `" + std::string(entry->second.kind) + "`, not `" +
                     std::string(kind) + "`"};
    return &entry->second;
}

Status ResourceTable::close(std::string_view webview, ResourceId id)
{
    HULL_CHECK(find(webview, id, {}));
    // Drops only the table's reference; the object lives on while something else shares it.
    m_entries.erase(id);
    return Ok{};
}

void ResourceTable::release_webview(std::string_view webview)
{
    std::erase_if(m_entries, [&](const auto& item) { return item.second.webview == webview; });
    if (const auto page = m_pages.find(webview); page != m_pages.end())
        m_pages.erase(page);
}

Result<PageShare> ResourceTable::take_share(std::string_view webview, std::size_t objects, std::uint64_t pixel_bytes)
{
    auto page = m_pages.find(webview);
    if (page == m_pages.end())
        page = m_pages.emplace(std::string(webview), std::make_shared<PageTally>()).first;
    const PageTally& tally = *page->second;
    // Subtracting from the limit avoids a sum that could wrap around, and relies on the tally
    // never passing the limit. With 65530 objects held, 6 more fit and 7 are refused. Both limits
    // are checked before the share is made.
    if (objects > max_page_objects - tally.objects)
        return Error{"the page holds " + std::to_string(tally.objects) +
                     " images, menus and menu items already, and one page may hold at most " +
                     std::to_string(max_page_objects) +
                     "; close some, and take items it no longer needs out of "
                     "their menus"};
    if (pixel_bytes > max_page_pixel_bytes - tally.pixel_bytes)
        return Error{"the page's images and icons hold " + std::to_string(tally.pixel_bytes) +
                     " bytes of pixels already; " + std::to_string(pixel_bytes) + " more would pass the " +
                     std::to_string(max_page_pixel_bytes >> 20) + " MiB one page may hold"};
    return PageShare(page->second, objects, pixel_bytes);
}

ResourcesSection::ResourcesSection(std::shared_ptr<ResourceTable> table)
    : Section("resources",
              {
                  {"close", row<&ResourcesSection::close>(this)},
              })
    , m_table(std::move(table))
{
}

Result<Json> ResourcesSection::close(const Invocation& call)
{
    HULL_TRY(id, u32_arg(call, "rid"));
    // The web view comes from the caller, not from an argument, so a page can close only what is
    // its own.
    if (auto closed = m_table->close(call.caller.webview, id); !closed)
        return invalid_arg(call, "rid", closed.error());
    return Json();
}

} // namespace hull

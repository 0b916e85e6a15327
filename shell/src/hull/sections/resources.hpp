#pragma once

// Native objects that page script made (images, menus and their items) live in a table of the web
// view that made them, under a number: the resource id the page receives and passes back.
// "resources" is the section that closes one, "plugin:resources|close" {rid}.
//
// Ids are whole numbers from 1 up, counted for the whole run and never handed out twice, so a page
// that keeps a stale id gets an error instead of someone else's object. A web view sees only its own
// ids. Everything a web view holds is released when its page goes away: a reload, a navigation, the
// window closing.

#include "hull/base/page_share.hpp"
#include "hull/sections/page_limits.hpp"
#include "hull/sections/section.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace hull {

using ResourceId = std::uint32_t;

class ResourceTable {
public:
    // Keeps `object` for the web view `webview` and returns its new id; fails only once every id of
    // the run has been handed out. `T` names its kind for errors: `static constexpr std::string_view
    // resource_kind = "image";`.
    template <typename T>
    [[nodiscard]] Result<ResourceId> add(std::string_view webview, std::shared_ptr<T> object)
    {
        return add_entry(webview, T::resource_kind, std::move(object));
    }

    // The object `id` of `webview`, when it is open there and of kind `T`.
    template <typename T>
    [[nodiscard]] Result<std::shared_ptr<T>> get(std::string_view webview, ResourceId id) const
    {
        HULL_TRY(entry, find(webview, id, T::resource_kind));
        return std::static_pointer_cast<T>(entry->object);
    }

    // Releases `id` of `webview`; an error when it is not open there.
    [[nodiscard]] Status close(std::string_view webview, ResourceId id);

    // Releases everything `webview` holds, and starts its next page's tally from nothing.
    void release_webview(std::string_view webview);

    // Counts `objects` more objects and `pixel_bytes` more bytes of pixels against the page of
    // `webview` for as long as the share is kept; refused when that would pass max_page_objects or
    // max_page_pixel_bytes. The error says which, without a prefix.
    [[nodiscard]] Result<PageShare> take_share(std::string_view webview, std::size_t objects,
                                               std::uint64_t pixel_bytes);

    // How many objects are open, in every web view.
    [[nodiscard]] std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::string webview;
        std::string_view kind;
        std::shared_ptr<void> object;
    };

    [[nodiscard]] Result<ResourceId> add_entry(std::string_view webview, std::string_view kind,
                                               std::shared_ptr<void> object);
    // Passing the kind as empty accepts any kind.
    [[nodiscard]] Result<const Entry*> find(std::string_view webview, ResourceId id, std::string_view kind) const;

    std::map<ResourceId, Entry> m_entries;
    std::map<std::string, std::shared_ptr<PageTally>, std::less<>> m_pages; // by web view
    ResourceId m_last_id = 0;
};

// The resource id argument `key` of `call`, looked up in the caller's web view: the object, or the
// reason it is not there as an argument error ("invalid args `rid` for command `size`: ...").
template <typename T>
[[nodiscard]] Result<std::shared_ptr<T>> resource_arg(const Invocation& call, const ResourceTable& table,
                                                      std::string_view key = "rid");

// "plugin:resources|close" {rid}: releases one object of the caller's web view and answers null.
class ResourcesSection final : public Section {
public:
    explicit ResourcesSection(std::shared_ptr<ResourceTable> table);

    void release_webview(std::string_view webview) override { m_table->release_webview(webview); }

private:
    [[nodiscard]] Result<Json> close(const Invocation& call);

    std::shared_ptr<ResourceTable> m_table;
};

} // namespace hull

#include "hull/bridge/args.hpp"

namespace hull {

template <typename T>
Result<std::shared_ptr<T>> resource_arg(const Invocation& call, const ResourceTable& table, std::string_view key)
{
    HULL_TRY(id, u32_arg(call, key));
    auto object = table.get<T>(call.caller.webview, id);
    if (!object)
        return invalid_arg(call, key, object.error());
    return std::move(object).value();
}

} // namespace hull

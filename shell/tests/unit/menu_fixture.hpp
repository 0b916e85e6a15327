#pragma once

// The menu section on the fake desktop, as the menu tests share it: the section wired as the
// application wires it, an image section beside it for icons, and helpers that read back what the
// section did.

#include "answer_text.hpp"
#include "event_deliveries.hpp"
#include "fake_backend.hpp"
#include "hull/menu/menu.hpp"
#include "hull/sections/event.hpp"
#include "hull/sections/image.hpp"
#include "hull/sections/menu.hpp"
#include "hull/sections/resources.hpp"
#include "section_call.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hull::testing {

using Rids = std::vector<ResourceId>;

// An accelerator as one text, the modifiers in a fixed order: "Ctrl+Shift+Page_Up".
inline std::string spelled(const std::optional<Accelerator>& accelerator)
{
    if (!accelerator)
        return "none";
    std::string text;
    for (const auto& [on, name] : {std::pair{accelerator->ctrl, "Ctrl+"},
                                   std::pair{accelerator->shift, "Shift+"},
                                   std::pair{accelerator->alt, "Alt+"},
                                   std::pair{accelerator->super, "Super+"}}) {
        if (on)
            text += name;
    }
    return text + accelerator->key;
}

// The message of every event delivered since the last look, with the web view it ran in.
inline std::vector<std::pair<std::string, Json>> delivered(FakeBackend& backend)
{
    std::vector<std::pair<std::string, Json>> out;
    for (Delivery& delivery : deliveries(backend))
        out.emplace_back(std::move(delivery.webview), std::move(delivery.message));
    return out;
}

inline const std::string not_open = " is not open in this web view: it was closed, or released when its page was left";

struct MenuFixture : ::testing::Test {
    FakeBackend backend;
    std::shared_ptr<ResourceTable> table = std::make_shared<ResourceTable>();
    EventSection events{backend};
    ResourcesSection resources{table};
    ImageSection images{table, backend};
    MenuSection section{table, backend, events, AboutInfo{"Vorn", "1.2.3"}};

    MenuFixture()
    {
        backend.windows["main"] = {};
        backend.windows["other"] = {};
        // As the application wires them: the backend reports chosen items to the menu section.
        backend.on_menu_item_chosen(
            [this](std::string_view window, const std::shared_ptr<MenuNode>& item) { section.chosen(window, item); });
    }

    std::string send(std::string_view command, const Json& args, const std::string& caller = "main")
    {
        return answer_text(call(section, command, args, caller));
    }

    // A new node of `kind`, made by the web view `caller`; its rid.
    ResourceId make(std::string_view kind, const Json& options = nullptr, const std::string& caller = "main")
    {
        const Outcome made = call(section, "new", {{"kind", kind}, {"options", options}}, caller);
        EXPECT_TRUE(made.answer && made.answer->ok) << answer_text(made);
        return made.answer && made.answer->ok ? made.answer->value[0].get<ResourceId>() : 0;
    }

    ResourceId make_image()
    {
        const Outcome made = call(images, "new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
        EXPECT_TRUE(made.answer && made.answer->ok) << answer_text(made);
        return made.answer->value.get<ResourceId>();
    }

    // The node behind `rid`, straight from the table.
    std::shared_ptr<MenuNode> node(ResourceId rid) const
    {
        auto found = table->get<MenuNode>("main", rid);
        EXPECT_TRUE(found) << found.error();
        return found ? found.value() : nullptr;
    }

    // The rids `items` answers for `menu`, in order.
    Rids items_of(ResourceId menu)
    {
        const Outcome listed = call(section, "items", {{"rid", menu}});
        EXPECT_TRUE(listed.answer && listed.answer->ok) << answer_text(listed);
        Rids rids;
        if (listed.answer && listed.answer->ok) {
            for (const Json& entry : listed.answer->value)
                rids.push_back(entry[0].get<ResourceId>());
        }
        return rids;
    }
};

} // namespace hull::testing

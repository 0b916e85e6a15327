#pragma once

// Events as the web view receives them, read back from the delivery scripts the event section runs on
// the fake desktop. A delivery script passes its function JSON text that names the event, the
// listeners as [callback, listener id] and the payload as a string of JSON text.

#include "fake_backend.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hull::testing {

// One callback run as the web view receives it: where, which callback, and the message
// {"event", "id", "payload"}.
struct Delivery {
    std::string webview;
    std::uint32_t handler;
    Json message;
    bool operator==(const Delivery&) const = default;
};

// One delivery per listener of the script that ran in `webview`, in the script's order.
inline std::vector<Delivery> read_deliveries(const std::pair<std::string, std::string>& ran)
{
    const auto& [webview, script] = ran;
    const std::string opening = "})(window.__HULL_INTERNALS__, ";
    const std::size_t start = script.rfind(opening) + opening.size();
    const Json argument = Json::parse(script.substr(start, script.rfind(");") - start));
    const Json payload = Json::parse(argument["payload"].get<std::string>());
    std::vector<Delivery> out;
    for (const Json& listener : argument["listeners"])
        out.push_back({webview,
                       listener[0].get<std::uint32_t>(),
                       {{"event", argument["event"]}, {"id", listener[1]}, {"payload", payload}}});
    return out;
}

// Every delivery since the last look, in the order the scripts ran; the scripts are then forgotten.
inline std::vector<Delivery> deliveries(FakeBackend& backend)
{
    std::vector<Delivery> out;
    for (const auto& ran : backend.scripts) {
        std::vector<Delivery> read = read_deliveries(ran);
        out.insert(out.end(), read.begin(), read.end());
    }
    backend.scripts.clear();
    return out;
}

} // namespace hull::testing

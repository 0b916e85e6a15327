#pragma once

// The web view's policy decisions, handed to the core's rules (see policy_decisions.cpp).

#include <string_view>
#include <webkit2/webkit2.h>

namespace hull::gtk {

// Decides `decision` for a web view whose page origin is `origin`: TRUE when it was decided here,
// FALSE when the engine goes ahead as it would.
[[nodiscard]] gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     std::string_view origin);

} // namespace hull::gtk

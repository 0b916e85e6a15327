#pragma once

// Member functions as GLib callbacks: a signal handler, an asynchronous call's "ready" callback or a
// source's function receives its object as the user data, and one template turns that back into a
// call of the member function, so no class writes a static function that casts `self`.

#include <glib-object.h>

namespace hull::gtk {
namespace detail {

template <auto method, typename Method = decltype(method)>
struct MemberCall;

// The C callback takes the member function's arguments and then the user data, which is the owner.
template <auto method, typename Owner, typename Return, typename... Args>
struct MemberCall<method, Return (Owner::*)(Args...)> {
    using OwnerType = Owner;
    static Return call(Args... args, gpointer owner) { return (static_cast<Owner*>(owner)->*method)(args...); }
};

} // namespace detail

// The owning class of the member function `method`.
template <auto method>
using OwnerOf = typename detail::MemberCall<method>::OwnerType;

// A C callback that calls `method` on the object passed as its user data.
template <auto method>
[[nodiscard]] constexpr auto member_callback()
{
    return &detail::MemberCall<method>::call;
}

// Connects `signal` of `instance` to `method` of `owner`. The owner disconnects its handlers (by data,
// or by the id returned) before it goes, unless the instance cannot outlive it.
template <auto method>
gulong connect_member(gpointer instance, const char* signal, OwnerOf<method>* owner)
{
    return g_signal_connect(instance, signal, G_CALLBACK(member_callback<method>()), owner);
}

} // namespace hull::gtk

#pragma once

// Owning holders for what GLib hands out (objects, boxed values, lists, errors, variant builders) and
// for C++ values handed to GLib as user data, so every early return releases what it took and no
// reference is dropped or value deleted by hand.

#include <glib-object.h>
#include <memory>
#include <utility>

namespace hull::gtk {

// Calls `release` on what a GlibPtr holds.
template <auto release>
struct Release {
    template <typename T>
    void operator()(T* held) const
    {
        release(held);
    }
};

// Owns one reference (or the whole value) of a GLib type released by `release`.
template <typename T, auto release>
using GlibPtr = std::unique_ptr<T, Release<release>>;

template <typename T>
using GObjectPtr = GlibPtr<T, g_object_unref>;

using GCharPtr = GlibPtr<char, g_free>;
using GBytesPtr = GlibPtr<GBytes, g_bytes_unref>;
using GVariantPtr = GlibPtr<GVariant, g_variant_unref>;
// A list whose elements belong to someone else (the container that listed its children).
using GListPtr = GlibPtr<GList, g_list_free>;

// A new reference to `object`, owned.
template <typename T>
[[nodiscard]] GObjectPtr<T> take_ref(T* object)
{
    return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

// A new reference to `object`, shared by every copy: for a task that must be copyable (std::function).
template <typename T>
[[nodiscard]] std::shared_ptr<T> shared_ref(T* object)
{
    return std::shared_ptr<T>(static_cast<T*>(g_object_ref(object)), [](T* held) { g_object_unref(held); });
}

// A C++ value handed to GLib as user data with a destroy notify: GLib keeps the value and deletes it
// through `destroy` when it is done with it.
template <typename T>
struct Boxed {
    [[nodiscard]] static gpointer make(T value) { return new T(std::move(value)); }
    [[nodiscard]] static T& of(gpointer held) { return *static_cast<T*>(held); }
    static void destroy(gpointer held) { delete static_cast<T*>(held); }
};

// Receives the GError of a GLib call (pass `out()`) and frees it.
class GErrorHolder {
public:
    GErrorHolder() = default;
    GErrorHolder(const GErrorHolder&) = delete;
    GErrorHolder& operator=(const GErrorHolder&) = delete;
    ~GErrorHolder() { g_clear_error(&m_error); }

    [[nodiscard]] GError** out()
    {
        g_clear_error(&m_error);
        return &m_error;
    }
    // What went wrong, or a stand-in when the call failed without saying.
    [[nodiscard]] const char* message() const { return m_error ? m_error->message : "unknown error"; }
    // Whether the call failed with this error.
    [[nodiscard]] bool matches(GQuark domain, int code) const { return g_error_matches(m_error, domain, code); }

private:
    GError* m_error = nullptr;
};

// A GVariantBuilder that is cleared however its scope is left; end() hands the built value on.
class VariantBuilder {
public:
    explicit VariantBuilder(const GVariantType* type) { g_variant_builder_init(&m_builder, type); }
    VariantBuilder(const VariantBuilder&) = delete;
    VariantBuilder& operator=(const VariantBuilder&) = delete;
    ~VariantBuilder() { g_variant_builder_clear(&m_builder); } // does nothing once ended

    void add_string(const char* text) { g_variant_builder_add(&m_builder, "s", text); }
    // The value built so far, floating (the call it is passed to takes it); the builder is spent.
    [[nodiscard]] GVariant* end() { return g_variant_builder_end(&m_builder); }

private:
    GVariantBuilder m_builder;
};

} // namespace hull::gtk

#pragma once

// Owning pointers for GLib objects, so every early return releases what it took.

#include <glib-object.h>
#include <memory>

namespace hull::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

using GCharPtr = std::unique_ptr<char, GFree>;

} // namespace hull::gtk

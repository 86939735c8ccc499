// Owning pointers for GLib's objects and memory, and the boxing of callback data handed to
// GLib, so that every reference and every allocation is released on every path. For code that
// already links GLib (quorla_base_glib).
#pragma once

#include <glib-object.h>

#include <functional>
#include <memory>
#include <utility>

namespace quorla::base {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) {
      g_object_unref(object);
    }
  }
};

// Owns one reference of a GObject: one that a function returned with its ownership ("transfer
// full"), or one taken with g_object_ref.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

// Owns a text or a block that GLib allocated.
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error != nullptr) {
      g_error_free(error);
    }
  }
};

using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const {
    if (bytes != nullptr) {
      g_bytes_unref(bytes);
    }
  }
};

using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

// Callback data handed to GLib: a heap copy that GLib owns from then on and frees through
// free_boxed<T> (a GDestroyNotify or a GClosureNotify).
template <typename T>
gpointer box(T value) {
  return new T(std::move(value));
}

template <typename T>
T& unbox(gpointer data) {
  return *static_cast<T*>(data);
}

template <typename T>
void free_boxed(gpointer data) {
  delete static_cast<T*>(data);
}

template <typename T>
void free_boxed_closure(gpointer data, GClosure*) {
  delete static_cast<T*>(data);
}

// Runs `task` once from the default main context's idle loop, on its thread.
inline void post_to_main_loop(std::function<void()> task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        unbox<std::function<void()>>(data)();
        return G_SOURCE_REMOVE;
      },
      box(std::move(task)), &free_boxed<std::function<void()>>);
}

}  // namespace quorla::base

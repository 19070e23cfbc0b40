// Owning handles for the GLib and GObject values libatspi hands out, so that every reference
// taken is released on every path.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <string>

namespace deskhand::platform::linux_desktop {

struct GObjectUnref {
  void operator()(void* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// Takes over one reference of a GObject (a "transfer full" return).
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// A shared owner of one reference, for values kept by copyable handles.
template <typename T>
std::shared_ptr<T> shareGObject(T* object) {
  return std::shared_ptr<T>(object, GObjectUnref{});
}

struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* error) const {
    if (error != nullptr) g_error_free(error);
  }
};

// Collects the error of one call; converts to true when the call failed.
class GErrorSlot {
 public:
  GError** out() { return &error_; }
  explicit operator bool() const { return error_ != nullptr; }
  std::string message() const { return error_ != nullptr ? error_->message : ""; }
  ~GErrorSlot() {
    if (error_ != nullptr) g_error_free(error_);
  }

 private:
  GError* error_ = nullptr;
};

struct GArrayFree {
  void operator()(GArray* array) const {
    if (array != nullptr) g_array_unref(array);
  }
};
using GArrayPtr = std::unique_ptr<GArray, GArrayFree>;

struct VariantUnref {
  void operator()(GVariant* v) const {
    if (v != nullptr) g_variant_unref(v);
  }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

struct GHashTableFree {
  void operator()(GHashTable* table) const {
    if (table != nullptr) g_hash_table_unref(table);
  }
};
using GHashTablePtr = std::unique_ptr<GHashTable, GHashTableFree>;

// The text of a g_malloc'd string, which the call owns and frees; "" for null.
inline std::string takeString(gchar* text) {
  GCharPtr owned(text);
  return owned ? std::string(owned.get()) : std::string();
}

}  // namespace deskhand::platform::linux_desktop

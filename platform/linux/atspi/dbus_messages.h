// D-Bus messages in libdbus's own form, for the calls this backend sends on libatspi's
// connections: built and read here directly, since a detour through another library's message
// type costs more than the rest of a walk's own work.
#pragma once

#include <dbus/dbus.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace deskhand::platform::linux_desktop {

struct DBusMessageUnref {
  void operator()(DBusMessage* m) const {
    if (m != nullptr) dbus_message_unref(m);
  }
};
using DBusMessagePtr = std::unique_ptr<DBusMessage, DBusMessageUnref>;

// A method call to the object at path, without arguments yet; whoever sends it names the
// destination.
DBusMessagePtr methodCall(const char* path, const char* interface, const char* method);
// Appends one argument to a call; false when it could not be added.
bool appendArgument(DBusMessage* call, dbus_int32_t value);
bool appendArgument(DBusMessage* call, dbus_uint32_t value);
bool appendArgument(DBusMessage* call, const char* value);
// The same with its arguments, in order; null when the call cannot be built.
template <typename... Arguments>
DBusMessagePtr methodCall(const char* path, const char* interface, const char* method,
                          Arguments... arguments) {
  DBusMessagePtr call = methodCall(path, interface, method);
  if (call && !(appendArgument(call.get(), arguments) && ...)) call.reset();
  return call;
}
// The same with the arguments of org.freedesktop.DBus.Properties.Get.
DBusMessagePtr propertyGet(const char* path, const char* interface, const char* property);

// An object that an answer names; the texts belong to the answer and live as long as it.
struct ObjectName {
  const char* bus = "";
  const char* path = "";
};

struct Extents {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct Relation {
  std::uint32_t type = 0;
  std::vector<ObjectName> targets;
};

// Readers of a method's answer. Each returns absent when the answer's body is not of the form
// the reader names (in D-Bus signatures); texts belong to the answer.
std::optional<std::uint32_t> uint32In(DBusMessage* answer);                   // u
std::optional<std::string_view> stringIn(DBusMessage* answer);                // s
std::optional<std::vector<std::uint32_t>> uint32sIn(DBusMessage* answer);     // au
std::optional<std::vector<std::string_view>> stringsIn(DBusMessage* answer);  // as
std::optional<ObjectName> objectIn(DBusMessage* answer);                      // (so)
std::optional<std::vector<ObjectName>> objectsIn(DBusMessage* answer);        // a(so)
std::optional<Extents> extentsIn(DBusMessage* answer);                        // (iiii)
std::optional<std::vector<std::pair<std::string_view, std::string_view>>> pairsIn(
    DBusMessage* answer);                                               // a{ss}
std::optional<std::vector<Relation>> relationsIn(DBusMessage* answer);  // a(ua(so))
// A Properties.Get answer (v) whose value is of the form named.
std::optional<std::string_view> stringPropertyIn(DBusMessage* answer);  // s
std::optional<double> doublePropertyIn(DBusMessage* answer);            // d
std::optional<std::int32_t> int32PropertyIn(DBusMessage* answer);       // i
std::optional<ObjectName> objectPropertyIn(DBusMessage* answer);        // (so)

}  // namespace deskhand::platform::linux_desktop

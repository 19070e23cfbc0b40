#include "platform/linux/atspi/dbus_messages.h"

#include <cstring>

namespace deskhand::platform::linux_desktop {

namespace {

// The first argument of the body, when the body is of the form given.
bool openBody(DBusMessage* answer, const char* signature, DBusMessageIter* first) {
  return answer != nullptr && dbus_message_has_signature(answer, signature) &&
         dbus_message_iter_init(answer, first);
}

// The value inside a Properties.Get answer, when it is of the form given.
bool openProperty(DBusMessage* answer, const char* signature, DBusMessageIter* value) {
  DBusMessageIter boxed;
  if (!openBody(answer, "v", &boxed)) return false;
  dbus_message_iter_recurse(&boxed, value);
  char* held = dbus_message_iter_get_signature(value);
  const bool same = held != nullptr && std::strcmp(held, signature) == 0;
  dbus_free(held);
  return same;
}

template <typename T>
T basic(DBusMessageIter* at) {
  T value{};
  dbus_message_iter_get_basic(at, &value);
  return value;
}

std::string_view text(DBusMessageIter* at) { return basic<const char*>(at); }

// The fields of the structure or entry at the iterator, read in order by read(fields).
template <typename Read>
auto fieldsOf(DBusMessageIter* at, Read read) {
  DBusMessageIter fields;
  dbus_message_iter_recurse(at, &fields);
  return read(&fields);
}

ObjectName object(DBusMessageIter* at) {
  return fieldsOf(at, [](DBusMessageIter* fields) {
    ObjectName name;
    name.bus = basic<const char*>(fields);
    dbus_message_iter_next(fields);
    name.path = basic<const char*>(fields);
    return name;
  });
}

// Every item of the array at the iterator, each read by read(item).
template <typename Read>
auto itemsOf(DBusMessageIter* at, Read read) {
  std::vector<decltype(read(at))> items;
  DBusMessageIter item;
  dbus_message_iter_recurse(at, &item);
  for (; dbus_message_iter_get_arg_type(&item) != DBUS_TYPE_INVALID; dbus_message_iter_next(&item))
    items.push_back(read(&item));
  return items;
}

// What open(answer, signature) finds in the answer (its first argument, or the value of a
// Properties.Get), read by read(it), when the answer is of the form given.
template <typename Open, typename Read>
auto readAnswer(Open open, DBusMessage* answer, const char* signature, Read read)
    -> std::optional<decltype(read(nullptr))> {
  DBusMessageIter at;
  if (!open(answer, signature, &at)) return std::nullopt;
  return read(&at);
}

}  // namespace

DBusMessagePtr methodCall(const char* path, const char* interface, const char* method) {
  return DBusMessagePtr(dbus_message_new_method_call(nullptr, path, interface, method));
}

bool appendArgument(DBusMessage* call, dbus_int32_t value) {
  return dbus_message_append_args(call, DBUS_TYPE_INT32, &value, DBUS_TYPE_INVALID);
}

bool appendArgument(DBusMessage* call, dbus_uint32_t value) {
  return dbus_message_append_args(call, DBUS_TYPE_UINT32, &value, DBUS_TYPE_INVALID);
}

bool appendArgument(DBusMessage* call, const char* value) {
  return dbus_message_append_args(call, DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID);
}

DBusMessagePtr propertyGet(const char* path, const char* interface, const char* property) {
  return methodCall(path, "org.freedesktop.DBus.Properties", "Get", interface, property);
}

std::optional<std::uint32_t> uint32In(DBusMessage* answer) {
  return readAnswer(openBody, answer, "u", basic<dbus_uint32_t>);
}

std::optional<std::string_view> stringIn(DBusMessage* answer) {
  return readAnswer(openBody, answer, "s", text);
}

std::optional<std::vector<std::uint32_t>> uint32sIn(DBusMessage* answer) {
  return readAnswer(openBody, answer, "au",
                    [](DBusMessageIter* at) { return itemsOf(at, basic<dbus_uint32_t>); });
}

std::optional<std::vector<std::string_view>> stringsIn(DBusMessage* answer) {
  return readAnswer(openBody, answer, "as", [](DBusMessageIter* at) { return itemsOf(at, text); });
}

std::optional<ObjectName> objectIn(DBusMessage* answer) {
  return readAnswer(openBody, answer, "(so)", object);
}

std::optional<std::vector<ObjectName>> objectsIn(DBusMessage* answer) {
  return readAnswer(openBody, answer, "a(so)",
                    [](DBusMessageIter* at) { return itemsOf(at, object); });
}

std::optional<Extents> extentsIn(DBusMessage* answer) {
  return readAnswer(openBody, answer, "(iiii)", [](DBusMessageIter* at) {
    return fieldsOf(at, [](DBusMessageIter* fields) {
      Extents extents;
      for (std::int32_t* field : {&extents.x, &extents.y, &extents.width, &extents.height}) {
        *field = basic<dbus_int32_t>(fields);
        dbus_message_iter_next(fields);
      }
      return extents;
    });
  });
}

std::optional<std::vector<std::pair<std::string_view, std::string_view>>> pairsIn(
    DBusMessage* answer) {
  return readAnswer(openBody, answer, "a{ss}", [](DBusMessageIter* at) {
    return itemsOf(at, [](DBusMessageIter* entry) {
      return fieldsOf(entry, [](DBusMessageIter* fields) {
        const std::string_view key = text(fields);
        dbus_message_iter_next(fields);
        return std::pair(key, text(fields));
      });
    });
  });
}

std::optional<std::vector<Relation>> relationsIn(DBusMessage* answer) {
  return readAnswer(openBody, answer, "a(ua(so))", [](DBusMessageIter* at) {
    return itemsOf(at, [](DBusMessageIter* relation) {
      return fieldsOf(relation, [](DBusMessageIter* fields) {
        Relation read;
        read.type = basic<dbus_uint32_t>(fields);
        dbus_message_iter_next(fields);
        read.targets = itemsOf(fields, object);
        return read;
      });
    });
  });
}

std::optional<std::string_view> stringPropertyIn(DBusMessage* answer) {
  return readAnswer(openProperty, answer, "s", text);
}

std::optional<double> doublePropertyIn(DBusMessage* answer) {
  return readAnswer(openProperty, answer, "d", basic<double>);
}

std::optional<std::int32_t> int32PropertyIn(DBusMessage* answer) {
  return readAnswer(openProperty, answer, "i", basic<dbus_int32_t>);
}

std::optional<ObjectName> objectPropertyIn(DBusMessage* answer) {
  return readAnswer(openProperty, answer, "(so)", object);
}

}  // namespace deskhand::platform::linux_desktop

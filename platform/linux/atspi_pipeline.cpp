#include "platform/linux/atspi_pipeline.h"

#include <dbus/dbus.h>

#include <cstring>

#include "platform/linux/gobject_ptr.h"

namespace deskhand::platform::linux_desktop {

namespace {

struct DBusMessageUnref {
  void operator()(DBusMessage* m) const {
    if (m != nullptr) dbus_message_unref(m);
  }
};
using DBusMessagePtr = std::unique_ptr<DBusMessage, DBusMessageUnref>;

struct DBusPendingUnref {
  void operator()(DBusPendingCall* p) const {
    if (p != nullptr) dbus_pending_call_unref(p);
  }
};
using DBusPendingPtr = std::unique_ptr<DBusPendingCall, DBusPendingUnref>;

using GDBusMessagePtr = GObjectPtr<GDBusMessage>;

// The same message in libdbus's form, through the wire format both libraries speak.
DBusMessagePtr toLibdbus(const char* busName, const PipelinedCall& call, GVariant* arguments) {
  GDBusMessagePtr message(
      g_dbus_message_new_method_call(busName, call.path.c_str(), call.interface, call.method));
  if (arguments != nullptr) g_dbus_message_set_body(message.get(), arguments);
  // The wire format needs a serial; the copy below drops it again, so that the connection
  // numbers the message as it numbers its own.
  g_dbus_message_set_serial(message.get(), 1);
  gsize size = 0;
  guchar* blob =
      g_dbus_message_to_blob(message.get(), &size, G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
  if (blob == nullptr) return nullptr;
  DBusMessagePtr converted(
      dbus_message_demarshal(reinterpret_cast<const char*>(blob), static_cast<int>(size), nullptr));
  g_free(blob);
  return DBusMessagePtr(converted ? dbus_message_copy(converted.get()) : nullptr);
}

// The body of a method's answer; null for an error.
VariantPtr bodyOf(DBusMessage* reply) {
  if (dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN) return nullptr;
  char* blob = nullptr;
  int size = 0;
  if (!dbus_message_marshal(reply, &blob, &size)) return nullptr;
  GDBusMessagePtr message(g_dbus_message_new_from_blob(reinterpret_cast<guchar*>(blob),
                                                       static_cast<gsize>(size),
                                                       G_DBUS_CAPABILITY_FLAGS_NONE, nullptr));
  dbus_free(blob);
  GVariant* body = message ? g_dbus_message_get_body(message.get()) : nullptr;
  return VariantPtr(body != nullptr ? g_variant_ref(body) : nullptr);
}

bool isTimeout(DBusMessage* reply) {
  const char* name = dbus_message_get_error_name(reply);
  return name != nullptr && (std::strcmp(name, DBUS_ERROR_NO_REPLY) == 0 ||
                             std::strcmp(name, DBUS_ERROR_TIMEOUT) == 0);
}

}  // namespace

PipelinedAnswers callAll(AtspiApplication* app, std::span<const PipelinedCall> calls,
                         std::chrono::milliseconds timeout) {
  PipelinedAnswers answers;
  answers.replies.resize(calls.size());
  std::vector<DBusPendingPtr> pending(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const VariantPtr arguments(
        calls[i].arguments != nullptr ? g_variant_ref_sink(calls[i].arguments) : nullptr);
    DBusMessagePtr message = app != nullptr && app->bus != nullptr
                                 ? toLibdbus(app->bus_name, calls[i], arguments.get())
                                 : nullptr;
    DBusPendingCall* sent = nullptr;
    if (message && dbus_connection_send_with_reply(app->bus, message.get(), &sent,
                                                   static_cast<int>(timeout.count()))) {
      pending[i].reset(sent);
    }
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (!pending[i]) continue;
    dbus_pending_call_block(pending[i].get());
    DBusMessagePtr reply(dbus_pending_call_steal_reply(pending[i].get()));
    if (!reply) continue;
    // libdbus answers a call that ran out of time with an error of its own; a whole batch may
    // take longer than the timeout without any of its calls running out.
    answers.timedOut = answers.timedOut || isTimeout(reply.get());
    answers.replies[i] = bodyOf(reply.get());
  }
  return answers;
}

}  // namespace deskhand::platform::linux_desktop

#include "platform/linux/atspi/pipeline.h"

#include <cstring>
#include <memory>

namespace deskhand::platform::linux_desktop {

namespace {

struct DBusPendingUnref {
  void operator()(DBusPendingCall* p) const {
    if (p != nullptr) dbus_pending_call_unref(p);
  }
};
using DBusPendingPtr = std::unique_ptr<DBusPendingCall, DBusPendingUnref>;

bool isTimeout(DBusMessage* reply) {
  const char* name = dbus_message_get_error_name(reply);
  return name != nullptr && (std::strcmp(name, DBUS_ERROR_NO_REPLY) == 0 ||
                             std::strcmp(name, DBUS_ERROR_TIMEOUT) == 0);
}

}  // namespace

PipelinedAnswers callAll(AtspiApplication* app, std::vector<DBusMessagePtr> calls,
                         std::chrono::milliseconds timeout) {
  PipelinedAnswers answers;
  answers.replies.resize(calls.size());
  if (app == nullptr || app->bus == nullptr) return answers;
  std::vector<DBusPendingPtr> pending(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    DBusMessage* call = calls[i].get();
    if (call == nullptr || !dbus_message_set_destination(call, app->bus_name)) continue;
    DBusPendingCall* sent = nullptr;
    if (dbus_connection_send_with_reply(app->bus, call, &sent, static_cast<int>(timeout.count())))
      pending[i].reset(sent);
  }
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (!pending[i]) continue;
    dbus_pending_call_block(pending[i].get());
    DBusMessagePtr reply(dbus_pending_call_steal_reply(pending[i].get()));
    if (!reply) continue;
    // libdbus answers a call that ran out of time with an error of its own; a whole batch may
    // take longer than the timeout without any of its calls running out.
    answers.timedOut = answers.timedOut || isTimeout(reply.get());
    if (dbus_message_get_type(reply.get()) == DBUS_MESSAGE_TYPE_METHOD_RETURN)
      answers.replies[i] = std::move(reply);
  }
  return answers;
}

}  // namespace deskhand::platform::linux_desktop

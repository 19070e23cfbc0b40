#include "platform/linux/wayland/mutter_session.h"

#include <X11/keysym.h>

#include <cstring>
#include <utility>

namespace deskhand::platform::linux_desktop {

namespace {

constexpr const char* kBusName = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kObjectPath = "/org/gnome/Mutter/RemoteDesktop";
constexpr const char* kSessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
// Mutter answers at once; a compositor that hangs must not hang the agent.
constexpr int kCallTimeoutMs = 3000;

GDBusConnection* privateSessionBus() {
  GErrorSlot error;
  GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!address) return nullptr;
  const auto flags =
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GErrorSlot connectError;
  return g_dbus_connection_new_for_address_sync(address.get(), flags, nullptr, nullptr,
                                                connectError.out());
}

bool nameHasOwner(GDBusConnection* connection, const char* name) {
  GErrorSlot error;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr, error.out());
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

}  // namespace

bool MutterSession::offered() {
  GObjectPtr<GDBusConnection> connection(privateSessionBus());
  return connection && nameHasOwner(connection.get(), kBusName);
}

std::unique_ptr<MutterSession> MutterSession::open() {
  GDBusConnection* connection = privateSessionBus();
  if (connection == nullptr) return nullptr;
  GErrorSlot error;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, kBusName, kObjectPath, kBusName, "CreateSession", nullptr, G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, error.out());
  if (reply == nullptr) {
    g_object_unref(connection);
    return nullptr;
  }
  const gchar* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  std::unique_ptr<MutterSession> session(new MutterSession(connection, g_main_context_new(), path));
  g_variant_unref(reply);
  GVariant* started = session->call("Start", nullptr, nullptr);
  if (started == nullptr) return nullptr;
  g_variant_unref(started);
  // The first key of a session's new keyboard is lost while Mutter adds the device: a Shift
  // pressed and released takes that loss.
  session->keysym(XK_Shift_L, true);
  session->keysym(XK_Shift_L, false);
  return session;
}

MutterSession::MutterSession(GDBusConnection* connection, GMainContext* context, std::string path)
    : connection_(connection),
      context_(context),
      loop_(g_main_loop_new(context, FALSE)),
      path_(std::move(path)) {
  // Signals are delivered in the context that is the thread's default when subscribing.
  g_main_context_push_thread_default(context_);
  subscription_ = g_dbus_connection_signal_subscribe(
      connection_.get(), kBusName, kSessionInterface, nullptr, path_.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &MutterSession::signalled, this, nullptr);
  g_signal_connect(connection_.get(), "closed", G_CALLBACK(&MutterSession::connectionClosed), this);
  g_main_context_pop_thread_default(context_);
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
}

MutterSession::~MutterSession() {
  if (!gone()) {
    if (GVariant* stopped = call("Stop", nullptr, nullptr)) g_variant_unref(stopped);
  }
  g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
  g_signal_handlers_disconnect_by_data(connection_.get(), this);
  g_main_loop_quit(loop_);
  thread_.join();
  g_main_loop_unref(loop_);
  g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
  connection_.reset();
  g_main_context_unref(context_);
}

bool MutterSession::gone() const {
  return closed_ || g_dbus_connection_is_closed(connection_.get());
}

bool MutterSession::keysym(KeySym keysym, bool down) {
  GVariant* reply = call("NotifyKeyboardKeysym",
                         g_variant_new("(ub)", static_cast<guint32>(keysym), down), nullptr);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  return true;
}

GVariant* MutterSession::call(const char* method, GVariant* parameters, const char* replyType,
                              GUnixFDList** fds) {
  if (gone()) {
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  GErrorSlot error;
  return g_dbus_connection_call_with_unix_fd_list_sync(
      connection_.get(), kBusName, path_.c_str(), kSessionInterface, method, parameters,
      replyType != nullptr ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr, fds, nullptr, error.out());
}

void MutterSession::onSignal(SignalHandler handler) {
  std::lock_guard lock(handlerMutex_);
  handler_ = std::move(handler);
}

void MutterSession::signalled(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* name, GVariant* parameters, gpointer self) {
  auto* session = static_cast<MutterSession*>(self);
  if (std::strcmp(name, "Closed") == 0) {
    session->closed_ = true;
    return;
  }
  std::lock_guard lock(session->handlerMutex_);
  if (session->handler_) session->handler_(name, parameters);
}

void MutterSession::connectionClosed(GDBusConnection*, gboolean, GError*, gpointer self) {
  static_cast<MutterSession*>(self)->closed_ = true;
}

}  // namespace deskhand::platform::linux_desktop

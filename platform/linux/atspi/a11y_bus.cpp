#include "platform/linux/atspi/a11y_bus.h"

#include <gio/gio.h>

#include "platform/linux/gobject_ptr.h"

namespace deskhand::platform::linux_desktop {

namespace {

constexpr const char* kBusName = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr int kCallTimeoutMs = 1000;

// The session bus, connected once for the life of the process: GIO closes its shared connection
// when the last reference goes, so a connection taken per call would be a new one each time.
// Connected again only after the bus closed it; its closing must not end the agent.
GDBusConnection* sessionBus() {
  static GObjectPtr<GDBusConnection> bus;
  if (bus && !g_dbus_connection_is_closed(bus.get())) return bus.get();
  bus.reset();  // while held, the closed connection would be handed out again
  GErrorSlot error;
  bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (bus) g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  return bus.get();
}

// A call to the launcher; null when it fails. Takes the floating parameters.
VariantPtr call(const char* interface, const char* method, GVariant* parameters) {
  GDBusConnection* bus = sessionBus();
  if (bus == nullptr) {
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  GErrorSlot error;
  VariantPtr reply(g_dbus_connection_call_sync(bus, kBusName, kBusPath, interface, method,
                                               parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                               kCallTimeoutMs, nullptr, error.out()));
  return error ? nullptr : std::move(reply);
}

bool statusIs(const char* property) {
  VariantPtr reply = call("org.freedesktop.DBus.Properties", "Get",
                          g_variant_new("(ss)", "org.a11y.Status", property));
  if (!reply) return false;
  VariantPtr boxed(g_variant_get_child_value(reply.get(), 0));
  VariantPtr value(g_variant_get_variant(boxed.get()));
  return g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) &&
         g_variant_get_boolean(value.get());
}

// Setting a status that is already on is not free: every toolkit on the bus hears of the change
// and rebuilds its bridge, which slows every application down for a while.
bool setStatus(const char* property) {
  if (statusIs(property)) return true;
  return call("org.freedesktop.DBus.Properties", "Set",
              g_variant_new("(ssv)", "org.a11y.Status", property, g_variant_new_boolean(TRUE))) !=
         nullptr;
}

}  // namespace

bool accessibilityBusAnswers() {
  VariantPtr reply = call("org.a11y.Bus", "GetAddress", nullptr);
  if (!reply) return false;
  const gchar* address = nullptr;
  g_variant_get(reply.get(), "(&s)", &address);
  return address != nullptr && address[0] != '\0';
}

bool enableAccessibility() { return setStatus("IsEnabled"); }

bool enableScreenReaderStatus() {
  // Both are usually on already: one read of both answers for the two. Once the screen reader
  // status had to be set, the other is read again, as the bus may have set it along.
  VariantPtr reply =
      call("org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", "org.a11y.Status"));
  gboolean screenReader = FALSE;
  gboolean enabled = FALSE;
  if (reply) {
    VariantPtr statuses(g_variant_get_child_value(reply.get(), 0));
    g_variant_lookup(statuses.get(), "ScreenReaderEnabled", "b", &screenReader);
    g_variant_lookup(statuses.get(), "IsEnabled", "b", &enabled);
  }
  if (screenReader && enabled) return true;
  const bool screenReaderOn = screenReader || setStatus("ScreenReaderEnabled");
  return enableAccessibility() && screenReaderOn;
}

}  // namespace deskhand::platform::linux_desktop

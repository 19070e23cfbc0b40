// A remote-desktop session of GNOME's compositor, Mutter, through its own D-Bus interface
// (org.gnome.Mutter.RemoteDesktop on the session bus), which starts without asking the user:
// keys by keysym and the clipboard. Mutter tells nothing of where windows are, so the pointer
// is not used. The session lives on a bus connection of its own whose signals are served on a
// thread of its own: Mutter asks for the clipboard's contents while the main thread waits for
// a paste to be read.
#pragma once

#include <X11/X.h>
#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/linux/gobject_ptr.h"

namespace deskhand::platform::linux_desktop {

class MutterSession {
 public:
  // Called on the session's thread with the signal's name and parameters.
  using SignalHandler = std::function<void(const char* name, GVariant* parameters)>;

  // True when Mutter's remote desktop answers on the session bus.
  static bool offered();
  // A started session; null when there is no session bus, no Mutter on it, or Mutter refused.
  static std::unique_ptr<MutterSession> open();
  ~MutterSession();
  MutterSession(const MutterSession&) = delete;
  MutterSession& operator=(const MutterSession&) = delete;

  // True once Mutter closed the session or the bus went away.
  bool gone() const;
  // Presses or releases the key that gives the keysym in the current layout; Mutter drops
  // keysyms the layout has no key for. False when the call failed.
  bool keysym(KeySym keysym, bool down);
  // Calls a method of the session; null when it failed. fds, when given, receives the file
  // descriptors of the answer.
  GVariant* call(const char* method, GVariant* parameters, const char* replyType,
                 GUnixFDList** fds = nullptr);
  // The one handler of the session's clipboard signals (SelectionOwnerChanged,
  // SelectionTransfer); null: none. Returns once no call of the handler before is running.
  void onSignal(SignalHandler handler);

 private:
  MutterSession(GDBusConnection* connection, GMainContext* context, std::string path);
  static void signalled(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* name, GVariant* parameters, gpointer self);
  static void connectionClosed(GDBusConnection*, gboolean, GError*, gpointer self);

  GObjectPtr<GDBusConnection> connection_;
  GMainContext* context_;
  GMainLoop* loop_;
  std::string path_;
  guint subscription_ = 0;
  std::atomic<bool> closed_{false};
  std::mutex handlerMutex_;
  SignalHandler handler_;
  std::thread thread_;
};

}  // namespace deskhand::platform::linux_desktop

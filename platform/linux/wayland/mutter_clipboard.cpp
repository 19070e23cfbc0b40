#include "platform/linux/wayland/mutter_clipboard.h"

#include <gio/gunixfdlist.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace deskhand::platform::linux_desktop {

namespace {

// The names GTK and Qt paste UTF-8 text by.
constexpr const char* kTextTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING",
                                      "STRING", "TEXT"};
constexpr const char* kClearedType = "application/x-deskhand-cleared";
// A reader that stays silent this long has given all it will.
constexpr int kReadSilenceMs = 1000;
constexpr auto kOwnChangeWait = std::chrono::seconds(1);
// Mutter's leaving is noticed by the bus connection's thread, which wakes nobody here.
constexpr auto kGoneCheck = std::chrono::milliseconds(200);

// The descriptor at the answer's handle; -1 when there is none.
int answeredFd(GVariant* reply, GUnixFDList* fds) {
  if (reply == nullptr || fds == nullptr) return -1;
  gint32 handle = -1;
  g_variant_get(reply, "(h)", &handle);
  GErrorSlot error;
  return g_unix_fd_list_get(fds, handle, error.out());
}

std::optional<std::string> readAll(int fd) {
  std::string bytes;
  char chunk[65536];
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, kReadSilenceMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return std::nullopt;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The types that paste something.
std::vector<std::string> typesOf(const PasteboardItem& item) {
  std::vector<std::string> types;
  for (const PasteboardEntry& entry : item) {
    if (entry.data && entry.type != kClearedType) types.push_back(entry.type);
  }
  return types;
}

}  // namespace

std::unique_ptr<MutterClipboard> MutterClipboard::open(MutterSession& session) {
  std::unique_ptr<MutterClipboard> clipboard(new MutterClipboard(session));
  session.onSignal([clipboard = clipboard.get()](const char* name, GVariant* parameters) {
    clipboard->signalled(name, parameters);
  });
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  GVariant* reply = session.call("EnableClipboard", g_variant_new("(a{sv})", &options), nullptr);
  if (reply == nullptr) return nullptr;
  g_variant_unref(reply);
  return clipboard;
}

std::vector<PasteboardItem> MutterClipboard::items() {
  std::vector<std::string> types;
  {
    std::lock_guard lock(mutex_);
    // Mutter does not let a session read its own offer.
    if (ours_) {
      if (!contents_ || typesOf(*contents_).empty()) return {};
      return {*contents_};
    }
    types = offered_;
  }
  if (types.empty()) return {};
  PasteboardItem item;
  for (const std::string& type : types) item.push_back({type, read(type)});
  return {item};
}

std::optional<std::string> MutterClipboard::read(const std::string& type) {
  GUnixFDList* fds = nullptr;
  GVariant* reply = session_.call("SelectionRead", g_variant_new("(s)", type.c_str()), "(h)", &fds);
  const int fd = answeredFd(reply, fds);
  if (reply != nullptr) g_variant_unref(reply);
  if (fds != nullptr) g_object_unref(fds);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes = readAll(fd);
  ::close(fd);
  return bytes;
}

void MutterClipboard::clear() {
  select(std::make_shared<const PasteboardItem>(PasteboardItem{{kClearedType, std::string()}}));
}

void MutterClipboard::setString(std::string_view text, bool) {
  PasteboardItem item;
  for (const char* type : kTextTypes) item.push_back({type, std::string(text)});
  select(std::make_shared<const PasteboardItem>(std::move(item)));
}

void MutterClipboard::write(const std::vector<PasteboardItem>& items) {
  for (const PasteboardItem& item : items) {
    PasteboardItem kept;
    for (const PasteboardEntry& entry : item) {
      if (entry.data) kept.push_back(entry);
    }
    if (kept.empty()) continue;
    auto contents = std::make_shared<const PasteboardItem>(std::move(kept));
    // Handed to a keeper at once, as on X, so that they outlive the agent however it ends.
    if (select(contents)) keepers_.entrust(kKeeperForMutter, *contents);
    return;
  }
}

bool MutterClipboard::select(Contents contents) {
  std::vector<std::string> types;
  for (const PasteboardEntry& entry : *contents) types.push_back(entry.type);
  std::vector<const char*> names;
  for (const std::string& type : types) names.push_back(type.c_str());
  names.push_back(nullptr);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "mime-types", g_variant_new_strv(names.data(), -1));
  std::unique_lock lock(mutex_);
  contents_ = std::move(contents);
  const std::uint64_t before = ownChanges_;
  lock.unlock();
  GVariant* reply = session_.call("SetSelection", g_variant_new("(a{sv})", &options), nullptr);
  if (reply == nullptr) return false;
  g_variant_unref(reply);
  // The session's thread hears of the change after the answer; until it has, a read would
  // still see the earlier owner.
  lock.lock();
  return changed_.wait_for(lock, kOwnChangeWait, [&] { return ownChanges_ != before; });
}

void MutterClipboard::signalled(const char* name, GVariant* parameters) {
  if (std::strcmp(name, "SelectionOwnerChanged") == 0) {
    GVariant* options = g_variant_get_child_value(parameters, 0);
    ownerChanged(options);
    g_variant_unref(options);
  } else if (std::strcmp(name, "SelectionTransfer") == 0) {
    const gchar* type = nullptr;
    guint32 serial = 0;
    g_variant_get(parameters, "(&su)", &type, &serial);
    transfer(type, serial);
  }
}

void MutterClipboard::ownerChanged(GVariant* options) {
  gboolean ours = FALSE;
  g_variant_lookup(options, "session-is-owner", "b", &ours);
  std::vector<std::string> types;
  if (GVariant* offered = g_variant_lookup_value(options, "mime-types", nullptr)) {
    // Mutter 43 wraps the list in a tuple.
    GVariant* list = g_variant_is_of_type(offered, G_VARIANT_TYPE_TUPLE)
                         ? g_variant_get_child_value(offered, 0)
                         : g_variant_ref(offered);
    gsize count = 0;
    const gchar** strings = g_variant_get_strv(list, &count);
    for (gsize i = 0; i < count; ++i) types.emplace_back(strings[i]);
    g_free(strings);
    g_variant_unref(list);
    g_variant_unref(offered);
  }
  std::lock_guard lock(mutex_);
  heardOwner_ = true;
  ours_ = ours != FALSE;
  if (ours_) {
    ++ownChanges_;
    changed_.notify_all();
    return;
  }
  offered_ = std::move(types);
  ++changes_;
  changed_.notify_all();
}

bool MutterClipboard::keepAfterExit() {
  Contents contents;
  {
    std::lock_guard lock(mutex_);
    if (ours_ && contents_ && !typesOf(*contents_).empty()) contents = contents_;
  }
  return contents && keepers_.entrust(kKeeperForMutter, *contents);
}

bool MutterClipboard::takeOver(const PasteboardItem& item) {
  std::vector<std::string> expected = typesOf(item);
  std::sort(expected.begin(), expected.end());
  {
    // Mutter tells the owner's types just after enabling the clipboard; with no owner it tells
    // nothing, and then there is nothing of the agent's to keep.
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kOwnChangeWait, [&] { return heardOwner_; });
    std::vector<std::string> offered = offered_;
    std::sort(offered.begin(), offered.end());
    if (ours_ || offered != expected) return false;
  }
  return select(std::make_shared<const PasteboardItem>(item));
}

void MutterClipboard::waitWhileOwned() {
  std::unique_lock lock(mutex_);
  while (ours_ && !session_.gone()) changed_.wait_for(lock, kGoneCheck);
}

void MutterClipboard::transfer(const char* type, std::uint32_t serial) {
  std::optional<std::string> bytes;
  {
    std::lock_guard lock(mutex_);
    if (contents_) {
      for (const PasteboardEntry& entry : *contents_) {
        if (entry.type == type) bytes = entry.data;
      }
    }
  }
  bool done = false;
  if (bytes) {
    GUnixFDList* fds = nullptr;
    GVariant* reply = session_.call("SelectionWrite", g_variant_new("(u)", serial), "(h)", &fds);
    const int fd = answeredFd(reply, fds);
    if (reply != nullptr) g_variant_unref(reply);
    if (fds != nullptr) g_object_unref(fds);
    if (fd >= 0) {
      done = writeAll(fd, *bytes);
      ::close(fd);
    }
  }
  GVariant* reply =
      session_.call("SelectionWriteDone", g_variant_new("(ub)", serial, done), nullptr);
  if (reply != nullptr) g_variant_unref(reply);
}

}  // namespace deskhand::platform::linux_desktop

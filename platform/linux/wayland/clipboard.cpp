#include "platform/linux/wayland/clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <thread>

#include "data-control-client.h"

namespace deskhand::platform::linux_desktop {

namespace {

// A source answers from its own event loop; one that has sent nothing for this long gives
// nothing for that type.
constexpr int kIdleMs = 1000;
// Plain text is served under every name applications ask for it by.
constexpr const char* kPlainText = "text/plain;charset=utf-8";
constexpr std::array<const char*, 5> kTextTypes{kPlainText, "text/plain", "UTF8_STRING", "STRING",
                                                "TEXT"};

WaylandClipboard* self(void* data) { return static_cast<WaylandClipboard*>(data); }

void offerType(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
  self(data)->offerType(offer, type);
}
const zwlr_data_control_offer_v1_listener kOfferListener{offerType};

void dataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  self(data)->offered(offer);
}
void selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  self(data)->selected(offer);
}
void finished(void* data, zwlr_data_control_device_v1*) { self(data)->finished(); }
void primarySelection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
const zwlr_data_control_device_v1_listener kDeviceListener{dataOffer, selection, finished,
                                                           primarySelection};

void send(void* data, zwlr_data_control_source_v1* source, const char* type, int fd) {
  self(data)->send(source, type, fd);
}
void cancelled(void* data, zwlr_data_control_source_v1* source) { self(data)->cancelled(source); }
const zwlr_data_control_source_v1_listener kSourceListener{send, cancelled};

// The bytes written to the pipe until the writer closes it; absent when it stays silent too long.
std::optional<std::string> readPipe(int fd) {
  std::string bytes;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, kIdleMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char chunk[65536];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

// The entry that answers a request for the type: the entry of that type, else plain text for
// any plain-text name.
const PasteboardEntry* entryFor(const PasteboardItem& item, std::string_view type) {
  for (const PasteboardEntry& entry : item) {
    if (entry.type == type && entry.data) return &entry;
  }
  const bool text = std::find(kTextTypes.begin(), kTextTypes.end(), type) != kTextTypes.end();
  if (!text) return nullptr;
  for (const PasteboardEntry& entry : item) {
    if (entry.type == kPlainText && entry.data) return &entry;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<WaylandClipboard> WaylandClipboard::open(WaylandConnection& connection) {
  std::unique_ptr<WaylandClipboard> clipboard;
  connection.run([&] {
    if (connection.gone() || connection.dataControl() == nullptr || connection.seat() == nullptr) {
      return;
    }
    auto* device =
        zwlr_data_control_manager_v1_get_data_device(connection.dataControl(), connection.seat());
    clipboard.reset(new WaylandClipboard(connection, device));
    // The compositor tells a new device the current selection at once.
    connection.roundtrip();
  });
  return clipboard;
}

WaylandClipboard::WaylandClipboard(WaylandConnection& connection,
                                   zwlr_data_control_device_v1* device)
    : connection_(connection), device_(device) {
  zwlr_data_control_device_v1_add_listener(device_, &kDeviceListener, this);
}

WaylandClipboard::~WaylandClipboard() {
  connection_.run([this] {
    for (auto& [offer, types] : offers_) zwlr_data_control_offer_v1_destroy(offer);
    if (source_ != nullptr) zwlr_data_control_source_v1_destroy(source_);
    zwlr_data_control_device_v1_destroy(device_);
    connection_.roundtrip();
  });
}

void WaylandClipboard::offered(zwlr_data_control_offer_v1* offer) {
  offers_[offer];
  zwlr_data_control_offer_v1_add_listener(offer, &kOfferListener, this);
}

void WaylandClipboard::offerType(zwlr_data_control_offer_v1* offer, const char* type) {
  if (auto it = offers_.find(offer); it != offers_.end()) it->second.emplace_back(type);
}

void WaylandClipboard::selected(zwlr_data_control_offer_v1* offer) {
  // Every offer but the new selection is done with.
  for (auto it = offers_.begin(); it != offers_.end();) {
    if (it->first == offer) {
      ++it;
      continue;
    }
    zwlr_data_control_offer_v1_destroy(it->first);
    it = offers_.erase(it);
  }
  selection_ = offer;
  ++selectionSerial_;
  const OwnChange change = offer != nullptr ? OwnChange::Set : OwnChange::Clear;
  if (pending_ == change) {
    pending_ = OwnChange::Nothing;
  } else {
    ++changes_;
  }
}

void WaylandClipboard::send(zwlr_data_control_source_v1* source, const char* type, int fd) {
  const PasteboardEntry* entry =
      source == source_ && contents_ ? entryFor(*contents_, type) : nullptr;
  if (entry == nullptr) {
    ::close(fd);
    return;
  }
  // A reader that stalls must not stall the connection: each answer is written beside it.
  std::thread([fd, contents = contents_, bytes = std::string_view(*entry->data)]() mutable {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
  }).detach();
}

void WaylandClipboard::cancelled(zwlr_data_control_source_v1* source) {
  zwlr_data_control_source_v1_destroy(source);
  if (source != source_) return;
  source_ = nullptr;
  contents_.reset();
  owned_ = false;
}

void WaylandClipboard::select(Contents contents) {
  if (connection_.gone() || finished_) return;
  zwlr_data_control_source_v1* source = nullptr;
  if (contents) {
    source = zwlr_data_control_manager_v1_create_data_source(connection_.dataControl());
    zwlr_data_control_source_v1_add_listener(source, &kSourceListener, this);
    std::vector<std::string> types;
    auto offer = [&](const std::string& type) {
      if (std::find(types.begin(), types.end(), type) != types.end()) return;
      types.push_back(type);
      zwlr_data_control_source_v1_offer(source, type.c_str());
    };
    // The entries' own types first, in their order: a restore offers what was there as it was.
    bool plainText = false;
    for (const PasteboardEntry& entry : *contents) {
      if (!entry.data) continue;
      offer(entry.type);
      plainText = plainText || entry.type == kPlainText;
    }
    if (plainText) {
      for (const char* text : kTextTypes) offer(text);
    }
  } else if (selection_ == nullptr && source_ == nullptr) {
    return;  // nothing to clear, and the compositor would say nothing
  }
  pending_ = contents ? OwnChange::Set : OwnChange::Clear;
  zwlr_data_control_device_v1_set_selection(device_, source);
  // The old source learns it was replaced; it is ours to destroy then.
  source_ = source;
  contents_ = std::move(contents);
  owned_ = source_ != nullptr;
  connection_.roundtrip();
  pending_ = OwnChange::Nothing;
}

std::vector<std::string> WaylandClipboard::currentTypes() const {
  auto it = offers_.find(selection_);
  return it != offers_.end() ? it->second : std::vector<std::string>{};
}

std::vector<PasteboardItem> WaylandClipboard::items() {
  std::vector<std::string> types;
  Contents ours;
  std::uint64_t serial = 0;
  connection_.run([&] {
    connection_.roundtrip();  // what other clients did before this call
    if (source_ != nullptr) {
      ours = contents_;
      return;
    }
    types = currentTypes();
    serial = selectionSerial_;
  });
  if (ours) return {*ours};
  if (types.empty()) return {};
  PasteboardItem item;
  for (const std::string& type : types) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) break;
    bool asked = false;
    connection_.run([&] {
      if (serial != selectionSerial_ || selection_ == nullptr || connection_.gone()) return;
      zwlr_data_control_offer_v1_receive(selection_, type.c_str(), fds[1]);
      wl_display_flush(connection_.display());
      asked = true;
    });
    ::close(fds[1]);
    std::optional<std::string> bytes;
    if (asked) bytes = readPipe(fds[0]);
    ::close(fds[0]);
    if (!asked) return {};  // the clipboard changed while it was read: it is what is there now
    item.push_back({type, std::move(bytes)});
  }
  return {item};
}

std::int64_t WaylandClipboard::changeCount() {
  // Changes other clients made before this call count, even those still on their way.
  connection_.run([&] { connection_.roundtrip(); });
  return changes_;
}

void WaylandClipboard::clear() {
  connection_.run([&] { select(nullptr); });
}

void WaylandClipboard::setString(std::string_view text, bool /*transient*/) {
  auto contents =
      std::make_shared<const PasteboardItem>(PasteboardItem{{kPlainText, std::string(text)}});
  connection_.run([&] { select(contents); });
}

void WaylandClipboard::write(const std::vector<PasteboardItem>& items) {
  auto contents = std::make_shared<PasteboardItem>();
  for (const PasteboardItem& item : items) {
    for (const PasteboardEntry& entry : item) {
      if (entry.data) contents->push_back(entry);
    }
  }
  if (contents->empty()) return;
  connection_.run([&] { select(std::move(contents)); });
}

bool WaylandClipboard::keepAfterExit() {
  Contents contents;
  connection_.run([&] {
    connection_.roundtrip();
    if (source_ != nullptr) contents = contents_;
  });
  return contents && keepers_.entrust(kKeeperForWayland, *contents);
}

bool WaylandClipboard::takeOver(const PasteboardItem& item) {
  bool taken = false;
  connection_.run([&] {
    connection_.roundtrip();
    std::vector<std::string> offered = currentTypes();
    std::vector<std::string> expected;
    for (const PasteboardEntry& entry : item) {
      if (entry.data) expected.push_back(entry.type);
    }
    std::sort(offered.begin(), offered.end());
    std::sort(expected.begin(), expected.end());
    // The agent offers plain text under more names than it keeps; the other types must match.
    auto plainTextAlias = [&](const std::string& type) {
      return std::find(kTextTypes.begin(), kTextTypes.end(), type) != kTextTypes.end() &&
             std::find(expected.begin(), expected.end(), kPlainText) != expected.end();
    };
    std::erase_if(offered, plainTextAlias);
    std::erase_if(expected, plainTextAlias);
    if (offered != expected || selection_ == nullptr) return;
    select(std::make_shared<const PasteboardItem>(item));
    taken = source_ != nullptr && !connection_.gone();
  });
  return taken;
}

void WaylandClipboard::waitWhileOwned() {
  while (owned_ && !connection_.gone() && !finished_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace deskhand::platform::linux_desktop

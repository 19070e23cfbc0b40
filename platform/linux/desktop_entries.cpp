/*
 * Reads the desktop entry files in the user's and the system's application folders once, on
 * construction, and answers lookups from that snapshot. The constructor fills the entry list in
 * order of precedence and records each folder's modification time; stale() compares those times
 * with the disk to tell whether the snapshot still holds. Lookups go through the list linearly and
 * return pointers into it, so a result must not outlive the object. Entries are also presented as
 * ".app" bundles in two virtual folders, "/Applications" and the same path below the home folder,
 * and bundle paths are resolved back to entries.
 */
#include "platform/linux/desktop_entries.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace deskhand::platform::linux_desktop {

namespace fs = std::filesystem;

namespace {

// Used both as a whole path and as a suffix to the home folder, so it needs its leading slash.
constexpr std::string_view kSystemFolder = "/Applications";
constexpr std::string_view kBundleSuffix = ".app";
constexpr std::string_view kEntrySuffix = ".desktop";

std::string lowered(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char can hold in non-ASCII text.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A variable set to the empty string counts as unset and gives the fallback.
std::string environment(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : std::string(fallback);
}

// The user's language as desktop entries key their translations: "zh_CN", then "zh".
std::vector<std::string> localeKeys() {
  std::string locale = environment("LC_ALL", "");
  if (locale.empty()) locale = environment("LC_MESSAGES", "");
  if (locale.empty()) locale = environment("LANG", "");
  // Drops the encoding and modifier: "de_DE.UTF-8@euro" becomes "de_DE", and "C.UTF-8" becomes
  // "C", which yields no keys below.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  std::vector<std::string> keys{locale};
  if (auto underscore = locale.find('_'); underscore != std::string::npos) {
    keys.push_back(locale.substr(0, underscore));
  }
  return keys;
}

// The program an Exec line starts; "" for interpreters, whose name says nothing about which
// application they run.
std::string program(std::string_view exec) {
  // "/usr/bin/mousepad %F" is cut at the space, and its file name "mousepad" is the result.
  std::string first(exec.substr(0, exec.find(' ')));
  std::erase(first, '"');
  const std::string base = fs::path(first).filename().string();
  static const std::set<std::string, std::less<>> kInterpreters{"env", "sh", "bash", "perl"};
  if (kInterpreters.contains(base) || base.starts_with("python")) return {};
  return base;
}

// Gives nothing for a file that cannot be opened or whose Type is not Application.
std::optional<DesktopEntry> parse(const fs::path& file, std::string id, bool userOwned,
                                  const std::vector<std::string>& locales) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  DesktopEntry entry;
  entry.id = std::move(id);
  entry.path = file.string();
  entry.userOwned = userOwned;
  std::string localizedName;
  // Rank of the best translation so far, lower being better; locales.size() means none yet. Only
  // better ranks are tried, so the order of lines does not matter: with keys "zh_CN" and "zh", a
  // Name[zh] after Name[zh_CN] is ignored.
  std::size_t localizedRank = locales.size();
  std::string type;
  bool inMainGroup = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with('[')) {
      // Other groups, such as "[Desktop Action new]", have Name and Exec keys of their own, which
      // would overwrite those of the application.
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inMainGroup || equals == std::string::npos || line.starts_with('#')) continue;
    // Spaces around the equals sign belong to neither side: in "Name = Files" the sign is at 5,
    // the key ends at 3 and the value starts at 7.
    const std::string key = line.substr(0, line.find_last_not_of(' ', equals - 1) + 1);
    // With nothing but spaces after the sign the search gives npos, which substr would throw on;
    // line.size() gives an empty value instead.
    std::string value = line.substr(line.find_first_not_of(' ', equals + 1) == std::string::npos
                                        ? line.size()
                                        : line.find_first_not_of(' ', equals + 1));
    if (key == "Name") entry.name = value;
    if (key == "Exec") entry.exec = value;
    if (key == "Type") type = value;
    if (key == "StartupWMClass") entry.startupWmClass = value;
    // Such an entry is kept, so match and byId still find it; it is only left out of listings and
    // of the lookup by name.
    if ((key == "NoDisplay" || key == "Hidden") && value == "true") entry.listed = false;
    for (std::size_t rank = 0; rank < localizedRank; ++rank) {
      if (key == "Name[" + locales[rank] + "]") {
        localizedName = value;
        localizedRank = rank;
      }
    }
  }
  if (type != "Application") return std::nullopt;
  // Done after the loop, so that a plain Name further down the file cannot replace the
  // translation.
  if (!localizedName.empty()) entry.name = localizedName;
  return entry;
}

// The application folders, the user's first (its entries take precedence).
std::vector<std::pair<fs::path, bool>> applicationFolders() {
  std::vector<std::pair<fs::path, bool>> folders;
  const std::string home = environment("HOME", "");
  folders.emplace_back(
      fs::path(environment("XDG_DATA_HOME", home + "/.local/share")) / "applications", true);
  std::stringstream dirs(environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty piece, as in "/a::/b", would turn into the relative path "applications" below the
    // working directory.
    if (!dir.empty()) folders.emplace_back(fs::path(dir) / "applications", false);
  }
  return folders;
}

// A folder's modification time has the coarse grain of the kernel's clock: a change made within
// the same tick as the last one leaves the time as it was. A folder changed that recently is read
// again until it has been quiet for longer than the grain.
constexpr auto kSettled = std::chrono::seconds(1);

// A missing folder gives nullopt, which compares equal to a later nullopt: the snapshot stays
// valid while the folder is missing and goes stale once it appears.
std::optional<fs::file_time_type> modified(const fs::path& folder) {
  std::error_code error;
  const fs::file_time_type time = fs::last_write_time(folder, error);
  if (error) return std::nullopt;
  return time;
}

}  // namespace

DesktopEntries::DesktopEntries() {
  const std::vector<std::string> locales = localeKeys();
  std::set<std::string, std::less<>> seen;
  for (const auto& [folder, userOwned] : applicationFolders()) {
    std::error_code error;
    std::vector<fs::path> files;
    // The time is taken before the folder is read, so a change made during the scan shows up later
    // as a different time. Missing folders are recorded too.
    folders_.emplace_back(folder.string(), modified(folder));
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      std::error_code typeError;
      if (it->is_directory(typeError)) {
        // A file added in a subfolder changes the time of that subfolder only, so each one is
        // recorded by itself.
        folders_.emplace_back(it->path().string(), modified(it->path()));
      } else if (it->path().extension() == kEntrySuffix) {
        files.push_back(it->path());
      }
    }
    // Directory order is unspecified, and lookups return the first hit; sorting makes their
    // answers repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      // The desktop-file id: the path below the folder, with "/" turned into "-".
      std::string id = fs::relative(file, folder, error).string();
      std::replace(id.begin(), id.end(), '/', '-');
      // "kde/okular.desktop" below the folder ends up as "kde-okular".
      id.resize(id.size() - kEntrySuffix.size());
      // The id is claimed before the file is parsed, so a user's file hides the system's one of
      // the same id even when parse rejects it.
      if (!seen.insert(id).second) continue;
      if (auto entry = parse(file, std::move(id), userOwned, locales)) {
        entries_.push_back(std::move(*entry));
      }
    }
  }
  const auto changedSince = fs::file_time_type::clock::now() - kSettled;
  // A folder changed 0.4 seconds ago is later than the limit of one second ago and leaves the
  // snapshot unsettled. A missing folder's nullopt orders before every time and so counts as
  // settled.
  settled_ = std::none_of(folders_.begin(), folders_.end(),
                          [&](const auto& folder) { return folder.second > changedSince; });
}

bool DesktopEntries::stale() const {
  if (!settled_) return true;
  for (const auto& [folder, time] : folders_) {
    // Any difference counts, not just a newer time, so a clock set back or a folder that vanished
    // is noticed too.
    if (modified(folder) != time) return true;
  }
  return false;
}

// Tries the clues from the most to the least telling: the window class an entry declares, then
// ids, then the program started. Null when none fits.
const DesktopEntry* DesktopEntries::match(const ProcessClues& clues) const {
  const std::string wmClass = lowered(clues.wmClass);
  const std::string wmInstance = lowered(clues.wmInstance);
  auto find = [&](auto&& predicate) -> const DesktopEntry* {
    auto it = std::find_if(entries_.begin(), entries_.end(), predicate);
    return it == entries_.end() ? nullptr : &*it;
  };
  if (!wmClass.empty()) {
    if (auto* e = find([&](const DesktopEntry& e) {
          return !e.startupWmClass.empty() && lowered(e.startupWmClass) == wmClass;
        })) {
      return e;
    }
  }
  // Ids end in the application's own name ("org.xfce.mousepad"), as do window classes.
  for (const std::string& name : {wmInstance, wmClass}) {
    if (name.empty()) continue;
    if (auto* e = find([&](const DesktopEntry& e) {
          const std::string id = lowered(e.id);
          // The dot keeps the match to whole parts of the id: "mousepad" fits "org.xfce.mousepad",
          // but "pad" does not.
          return id == name || id.ends_with("." + name);
        })) {
      return e;
    }
  }
  for (const std::string& name : {clues.executable, clues.argv0}) {
    if (name.empty() || program(name).empty()) continue;
    // The clue is compared as it stands, case included, so it must be a bare file name. Entries
    // started through an interpreter give "" here and never match.
    if (auto* e = find([&](const DesktopEntry& e) { return program(e.exec) == name; })) return e;
  }
  return nullptr;
}

const DesktopEntry* DesktopEntries::byId(std::string_view id) const {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const DesktopEntry& e) { return e.id == id; });
  return it == entries_.end() ? nullptr : &*it;
}

// Absent means the path is neither virtual folder; an empty list means it is one without listed
// entries.
std::optional<std::vector<std::string>> DesktopEntries::listVirtualFolder(
    std::string_view path, std::string_view home) const {
  const std::string userFolder = std::string(home) + std::string(kSystemFolder);
  const bool system = path == kSystemFolder;
  if (!system && path != userFolder) return std::nullopt;
  std::vector<std::string> names;
  for (const DesktopEntry& entry : entries_) {
    // For "/Applications" system is true, so the entries that are not the user's pass; for the
    // home folder it is the other way round.
    if (entry.listed && entry.userOwned != system) {
      names.push_back(entry.id + std::string(kBundleSuffix));
    }
  }
  return names;
}

const DesktopEntry* DesktopEntries::byBundlePath(std::string_view path,
                                                 std::string_view home) const {
  const fs::path bundle(path);
  std::string name = bundle.filename().string();
  if (!name.ends_with(kBundleSuffix)) return nullptr;
  name.resize(name.size() - kBundleSuffix.size());
  auto inThatFolder = [&](const DesktopEntry& e) {
    return fs::path(bundlePath(e, home)).parent_path() == bundle.parent_path();
  };
  // A matching id settles the answer: if that entry belongs to the other folder the result is
  // null, and names are not tried.
  if (const DesktopEntry* entry = byId(name)) return inThatFolder(*entry) ? entry : nullptr;
  // A bundle is named after its application, so "<folder>/Mousepad.app" is the entry whose
  // Name is "Mousepad": the name that listing the applications shows can open them.
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const DesktopEntry& e) {
    return e.listed && e.name == name && inThatFolder(e);
  });
  return it == entries_.end() ? nullptr : &*it;
}

// Expects the whole id in its exact case, without ".desktop", as DesktopEntry::id holds it.
bool isWebBrowserEntry(std::string_view id) {
  static constexpr std::string_view kBrowsers[] = {"firefox",
                                                   "firefox-esr",
                                                   "org.mozilla.firefox",
                                                   "chromium",
                                                   "chromium-browser",
                                                   "org.chromium.Chromium",
                                                   "google-chrome",
                                                   "google-chrome-beta",
                                                   "google-chrome-unstable",
                                                   "com.google.Chrome",
                                                   "microsoft-edge",
                                                   "microsoft-edge-beta",
                                                   "microsoft-edge-dev",
                                                   "com.microsoft.Edge",
                                                   "brave-browser",
                                                   "com.brave.Browser",
                                                   "vivaldi-stable",
                                                   "com.vivaldi.Vivaldi",
                                                   "opera",
                                                   "com.opera.Opera",
                                                   "org.gnome.Epiphany"};
  return std::find(std::begin(kBrowsers), std::end(kBrowsers), id) != std::end(kBrowsers);
}

// The counterpart of byBundlePath, which relies on this form: a user's entry "mousepad" with home
// "/home/u" gives "/home/u/Applications/mousepad.app".
std::string DesktopEntries::bundlePath(const DesktopEntry& entry, std::string_view home) {
  const std::string folder =
      entry.userOwned ? std::string(home) + std::string(kSystemFolder) : std::string(kSystemFolder);
  return folder + "/" + entry.id + std::string(kBundleSuffix);
}

}  // namespace deskhand::platform::linux_desktop

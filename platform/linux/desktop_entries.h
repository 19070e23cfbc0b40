// The applications the XDG desktop entries describe, and how the workspace shows them in the
// shape the modules know from application bundles:
//   - an application's identifier is its desktop-file id without ".desktop"
//     ("org.xfce.mousepad");
//   - the folder "/Applications" lists every entry of the system's application folders
//     ($XDG_DATA_DIRS/applications) as "<id>.app", and "<home>/Applications" lists the user's
//     own entries ($XDG_DATA_HOME/applications) the same way; a user's entry hides the
//     system's entry of the same id;
//   - "<folder>/<id>.app" is the bundle path of an application; opening it reads the entry.
//     "<folder>/<Name>.app" names the same entry, as a bundle carries its application's name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace deskhand::platform::linux_desktop {

struct DesktopEntry {
  std::string id;    // desktop-file id without ".desktop"
  std::string path;  // the .desktop file
  std::string name;  // Name, localized for the user's language when the entry says
  std::string exec;
  std::string startupWmClass;
  bool userOwned = false;  // found in the user's own application folder
  bool listed = true;      // neither NoDisplay nor Hidden
};

// What a running process shows of itself, to find its entry.
struct ProcessClues {
  std::string wmInstance;
  std::string wmClass;
  std::string executable;  // basename of /proc/<pid>/exe
  std::string argv0;       // basename of the first command-line argument
};

class DesktopEntries {
 public:
  // Reads the application folders now.
  DesktopEntries();
  // True when a folder read (or looked for) then has been changed, made or removed since:
  // entries are added, removed and replaced by renaming files in their folder.
  bool stale() const;
  // The entry that describes a running process; null when none does.
  const DesktopEntry* match(const ProcessClues& clues) const;
  const DesktopEntry* byId(std::string_view id) const;
  // The entries shown in a virtual application folder ("<id>.app" names); absent when the
  // path is not one.
  std::optional<std::vector<std::string>> listVirtualFolder(std::string_view path,
                                                            std::string_view home) const;
  // The entry behind a bundle path ("<virtual folder>/<id or Name>.app"); null when there is
  // none.
  const DesktopEntry* byBundlePath(std::string_view path, std::string_view home) const;
  static std::string bundlePath(const DesktopEntry& entry, std::string_view home);

 private:
  std::vector<DesktopEntry> entries_;
  // Each folder read, its subfolders included, with its modification time when it was read
  // (absent for a folder that was not there).
  std::vector<std::pair<std::string, std::optional<std::filesystem::file_time_type>>> folders_;
  // False when a folder had changed just before it was read (see stale).
  bool settled_ = true;
};

// Whether a desktop-file id (without ".desktop") is that of a web browser's entry, as the
// browsers' own packages name them.
bool isWebBrowserEntry(std::string_view id);

}  // namespace deskhand::platform::linux_desktop

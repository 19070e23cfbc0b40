/*
 * Checks how a path to a macOS-style .app bundle leads to a desktop entry, and which desktop file
 * ids count as web browsers. The fixture writes a throwaway application folder and points HOME and
 * the XDG variables at it before a test body builds its DesktopEntries. The browser test needs no
 * folder and calls isWebBrowserEntry directly.
 */
#include "platform/linux/desktop_entries.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace deskhand::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// A system application folder with two entries, read as the only one there is.
class DesktopEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run side by side out of each other's
    // folders.
    root_ = fs::temp_directory_path() / ("desktop-entries-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "share/applications");
    write("org.example.pad", "Name=Pad\nExec=pad %U\n");
    write("org.example.hidden", "Name=Hidden\nExec=hidden\nNoDisplay=true\n");
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "home/.local/share").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root_ / "share").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Needs the folder made in SetUp, because an ofstream creates no directories. The temporary
  // stream closes at the end of the statement, so the file is complete on return.
  void write(const std::string& id, const std::string& keys) {
    std::ofstream(root_ / "share/applications" / (id + ".desktop"))
        << "[Desktop Entry]\nType=Application\n"
        << keys;
  }
  std::string home() const { return (root_ / "home").string(); }

  fs::path root_;
};

// A listed name must match in case, so pad.app finds nothing, and without the .app suffix neither
// does Pad. An Applications folder under the home directory does not count, nor does an entry
// marked NoDisplay.
TEST_F(DesktopEntriesTest, BundlePathNamesAnEntryByIdOrByItsListedName) {
  const DesktopEntries entries;
  struct Case {
    std::string path;
    const char* id;  // null: no entry
  };
  for (const Case& c :
       {Case{"/Applications/org.example.pad.app", "org.example.pad"},
        Case{"/Applications/Pad.app", "org.example.pad"}, Case{"/Applications/pad.app", nullptr},
        Case{"/Applications/Pad", nullptr}, Case{home() + "/Applications/Pad.app", nullptr},
        Case{"/Other/Pad.app", nullptr}, Case{"/Applications/Hidden.app", nullptr}}) {
    SCOPED_TRACE(c.path);
    const DesktopEntry* entry = entries.byBundlePath(c.path, home());
    if (c.id == nullptr) {
      EXPECT_EQ(entry, nullptr);
    } else {
      // An ASSERT, because the next line reads through the pointer.
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->id, c.id);
    }
  }
}

TEST(WebBrowserEntryTest, NamesBrowsersByTheirWholeDesktopFileId) {
  const std::pair<const char*, bool> cases[] = {
      {"firefox-esr", true},
      {"firefox", true},
      {"chromium", true},
      {"google-chrome", true},
      {"org.gnome.Epiphany", true},
      {"opera", true},
      {"org.example.opera-notes", false},  // a browser's name inside another id
      {"firefox-esr-profile-manager", false},
      {"Firefox-ESR", false},  // ids are case-sensitive
      {"", false},
  };
  for (const auto& [id, browser] : cases) EXPECT_EQ(isWebBrowserEntry(id), browser) << id;
}

}  // namespace
}  // namespace deskhand::platform::linux_desktop

// The agent acting on real applications of each toolkit (GTK 3, GTK 4, Qt 5): every effect is
// read back through AT-SPI by tests/live/ax_probe.py, apart from the agent, so that the agent
// does not grade its own work.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tests/live/live_application.h"

namespace deskhand::live {
namespace {

// Chinese, a line break and an emoji outside the Basic Multilingual Plane.
const std::string kTyped = "你好，世界\nsecond line 🙂";

template <typename Traits>
class Acting : public LiveApplication<Traits> {
 protected:
  using Base = LiveApplication<Traits>;
  using Base::ask;
  using Base::pid;

  // The control the traits name, found afresh (the application may have moved it).
  Json toggle() { return enabledRecordWith(Base::elements(), "AXCheckBox", Traits::kToggleLabel); }
  Json textArea() {
    return enabledRecordWith(Base::elements(), "AXTextArea", Traits::kTextAreaLabel);
  }

  // A point inside the first line of a text area, on its first character.
  static Json firstLineStart(const Json& area) {
    return {{"x", area.value("x", 0.0) + 8}, {"y", area.value("y", 0.0) + 12}};
  }

  Json probeAt(const std::string& what, const Json& point) {
    return probe({what, std::to_string(pid()), std::to_string(point["x"].get<double>()),
                  std::to_string(point["y"].get<double>())});
  }

  // Gives the text area the keyboard focus and replaces everything in it with text (lower-case
  // letters, digits, spaces and line breaks), key by key: only "type" itself goes through the
  // clipboard. GNOME takes no click: there the area is pressed, which focuses it where the
  // toolkit lets it take the focus; Qt 5's does not, and the press answers the click's refusal
  // (the area has the focus the application gave it at start).
  void replaceText(const Json& area, const std::string& text) {
    const Json point = firstLineStart(area);
    if (gnomeSession()) {
      const Json pressed =
          ask({{"cmd", "press"}, {"pid", pid()}, {"x", point["x"]}, {"y", point["y"]}});
      if (pressed["ok"] == true) {
        ASSERT_EQ(pressed["el"]["how"], "focus") << pressed.dump();
      } else {
        ASSERT_EQ(pressed.value("error", ""), kGnomePointerRefused) << pressed.dump();
      }
    } else {
      ASSERT_EQ(
          ask({{"cmd", "mouse"}, {"kind", "click"}, {"x", point["x"]}, {"y", point["y"]}})["ok"],
          true);
    }
    ASSERT_EQ(ask({{"cmd", "key"}, {"keys", "ctrl+a"}})["ok"], true);
    ASSERT_EQ(ask({{"cmd", "key"}, {"keys", "backspace"}})["ok"], true);
    for (char c : text) {
      const std::string keys = c == '\n' ? "return" : c == ' ' ? "space" : std::string(1, c);
      ASSERT_EQ(ask({{"cmd", "key"}, {"keys", keys}})["ok"], true) << keys;
    }
    ASSERT_EQ(settlingAt("text", centre(area), text), text);
  }

  // What the probe reads at the point once it equals expected, or after the wait.
  Json settlingAt(const std::string& what, const Json& point, const Json& expected) {
    return settle([&] { return probeAt(what, point); },
                  [&](const Json& read) { return read == expected; });
  }

  // The toggle under the pointer flips, read back before and after.
  void expectFlipped(const Json& request) {
    const Json box = toggle();
    ASSERT_TRUE(box.is_object()) << Base::elements().dump();
    const Json point = centre(box);
    const Json before = probeAt("checked", point);
    ASSERT_TRUE(before.is_boolean()) << "no toggle under " << point.dump();
    Json acted = request;
    acted.update(point);
    const Json reply = ask(acted);
    ASSERT_EQ(reply["ok"], true) << reply.dump();
    if (acted["cmd"] == "press") {
      EXPECT_EQ(reply["el"]["how"], "press") << reply.dump();
    }
    EXPECT_EQ(settlingAt("checked", point, !before.get<bool>()), !before.get<bool>());
  }
  void expectPressFlipsToggle() { expectFlipped({{"cmd", "press"}, {"pid", pid()}}); }
  void expectClickFlipsToggle() { expectFlipped({{"cmd", "mouse"}, {"kind", "click"}}); }

  // GNOME: every pointer command is refused with its reason and the toggle under it stays.
  void expectPointerRefused() {
    const Json box = toggle();
    ASSERT_TRUE(box.is_object()) << Base::elements().dump();
    const Json point = centre(box);
    const Json before = probeAt("checked", point);
    ASSERT_TRUE(before.is_boolean()) << "no toggle under " << point.dump();
    for (const char* kind : {"click", "double", "right", "move", "down", "up", "drag", "scroll"}) {
      Json request{{"cmd", "mouse"}, {"kind", kind}, {"dy", -3}};
      request.update(point);
      const Json reply = ask(request);
      EXPECT_EQ(reply["ok"], false) << kind;
      EXPECT_EQ(reply.value("error", ""), kGnomePointerRefused) << kind;
    }
    EXPECT_EQ(probeAt("checked", point), before);
  }

  void expectKeysReachTextArea() {
    const Json area = textArea();
    ASSERT_TRUE(area.is_object()) << Base::elements().dump();
    ASSERT_NO_FATAL_FAILURE(replaceText(area, "first\nsecond"));
    // Control-Home, Shift-End: the first line selected; Backspace removes it.
    for (const char* keys : {"ctrl+home", "shift+end", "backspace"}) {
      ASSERT_EQ(ask({{"cmd", "key"}, {"keys", keys}})["ok"], true) << keys;
    }
    EXPECT_EQ(settlingAt("text", centre(area), "\nsecond"), "\nsecond");
  }

  void expectDoubleClickSelectsWord() {
    const Json area = textArea();
    ASSERT_TRUE(area.is_object()) << Base::elements().dump();
    const Json start = firstLineStart(area);
    ASSERT_NO_FATAL_FAILURE(replaceText(area, "wordy rest\nnext"));
    ASSERT_EQ(
        ask({{"cmd", "mouse"}, {"kind", "double"}, {"x", start["x"]}, {"y", start["y"]}})["ok"],
        true);
    ASSERT_EQ(ask({{"cmd", "key"}, {"keys", "w"}})["ok"], true);
    EXPECT_EQ(settlingAt("text", centre(area), "w rest\nnext"), "w rest\nnext");
  }

  // From past the line's end back to the area's left edge selects the whole first line. It
  // starts on the right: GTK 4's text view takes a press in its left margin for no place in
  // the text, and a drag that leaves the text at its start still selects up to it.
  void expectDragSelectsLine() {
    const Json area = textArea();
    ASSERT_TRUE(area.is_object()) << Base::elements().dump();
    const double y = firstLineStart(area)["y"].get<double>();
    ASSERT_NO_FATAL_FAILURE(replaceText(area, "dragged over\nkept"));
    ASSERT_EQ(ask({{"cmd", "mouse"},
                   {"kind", "drag"},
                   {"x", area["x"].get<double>() + area["w"].get<double>() - 20},
                   {"y", y},
                   {"x2", area["x"].get<double>() + 2},
                   {"y2", y}})["ok"],
              true);
    ASSERT_EQ(ask({{"cmd", "key"}, {"keys", "d"}})["ok"], true);
    EXPECT_EQ(settlingAt("text", centre(area), "d\nkept"), "d\nkept");
  }
};

// How far a text area has scrolled is read where its toolkit tells: from the character at its
// top-left corner, from its vertical scroll bar's value, or from where its first character lies.
enum class ScrollReading { OffsetAtCorner, ScrollBarValue, FirstCharacterPlace };

struct Gtk3WidgetFactory : WidgetFactory {
  static constexpr const char* kToolkit = "Gtk3";
  static constexpr const char* kToggleLabel = "checkbutton";
  static constexpr const char* kTextAreaLabel = "";
  // The way "press" takes to the text area's focus.
  static constexpr const char* kPressOnTextArea = "focus";
  static constexpr bool kContextMenuInAtspi = true;
  static constexpr ScrollReading kScrollReading = ScrollReading::OffsetAtCorner;
};
struct Gtk4WidgetFactory : WidgetFactory4 {
  static constexpr const char* kToolkit = "Gtk4";
  // GTK 4.8 gives its check buttons no action at all; its switches have "toggle".
  static constexpr const char* kToggleLabel = "GtkSwitch";
  static constexpr const char* kTextAreaLabel = "GtkTextView";
  // GTK 4.8 grants no focus asked through AT-SPI: the press clicks.
  static constexpr const char* kPressOnTextArea = "event";
  static constexpr bool kContextMenuInAtspi = true;
  // GTK 4.8 never answers which character lies at a point, and its scroll bars have no value.
  static constexpr ScrollReading kScrollReading = ScrollReading::FirstCharacterPlace;
};
struct FeatherPadEditor : FeatherPad {
  static constexpr const char* kToolkit = "Qt5";
  static constexpr const char* kToggleLabel = "Match Case (F5)";
  static constexpr const char* kTextAreaLabel = "";
  // Its hit test answers the text's viewport, which takes no focus through AT-SPI: the press
  // clicks.
  static constexpr const char* kPressOnTextArea = "event";
  // Its context menu is a window of its own (an X window, or an xdg popup under Wayland) that
  // AT-SPI never shows.
  static constexpr bool kContextMenuInAtspi = false;
  // Its text answers no offset at any point (-1).
  static constexpr ScrollReading kScrollReading = ScrollReading::ScrollBarValue;
};

// Typed suites name each instance after its toolkit.
class ToolkitNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return T::kToolkit;
  }
};

using Toolkits = ::testing::Types<Gtk3WidgetFactory, Gtk4WidgetFactory, FeatherPadEditor>;
TYPED_TEST_SUITE(Acting, Toolkits, ToolkitNames);

TYPED_TEST(Acting, PressFlipsAToggle) { this->expectPressFlipsToggle(); }

TYPED_TEST(Acting, ClickFlipsAToggle) {
  if (gnomeSession()) {
    this->expectPointerRefused();
  } else {
    this->expectClickFlipsToggle();
  }
}

// The focus is first moved away to the toggle (clicked twice, so that it reads as before; under
// GNOME, which takes no click, pressed twice); what is typed after the press lands in the text
// area.
TYPED_TEST(Acting, PressGivesTheTextAreaTheFocus) {
  const Json box = this->toggle();
  ASSERT_TRUE(box.is_object()) << this->elements().dump();
  for (int i = 0; i < 2; ++i) {
    Json click = gnomeSession() ? Json{{"cmd", "press"}, {"pid", this->pid()}}
                                : Json{{"cmd", "mouse"}, {"kind", "click"}};
    click.update(centre(box));
    ASSERT_EQ(this->ask(click)["ok"], true);
  }
  const Json area = this->textArea();
  ASSERT_TRUE(area.is_object()) << this->elements().dump();
  const Json point = centre(area);
  const Json pressed =
      this->ask({{"cmd", "press"}, {"pid", this->pid()}, {"x", point["x"]}, {"y", point["y"]}});
  if (gnomeSession() && std::string_view(TypeParam::kPressOnTextArea) == "event") {
    // The click GNOME refuses; the area keeps the focus the application gave it.
    EXPECT_EQ(pressed.value("error", ""), kGnomePointerRefused) << pressed.dump();
  } else {
    EXPECT_EQ(pressed.value("el", Json::object()).value("how", ""), TypeParam::kPressOnTextArea)
        << pressed.dump();
  }
  ASSERT_EQ(this->ask({{"cmd", "key"}, {"keys", "ctrl+a"}})["ok"], true);
  ASSERT_EQ(this->ask({{"cmd", "type"}, {"text", "焦点"}})["ok"], true);
  EXPECT_EQ(this->settlingAt("text", point, "焦点"), "焦点");
}

TYPED_TEST(Acting, TypeLandsChineseALineBreakAndAnEmojiExactly) {
  const Json area = this->textArea();
  ASSERT_TRUE(area.is_object()) << this->elements().dump();
  ASSERT_NO_FATAL_FAILURE(this->replaceText(area, "old"));
  ASSERT_EQ(this->ask({{"cmd", "key"}, {"keys", "ctrl+a"}})["ok"], true);
  ASSERT_EQ(this->ask({{"cmd", "type"}, {"text", kTyped}})["ok"], true);
  EXPECT_EQ(this->settlingAt("text", centre(area), kTyped), kTyped);
}

TYPED_TEST(Acting, KeyCombinationsReachTheFocusedWidget) { this->expectKeysReachTextArea(); }

TYPED_TEST(Acting, DoubleClickSelectsAWord) {
  if (gnomeSession()) GTEST_SKIP() << "GNOME refuses the pointer (ClickFlipsAToggle checks how)";
  this->expectDoubleClickSelectsWord();
}

TYPED_TEST(Acting, DragSelectsALine) {
  if (gnomeSession()) GTEST_SKIP() << "GNOME refuses the pointer (ClickFlipsAToggle checks how)";
  this->expectDragSelectsLine();
}

TYPED_TEST(Acting, RightClickOpensTheContextMenu) {
  if (gnomeSession()) GTEST_SKIP() << "GNOME refuses the pointer (ClickFlipsAToggle checks how)";
  const Json area = this->textArea();
  ASSERT_TRUE(area.is_object()) << this->elements().dump();
  const Json point = centre(area);
  auto readMenu = [&] {
    return TypeParam::kContextMenuInAtspi ? probe({"showing", std::to_string(this->pid())})
                                          : probe({"popup", point["x"].dump(), point["y"].dump()});
  };
  auto open = [](const Json& read) { return read == true || holds(read, "Select All"); };
  ASSERT_FALSE(open(readMenu())) << "a context menu is open before the click";
  ASSERT_EQ(
      this->ask({{"cmd", "mouse"}, {"kind", "right"}, {"x", point["x"]}, {"y", point["y"]}})["ok"],
      true);
  const Json opened = settle(readMenu, open);
  EXPECT_TRUE(open(opened)) << opened.dump();
  this->ask({{"cmd", "key"}, {"keys", "escape"}});
}

TYPED_TEST(Acting, ScrollMovesTheText) {
  if (gnomeSession()) GTEST_SKIP() << "GNOME refuses the pointer (ClickFlipsAToggle checks how)";
  const Json area = this->textArea();
  ASSERT_TRUE(area.is_object()) << this->elements().dump();
  // Lines with a letter each (Qt finds no offset on an empty line), more than a window as tall
  // as the screen shows: a text that fits has nothing to scroll, and Qt then hides its scroll
  // bar.
  std::string lines;
  for (int i = 0; i < 80; ++i) lines += "a\n";
  ASSERT_NO_FATAL_FAILURE(this->replaceText(area, lines));
  ASSERT_EQ(this->ask({{"cmd", "key"}, {"keys", "ctrl+home"}})["ok"], true);
  const Json corner = this->firstLineStart(area);
  const char* reading = nullptr;
  Json at = corner;
  switch (TypeParam::kScrollReading) {
    case ScrollReading::OffsetAtCorner:
      reading = "offset";
      break;
    case ScrollReading::ScrollBarValue:
      reading = "value";
      at = {{"x", area["x"].get<double>() + area["w"].get<double>() - 6}, {"y", centre(area)["y"]}};
      break;
    case ScrollReading::FirstCharacterPlace:
      reading = "scrolled";
      break;
  }
  ASSERT_EQ(this->settlingAt(reading, at, 0), 0);
  // Negative lines scroll down, towards the end of the text.
  ASSERT_EQ(this->ask({{"cmd", "mouse"},
                       {"kind", "scroll"},
                       {"x", corner["x"]},
                       {"y", corner["y"]},
                       {"dy", -5}})["ok"],
            true);
  const Json after = settle([&] { return this->probeAt(reading, at); },
                            [](const Json& read) { return read.is_number() && read > 0; });
  ASSERT_TRUE(after.is_number()) << after.dump();
  EXPECT_GT(after.get<double>(), 0);
}

struct MousepadEditor : Mousepad {
  static constexpr const char* kToolkit = "Gtk3";
  static constexpr const char* kTextAreaLabel = "";
};

template <typename Traits>
using MenuActing = Acting<Traits>;
using MenuBarToolkits = ::testing::Types<MousepadEditor, FeatherPadEditor>;
TYPED_TEST_SUITE(MenuActing, MenuBarToolkits, ToolkitNames);

TYPED_TEST(MenuActing, MenuPressesARealItemAndRefusesADisabledOne) {
  // A fresh document has nothing to undo.
  const Json undo = {"Edit", "Undo"};
  Json resolved = this->ask({{"cmd", "menu_path"}, {"pid", this->pid()}, {"path", undo}});
  ASSERT_EQ(resolved["ok"], true) << resolved.dump();
  EXPECT_EQ(resolved["titles"], undo);
  EXPECT_EQ(resolved["enabled"], false);
  Json refused =
      this->ask({{"cmd", "menu"}, {"pid", this->pid()}, {"path", undo}, {"expect", undo}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "「Undo」现在是灰的，点不了");

  const Json area = this->textArea();
  ASSERT_TRUE(area.is_object()) << this->elements().dump();
  ASSERT_NO_FATAL_FAILURE(this->replaceText(area, "all of it"));
  const Json selectAll = {"Edit", "Select All"};
  resolved =
      this->ask({{"cmd", "menu_path"}, {"pid", this->pid()}, {"path", {"edit", "select all"}}});
  ASSERT_EQ(resolved["ok"], true) << resolved.dump();
  EXPECT_EQ(resolved["titles"], selectAll);
  EXPECT_EQ(resolved["enabled"], true);
  Json pressed = this->ask({{"cmd", "menu"},
                            {"pid", this->pid()},
                            {"path", {"edit", "select all"}},
                            {"expect", selectAll}});
  ASSERT_EQ(pressed["ok"], true) << pressed.dump();
  EXPECT_EQ(pressed["label"], "Select All");
  // Whatever a key does now acts on the whole selected text.
  ASSERT_EQ(this->ask({{"cmd", "key"}, {"keys", "x"}})["ok"], true);
  EXPECT_EQ(this->settlingAt("text", centre(area), "x"), "x");
}

TEST(LiveOpen, OpensAnInstalledApplicationByNameAndRefusesAPath) {
  SKIP_WITHOUT_DESKTOP();
  Agent agent;
  Json refused = agent.ask({{"cmd", "open"}, {"name", "/usr/bin/featherpad"}});
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "只能打开应用（写应用名），不打开路径、网址：/usr/bin/featherpad");

  // The name that listing the installed applications shows.
  Json opened = agent.ask({{"cmd", "open"}, {"name", "FeatherPad"}});
  ASSERT_EQ(opened["ok"], true) << opened.dump();
  const Json started = settle(
      [&] {
        return agent.ask({{"cmd", "front"}})["app"];
      },
      [](const Json& app) { return app.value("id", "") == "featherpad"; });
  ASSERT_EQ(started.value("id", ""), "featherpad") << started.dump();
  // Started by the agent, so stopped here by the pid it reports, and waited for until its
  // window is gone: the suites after this one expect their own application in front.
  ASSERT_GT(started.value("pid", 0), 0);
  ::kill(started["pid"].get<pid_t>(), SIGKILL);
  const Json gone = settle(
      [&] {
        return agent.ask({{"cmd", "front"}})["app"];
      },
      [](const Json& app) { return app.value("id", "") != "featherpad"; });
  EXPECT_NE(gone.value("id", ""), "featherpad");
}

}  // namespace
}  // namespace deskhand::live

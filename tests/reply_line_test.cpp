// Replies whose "els" are written straight from records: the line must be byte for byte what
// dumping the same reply as one JSON value writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "protocol/protocol.h"

namespace deskhand::testing {
namespace {

using protocol::Json;
using reading::Record;

// Every line here carries the "id" 7, as the controller wrote it.
std::string line(const protocol::Reply& reply) { return protocol::replyLine(reply, "7"); }

std::string dumped(const protocol::Reply& reply) {
  Json whole = reply;
  whole["id"] = 7;
  return whole.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Record withTexts(std::string label, std::string value = "", std::string placeholder = "") {
  Record record;
  record.role = "AXButton";
  record.label = std::move(label);
  record.value = std::move(value);
  record.placeholder = std::move(placeholder);
  record.at = {10, 20};
  record.size = {30, 40};
  return record;
}

Record at(double x, double y, double w, double h) {
  Record record;
  record.role = "AXCell";
  record.at = {x, y};
  record.size = {w, h};
  return record;
}

TEST(ReplyLineTest, RecordTextsAreWrittenAsTheDumpWritesThem) {
  const std::vector<Record> records = {
      withTexts("Save As…", "Größe 12", "名前"),
      withTexts("say \"hi\"", "back\\slash /", "tab\there"),
      withTexts("lines\r\n\b\f", std::string("nul\0x", 5), "\x01\x1f\x7f"),
      withTexts("emoji 👍🏽 and 🇨🇳", "", ""),
      // Not UTF-8: stray bytes, a cut sequence, a surrogate, an overlong form, past U+10FFFF.
      withTexts("\xff stray", "cut \xe2\x80", "\xed\xa0\x80"),
      withTexts("\xc0\xaf", "\xf4\x90\x80\x80", "ok \xef\xbf\xbd"),
      // Noncharacters and the last scalar are well-formed.
      withTexts("\xef\xbf\xbe", "\xf4\x8f\xbf\xbf", ""),
  };
  for (const Record& record : records) {
    const protocol::Reply reply(reading::RecordsReply{{{"ok", true}}, {record}});
    EXPECT_EQ(line(reply), dumped(reply)) << record.label;
  }
}

TEST(ReplyLineTest, RecordNumbersAreWrittenAsTheDumpWritesThem) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::vector<Record> records = {
      at(0, -0.0, 24, -3),
      at(1.5, 0.1, 1e-7, 123.456),
      at(999999999999999, 1e15, -1e15, -999999999999999),
      at(2.5e20, 1e300, 4.9e-324, std::numeric_limits<double>::max()),
      at(kInf, -kInf, std::nan(""), 0.5),
  };
  for (const Record& record : records) {
    const protocol::Reply reply(reading::RecordsReply{{{"ok", true}}, {record}});
    EXPECT_EQ(line(reply), dumped(reply)) << record.at.x << " " << record.at.y;
  }
}

TEST(ReplyLineTest, ElsTakesItsPlaceAmongTheOtherKeys) {
  Record found = withTexts("Hit");
  found.front = false;
  const Json app = {{"id", "com.example.editor"}, {"name", "Editor"}, {"pid", 42}};
  const std::vector<reading::RecordsReply> replies = {
      {{{"ok", true}}, {}},
      {Json::object(), {withTexts("Only")}},
      {{{"app", app}, {"dialog", ""}, {"id", "q"}, {"ok", true}, {"title", "T"}},
       {withTexts("A"), found, at(1, 2, 3, 4)}},
      {{{"app", app}, {"dialog", "对话框"}}, {found}},
      {{{"id", 7}, {"title", "\xff"}}, {withTexts("B")}},
  };
  for (const reading::RecordsReply& records : replies) {
    const protocol::Reply reply(records);
    EXPECT_EQ(line(reply), dumped(reply)) << records.object.dump();
  }
  // A reply without records is the dump of its object.
  const protocol::Reply plain(Json{{"ok", true}, {"els", Json::array()}});
  EXPECT_EQ(line(plain), R"({"els":[],"id":7,"ok":true})");
}

}  // namespace
}  // namespace deskhand::testing

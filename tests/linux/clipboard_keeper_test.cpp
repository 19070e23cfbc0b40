#include "platform/linux/clipboard_keeper.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace deskhand::platform::linux_desktop {
namespace {

// Contents reach the keeper exactly: bytes that look like the form's own line feeds and
// counts, NULs and empty data included; entries without data are not sent.
TEST(KeeperContents, EveryEntryWithDataArrivesByteForByte) {
  const PasteboardItem item{{"UTF8_STRING", "two\nlines 12\n"},
                            {"image/png", std::string("\x89PNG\0\n3\n", 8)},
                            {"text/html", ""},
                            {"application/x-none", std::nullopt}};
  const std::optional<PasteboardItem> parsed = parseKeeperContents(keeperContents(item));
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->size(), 3u);
  for (std::size_t i = 0; i < parsed->size(); ++i) {
    EXPECT_EQ((*parsed)[i].type, item[i].type);
    EXPECT_EQ((*parsed)[i].data, item[i].data);
  }
}

TEST(KeeperContents, CutOrMalformedInputIsRefused) {
  for (const std::string bytes : {"UTF8_STRING", "UTF8_STRING\n5", "UTF8_STRING\n5\nabc",
                                  "UTF8_STRING\nfive\nabcde", "UTF8_STRING\n\n", "t\n-1\nx"}) {
    SCOPED_TRACE(bytes);
    EXPECT_FALSE(parseKeeperContents(bytes).has_value());
  }
}

}  // namespace
}  // namespace deskhand::platform::linux_desktop

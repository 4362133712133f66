/*
 * Checks that both kinds of share replace the clipboard text, and that only the file share records
 * a path and names it in its log line.
 */
#include "platform/share/ShareSheet.h"

#include <gtest/gtest.h>
#include <vector>

namespace dc {
namespace {

TEST(ShareSheet, TextGoesToTheClipboardAndAPictureKeepsItsFile) {
    Clipboard clipboard;
    std::vector<std::string> lines;
    ShareSheet sheet(clipboard, [&](const std::string& line) { lines.push_back(line); });

    sheet.ShareText("Invite", "code 12345678");
    EXPECT_EQ(clipboard.GetText(), "code 12345678");
    EXPECT_TRUE(sheet.lastSharedFile().empty());

    sheet.ShareFile("", "I won!", "/data/screenshot.png");
    EXPECT_EQ(clipboard.GetText(), "I won!");
    EXPECT_EQ(sheet.lastSharedFile(), "/data/screenshot.png");
    // ASSERT rather than EXPECT, so the test stops before lines[1] is read out of range.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("/data/screenshot.png"), std::string::npos);
}

} // namespace
} // namespace dc

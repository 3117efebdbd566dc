/*
 * Drives the notification ring directly, without the exports, except for one test that formats
 * through the default context's ring. The ring has ten entries, and its index names the newest
 * unread one: a post steps the index forward and writes there, a read hands out that text, empties
 * the entry and steps back. Reading therefore runs from newest to oldest until it meets an empty
 * entry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/notifications.h"
#include "tests/support/default_context.h"

using trelk::NotificationRing;
using trelk::PostToRing;
using trelk::ReadLastNotification;

namespace {
std::string Read(NotificationRing& ring) {
    char buffer[1024];
    // The negative start value makes a read that leaves the length unset fail loudly: cast to
    // size_t it is enormous, and the string constructor throws.
    std::int32_t length = -7;
    ReadLastNotification(ring, buffer, &length);
    return std::string(buffer, static_cast<std::size_t>(length));
}
}  // namespace

TEST(NotificationRing, NothingPostedReadsEmptyAndLeavesBufferUntouched) {
    NotificationRing ring;
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    std::int32_t length = -1;
    ReadLastNotification(ring, buffer, &length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "xxxxxxxx");
}

TEST(NotificationRing, HandsOutNewestFirstEachOnce) {
    NotificationRing ring;
    PostToRing(ring, "first");
    PostToRing(ring, "second");
    EXPECT_EQ(Read(ring), "second");
    EXPECT_EQ(Read(ring), "first");
    EXPECT_EQ(Read(ring), "");
    PostToRing(ring, "third");
    EXPECT_EQ(Read(ring), "third");
}

TEST(NotificationRing, ElevenPostsOverwriteTheOldest) {
    NotificationRing ring;
    // The first post lands in entry 1, so the tenth reaches entry 0 and the eleventh comes back to
    // entry 1, over "post 1".
    for (int i = 1; i <= 11; ++i) PostToRing(ring, ("post " + std::to_string(i)).c_str());
    for (int i = 11; i >= 2; --i) EXPECT_EQ(Read(ring), "post " + std::to_string(i));
    EXPECT_EQ(Read(ring), "");
}

TEST(NotificationRing, ReadingWrapsFromEntryZeroToNineAndPostsGoToEntryZeroAfterMinusOne) {
    NotificationRing ring;
    PostToRing(ring, "one");  // entry 1
    EXPECT_EQ(Read(ring), "one");
    EXPECT_EQ(Read(ring), "");  // entry 0 empty: index stays 0
    ring.index = -1;
    PostToRing(ring, "into zero");
    EXPECT_EQ(ring.index, 0);
    EXPECT_EQ(Read(ring), "into zero");
    EXPECT_EQ(ring.index, -1);
    // Written straight into the entry, because a post at index -1 would go to entry 0 and never
    // show the read's wrap to 9.
    std::snprintf(ring.texts[9], sizeof ring.texts[9], "%s", "left in nine");
    EXPECT_EQ(Read(ring), "left in nine");
    EXPECT_EQ(ring.index, 8);
}

TEST(NotificationRing, TextIsNotTerminatedAndLengthIsExact) {
    NotificationRing ring;
    PostToRing(ring, "abc");
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    std::int32_t length = 0;
    ReadLastNotification(ring, buffer, &length);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "abc#####");
}

TEST(NotificationRing, PercentSignsPassThroughUnchanged) {
    NotificationRing ring;
    trelk::Notifications() = NotificationRing{};
    // The argument holds conversions of its own; formatting the finished text a second time would
    // try to expand them.
    trelk::PostNotification("Unable to load '%s'", "100%d %s.xml");
    EXPECT_EQ(Read(trelk::Notifications()), "Unable to load '100%d %s.xml'");
}

TEST(NotificationRing, LongTextIsCutAt1023Characters) {
    NotificationRing ring;
    const std::string longText(3000, 'z');
    PostToRing(ring, longText.c_str());
    EXPECT_EQ(Read(ring), std::string(1023, 'z'));
}

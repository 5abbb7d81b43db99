/*
 * Pins down how new events are merged into a stored list: duplicates are dropped, the rest are
 * added, and the result is sorted newest first and cut to a limit. The return value counts the
 * events added, before the cut. When nothing is added, the list is left untouched, neither sorted
 * nor cut. A last test covers the sort alone, which has to be stable.
 */
#include "model/activity_events.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/instants.hpp"

namespace tintwell::model {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;
using tintwell::test_support::utc;

const Instant base = utc(2025, 6, 1, 12);

// Each call gives a new random id, so two events built from the same arguments are duplicates only
// by title, detail and date.
JobEvent event(std::string detail, Instant date, std::string title = "Job finished") {
  JobEvent result;
  result.id = UUID::random();
  result.date = date;
  result.title = std::move(title);
  result.detail = std::move(detail);
  return result;
}

std::vector<std::string> details(const std::vector<JobEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.detail);
  return out;
}

TEST(MergeEventsTest, AnEventWithinFiveSecondsOfAnEqualOneIsADuplicate) {
  // The window is inclusive and reaches both ways: exactly 5 s apart is still a duplicate, one
  // microsecond more is not. Title and detail must both match.
  const struct {
    const char* what;
    Instant date;
    std::string title;
    std::string detail;
    int added;
  } cases[] = {
      {"5 s later", base + seconds(5), "Job finished", "Mug", 0},
      {"5 s earlier", base - seconds(5), "Job finished", "Mug", 0},
      {"same moment", base, "Job finished", "Mug", 0},
      {"5.000001 s later", base + seconds(5) + microseconds(1), "Job finished", "Mug", 1},
      {"5.001 s earlier", base - seconds(5) - microseconds(1000), "Job finished", "Mug", 1},
      {"another title", base, "Job failed", "Mug", 1},
      {"another detail", base, "Job finished", "Mug 2", 1},
  };
  for (const auto& c : cases) {
    std::vector<JobEvent> list = {event("Mug", base)};
    EXPECT_EQ(mergeEvents({event(c.detail, c.date, c.title)}, list, 50), c.added) << c.what;
    EXPECT_EQ(list.size(), static_cast<std::size_t>(1 + c.added)) << c.what;
  }
}

TEST(MergeEventsTest, KindAndTaskIDAreNotCompared) {
  std::vector<JobEvent> list = {event("Mug", base)};
  JobEvent other = event("Mug", base + seconds(2));
  other.kind = EventKind::alert;
  other.taskID = "T-1";
  EXPECT_EQ(mergeEvents({other}, list, 50), 0);
}

TEST(MergeEventsTest, TwoEqualIncomingEventsAddOne) {
  std::vector<JobEvent> list;
  const JobEvent incoming = event("Mug", base);
  // The second event is compared with the first, which was not in the list before the call. The id
  // check shows that the earlier one in the incoming order is kept.
  EXPECT_EQ(mergeEvents({incoming, event("Mug", base + seconds(1))}, list, 50), 1);
  ASSERT_EQ(list.size(), 1U);
  EXPECT_EQ(list[0].id, incoming.id);
}

TEST(MergeEventsTest, AFullListKeepsTheNewestAndCountsWhatWasCutOffToo) {
  std::vector<JobEvent> list;
  for (int i = 0; i < 50; ++i)
    list.push_back(event("E" + std::to_string(i), base - seconds(60 * i)));
  // E0 to E49 lie one minute apart, going back from base. "middle", at 10.5 minutes back, falls
  // between E10 and E11, and "newest" moves everything down by one, so E10 is at index 11 and
  // "middle" at 12. Two places gained at the front push out E48 and E49, leaving E47 last. "too
  // old" is cut as well but still counts towards the 3.
  const std::vector<JobEvent> incoming = {
      event("newest", base + seconds(60)),
      event("middle", base - seconds(60 * 10 + 30)),
      event("too old", base - seconds(60 * 100)),
  };
  EXPECT_EQ(mergeEvents(incoming, list, 50), 3);
  ASSERT_EQ(list.size(), 50U);
  const auto names = details(list);
  EXPECT_EQ(names.front(), "newest");
  EXPECT_EQ(names[11], "E10");
  EXPECT_EQ(names[12], "middle");
  EXPECT_EQ(names.back(), "E47");
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                             [](const JobEvent& a, const JobEvent& b) { return a.date > b.date; }));
}

TEST(MergeEventsTest, OnlyDuplicatesLeaveAnUnsortedListAsItWas) {
  std::vector<JobEvent> list = {event("old", base - seconds(100)), event("new", base)};
  const std::vector<JobEvent> before = list;
  // A limit of 1 would cut this list of two, and a sort would turn it round; neither may happen
  // when the only incoming event is a duplicate.
  EXPECT_EQ(mergeEvents({event("new", base + seconds(3))}, list, 1), 0);
  EXPECT_EQ(list, before);
}

TEST(MergeEventsTest, ANegativeLimitEmptiesTheListOnceSomethingWasAdded) {
  std::vector<JobEvent> list = {event("a", base)};
  // A negative limit acts as zero, and the count still reports the event that was added and then
  // cut.
  EXPECT_EQ(mergeEvents({event("b", base)}, list, -3), 1);
  EXPECT_TRUE(list.empty());
}

TEST(SortNewestFirstTest, EqualDatesKeepTheirOrder) {
  std::vector<JobEvent> list = {event("first", base), event("older", base - seconds(1)),
                                event("second", base), event("newer", base + seconds(1)),
                                event("third", base)};
  sortNewestFirst(list);
  EXPECT_THAT(details(list), ::testing::ElementsAre("newer", "first", "second", "third", "older"));
}

}  // namespace
}  // namespace tintwell::model

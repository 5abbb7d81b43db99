// The setup date is kept as the first instant of its local day, on ordinary days and on the
// days the clocks change. CTest runs this once per test zone.

#include <gtest/gtest.h>

#include "base/local_date.hpp"
#include "model_harness.hpp"
#include "support/instants.hpp"
#include "support/local_settings.hpp"

namespace tintwell::model {
namespace {

using test_support::ModelHarness;
using test_support::RawDatabase;
using tintwell::test_support::utc;

// Hands the model wall-clock times and checks that it keeps the first instant of that local day,
// both in memory and in the store. The expected instants are written in UTC for each zone, so they
// do not lean on the conversion under test. If a wall time yields no instant, local() records a
// failure and goes on with a default one.
Instant local(LocalDate day, int hour, int minute, int second = 0) {
  const auto instant = instantFromLocal(day, hour, minute, second);
  EXPECT_TRUE(instant.has_value());
  return instant.value_or(Instant{});
}

struct Case {
  const char* name;
  LocalDate day;
  int hour;
  int minute;
  int second;
  // The day's first instant in each zone.
  Instant berlin;
  // Kolkata stays at +5:30 all year, so its day starts at 18:30 UTC on the day before, also on
  // Berlin's change days.
  Instant kolkata;
};

// Subtracting the time of day is not enough. On 29 March 18:40 in Berlin is 16:40 UTC; less 18:40
// that gives 22:00 UTC, still 23:00 local time on the 28th. The right start is 23:00 UTC, midnight
// at +1.
TEST(SetupDate, BecomesTheStartOfItsLocalDayAlsoWhenTheClockChanges) {
  const Case cases[] = {
      {"an ordinary evening",
       {2026, 3, 15},
       18,
       40,
       0,
       utc(2026, 3, 14, 23),
       utc(2026, 3, 14, 18, 30)},
      {"just after midnight",
       {2026, 3, 15},
       0,
       0,
       0,
       utc(2026, 3, 14, 23),
       utc(2026, 3, 14, 18, 30)},
      {"the last second",
       {2026, 3, 15},
       23,
       59,
       59,
       utc(2026, 3, 14, 23),
       utc(2026, 3, 14, 18, 30)},
      // Berlin moves from +1 to +2 at 02:00: the day started under the old offset.
      {"evening of the spring change",
       {2026, 3, 29},
       18,
       40,
       0,
       utc(2026, 3, 28, 23),
       utc(2026, 3, 28, 18, 30)},
      {"right after the spring jump",
       {2026, 3, 29},
       3,
       30,
       0,
       utc(2026, 3, 28, 23),
       utc(2026, 3, 28, 18, 30)},
      // Back from +2 to +1 at 03:00; 02:30 happens twice there.
      {"evening of the autumn change",
       {2026, 10, 25},
       18,
       40,
       0,
       utc(2026, 10, 24, 22),
       utc(2026, 10, 24, 18, 30)},
      {"the repeated hour",
       {2026, 10, 25},
       2,
       30,
       0,
       utc(2026, 10, 24, 22),
       utc(2026, 10, 24, 18, 30)},
  };
  // Anything but Berlin is compared with the Kolkata column, so a further test zone needs a column
  // of its own.
  const bool berlin = test::inZone("Europe/Berlin");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelHarness h;
    auto& model = h.makeModel();
    model.setInitialSetupDate(local(c.day, c.hour, c.minute, c.second));
    const Instant expected = berlin ? c.berlin : c.kolkata;
    EXPECT_EQ(model.initialSetupDate(), expected);
    EXPECT_EQ(h.store->loadInitialSetupDate(), expected);
    // Checks the table itself: the expected instant must fall on the local day of the case.
    EXPECT_EQ(localDate(expected), c.day);
  }
}

TEST(SetupDate, SurvivesANewModelAndClearingDeletesTheRow) {
  ModelHarness h;
  auto& model = h.makeModel();
  model.setInitialSetupDate(local({2026, 3, 29}, 18, 40));
  const auto stored = model.initialSetupDate();
  ASSERT_TRUE(stored.has_value());

  h.reopenStore();
  auto& again = h.makeModel();
  EXPECT_EQ(again.initialSetupDate(), stored);

  again.setInitialSetupDate(std::nullopt);
  EXPECT_EQ(again.initialSetupDate(), std::nullopt);
  RawDatabase raw(h.store->database().path());
  EXPECT_TRUE(raw.rows("SELECT value FROM settings WHERE key = 'initialSetupDate'").empty());
}

}  // namespace
}  // namespace tintwell::model

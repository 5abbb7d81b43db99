/*
 * Checks the texts, colours and flags a completed job gets as a row, and which jobs are listed at
 * all. Table entries pair a JobBuilder record and a price table with the expected row; one
 * parameterized test runs describeJobRow on an entry and compares field by field. A second table
 * gives visibleJobs lists of processing modes and expects the positions that remain.
 */
#include <gtest/gtest.h>

#include <QString>
#include <ostream>
#include <string>
#include <vector>

#include "jobs_fixtures.hpp"
#include "views/jobs/job_row_descriptions.hpp"

namespace tintwell::views::jobs {
namespace {

using history_fixtures::JobBuilder;
using history_fixtures::localTime;
using history_fixtures::testPrices;

// Shown where there is no date, no ink volume or no cost to give.
const QString dash = QStringLiteral("\u2014");
const Tint primary{ColorRole::primaryText};
const Tint secondary{ColorRole::secondaryText};
const Tint critical{ColorRole::critical};
// A cancelled job's subtitle takes the title's colour role, but with 0.85 as the second value.
const Tint criticalFaded{ColorRole::critical, 0.85};

// One row to describe. The label is both the test's name suffix and what PrintTo writes, so a
// failure names the case instead of dumping the record.
struct RowCase {
  const char* label;
  CompletedJobRecord job;
  InkPriceTable prices;
  JobRowDescription expected;
  friend void PrintTo(const RowCase& c, std::ostream* out) { *out << c.label; }
};

// Ink sums print and cleaning volumes over the slots: 1234 + 100 + 500 microlitres reads 1.834 ml.
// Its cost is 1.334 ml of cyan at $1 plus 0.500 ml of fluorescent yellow at $2, so $2.334. A used
// slot without a price marks the sum partial; if no used slot has one, there is no sum. Durations
// here show at most two units: 3725 s reads 1h 2m, dropping the last 5 s.
std::vector<RowCase> rowCases() {
  // T9 passes this as creation time only and still expects it in the row; cases with neither time
  // expect the dash.
  const Instant end = localTime(2026, 3, 5, 14, 7, 9);
  const QString endText = QStringLiteral("5 Mar 2026 at 14:07:09");
  // Expected values are positional, so a member added inside JobRowDescription shifts those behind
  // it. Without ink, the presence of an estimate decides the cost text: estimate(0) gives "no ink
  // log", no estimate gives the dash.
  return {
      {"MeasuredAndPriced",
       JobBuilder("T1")
           .name("Mug")
           .mode("UV_PRINT")
           .took(125)
           .finished(end)
           .print(0, 1234)
           .clean(0, 100)
           .print(6, 500),
       testPrices(),
       {"T1", "Mug", primary, endText, QStringLiteral("Finished \u00B7 2m 5s \u00B7 UV Flatbed"),
        secondary, "1.834 ml", "$2.334", true, QStringLiteral("C 1.234+0.100clean \u00B7 FY 0.500"),
        false, ""}},
      {"OneInkUnpricedIsPartial",
       JobBuilder("T2").name("Tile").took(3725).finished(end).print(0, 1000).print(5, 250),
       testPrices(),
       {"T2", "Tile", primary, endText, QStringLiteral("Finished \u00B7 1h 2m"), secondary,
        "1.250 ml", "$1.000 partial", true, QStringLiteral("C 1.000 \u00B7 W 0.250"), false, ""}},
      {"NoInkPriced",
       JobBuilder("T3").name("Card").finished(end).print(5, 250),
       testPrices(),
       {"T3", "Card", primary, endText, "Finished", secondary, "0.250 ml", dash, true, "W 0.250",
        false, ""}},
      {"EstimateWithoutPrice",
       JobBuilder("T4").name("Pen").finished(end).print(5, 2000).estimated(),
       testPrices(),
       {"T4", "Pen", primary, endText, "Finished", secondary, "est. 2.000 ml", "est. ink", true,
        "est. W 2.000", true, ""}},
      {"EstimateWithPrice",
       JobBuilder("T5").name("Pen").finished(end).print(0, 2000).estimated(),
       testPrices(),
       {"T5", "Pen", primary, endText, "Finished", secondary, "est. 2.000 ml", "est. $2.000", true,
        "est. C 2.000", true, ""}},
      {"NoInkLogWithEstimate",
       JobBuilder("T6").name("Sign").estimate(750).finished(end),
       testPrices(),
       {"T6", "Sign", primary, endText, "Finished", secondary, "est. 12m 30s", "no ink log", false,
        "", false, "No ink volume in this Studio log. Time estimate 12m 30s."}},
      {"NoInkNoEstimate",
       JobBuilder("T7").name("Sign").finished(end),
       testPrices(),
       {"T7", "Sign", primary, endText, "Finished", secondary, dash, dash, false, "", false,
        "Ink usage has not arrived for this job yet."}},
      {"ZeroEstimateCountsAsNoEstimateButStillNoLog",
       JobBuilder("T8").name("Sign").estimate(0),
       testPrices(),
       {"T8", "Sign", primary, dash, "Finished", secondary, dash, "no ink log", false, "", false,
        "Ink usage has not arrived for this job yet."}},
      {"CancelledInAnyCaseWithEmptyName",
       JobBuilder("T9").status("Cancelled").took(59).created(end),
       testPrices(),
       {"T9", "T9", critical, endText, QStringLiteral("Cancelled \u00B7 59s"), criticalFaded, dash,
        dash, false, "", false, "Ink usage has not arrived for this job yet."}},
      {"FailedKeepsNormalColours",
       JobBuilder("T10").name("Box").status("FAILED").mode("FOO"),
       testPrices(),
       {"T10", "Box", primary, dash, QStringLiteral("Failed \u00B7 Other"), secondary, dash, dash,
        false, "", false, "Ink usage has not arrived for this job yet."}},
      {"CleaningInkOnly",
       JobBuilder("T11").name("Purge").clean(0, 100),
       InkPriceTable{},
       {"T11", "Purge", primary, dash, "Finished", secondary, "0.100 ml", dash, true,
        "C 0.000+0.100clean", false, ""}},
      {"NozzleCheckExplainsItself",
       JobBuilder("T12").name("Nozzle check").mode("nozzle_check").estimate(90),
       testPrices(),
       {"T12", "Nozzle check", primary, dash, QStringLiteral("Finished \u00B7 Calibration"),
        secondary, "est. 1m 30s", "no ink log", false, "", false,
        "Nozzle check run from xTool Studio. The printer does not report which head or any ink "
        "usage for it."}},
      // An empty status still leads the subtitle, separator included.
      {"EmptyStatusKeepsSeparator",
       JobBuilder("T13").name("Odd").status("").took(120),
       testPrices(),
       {"T13", "Odd", primary, dash, QStringLiteral(" \u00B7 2m"), secondary, dash, dash, false, "",
        false, "Ink usage has not arrived for this job yet."}},
  };
}

class JobRowTexts : public testing::TestWithParam<RowCase> {};

TEST_P(JobRowTexts, DescribeEveryText) {
  const RowCase& c = GetParam();
  const JobRowDescription row = describeJobRow(c.job, c.prices);
  // EXPECT rather than ASSERT, so one run reports every field that differs for a case.
  EXPECT_EQ(row.taskID, c.expected.taskID);
  EXPECT_EQ(row.title, c.expected.title);
  EXPECT_EQ(row.titleColor, c.expected.titleColor);
  EXPECT_EQ(row.endTime, c.expected.endTime);
  EXPECT_EQ(row.subtitle, c.expected.subtitle);
  EXPECT_EQ(row.subtitleColor, c.expected.subtitleColor);
  EXPECT_EQ(row.inkText, c.expected.inkText);
  EXPECT_EQ(row.costText, c.expected.costText);
  EXPECT_EQ(row.hasBreakdown, c.expected.hasBreakdown);
  EXPECT_EQ(row.breakdownText, c.expected.breakdownText);
  EXPECT_EQ(row.showsEstimateNote, c.expected.showsEstimateNote);
  EXPECT_EQ(row.missingInkNote, c.expected.missingInkNote);
}

// googletest needs unique names of letters, digits and underscores here, so labels must keep to
// that. The prefix makes the suite Jobs/JobRowTexts, which leaves plain JobRowTexts free for the
// TEST cases below.
INSTANTIATE_TEST_SUITE_P(Jobs, JobRowTexts, testing::ValuesIn(rowCases()),
                         [](const testing::TestParamInfo<RowCase>& info) {
                           return std::string(info.param.label);
                         });

TEST(JobRowTexts, FinishTimeWinsOverCreation) {
  const auto job = JobBuilder("T1")
                       .created(localTime(2026, 1, 2, 3, 4, 5))
                       .finished(localTime(2026, 12, 31, 23, 59, 58))
                       .build();
  EXPECT_EQ(describeJobRow(job, {}).endTime, QStringLiteral("31 Dec 2026 at 23:59:58"));
}

// Only a space starts a new word: the underscore in IN_PROGRESS does not, so its P goes lower
// case. An empty status stays empty, hence the subtitle that begins with the separator in
// EmptyStatusKeepsSeparator.
TEST(JobRowTexts, StatusWordsAreCapitalised) {
  EXPECT_EQ(capitalizedWords("FINISHED"), "Finished");
  EXPECT_EQ(capitalizedWords("in PROGRESS"), "In Progress");
  EXPECT_EQ(capitalizedWords("IN_PROGRESS"), "In_progress");
  EXPECT_EQ(capitalizedWords(""), "");
}

// The expected result holds positions in the job list, not task IDs.
struct VisibleCase {
  const char* label;
  bool hide;
  std::vector<std::optional<std::string>> modes;
  std::vector<std::size_t> shown;
  friend void PrintTo(const VisibleCase& c, std::ostream* out) { *out << c.label; }
};

class VisibleJobs : public testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleJobs, LeaveOutNozzleChecksOnlyWhenHiding) {
  const VisibleCase& c = GetParam();
  CompletedJobList jobs;
  for (std::size_t i = 0; i < c.modes.size(); ++i) {
    CompletedJobRecord job = JobBuilder("T" + std::to_string(i));
    // Set on the record directly, because JobBuilder::mode takes a string and cannot express a
    // missing mode.
    job.processingMode = c.modes[i];
    jobs.push_back(job);
  }
  EXPECT_EQ(visibleJobs(jobs, c.hide), c.shown);
}

// Matching ignores case but wants the whole word: in HidingAnyCase positions 0, 2 and 4 go, while
// the missing mode at 1 and the empty one at 5 stay. A trailing space is enough to keep a job
// listed.
INSTANTIATE_TEST_SUITE_P(
    Jobs, VisibleJobs,
    testing::Values(
        VisibleCase{"ShowingAll", false, {"NOZZLE_CHECK", std::nullopt, "UV_PRINT"}, {0, 1, 2}},
        VisibleCase{"HidingAnyCase",
                    true,
                    {"NOZZLE_CHECK", std::nullopt, "nozzle_check", "UV_PRINT", "Nozzle_Check", ""},
                    {1, 3, 5}},
        VisibleCase{"OnlyNozzleChecksHidden", true, {"NOZZLE_CHECK", "nozzle_check"}, {}},
        VisibleCase{"NearMissesStay", true, {"NOZZLE_CHECK ", "NOZZLE-CHECK"}, {0, 1}},
        VisibleCase{"Empty", true, {}, {}}),
    [](const testing::TestParamInfo<VisibleCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tintwell::views::jobs

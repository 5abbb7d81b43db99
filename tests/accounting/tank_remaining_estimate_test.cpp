/*
 * Checks the volume left in ink cartridges and fluid tanks: a starting volume less what the
 * counted jobs have used since. The helpers build change records, tanks and jobs around the
 * instant t0, and the tests settle first where the count starts, then which jobs count from there.
 * Cartridges and tanks differ in how a change is matched and in whether estimated jobs are
 * optional. The last test compares the estimates with usedMicroliters run separately for each ink.
 */
#include "accounting/tank_remaining_estimate.hpp"

#include <gtest/gtest.h>

#include <random>

#include "accounting_fixtures.hpp"

namespace tintwell {
namespace {

using namespace std::chrono_literals;
using test_support::job;
using test_support::utc;

const Instant t0 = utc(2024, 5, 1, 10);

CartridgeChangeRecord inkChange(Instant date, std::string displayName, std::string colorKey,
                                std::optional<double> newRemainMl = std::nullopt) {
  CartridgeChangeRecord r;
  r.date = date;
  r.kind = CartridgeChangeKind::ink;
  r.displayName = std::move(displayName);
  r.colorKey = std::move(colorKey);
  r.newSerial = "NEW";
  // Comes after the fields it is made from, and reads them from r because the colorKey parameter
  // has been moved from by now.
  r.id = cartridgeChangeId(r.colorKey, r.newSerial, r.date);
  r.newRemainMl = newRemainMl;
  return r;
}

CartridgeChangeRecord moistChange(Instant date, std::string colorKey, std::string newSerial,
                                  std::optional<double> newRemainMl = std::nullopt) {
  CartridgeChangeRecord r = inkChange(date, "Moisturizing Fluid", std::move(colorKey), newRemainMl);
  r.kind = CartridgeChangeKind::moist;
  r.newSerial = std::move(newSerial);
  return r;
}

// With no known install there is no start, so even the undated job counts. Cyan uses 10000 + 5000
// + 1000 µl, so 16 of 125 ml; slots 10 and 11 both feed uvRW, 2.5 of 290 ml.
TEST(CartridgeRemainingEstimates, NothingKnownCountsEveryJobFromFull) {
  CompletedJobList jobs = {job(t0, {{0, 10000}}, {{0, 5000}}),
                           job(std::nullopt, {{0, 1000}, {10, 2000}, {11, 500}})};
  auto e = cartridgeRemainingEstimates(jobs, {}, std::nullopt, false, {});
  ASSERT_EQ(e.size(), 10u);
  EXPECT_EQ(e[InkCostKey::uvC], (TankRemainingEstimate{125, 16, 109, 125, std::nullopt, true}));
  EXPECT_EQ(e[InkCostKey::uvRW], (TankRemainingEstimate{290, 2.5, 287.5, 290, std::nullopt, true}));
  EXPECT_EQ(e[InkCostKey::uvM], (TankRemainingEstimate{125, 0, 125, 125, std::nullopt, true}));
}

// A change replaces an earlier setup date, and a reset takes over unless it is earlier than that
// install. A volume of 0 ml is read as unknown and starts full; 124.96 of 125 still counts as
// full, while 124.9 does not. An ink given by the display name outranks the type code, so Magenta
// with code UC is not cyan's.
TEST(CartridgeRemainingEstimates, StartOfTheCount) {
  const Instant change = t0;
  struct Case {
    const char* name;
    std::vector<CartridgeChangeRecord> changes;
    std::optional<Instant> setup;
    CartridgeRefillResets resets;
    double startingMl;
    std::optional<Instant> installedAt;
    bool fromFull;
  } cases[] = {
      {"setup date stands for the install", {}, t0 - 24h, {}, 125, t0 - 24h, true},
      {"last change", {inkChange(change, "Cyan", "UC")}, t0 - 24h, {}, 125, change, true},
      {"change with a reported volume",
       {inkChange(change, "Cyan", "UC", 80.0)},
       {},
       {},
       80,
       change,
       false},
      {"change reporting 0 ml", {inkChange(change, "Cyan", "UC", 0.0)}, {}, {}, 125, change, true},
      {"reset one second before the change is ignored",
       {inkChange(change, "Cyan", "UC", 80.0)},
       {},
       {{"UV-C", {"UV-C", change - 1s, 100}}},
       80,
       change,
       false},
      {"reset at the change wins",
       {inkChange(change, "Cyan", "UC", 80.0)},
       {},
       {{"UV-C", {"UV-C", change, 100}}},
       100,
       change,
       false},
      {"reset without any install", {}, {}, {{"UV-C", {"UV-C", change, 60}}}, 60, change, false},
      {"reset of 0 ml starts full", {}, {}, {{"UV-C", {"UV-C", change, 0}}}, 125, change, true},
      {"reset of 124.96 counts as full",
       {},
       {},
       {{"UV-C", {"UV-C", change, 124.96}}},
       124.96,
       change,
       true},
      {"reset of 124.9 does not",
       {},
       {},
       {{"UV-C", {"UV-C", change, 124.9}}},
       124.9,
       change,
       false},
      {"reset before the setup date is ignored",
       {},
       t0,
       {{"UV-C", {"UV-C", t0 - 1s, 50}}},
       125,
       t0,
       true},
      {"the newest matching change counts",
       {inkChange(change + 2h, "UV Cyan", "", 70.0), inkChange(change, "Cyan", "UC", 80.0)},
       {},
       {},
       70,
       change + 2h,
       false},
      {"matched by type code when the name says nothing",
       {inkChange(change, "", "uc", 90.0)},
       {},
       {},
       90,
       change,
       false},
      {"other inks and kinds are not cyan's",
       {inkChange(change, "Magenta", "UC", 1.0), moistChange(change, "UC", "M1", 2.0)},
       {},
       {},
       125,
       std::nullopt,
       true},
  };
  for (const auto& c : cases) {
    // No jobs are passed, so only the start is tested. auto takes a copy of the entry, which must
    // outlive the temporary result it is looked up in.
    auto e = cartridgeRemainingEstimates({}, c.changes, c.setup, false, c.resets)[InkCostKey::uvC];
    EXPECT_DOUBLE_EQ(e.startingMl, c.startingMl) << c.name;
    EXPECT_EQ(e.installedAt, c.installedAt) << c.name;
    EXPECT_EQ(e.startedFromFullCapacity, c.fromFull) << c.name;
    EXPECT_EQ(e.fullMl, 125) << c.name;
  }
}

// The smaller amounts double from job to job, so a wrong sum tells which job slipped in or fell
// out. The 8000 of the nozzle check, recognised despite its mixed case, is in none of the sums,
// and the 4000 of the estimate only where the flag asks for it.
TEST(CartridgeRemainingEstimates, WhichJobsCount) {
  const Instant start = t0;
  CompletedJobList jobs = {
      job(start, {{0, 1000}}),                             // exactly at the start: counts
      job(start - 1us, {{0, 50000}}),                      // before: no
      job(std::nullopt, {{0, 50000}}),                     // undated: never with a start
      job(start + 1h, {{0, 2000}}, {{0, 500}}, "FAILED"),  // any status with ink
      job(start + 1h, {{0, 4000}}, {}, "FINISHED", true),  // an estimate
      job(start + 1h, {{0, 8000}}, {}, "FINISHED", false, "Nozzle_Check"),
  };
  auto created = job(std::nullopt, {{0, 16000}});
  created.createdAt = start + 2h;
  jobs.push_back(created);
  EXPECT_DOUBLE_EQ(usedMicroliters(InkCostKey::uvC, start, jobs, false), 1000 + 2500 + 16000);
  EXPECT_DOUBLE_EQ(usedMicroliters(InkCostKey::uvC, start, jobs, true), 1000 + 2500 + 4000 + 16000);
  EXPECT_DOUBLE_EQ(usedMicroliters(InkCostKey::uvC, std::nullopt, jobs, false),
                   1000 + 50000 + 50000 + 2500 + 16000);

  // 130 ml since the install leave nothing, not less.
  auto e = cartridgeRemainingEstimates({job(start + 1h, {{0, 130000}})}, {}, start, false, {});
  // The used figure keeps the full 130; only the remainder stops at 0.
  EXPECT_DOUBLE_EQ(e[InkCostKey::uvC].usedMl, 130);
  EXPECT_DOUBLE_EQ(e[InkCostKey::uvC].remainMl, 0);
}

FluidTank tank(int index, bool exists, std::optional<double> fullMl = std::nullopt,
               std::string serial = "") {
  FluidTank t;
  t.index = index;
  t.exists = exists;
  t.fullMl = fullMl;
  t.serial = std::move(serial);
  return t;
}

// The moist amounts are in tank order: the first entry belongs to the tank with index 1.
CompletedJobRecord moistJob(Instant at, std::vector<double> moist, std::string status = "FINISHED",
                            std::vector<std::pair<int, double>> ink = {}, bool estimate = false) {
  auto j = job(at, ink, {}, std::move(status), estimate);
  j.moistUsedUl = std::move(moist);
  return j;
}

// Tank 1 is found by its serial, blanks trimmed, though the change names another slot. Each tank
// counts from its own change: the job at 30 minutes reaches tank 1 only, which uses 81.501 ml,
// while tank 2 uses 98 of its 100 and keeps 2.
TEST(FluidTankRemainingEstimates, CapacityChangesAndJobs) {
  std::vector<FluidTank> tanks = {tank(1, true, 250.0, " M1 "), tank(2, true, 0.0), tank(3, false)};
  std::vector<CartridgeChangeRecord> changes = {
      moistChange(t0 + 1h, "moist-2", "M2", 100.0),  // tank 2's, by slot
      moistChange(t0, "moist-9", "M1"),              // tank 1's, by serial
  };
  CompletedJobList jobs = {
      moistJob(t0 + 2h, {1000, 2000}),
      moistJob(t0 + 2h, {4000, 8000}, "FAILED"),                      // no print ink: no
      moistJob(t0 + 2h, {16000, 32000}, "FAILED", {{0, 1}}),          // ink: yes
      moistJob(t0 + 2h, {64000, 64000}, "FINISHED", {{0, 1}}, true),  // estimates always count
      moistJob(t0 + 30min, {500, 500}),                               // before tank 2's change
      moistJob(t0 + 2h, {1}),                                         // too short for tank 2
  };
  auto nozzle = moistJob(t0 + 2h, {100000, 100000});
  nozzle.processingMode = "NOZZLE_CHECK";
  jobs.push_back(nozzle);

  auto e = fluidTankRemainingEstimates(tanks, jobs, changes, std::nullopt, {});
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[1].fullMl, 250);
  EXPECT_EQ(e[1].installedAt, t0);
  EXPECT_TRUE(e[1].startedFromFullCapacity);
  EXPECT_DOUBLE_EQ(e[1].usedMl, (1000 + 16000 + 64000 + 500 + 1) / 1000.0);
  // A reported capacity of 0 falls back to 125 ml.
  EXPECT_EQ(e[2].fullMl, 125);
  EXPECT_EQ(e[2].installedAt, t0 + 1h);
  EXPECT_DOUBLE_EQ(e[2].startingMl, 100);
  EXPECT_FALSE(e[2].startedFromFullCapacity);
  EXPECT_DOUBLE_EQ(e[2].usedMl, (2000 + 32000 + 64000) / 1000.0);
  EXPECT_DOUBLE_EQ(e[2].remainMl, 2);

  // A reset of a tank by its key; tank indices below 1 use nothing.
  CartridgeRefillResets resets = {{"moist-1", {"moist-1", t0 + 3h, 0}}};
  // The reset is later than every job, so nothing is used, and its 0 ml starts the tank from its
  // own full 250.
  e = fluidTankRemainingEstimates({tank(1, true, 250.0, "M1"), tank(0, true)}, jobs, changes,
                                  std::nullopt, resets);
  EXPECT_EQ(e[1], (TankRemainingEstimate{250, 0, 250, 250, t0 + 3h, true}));
  EXPECT_DOUBLE_EQ(e[0].usedMl, 0);
}

// A name that gives an ink decides; otherwise the seventh and eighth characters of the serial are
// read as a type code in any letter case. ABCDEFUD1234 gives UD, so uvRW, and a serial of seven
// characters is too short to hold one.
TEST(InventoryKey, FromNameOrSerial) {
  auto key = [](std::string name, std::string serial) {
    Cartridge c;
    c.name = std::move(name);
    c.serial = std::move(serial);
    return inventoryKey(c);
  };
  EXPECT_EQ(key("UV Magenta", ""), InkCostKey::uvM);
  EXPECT_EQ(key("Mystery", "ABCDEFUD1234"), InkCostKey::uvRW);
  EXPECT_EQ(key("Mystery", "ABCDEFU"), std::nullopt);  // 7 characters
  EXPECT_EQ(key("Mystery", "ABCDEFud"), InkCostKey::uvRW);
  EXPECT_EQ(key("Moisturizing Fluid 1", "ABCDEFUC99"), InkCostKey::uvC);
  EXPECT_EQ(key("Mystery", "ABCDEFZZ99"), std::nullopt);
}

}  // namespace
}  // namespace tintwell

namespace tintwell {
namespace {

// The one pass over the jobs gives, for every ink, exactly the sum of its own pass.
TEST(CartridgeRemainingEstimates, OnePassGivesEachInksOwnSum) {
  std::mt19937 random(5);
  // Draws from 0 to n - 1, so n must be at least 1.
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  for (int round = 0; round < 40; ++round) {
    CompletedJobList jobs;
    for (int i = pick(60); i > 0; --i) {
      test_support::InkSlots print;
      test_support::InkSlots clean;
      // The same slot can be drawn twice. Most sevenths have no exact double, so the order of
      // additions can show in the last digits.
      for (int n = pick(4); n > 0; --n) print.push_back({pick(12), pick(5000) / 7.0});
      if (pick(2) == 0) clean.push_back({pick(12), pick(900) / 3.0});
      const std::optional<Instant> finish =
          pick(10) == 0 ? std::nullopt : std::optional(t0 + std::chrono::hours(pick(400)));
      // C++ leaves the order of evaluating arguments open, so compilers can draw different jobs
      // from the same seed.
      jobs.push_back(job(finish, print, clean, pick(5) == 0 ? "FAILED" : "FINISHED", pick(3) == 0,
                         pick(6) == 0 ? std::optional<std::string>("nozzle_check") : std::nullopt));
    }
    std::vector<CartridgeChangeRecord> changes;
    for (const char* name : {"Cyan", "Magenta", "White"}) {
      if (pick(2) == 0) changes.push_back(inkChange(t0 + std::chrono::hours(pick(400)), name, ""));
    }
    CartridgeRefillResets resets;
    if (pick(2) == 0)
      resets["UV-Y"] = CartridgeRefillReset{"UV-Y", t0 + std::chrono::hours(pick(400)), 100};
    const std::optional<Instant> setup =
        pick(2) == 0 ? std::optional(t0 + std::chrono::hours(pick(400))) : std::nullopt;
    const bool include = pick(2) == 0;
    const auto estimates = cartridgeRemainingEstimates(jobs, changes, setup, include, resets);
    for (const auto& [key, estimate] : estimates) {
      // Compared exactly, not within a tolerance: the second pass starts from the estimate's own
      // installedAt and divides by the same 1000, so a difference comes from the choice of jobs or
      // the order of adding.
      EXPECT_EQ(estimate.usedMl, usedMicroliters(key, estimate.installedAt, jobs, include) / 1000)
          << rawValue(key);
    }
  }
}

}  // namespace
}  // namespace tintwell

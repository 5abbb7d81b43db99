// Clearing the history, exporting a backup and restoring one, as the model does them: what
// each resets, that each lands whole or not at all, and what the printer session is told.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/unicode_text.hpp"
#include "model_harness.hpp"
#include "store/database_error.hpp"
#include "store/tintwell_backup.hpp"
#include "support/instants.hpp"

namespace tintwell::model {
namespace {

namespace fs = std::filesystem;
using test_support::ChangeRecorder;
using test_support::fileBytes;
using test_support::ModelHarness;
using test_support::permissionBits;
using test_support::RawDatabase;
using test_support::writeFile;
using ::testing::HasSubstr;
using tintwell::test_support::utc;
using Rows = std::vector<std::vector<std::string>>;
using Configured = test_support::FakeSession::Configured;

// A distinct text, so that a test can search the raw bytes of an export for it and can tell it
// from a token that came in with a file.
constexpr const char* storedToken = "token-of-the-first-printer";
constexpr const char* storedPin = "pin-of-the-first-printer";

Cartridge installed(std::string name, int slot) {
  Cartridge c;
  c.road = 1;
  c.slot = slot;
  c.name = std::move(name);
  c.exists = true;
  return c;
}

CompletedJobRecord job(std::string taskID, Instant finished, double cyanUl = 1000) {
  CompletedJobRecord record;
  record.taskID = std::move(taskID);
  // Built from record.taskID, because the parameter was moved from in the line before and its
  // content can no longer be relied on.
  record.name = "Mug " + record.taskID;
  record.status = "FINISHED";
  record.finishTime = finished;
  record.inkUsedUl[0] = cyanUl;
  return record;
}

JobEvent jobEvent(const char* id, Instant date, std::optional<std::string> taskID) {
  JobEvent event;
  // The parsed result is dereferenced unchecked, so the ids passed in must be well-formed UUIDs.
  event.id = *UUID::fromString(id);
  event.date = date;
  event.title = "Job finished";
  // Reads taskID before it is moved into the event below; the two lines cannot change places. An
  // event without a task gets a detail that starts with the separator.
  event.detail = taskID.value_or("") + " · Finished";
  event.kind = EventKind::job;
  event.taskID = std::move(taskID);
  return event;
}

// One cyan cartridge swapped for another. The old serial and the 125 ml are the same in each
// record, so two changes differ by id, date and new serial alone.
CartridgeChangeRecord change(std::string id, Instant date, std::string newSerial) {
  CartridgeChangeRecord record;
  record.id = std::move(id);
  record.date = date;
  record.displayName = "Cyan";
  record.colorKey = "UC";
  record.oldSerial = "S0";
  record.newSerial = std::move(newSerial);
  record.newRemainMl = 125;
  return record;
}

// Everything but the date is constant, so two calls with the same date give the same alarm. The
// test of repeated entries uses that, and the code 5027 is the one the fixture reports as a waste
// swap alarm.
AlarmRecord alarm(Instant date) {
  return AlarmRecord::make(date, "5027", "error", "Waste tank full");
}

// Fills a store with one value of every kind the model keeps.
void fill(store::SettingsStore& store, const std::string& host, int variant) {
  // The variant moves the dates and amounts, so that two filled stores can be told apart: variant
  // 0 starts on 1 February 2026, variant 1 a day later.
  const Instant base = utc(2026, 2, 1) + std::chrono::hours(24 * variant);
  store.saveHost(host);
  // The credentials do not depend on the variant. Tests that expect the stored pairing can
  // therefore name the same constants whichever store was filled.
  store.savePairingCredentials({storedToken, storedPin});
  store.saveCartridgeGalleryExpanded(false);
  store.saveIncludeInkUsageEstimates(true);
  store.saveAllowCartridgeRefillReset(true);
  store.saveCartridgeRefillResets({{"UV-C", CartridgeRefillReset{"UV-C", base, 120.0 + variant}}});
  store.saveInitialSetupDate(utc(2025, 1, 1 + static_cast<unsigned>(variant)));
  // Variant 1 gives UV-C a price of 22.5. That differs from its stock count of 3, so a text edit
  // that looks for "UV-C" : 3 in a backup does not hit the price.
  store.saveCartridgeCosts({{"UV-C", 21.5 + variant}, {"UV-M", 19.99}});
  // Variant 1 has 2 + 1 = 3 of UV-C and one moist. The tests that edit a backup as text search for
  // exactly these numbers, so a change here has to be made there too.
  store.saveCartridgeInventoryOnHand({{"UV-C", 2 + variant}, {"moist", 1}});
  // Variant 1 stores 4 + 1 = 5, the value the bad-file cases look for in the text before they
  // replace it.
  store.saveInkSupplyAlertLevel(4 + variant);
  store.saveHideNozzleChecksInJobs(true);
  store.saveTemperatureUnit(TemperatureUnit::fahrenheit);
  store.saveSuppressInkLowAlerts(variant % 2 == 1);
  store.saveInkSupplyTrackingStarted(true);
  store.saveDismissedInkSupplyAlerts({"UV-M"});
  MaintenanceSnapshot maintenance;
  maintenance.values.head1StandardCleanCount = 12 + variant;
  maintenance.lastSource = MaintenanceSource::live;
  store.saveMaintenance(maintenance);
  MaintenanceCounterSample sample;
  sample.date = base;
  sample.head1StandardCleanCount = 12 + variant;
  sample.inkRemainMl = 310.25;
  store.saveMaintenanceCounterSamples({sample});
  store.saveKnownCartridgeSerials({{"UC", {"ABCDEFUC01", 120.5}}});
  // The event id depends on the variant as well, so an event of one store cannot pass for the
  // event of the other. Its task is the T job written below.
  store.saveEvents({jobEvent(variant == 0 ? "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9"
                                          : "1F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9",
                             base, "T" + std::to_string(variant))});
  // Two jobs, the later one first: T0 finishes two hours after the base date and E0 one hour after
  // it. Tests count on there being two when they index the second job or expect three after a
  // merge.
  store.database().replaceCompletedJobs(
      {job("T" + std::to_string(variant), base + std::chrono::hours(2)),
       job("E" + std::to_string(variant), base + std::chrono::hours(1))});
  store.saveCartridgeChanges(
      {change("UC|S" + std::to_string(variant) + "|x", base, "S" + std::to_string(variant))});
  // The alarm gives the history table a row. A row trigger on DELETE fires only for rows that
  // exist, so the refused clear depends on it.
  store.database().replaceAlarms({alarm(base)});
}

// Everything a view or the next operation can see of the model, to tell whether a failed
// operation left it as it was.
struct ModelFacts {
  // The order of these members is the order of the values in facts, which fills the struct by
  // position.
  PrinterSnapshot snapshot;
  std::vector<JobEvent> events;
  CompletedJobList completedJobs;
  std::vector<CartridgeChangeRecord> cartridgeChanges;
  std::vector<AlarmRecord> alarmHistory;
  InkPriceTable cartridgeCosts;
  InkStockTable cartridgeInventoryOnHand;
  MaintenanceSnapshot maintenance;
  std::vector<MaintenanceCounterSample> maintenanceCounterSamples;
  std::int64_t inkSupplyAlertLevel;
  bool hideNozzleChecksInJobs;
  TemperatureUnit temperatureUnit;
  bool suppressInkLowAlerts;
  std::set<std::string> dismissedInkSupplyAlerts;
  std::vector<InkSupplyAlert> presentedInkSupplyAlerts;
  std::optional<Instant> initialSetupDate;
  bool cartridgeGalleryExpanded;
  bool includeInkUsageEstimates;
  bool allowCartridgeRefillReset;
  store::CartridgeRefillResets cartridgeRefillResets;
  std::string host;
  // From here down to wasteSwapSawFull the values come from the model's state rather than from its
  // own accessors: they steer later operations, so a failed one must leave them alone too.
  KnownSerialMap knownCartridgeSerials;
  bool inkSupplyTrackingStarted;
  std::set<std::string> acknowledgedInkSupplyAlerts;
  bool wasteSwapSawFull;
  bool hasPairingToken;
  bool operator==(const ModelFacts&) const = default;
};

// Copies the values out, so that a result taken before an operation stays as it was while the
// model moves on.
ModelFacts facts(const TintwellViewModel& m) {
  const ModelState& s = m.state();
  // Filled by position, in the order of the struct. Several neighbours are bool, so two swapped
  // lines would still compile and the comparison would then name the wrong fact.
  return {m.snapshot(),
          m.events(),
          m.completedJobs(),
          m.cartridgeChanges(),
          m.alarmHistory(),
          m.cartridgeCosts(),
          m.cartridgeInventoryOnHand(),
          m.maintenance(),
          m.maintenanceCounterSamples(),
          m.inkSupplyAlertLevel(),
          m.hideNozzleChecksInJobs(),
          m.temperatureUnit(),
          m.suppressInkLowAlerts(),
          m.dismissedInkSupplyAlerts(),
          m.presentedInkSupplyAlerts(),
          m.initialSetupDate(),
          m.cartridgeGalleryExpanded(),
          m.includeInkUsageEstimates(),
          m.allowCartridgeRefillReset(),
          m.cartridgeRefillResets(),
          m.host(),
          s.knownCartridgeSerials.get(),
          s.inkSupplyTrackingStarted.get(),
          s.acknowledgedInkSupplyAlerts.get(),
          s.wasteSwapSawFull.get(),
          m.hasPairingToken()};
}

// The names of the facts that differ, so that a failure says which.
std::vector<std::string> differences(const ModelFacts& a, const ModelFacts& b) {
  // Stays empty when the two are equal, so a test compares the result with an empty Names and a
  // failure prints the names instead of two whole models.
  std::vector<std::string> names;
// Compares one member and, through #field, records its name as text. A new fact needs a line here
// besides its member and its value in facts; without it a difference in that fact goes unreported.
#define TINTWELL_COMPARE(field) \
  if (!(a.field == b.field)) names.push_back(#field)
  TINTWELL_COMPARE(snapshot);
  TINTWELL_COMPARE(events);
  TINTWELL_COMPARE(completedJobs);
  TINTWELL_COMPARE(cartridgeChanges);
  TINTWELL_COMPARE(alarmHistory);
  TINTWELL_COMPARE(cartridgeCosts);
  TINTWELL_COMPARE(cartridgeInventoryOnHand);
  TINTWELL_COMPARE(maintenance);
  TINTWELL_COMPARE(maintenanceCounterSamples);
  TINTWELL_COMPARE(inkSupplyAlertLevel);
  TINTWELL_COMPARE(hideNozzleChecksInJobs);
  TINTWELL_COMPARE(temperatureUnit);
  TINTWELL_COMPARE(suppressInkLowAlerts);
  TINTWELL_COMPARE(dismissedInkSupplyAlerts);
  TINTWELL_COMPARE(presentedInkSupplyAlerts);
  TINTWELL_COMPARE(initialSetupDate);
  TINTWELL_COMPARE(cartridgeGalleryExpanded);
  TINTWELL_COMPARE(includeInkUsageEstimates);
  TINTWELL_COMPARE(allowCartridgeRefillReset);
  TINTWELL_COMPARE(cartridgeRefillResets);
  TINTWELL_COMPARE(host);
  TINTWELL_COMPARE(knownCartridgeSerials);
  TINTWELL_COMPARE(inkSupplyTrackingStarted);
  TINTWELL_COMPARE(acknowledgedInkSupplyAlerts);
  TINTWELL_COMPARE(wasteSwapSawFull);
  TINTWELL_COMPARE(hasPairingToken);
#undef TINTWELL_COMPARE
  return names;
}

using Names = std::vector<std::string>;

// A started model on a filled store, whose printer shows cyan, magenta and yellow, with
// alerts both acknowledged and on show, and a waste-tank alarm seen.
class BackupModelTest : public testing::Test {
 protected:
  // The store is filled before the model is made, so that the model starts from those values. The
  // steps after start then build up run state that a clear or a restore has to reset and a failed
  // one has to keep.
  void SetUp() override {
    fill(*h.store, "printer-a.local", 0);
    model = &h.makeModel();
    model->start();
    h.queue.runUntilIdle();
    show({installed("Cyan", 1), installed("Magenta", 2)});
    // Replaces the filled stock with none of UV-C, so that supply runs short and there is
    // something to alert about.
    model->setInventoryOnHand({{"UV-C", 0}});
    // Acknowledged before yellow appears: the alerts standing now move to the acknowledged set,
    // and the next snapshot raises one that is not in it. In the other order nothing would be left
    // on show.
    model->acknowledgeInkSupplyAlerts();
    show({installed("Cyan", 1), installed("Magenta", 2), installed("Yellow", 3)});
    model->trackWasteSwapAlarm("5027");
    // The tests expect these to be empty after a clear or a restore. Without the checks here that
    // would also hold if they had been empty from the start.
    ASSERT_FALSE(model->presentedInkSupplyAlerts().empty());
    ASSERT_FALSE(model->state().acknowledgedInkSupplyAlerts.get().empty());
    ASSERT_TRUE(model->state().wasteSwapSawFull.get());
  }

  // Delivers a snapshot as the printer session would and runs the main queue until the model has
  // taken it. It needs a started model, since the session is made by start.
  void show(std::vector<Cartridge> cartridges) {
    PrinterSnapshot snapshot;
    snapshot.link = LinkPhase::reachable;
    snapshot.reachable = true;
    snapshot.cartridges = std::move(cartridges);
    h.session().emit(snapshot);
    h.queue.runUntilIdle();
    // Asks for the alerts explicitly once the cartridges are in, so the caller can check them as
    // soon as show returns.
    model->refreshInkSupplyAlerts();
  }

  // Reads the rows from the database file through a connection of its own. Equal results before
  // and after an operation speak for the store itself and not for the model's picture of it.
  Rows everything() { return RawDatabase(h.store->database().path()).allRows(); }

  // A backup made by another model, on a store filled with other values.
  fs::path otherBackup(const std::string& host = "printer-b.local") {
    // The second harness lives for this call only, which is why the backup goes into the folder of
    // h, where it outlasts it.
    ModelHarness other;
    fill(*other.store, host, 1);
    auto& otherModel = other.makeModel();
    // The same path on each call, so a second call replaces the first file. A test that needs two
    // backups at once has to copy them.
    const fs::path file = h.folder / "other.tintwellbackup";
    otherModel.exportBackup(file);
    // Keeps what the exporting model showed, for comparison with the model that restores the file.
    // A later call overwrites it.
    otherFacts = facts(otherModel);
    return file;
  }

  ModelHarness h;
  TintwellViewModel* model = nullptr;
  // Holds default values until otherBackup has run.
  ModelFacts otherFacts{};
};

// --- Clear history -------------------------------------------------------------------------

TEST_F(BackupModelTest, ClearAllEmptiesTheHistoryAndKeepsTheAddressPairingAndDisplayChoices) {
  const ModelFacts before = facts(*model);
  // Held by pointer so that it can be let go before the model it listens to is destroyed further
  // down.
  auto changes = std::make_unique<ChangeRecorder>(model->changes());
  model->clearHistory();
  const ModelFacts after = facts(*model);

  EXPECT_TRUE(after.events.empty());
  EXPECT_TRUE(after.completedJobs.empty());
  EXPECT_TRUE(after.cartridgeChanges.empty());
  EXPECT_TRUE(after.alarmHistory.empty());
  EXPECT_TRUE(after.cartridgeInventoryOnHand.empty());
  EXPECT_FALSE(after.inkSupplyTrackingStarted);
  EXPECT_TRUE(after.dismissedInkSupplyAlerts.empty());
  EXPECT_TRUE(after.acknowledgedInkSupplyAlerts.empty());
  EXPECT_TRUE(after.presentedInkSupplyAlerts.empty());
  EXPECT_TRUE(after.maintenance.isEmpty());
  EXPECT_TRUE(after.maintenanceCounterSamples.empty());
  // Prices go back to the default table instead of to an empty one, unlike the stock counts.
  EXPECT_EQ(after.cartridgeCosts, defaultInkPrices());
  EXPECT_EQ(after.initialSetupDate, std::nullopt);
  EXPECT_FALSE(after.includeInkUsageEstimates);
  EXPECT_FALSE(after.allowCartridgeRefillReset);
  EXPECT_TRUE(after.cartridgeRefillResets.empty());
  EXPECT_TRUE(after.knownCartridgeSerials.empty());
  // With no known serials left, the baseline must count as not taken, or the cartridges already
  // installed would be compared against nothing.
  EXPECT_FALSE(model->state().cartridgeSerialBaselineReady.get());
  EXPECT_FALSE(after.wasteSwapSawFull);
  EXPECT_FALSE(model->state().wasteSwapSawRemoved.get());
  // No Studio sync is left over either: the status, the running flag and the scheduled task are
  // all clear.
  EXPECT_EQ(model->studioSyncStatus(), std::nullopt);
  EXPECT_FALSE(model->isSyncingStudioLogs());
  EXPECT_EQ(model->state().studioSyncTask.get(), std::nullopt);

  // What stays.
  EXPECT_EQ(after.host, before.host);
  EXPECT_TRUE(after.hasPairingToken);
  EXPECT_EQ(after.inkSupplyAlertLevel, before.inkSupplyAlertLevel);
  EXPECT_EQ(after.temperatureUnit, before.temperatureUnit);
  EXPECT_EQ(after.suppressInkLowAlerts, before.suppressInkLowAlerts);
  EXPECT_EQ(after.hideNozzleChecksInJobs, before.hideNozzleChecksInJobs);
  EXPECT_EQ(after.cartridgeGalleryExpanded, before.cartridgeGalleryExpanded);
  EXPECT_EQ(after.snapshot, before.snapshot);
  EXPECT_EQ(h.store->loadPairingCredentials(), (store::PairingCredentials{storedToken, storedPin}));
  // The address and the pairing stay, so the session has nothing new to be told.
  EXPECT_TRUE(h.session().configured.empty());
  // One notice for the whole operation, naming only what changed.
  ASSERT_EQ(changes->notices.size(), 1U);
  // The address and the unit did not change, so naming them would make a view redraw for nothing.
  EXPECT_FALSE(changes->notices[0].contains(ModelProperty::host));
  EXPECT_FALSE(changes->notices[0].contains(ModelProperty::temperatureUnit));
  changes.reset();

  // The store says the same: a new model on it shows what this one shows.
  h.model.reset();
  // The fixture's pointer would otherwise still point at the model just destroyed.
  model = nullptr;
  auto& again = h.makeModel();
  ModelFacts reloaded = facts(again);
  ModelFacts expected = after;
  // What only this run knew.
  expected.snapshot = reloaded.snapshot;
  expected.hasPairingToken = reloaded.hasPairingToken;
  EXPECT_EQ(differences(reloaded, expected), Names{});
}

TEST_F(BackupModelTest, ClearAllThatTheStoreRefusesChangesNeitherStoreNorModel) {
  // RAISE(ABORT) makes SQLite refuse the DELETE with the given message. The filled store has an
  // alarm row, so the trigger does fire when the clear reaches that table.
  RawDatabase(h.store->database().path())
      .execute(
          "CREATE TRIGGER refuse BEFORE DELETE ON alarms BEGIN SELECT RAISE(ABORT, 'disk full'); "
          "END");
  const Rows storeBefore = everything();
  const ModelFacts before = facts(*model);

  try {
    model->clearHistory();
    // Reached only if no exception came. The failure is not fatal, so the comparisons below still
    // run and show what was changed.
    ADD_FAILURE() << "the clear was reported as done";
  } catch (const store::DatabaseError& error) {
    EXPECT_THAT(error.what(), HasSubstr("disk full"));
  }
  // Rows of other tables that the clear may have deleted before the refusal must be back, which
  // takes one transaction around the whole clear.
  EXPECT_EQ(everything(), storeBefore);
  EXPECT_EQ(differences(facts(*model), before), Names{});
}

// --- Export --------------------------------------------------------------------------------

TEST_F(BackupModelTest, AnExportHoldsWhatTheModelShowsInAPrivateFile) {
  // A change the store refused earlier is in the model only; the export writes it first.
  {
    RawDatabase raw(h.store->database().path());
    raw.execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON completed_jobs BEGIN SELECT RAISE(ABORT, 'busy'); "
        "END");
    // The store refuses the insert, yet the merge does not throw and the model keeps T9. From here
    // on the model is ahead of the store.
    model->mergeCompletedJobs({job("T9", utc(2026, 3, 1))});
    // Dropped before the export, so that its second attempt at writing T9 goes through.
    raw.execute("DROP TRIGGER refuse");
  }
  // T0 and E0 from the filled store and the refused T9. If the model had lost T9, the comparison
  // with the backup would prove nothing.
  ASSERT_EQ(model->completedJobs().size(), 3U);
  const fs::path file = h.folder / "out" / "backup.tintwellbackup";
  fs::create_directories(file.parent_path());
  // Sets the harness clock, which is where the time stamp in the file is expected to come from.
  h.clock.time = utc(2026, 3, 5, 12);

  model->exportBackup(file);

  // Read and write for the owner, nothing for the group or others.
  EXPECT_EQ(permissionBits(file), 0600U);
  // One entry in the folder: the backup, with no temporary file left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
  const store::TintwellBackup backup = store::TintwellBackup::decode(fileBytes(file));
  EXPECT_EQ(backup.exportedAt, utc(2026, 3, 5, 12));
  // Puts the decoded jobs into the model's own list type, so the two can be compared in content
  // and order.
  EXPECT_EQ(CompletedJobList(backup.completedJobs.begin(), backup.completedJobs.end()),
            model->completedJobs());
  EXPECT_EQ(backup.host, "printer-a.local");
  EXPECT_EQ(backup.pairingToken, std::nullopt);
  // Searches the raw bytes as well, since the decoded field would not show a token that had ended
  // up elsewhere in the file.
  EXPECT_THAT(fileBytes(file), ::testing::Not(HasSubstr(storedToken)));
}

TEST_F(BackupModelTest, AnExportWhoseWritesFailReportsItAndLeavesNoFile) {
  struct Case {
    const char* name;
    const char* trigger;
    const char* said;
  };
  // Each trigger refuses one write with a message of its own, so the text in the error shows that
  // this write, and not another, stopped the export. The settings triggers fire on UPDATE, which
  // relies on fill having put those rows there.
  const Case cases[] = {
      {"a settings row",
       "CREATE TRIGGER refuse BEFORE UPDATE ON settings WHEN NEW.key = 'maintenanceCounterSamples' "
       "BEGIN SELECT RAISE(ABORT, 'settings refused'); END",
       "settings refused"},
      {"the last settings row",
       "CREATE TRIGGER refuse BEFORE UPDATE ON settings WHEN NEW.key = 'cartridgeRefillResets' "
       "BEGIN SELECT RAISE(ABORT, 'resets refused'); END",
       "resets refused"},
      {"a history table",
       "CREATE TRIGGER refuse BEFORE INSERT ON completed_jobs BEGIN SELECT RAISE(ABORT, "
       "'jobs refused'); END",
       "jobs refused"},
  };
  const fs::path folder = h.folder / "out";
  fs::create_directories(folder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawDatabase raw(h.store->database().path());
    raw.execute(c.trigger);
    // A job that the store could not take when it came is written again first.
    model->mergeCompletedJobs({job(std::string("new in ") + c.name, utc(2026, 3, 1))});
    // The error has to reach the caller. A refused merge is kept quiet by the model, but a backup
    // that silently lacked the refused rows would look complete.
    try {
      model->exportBackup(folder / "backup.tintwellbackup");
      ADD_FAILURE() << "the export was reported as done";
    } catch (const store::DatabaseError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.said));
    }
    // Neither a backup nor a partly written file may remain, and an empty folder is also what the
    // next case starts from.
    EXPECT_TRUE(fs::is_empty(folder));
    // The cases share the trigger name, so the next CREATE would fail if this one were still
    // there.
    raw.execute("DROP TRIGGER refuse");
  }
}

// A value the store has no stored form for fails its write like any other failure, so the
// export does not go ahead without it.
TEST_F(BackupModelTest, AnExportOfAValueTheStoreCannotEncodeFailsAndLeavesNoFile) {
  // Each case puts one bad value into the model and takes it out again. Without the undo, the
  // first bad value would fail the second case too. The key holds the byte 0xFF, which does not
  // occur in valid UTF-8.
  const struct {
    const char* name;
    std::function<void(TintwellViewModel&)> set;
    std::function<void(TintwellViewModel&)> undo;
  } cases[] = {
      {"a price that is no number",
       [](TintwellViewModel& m) {
         // The call itself accepts the value; the failure shows up at the export, when the value
         // has to be written.
         m.setCartridgeCosts({{"UV-C", std::nan("")}});
       },
       [](TintwellViewModel& m) { m.setCartridgeCosts(defaultInkPrices()); }},
      {"an alert key that is no text", [](TintwellViewModel& m) { m.dontAlertAgain("UV-\xff"); },
       [](TintwellViewModel& m) { m.resetDismissedInkSupplyAlerts(); }},
  };
  const fs::path folder = h.folder / "out";
  fs::create_directories(folder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(*model);
    EXPECT_THROW(model->exportBackup(folder / "backup.tintwellbackup"), store::DatabaseError);
    EXPECT_TRUE(fs::is_empty(folder));
    c.undo(*model);
  }
  // With both values undone the export works, so an earlier failed write does not block later
  // ones.
  model->exportBackup(folder / "backup.tintwellbackup");
  EXPECT_TRUE(fs::exists(folder / "backup.tintwellbackup"));
}

TEST_F(BackupModelTest, AnExportToAFolderThatIsNotThereFailsWithTheSystemsReason) {
  try {
    model->exportBackup(h.folder / "missing" / "backup.tintwellbackup");
    ADD_FAILURE() << "the export was reported as done";
  } catch (const store::TintwellBackupError& error) {
    // This comes as a backup error and not as a database error: the store took its writes, and the
    // file is what could not be made.
    EXPECT_EQ(error.kind(), store::TintwellBackupError::Kind::writeFailed);
  }
  // The export does not create the folder either.
  EXPECT_FALSE(fs::exists(h.folder / "missing"));
}

// --- Restore -------------------------------------------------------------------------------

TEST_F(BackupModelTest, ARestoredExportGivesBackTheSameHistoryAndSettings) {
  // Made before the recorder is attached, so the recorder sees the restore alone.
  const fs::path file = otherBackup();
  ChangeRecorder changes(model->changes());

  h.restoreBackup(file);

  // Taken once the restore has ended. The facts expected to differ from the exporting model's are
  // replaced one by one below, which leaves the rest to match exactly.
  ModelFacts restored = facts(*model);
  ModelFacts expected = otherFacts;
  // Run state: this model's printer is still shown, its alerts start over, its own pairing
  // is kept (the file carries none), and the baseline waits for the next snapshot.
  expected.snapshot = restored.snapshot;
  expected.presentedInkSupplyAlerts = {};
  expected.acknowledgedInkSupplyAlerts = {};
  // The file's serials are not taken over as known; they are learned again from the next snapshot
  // of this model's printer.
  expected.knownCartridgeSerials = {};
  expected.hasPairingToken = true;
  EXPECT_EQ(differences(restored, expected), Names{});
  // Back to the state before a first snapshot, so the next one sets the baseline instead of being
  // read as a set of cartridge changes.
  EXPECT_FALSE(model->state().sawReachableSnapshot.get());
  EXPECT_FALSE(model->state().cartridgeSerialBaselineReady.get());
  // One when the Studio sync that start scheduled was called off, one when the backup was in.
  ASSERT_EQ(changes.notices.size(), 2U);
  // The first notice names the sync task alone: no restored value is announced until the whole
  // backup is in.
  EXPECT_EQ(changes.notices[0], ModelPropertySet{ModelProperty::studioSyncTask});

  // The running session is handed the restored address with the stored pairing, after the
  // model has taken the backup.
  EXPECT_EQ(h.session().configured,
            (std::vector<Configured>{{"printer-b.local", storedToken, storedPin}}));

  // And the store holds it: exporting again gives the same file but for the time stamp.
  const fs::path again = h.folder / "again.tintwellbackup";
  model->exportBackup(again);
  store::TintwellBackup first = store::TintwellBackup::decode(fileBytes(file));
  store::TintwellBackup second = store::TintwellBackup::decode(fileBytes(again));
  // The export time is the one value that may differ, so it is made equal before the backups are
  // compared whole.
  second.exportedAt = first.exportedAt;
  EXPECT_EQ(second, first);
}

// The file is read on the worker; until its result is back the model and the store are as
// they were, and a clear or another restore given meanwhile wins.
TEST_F(BackupModelTest, ARestoreInFlightIsSupersededByAClearOrANewerRestore) {
  const fs::path first = h.folder / "first.tintwellbackup";
  const fs::path second = h.folder / "second.tintwellbackup";
  // Copied because otherBackup writes to one path, and the next call would replace this file.
  fs::copy_file(otherBackup("printer-b.local"), first);
  fs::copy_file(otherBackup("printer-c.local"), second);
  using Outcomes = std::vector<std::optional<BackupRestoreOutcome>>;
  // Calls the model directly and not through the harness, because the restore has to stay in
  // flight while the test acts. The callback writes to outcomes by reference, so the vector is
  // sized beforehand and has to outlive the restore.
  const auto start = [&](const fs::path& file, Outcomes& outcomes, std::size_t slot) {
    model->restoreBackup(file, [&outcomes, slot](BackupRestoreOutcome ended) {
      // A restore must report once. An outcome given when it is superseded must not be followed by
      // another when its late result turns up.
      EXPECT_FALSE(outcomes[slot].has_value()) << "told twice";
      outcomes[slot] = ended;
    });
  };
  // From here on work given to the worker waits in held until the test releases it, which fixes
  // the order of events without any timing.
  h.worker.hold = true;

  {
    SCOPED_TRACE("a clear");
    Outcomes outcomes(1);
    start(first, outcomes, 0);
    EXPECT_TRUE(model->isRestoringBackup());
    ASSERT_EQ(h.worker.held.size(), 1U);
    // Nothing of the file shows while the read is pending.
    EXPECT_EQ(model->host(), "printer-a.local");

    model->clearHistory();
    // Set before the queue is run, so the clear itself tells the older restore that it is over.
    ASSERT_TRUE(outcomes[0].has_value());
    EXPECT_TRUE(outcomes[0]->superseded);
    // Being superseded is no failure: the outcome says so and carries no error to show to the
    // user.
    EXPECT_FALSE(outcomes[0]->error);
    EXPECT_FALSE(model->isRestoringBackup());
    const Rows cleared = everything();

    // Called off before its turn on the worker: the file is not even read.
    h.worker.releaseOne();
    // Zero means the released work posted nothing back to the main queue.
    EXPECT_EQ(h.queue.runUntilIdle(), 0);
    EXPECT_EQ(everything(), cleared);
    EXPECT_EQ(model->host(), "printer-a.local");
    EXPECT_TRUE(model->completedJobs().empty());
  }
  {
    SCOPED_TRACE("a newer restore, the older one read already");
    Outcomes outcomes(2);
    start(first, outcomes, 0);
    h.worker.releaseOne();  // its result waits on the main queue
    // The older file is already read here and its result is queued. Calling off the work on the
    // worker comes too late, so the result itself has to be recognised as outdated when it is
    // delivered.
    start(second, outcomes, 1);
    ASSERT_TRUE(outcomes[0].has_value());
    EXPECT_TRUE(outcomes[0]->superseded);
    // Its own read is still held, so it has nothing to report yet.
    EXPECT_FALSE(outcomes[1].has_value());
    // Delivers the older result. The address must still be the fixture's and not the one in the
    // first file.
    h.queue.runUntilIdle();
    EXPECT_EQ(model->host(), "printer-a.local") << "the older result was applied";

    h.worker.releaseOne();
    h.queue.runUntilIdle();
    ASSERT_TRUE(outcomes[1].has_value());
    EXPECT_FALSE(outcomes[1]->superseded);
    EXPECT_FALSE(outcomes[1]->error);
    EXPECT_EQ(model->host(), "printer-c.local");
    // Once for the restore that went through. Neither the clear nor the two superseded restores
    // sent the session anything.
    EXPECT_EQ(h.session().configured.size(), 1U);
  }
}

TEST_F(BackupModelTest, ATokenInTheFileIsHandedOnWithoutThePinOfTheStoredOne) {
  store::TintwellBackup backup = store::TintwellBackup::decode(fileBytes(otherBackup()));
  const fs::path file = h.folder / "with-token.tintwellbackup";
  std::string text = backup.encodedData();
  // An export leaves the token out, so the key is put into the text by hand, right behind the
  // opening brace, with a comma so that the rest still parses.
  text.insert(text.find('{') + 1, "\n  \"pairingToken\" : \"token-from-the-file\",");
  writeFile(file, text);

  h.restoreBackup(file);
  h.queue.runUntilIdle();

  // The PIN is empty and not the stored one, since that one belongs to the token being replaced.
  EXPECT_EQ(h.session().configured,
            (std::vector<Configured>{{"printer-b.local", "token-from-the-file", ""}}));
  // The store must drop the old PIN as well, or the next start would join it to the new token.
  EXPECT_EQ(h.store->loadPairingCredentials(),
            (store::PairingCredentials{"token-from-the-file", ""}));
  EXPECT_TRUE(model->hasPairingToken());
}

TEST_F(BackupModelTest, ARestoreThatFailsAtTheThirdTableChangesNeitherStoreNorModel) {
  const fs::path file = otherBackup();
  // Events, jobs, then cartridge changes: the third table refuses.
  RawDatabase(h.store->database().path())
      .execute(
          "CREATE TRIGGER refuse BEFORE INSERT ON cartridge_changes BEGIN SELECT RAISE(ABORT, "
          "'disk full'); END");
  // Taken with the trigger already in place, so the refusal is the one thing that happens between
  // the two readings.
  const Rows storeBefore = everything();
  const ModelFacts before = facts(*model);
  // Compared separately, because everything reads the database and does not cover the values kept
  // in the defaults.
  const auto defaultsBefore = h.defaults.values;

  EXPECT_THROW(h.restoreBackup(file), store::DatabaseError);
  // Gives anything still queued its chance to change the model before the comparison.
  h.queue.runUntilIdle();

  EXPECT_EQ(everything(), storeBefore);
  EXPECT_EQ(h.defaults.values, defaultsBefore);
  // Events and jobs come before the refusing table, so their writes have to be rolled back, and
  // the model may take the backup only after the store has.
  EXPECT_EQ(differences(facts(*model), before), Names{});
  EXPECT_TRUE(h.session().configured.empty());
}

// A good file with one edit.
std::string edited(const std::string& text, const std::string& from, const std::string& to) {
  // Finds the first occurrence and replaces that alone, so the search text has to be specific
  // enough to hit the intended key.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // With npos the sums in the next line would wrap round and join most of a second copy to the
  // text. The case then runs on an unedited file and fails visibly.
  if (at == std::string::npos) return text;
  return text.substr(0, at) + to + text.substr(at + from.size());
}

TEST_F(BackupModelTest, ABadFileGivesAClearErrorAndChangesNothing) {
  // The text of a variant 1 backup, so the edits look for an alert level of 5 and the printer-b
  // address.
  const std::string good = fileBytes(otherBackup());
  struct Case {
    const char* name;
    std::string bytes;
    store::TintwellBackupError::Kind kind;
    const char* said;
  };
  using Kind = store::TintwellBackupError::Kind;
  // The extra keys x and y take over the original number, so the JSON stays well formed and the
  // date alone is bad. 1e999 is beyond a double, whose largest value is about 1.8e308; 1e300 fits
  // a double but is no usable date. The twenty nines exceed a 64-bit integer, which ends near
  // 9.2e18. The byte C3 opens a two-byte UTF-8 character, and 28 cannot continue it.
  const std::vector<Case> cases = {
      {"truncated", good.substr(0, good.size() - 40), Kind::decodeFailed, "not valid JSON"},
      {"not JSON", "Tintwell Backup", Kind::decodeFailed, "not valid JSON"},
      {"empty", "", Kind::decodeFailed, "not valid JSON"},
      {"version 2", edited(good, "\"formatVersion\" : 1", "\"formatVersion\" : 2"),
       Kind::unsupportedFormatVersion, "(v2)"},
      {"a text where a number belongs",
       edited(good, "\"inkSupplyAlertLevel\" : 5", "\"inkSupplyAlertLevel\" : \"5\""),
       Kind::decodeFailed, "inkSupplyAlertLevel"},
      {"a list where a text belongs",
       edited(good, "\"host\" : \"printer-b.local\"", "\"host\" : [\"printer-b.local\"]"),
       Kind::decodeFailed, "host"},
      {"a fraction in an integer",
       edited(good, "\"inkSupplyAlertLevel\" : 5", "\"inkSupplyAlertLevel\" : 5.5"),
       Kind::decodeFailed, "inkSupplyAlertLevel"},
      {"a huge integer",
       edited(good, "\"inkSupplyAlertLevel\" : 5",
              "\"inkSupplyAlertLevel\" : 99999999999999999999"),
       Kind::decodeFailed, "inkSupplyAlertLevel"},
      {"a date that is not finite",
       edited(good, "\"exportedAt\" : ", "\"exportedAt\" : 1e999, \"x\" : "), Kind::decodeFailed,
       "exportedAt"},
      {"a huge date", edited(good, "\"finishTime\" : ", "\"finishTime\" : 1e300, \"y\" : "),
       Kind::decodeFailed, "finishTime"},
      {"invalid UTF-8", edited(good, "printer-b.local", "printer-\xC3\x28.local"),
       Kind::decodeFailed, "host"},
      {"a repeated key", edited(good, "\"host\" : ", "\"host\" : \"x\", \"host\" : "),
       Kind::decodeFailed, "twice"},
  };
  const Rows storeBefore = everything();
  const ModelFacts before = facts(*model);
  const fs::path file = h.folder / "bad.tintwellbackup";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(file, c.bytes);
    try {
      h.restoreBackup(file);
      ADD_FAILURE() << "was restored";
    } catch (const store::TintwellBackupError& error) {
      // The kind and the text are both checked: the kind separates a newer format from a damaged
      // file, and the text has to point at the reason or the key.
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_THAT(error.what(), HasSubstr(c.said));
    }
  }
  h.queue.runUntilIdle();
  // Compared once after the loop, since none of the refused files may have left a trace.
  EXPECT_EQ(everything(), storeBefore);
  EXPECT_EQ(differences(facts(*model), before), Names{});
  EXPECT_TRUE(h.session().configured.empty());
}

// What a backup holds meets the rules the same values meet from the settings window and the
// printer; one value that breaks them refuses the whole file.
TEST_F(BackupModelTest, AValueTheUserOrThePrinterCouldNotGiveRefusesTheFileNamingTheKey) {
  // The decoded form serves the cases that change a field; the text serves those whose number has
  // to be written into the file directly.
  const store::TintwellBackup good = store::TintwellBackup::decode(fileBytes(otherBackup()));
  const std::string goodText = fileBytes(otherBackup());
  struct Case {
    const char* name;
    std::function<void(store::TintwellBackup&)> edit;
    std::string text;  // used in place of the edit when set
    const char* named;
  };
  // Makes an edit that replaces the address. The text is passed as std::string so that it can hold
  // a NUL: 15 characters, the NUL and an x make 17, and without that length the copy would stop at
  // the NUL and yield a valid address.
  const auto host = [](std::string text) {
    return [text](store::TintwellBackup& b) { b.host = text; };
  };
  // The stock limit is 2^53 = 9007199254740992, up to which a double holds every integer exactly.
  // 9007199254740994 is past it. The two moist entries are at the limit one by one, but they are
  // added into one count, and 2^54 is too large, so the sum has to be checked as well. In the
  // fluid case the 0 passes and the -2 is named, with its index 1.
  const std::vector<Case> cases = {
      {"a negative price", [](auto& b) { b.cartridgeCosts["UV-M"] = -0.01; }, "",
       "\"cartridgeCosts.UV-M\" is not a price"},
      {"negative ink used", [](auto& b) { b.completedJobs[1].inkUsedUl[3] = -5; }, "",
       "\"completedJobs[1].inkUsedUl[3]\" is a negative amount of ink"},
      {"negative cleaning ink", [](auto& b) { b.completedJobs[0].cleanInkUsedUl[0] = -1; }, "",
       "\"completedJobs[0].cleanInkUsedUl[0]\""},
      {"negative moisturizing fluid",
       [](auto& b) {
         b.completedJobs[0].moistUsedUl = std::vector<double>{0, -2};
       },
       "", "\"completedJobs[0].moistUsedUl[1]\""},
      {"a change to a negative amount", [](auto& b) { b.cartridgeChanges[0].newRemainMl = -125; },
       "", "\"cartridgeChanges[0].newRemainMl\""},
      {"a refill from a negative amount",
       [](auto& b) { (*b.cartridgeRefillResets)[0].startingMl = -1; }, "",
       "\"cartridgeRefillResets[0].startingMl\""},
      {"a sample of negative ink left",
       [](auto& b) { (*b.maintenanceCounterSamples)[0].inkRemainMl = -310; }, "",
       "\"maintenanceCounterSamples[0].inkRemainMl\""},
      {"a host holding NUL", host(std::string("printer-b.local\0x", 17)), "", "\"host\""},
      {"a host holding a new line", host("printer-b.local\r\nX-Evil: 1"), "", "\"host\""},
      {"a host holding a space", host("printer b.local"), "", "\"host\""},
      {"a port out of range", host("printer-b.local:99999"), "", "\"host\""},
      {"a stock count an export could not write back",
       {},
       edited(goodText, "\"UV-C\" : 3", "\"UV-C\" : 9007199254740994"),
       "\"cartridgeInventoryOnHand.UV-C\" is too large"},
      {"moisturizing tanks that add up past it",
       {},
       edited(goodText, "\"moist\" : 1",
              "\"moist-1\" : 9007199254740992, \"moist-2\" : 9007199254740992"),
       "\"cartridgeInventoryOnHand.moist\" is too large"},
  };
  const Rows storeBefore = everything();
  const ModelFacts before = facts(*model);
  const fs::path file = h.folder / "edited.tintwellbackup";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case with {} has an empty function, which tests false, and supplies the whole text
    // instead.
    if (c.edit) {
      // A fresh copy for each case, so that one bad value does not carry over and hide the next.
      store::TintwellBackup backup = good;
      c.edit(backup);
      writeFile(file, backup.encodedData());
    } else {
      writeFile(file, c.text);
    }
    try {
      h.restoreBackup(file);
      ADD_FAILURE() << "was restored";
    } catch (const store::TintwellBackupError& error) {
      // The JSON is well formed here, yet a value that breaks a rule is reported with the same
      // kind as one that does not decode.
      EXPECT_EQ(error.kind(), store::TintwellBackupError::Kind::decodeFailed);
      EXPECT_THAT(error.what(), HasSubstr(c.named));
    }
  }
  EXPECT_EQ(everything(), storeBefore);
  EXPECT_EQ(differences(facts(*model), before), Names{});
  EXPECT_TRUE(h.session().configured.empty());

  // What the settings window and the link take is taken here too.
  for (const char* accepted : {" 192.168.1.20:8443 ", "[fe80::1]:8443", "printer-b.local", ""}) {
    SCOPED_TRACE(accepted);
    store::TintwellBackup backup = good;
    // The restores run one after another on the same model, so each address has to replace the one
    // before it. The last is empty, which is accepted as well.
    backup.host = accepted;
    // Minus zero is not less than zero, so it passes as a price, but it must not be kept with its
    // sign.
    backup.cartridgeCosts["UV-M"] = -0.0;
    writeFile(file, backup.encodedData());
    h.restoreBackup(file);
    // The padded address is taken without its spaces; the others come back unchanged.
    EXPECT_EQ(model->host(), trimmed(accepted));
    EXPECT_EQ(model->cartridgeCosts().at("UV-M"), 0.0);
    // -0.0 == 0.0 is true, so the comparison above cannot see the sign; signbit can.
    EXPECT_FALSE(std::signbit(model->cartridgeCosts().at("UV-M")));
  }
}

TEST_F(BackupModelTest, AFileThatCannotBeReadOrIsTooLargeIsRefusedUnread) {
  struct Case {
    const char* name;
    fs::path file;
    store::TintwellBackupError::Kind kind;
    const char* said;
  };
  // Sparse: over the limit without taking the room.
  const fs::path huge = h.folder / "huge.tintwellbackup";
  writeFile(huge, "{");
  // One byte over the limit is the smallest size that has to be refused. Growing the file fills it
  // with zero bytes, but the error expected is about the size, so the content is not what refuses
  // it.
  fs::resize_file(huge, store::TintwellBackup::maxFileBytes + 1);
  // The name ends like a backup, so it is the kind of file and not its extension that gets it
  // refused.
  fs::create_directories(h.folder / "a folder.tintwellbackup");
  const Case cases[] = {
      {"over the size limit", huge, store::TintwellBackupError::Kind::decodeFailed, "larger than"},
      {"missing", h.folder / "missing.tintwellbackup", store::TintwellBackupError::Kind::readFailed,
       "No such file"},
      {"a folder", h.folder / "a folder.tintwellbackup",
       store::TintwellBackupError::Kind::readFailed, "not a regular file"},
  };
  const Rows storeBefore = everything();
  const ModelFacts before = facts(*model);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      h.restoreBackup(c.file);
      ADD_FAILURE() << "was restored";
    } catch (const store::TintwellBackupError& error) {
      // Too large counts as a decoding failure, while a path that cannot be read as a file is a
      // read failure.
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_THAT(error.what(), HasSubstr(c.said));
    }
  }
  EXPECT_EQ(everything(), storeBefore);
  EXPECT_EQ(differences(facts(*model), before), Names{});
}

TEST_F(BackupModelTest, RepeatedIdsAndIgnoredTasksInAFileAreRestoredOnce) {
  store::TintwellBackup backup = store::TintwellBackup::decode(fileBytes(otherBackup()));
  const Instant when = utc(2026, 3, 1);
  // The two T5 records differ in ink, 100 and 200, so it is the task id that makes them repeats
  // and not equal content. TaskNoQueue is a task id the model ignores.
  backup.completedJobs = {job("T5", when, 100), job("T5", when, 200), job("TaskNoQueue", when)};
  // The first two share an id and count as one event. The third has an id of its own and goes
  // because of its task, which is recognised in spite of the spaces around it.
  backup.events = {jobEvent("2F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9", when, "T5"),
                   jobEvent("2F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9", when, "T5"),
                   jobEvent("3F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9", when, " TaskNoQueue ")};
  // Equal in every field, so one of them is left.
  backup.alarmHistory = {alarm(when), alarm(when)};
  const fs::path file = h.folder / "repeats.tintwellbackup";
  writeFile(file, backup.encodedData());

  h.restoreBackup(file);

  ASSERT_EQ(model->completedJobs().size(), 1U);
  EXPECT_EQ(model->completedJobs()[0].taskID, "T5");
  ASSERT_EQ(model->events().size(), 1U);
  EXPECT_EQ(model->events()[0].taskID, "T5");
  EXPECT_EQ(model->alarmHistory().size(), 1U);
  // The store was cut the same way.
  EXPECT_EQ(h.store->database().loadCompletedJobs(), model->completedJobs());
  // If the store had kept the repeats, the next start would bring them back.
  EXPECT_EQ(h.store->loadEvents(), model->events());
}

// Before start the restored address is what the first session will use; the link line says
// what it would say at construction.
TEST(RestoreBeforeStart, TheLinkLineFollowsTheRestoredAddress) {
  // One case per outcome: an empty address asks for setup, a given one shows the connection
  // attempt with the address in its text.
  struct Case {
    const char* host;
    LinkPhase link;
    const char* message;
  };
  const Case cases[] = {
      {"", LinkPhase::needsAddress, "Enter the printer address to set up Tintwell."},
      {"printer-b.local", LinkPhase::connecting, "Connecting to printer-b.local\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    // A harness of its own for the exporting side. It stays in scope for the whole case, since the
    // file lies in its folder.
    ModelHarness source;
    fill(*source.store, c.host, 1);
    const fs::path file = source.folder / "backup.tintwellbackup";
    source.makeModel().exportBackup(file);

    ModelHarness h;
    fill(*h.store, "printer-a.local", 0);
    auto& model = h.makeModel();
    // The model begins with the address from its own store, so in the first case the phase has to
    // change and in the second the message has to name the new address.
    ASSERT_EQ(model.snapshot().link, LinkPhase::connecting);
    h.restoreBackup(file);
    h.queue.runUntilIdle();

    EXPECT_EQ(model.host(), c.host);
    EXPECT_EQ(model.snapshot().link, c.link);
    EXPECT_FALSE(model.snapshot().reachable);
    EXPECT_EQ(model.snapshot().statusMessage, c.message);
    // Without a running session the restore has nobody to hand the address to, and it must not
    // make a session just for that.
    EXPECT_TRUE(h.sessions.made.empty());

    model.start();
    // The first session is made by start, also when the address is empty.
    ASSERT_EQ(h.sessions.made.size(), 1U);
    EXPECT_EQ(h.session().host, c.host);
    // The file carries no token, so the session gets the one from the model's own store along with
    // the restored address.
    EXPECT_EQ(h.session().pairingToken, storedToken);
  }
}

}  // namespace
}  // namespace tintwell::model

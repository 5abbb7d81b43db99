// What the model makes of the session's events: raised alarms as records and notifications,
// job events and job names, the change notices of one snapshot, and the events of an older
// link that a restarting command outdates.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "model_harness.hpp"
#include "store/tintwell_backup.hpp"

namespace tintwell::model {
namespace {

using namespace std::chrono_literals;
using test_support::ChangeRecorder;
using test_support::FakeSession;
using test_support::ModelHarness;
using test_support::RawDatabase;

PrinterSnapshot reachable(std::vector<PrinterAlarm> alarms = {}) {
  PrinterSnapshot s;
  s.link = LinkPhase::reachable;
  s.reachable = true;
  s.alarms = std::move(alarms);
  return s;
}

// Carries alarms too, although the printer does not answer; the reachable flag stays at its
// default.
PrinterSnapshot unreachable(std::vector<PrinterAlarm> alarms = {}) {
  PrinterSnapshot s;
  s.link = LinkPhase::notResponding;
  s.alarms = std::move(alarms);
  return s;
}

// The letters after the first six characters of the serial matter: the model files "CCCCCCUC03"
// under "UC". Road and slot are fixed at 1, so a test with two cartridges has to move one of them.
Cartridge cartridge(std::string serial) {
  Cartridge c;
  c.road = 1;
  c.slot = 1;
  c.serial = std::move(serial);
  c.name = "Cyan";
  c.exists = true;
  c.remainMl = 80;
  return c;
}

// The events share one fixed date and differ by their random id. Tests that check order therefore
// rely on the position in the list, not on time.
JobEvent jobEvent(std::string title, std::optional<std::string> taskID, std::string detail,
                  EventKind kind = EventKind::job) {
  JobEvent e;
  e.id = UUID::random();
  e.date = instantFromUnixMicroseconds(1'780'000'000'000'000);
  e.title = std::move(title);
  e.detail = std::move(detail);
  e.kind = kind;
  e.taskID = std::move(taskID);
  return e;
}

// finishedAt is in seconds and is scaled to microseconds, so 3000 becomes 3,000,000,000. A larger
// value is a newer job, and the job lists are read newest first.
CompletedJobRecord job(std::string taskID, std::string name, std::int64_t finishedAt) {
  CompletedJobRecord r;
  r.taskID = std::move(taskID);
  r.name = std::move(name);
  r.status = "FINISHED";
  r.finishTime = instantFromUnixMicroseconds(finishedAt * 1'000'000);
  return r;
}

// A started model on a stored address whose notifications are allowed, fed event by event.
class LiveModel : public ::testing::Test {
 protected:
  void SetUp() override {
    h.store->saveHost("10.0.0.2");
    h.allowNotifications();
  }
  // Makes the session as well, so session() and feed() need this call first. Tests that want
  // stored jobs, events or tokens write them before it, so that the model finds them when it
  // starts.
  TintwellViewModel& startModel() {
    auto& model = h.makeModel();
    model.start();
    h.queue.runUntilIdle();
    return model;
  }
  FakeSession& session() { return h.session(); }
  // Generation 0 is the link from before any restart. The queue is drained after the emit, so the
  // event has been handled on return unless a pending restart holds it back.
  void feed(SessionEvent::Payload payload, ConnectionGeneration generation = 0) {
    session().emit(std::move(payload), generation);
    h.queue.runUntilIdle();
  }
  std::vector<std::string> posts() const {
    std::vector<std::string> lines;
    for (const auto& p : h.backend.posts) lines.push_back(p.title + " | " + p.body);
    return lines;
  }
  // Reads the alarms from the database, not from the model, in the same text form as the expected
  // records. Empty parts leave their bars standing, as in "9999|||".
  std::vector<std::string> storedAlarms() {
    std::vector<std::string> lines;
    for (const auto& a : h.store->database().loadAlarms()) {
      lines.push_back(a.code + "|" + a.level + "|" + a.message + "|" + a.title);
    }
    return lines;
  }

  ModelHarness h;
};

// --- Raised alarms -------------------------------------------------------------------------------

struct AlarmScript {
  const char* name;
  std::vector<PrinterSnapshot> snapshots;
  std::vector<std::string> records;  // code|level|message|title, newest first
  std::vector<std::string> posts;    // title | body
};

class AlarmSequences : public LiveModel, public ::testing::WithParamInterface<AlarmScript> {};

// The clock moves 5 seconds before each snapshot, so alarms raised by different snapshots get
// different times. The model's history and the database are compared with the same expected list,
// which catches a record that is kept in only one of them.
TEST_P(AlarmSequences, GiveExactlyTheExpectedRecordsAndNotifications) {
  auto& model = startModel();
  for (const auto& s : GetParam().snapshots) {
    h.clock.time += 5s;
    feed(s);
  }
  std::vector<std::string> inModel;
  for (const auto& a : model.alarmHistory()) {
    inModel.push_back(a.code + "|" + a.level + "|" + a.message + "|" + a.title);
  }
  EXPECT_EQ(inModel, GetParam().records);
  EXPECT_EQ(storedAlarms(), GetParam().records);
  EXPECT_EQ(posts(), GetParam().posts);
}

const PrinterAlarm full{"5027", "warn", "full"};
const PrinterAlarm notInPlace{"5028", "error", "tank out"};

// An alarm is raised when it was not in the snapshot before. In ClearedAndRaisedAgain the first
// snapshot is the baseline, the second clears 5027, the third raises it and the fourth only
// repeats it, which gives one record and one notification. The message counts as part of the
// alarm, so "full again" is new beside "full". The notification adds the message "tank out" to the
// title, but not "full", which the title already ends with.
INSTANTIATE_TEST_SUITE_P(
    Table, AlarmSequences,
    ::testing::Values(
        AlarmScript{"FirstReachableSnapshotIsTheBaseline", {reachable({full})}, {}, {}},
        AlarmScript{"AnUnreachableSnapshotIsNoBaseline",
                    {unreachable(), reachable({full}), reachable({full, notInPlace})},
                    {"5028|error|tank out|Waste ink cartridge not in place"},
                    {"Waste ink cartridge not in place · tank out | ERROR · 5028"}},
        AlarmScript{"ClearedAndRaisedAgain",
                    {reachable({full}), reachable(), reachable({full}), reachable({full})},
                    {"5027|warn|full|Waste ink cartridge full"},
                    {"Waste ink cartridge full | WARN · 5027"}},
        AlarmScript{"AChangedMessageIsANewAlarm",
                    {reachable({full}), reachable({{"5027", "warn", "full again"}})},
                    {"5027|warn|full again|Waste ink cartridge full"},
                    {"Waste ink cartridge full · full again | WARN · 5027"}},
        AlarmScript{"ACodeWithBlanksTakesTheTableTitleAndKeepsItsCode",
                    {reachable(), reachable({{" 5028 ", "error", "tank out"}})},
                    {" 5028 |error|tank out|Waste ink cartridge not in place"},
                    {"Waste ink cartridge not in place · tank out | ERROR ·  5028 "}},
        AlarmScript{"AnUnknownCodeHasNoTitle",
                    {reachable(), reachable({{"9999", "", ""}})},
                    {"9999|||"},
                    {"Alarm 9999 | 9999"}},
        AlarmScript{"TheSameAlarmTwiceInOneReportIsRaisedOnce",
                    {reachable(), reachable({full, full})},
                    {"5027|warn|full|Waste ink cartridge full"},
                    {"Waste ink cartridge full | WARN · 5027"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveModel, NothingIsAnnouncedWhileNotificationsAreRefusedButTheAlarmIsKept) {
  // Set before the model starts, because SetUp has allowed notifications. Record and announcement
  // are separate steps: one alarm is kept and none is posted.
  h.backend.status = NotificationAuthorization::denied;
  auto& model = startModel();
  feed(reachable());
  feed(reachable({full}));
  EXPECT_EQ(model.alarmHistory().size(), 1U);
  EXPECT_TRUE(h.backend.posts.empty());
}

// --- Job events ----------------------------------------------------------------------------------

struct JobEventCase {
  const char* name;
  JobEvent event;
  std::vector<std::string> listed;  // details, newest first
  std::vector<std::string> posts;
};

class JobEvents : public LiveModel, public ::testing::WithParamInterface<JobEventCase> {};

TEST_P(JobEvents, AreListedAndAnnouncedAsTheirKindSays) {
  auto& model = startModel();
  // The snapshot with the names goes first, so that T7 already has a name when the event arrives.
  // It carries no alarm, so any post comes from the event itself.
  PrinterSnapshot named = reachable();
  named.jobNames = {{"T7", "Mug"}};
  feed(named);
  feed(GetParam().event);
  std::vector<std::string> details;
  for (const auto& e : model.events()) details.push_back(e.detail);
  EXPECT_EQ(details, GetParam().listed);
  std::vector<std::string> stored;
  for (const auto& e : h.store->loadEvents()) stored.push_back(e.detail);
  EXPECT_EQ(stored, GetParam().listed);
  EXPECT_EQ(posts(), GetParam().posts);
}

// A name from the snapshot replaces the task id in the detail, so "T7 · Started" is listed and
// announced as "Mug · Started". The default body is used for the notification alone; the listed
// detail stays empty. The placeholder task id is recognised despite its blanks and mixed case, and
// such an event is neither listed nor announced.
INSTANTIATE_TEST_SUITE_P(
    Table, JobEvents,
    ::testing::Values(JobEventCase{"AJobEventTakesItsNameFromTheSnapshot",
                                   jobEvent("Job started", "T7", "T7 · Started"),
                                   {"Mug · Started"},
                                   {"Job started | Mug · Started"}},
                      JobEventCase{"AnEmptyDetailGetsTheDefaultBody",
                                   jobEvent("Job started", std::nullopt, ""),
                                   {""},
                                   {"Job started | xTool O1 Omni"}},
                      JobEventCase{"AnAlertIsAnnouncedButNotListed",
                                   jobEvent("Alarm", std::nullopt, "Door open", EventKind::alert),
                                   {},
                                   {"Alarm | Door open"}},
                      JobEventCase{"TheNozzleCheckPlaceholderInAnyCaseDoesNothing",
                                   jobEvent("Nozzle check started", " TaskNOqueue ", "Pass 1"),
                                   {},
                                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The list holds 50 events, newest first. The stored details run from "0" at the front to "49" at
// the back; "new" goes in front, "49" falls off, and "48" becomes the last one. The store must be
// cut in the same way as the model.
TEST_F(LiveModel, TheFiftyFirstJobEventDropsTheOldest) {
  std::vector<JobEvent> fifty;
  for (int i = 0; i < 50; ++i)
    fifty.push_back(jobEvent("Job finished", std::nullopt, std::to_string(i)));
  h.store->saveEvents(fifty);
  auto& model = startModel();
  feed(jobEvent("Job started", std::nullopt, "new"));
  ASSERT_EQ(model.events().size(), 50U);
  EXPECT_EQ(model.events().front().detail, "new");
  EXPECT_EQ(model.events().back().detail, "48");
  const auto stored = h.store->loadEvents();
  ASSERT_EQ(stored.size(), 50U);
  EXPECT_EQ(stored.front().detail, "new");
  EXPECT_EQ(stored.back().detail, "48");
}

// --- Job names at every snapshot -----------------------------------------------------------------

// Counts the rows written to the job and event tables.
void countWrites(RawDatabase& raw) {
  // The triggers belong to the database file, so they also fire for writes the store makes through
  // its own connection. SQLite runs them once for each row, so a list that is deleted and inserted
  // again counts every row twice.
  raw.execute("CREATE TABLE write_log (tbl TEXT)");
  // A std::string, not a plain literal pointer, because the trigger text is joined with + from its
  // left end.
  for (const std::string name : {"completed_jobs", "activity_events"}) {
    for (const char* what : {"INSERT", "DELETE", "UPDATE"}) {
      raw.execute("CREATE TRIGGER log_" + name + "_" + what + " AFTER " + what + " ON " + name +
                  " BEGIN INSERT INTO write_log VALUES ('" + name + "'); END");
    }
  }
}

// A running total since countWrites. A test keeps the figure and compares it with a later one to
// see whether anything was written in between.
std::size_t writesTo(RawDatabase& raw, const std::string& table) {
  return raw.rows("SELECT tbl FROM write_log WHERE tbl = '" + table + "'").size();
}

TEST_F(LiveModel, JobNamesRenameEventsAndJobsAndAreStoredOnlyWhenANameChanged) {
  h.store->database().replaceCompletedJobs(
      {job("T3", "Keep", 3000), job("T2", "Old", 2000), job("T1", "", 1000)});
  // The first event carries its task id. The second has none, so the id has to be read from the
  // text before the dot.
  h.store->saveEvents({jobEvent("Job finished", "T2", "T2 · Finished"),
                       jobEvent("Job started", std::nullopt, "T1 · Started")});
  auto& model = startModel();
  RawDatabase raw(h.store->database().path());
  // Installed after the jobs and events were stored and the model started, so none of those writes
  // count.
  countWrites(raw);

  PrinterSnapshot s = reachable();
  // T1 and T2 have real new names. T3 has a job but an empty name, and T9 has a name but no job,
  // so neither may change anything.
  s.jobNames = {{"T1", "Mug"}, {"T2", "Cup"}, {"T3", ""}, {"T9", "Nobody"}};
  feed(s);
  ASSERT_EQ(model.completedJobs().size(), 3U);
  EXPECT_EQ(model.completedJobs()[0].name, "Keep");  // an empty name renames nothing
  EXPECT_EQ(model.completedJobs()[1].name, "Cup");
  EXPECT_EQ(model.completedJobs()[2].name, "Mug");
  ASSERT_EQ(model.events().size(), 2U);
  EXPECT_EQ(model.events()[0].detail, "Cup · Finished");
  // The task id read from the detail is kept with the event.
  EXPECT_EQ(model.events()[1].detail, "Mug · Started");
  EXPECT_EQ(model.events()[1].taskID, "T1");
  std::vector<std::string> storedNames;
  for (const auto& j : h.store->database().loadCompletedJobs()) storedNames.push_back(j.name);
  EXPECT_EQ(storedNames, (std::vector<std::string>{"Keep", "Cup", "Mug"}));
  EXPECT_EQ(h.store->loadEvents()[0].detail, "Cup · Finished");
  const std::size_t jobWrites = writesTo(raw, "completed_jobs");
  const std::size_t eventWrites = writesTo(raw, "activity_events");
  // Only more than zero is required, since the number of rows touched depends on how the store
  // rewrites a list. What matters is that the figure then stays the same.
  EXPECT_GT(jobWrites, 0U);
  EXPECT_GT(eventWrites, 0U);

  // The same names again, and a snapshot without any: nothing more is written.
  s.deviceName = "again";
  feed(s);
  PrinterSnapshot none = reachable();
  feed(none);
  EXPECT_EQ(writesTo(raw, "completed_jobs"), jobWrites);
  EXPECT_EQ(writesTo(raw, "activity_events"), eventWrites);

  // A job merged later is found by the next snapshot's names.
  feed(std::vector<CompletedJobRecord>{job("T4", "T4", 4000)});
  PrinterSnapshot later = reachable();
  later.jobNames = {{"T4", "Plate"}};
  feed(later);
  EXPECT_EQ(model.completedJobs()[0].name, "Plate");
}

TEST_F(LiveModel, NamesThatChangeNoEventLeaveTheActivityListUntouched) {
  // None but the first event has a task id. In the third, "Other" stands where an id would, which
  // is why a name for "Other" renames it at the end.
  h.store->saveEvents({jobEvent("Job finished", "T2", "T2 · Finished"),
                       jobEvent("Job started", std::nullopt, "T1 · Started"),
                       jobEvent("Job started", std::nullopt, "Other · Started")});
  auto& model = startModel();
  PrinterSnapshot s = reachable();
  s.jobNames = {{"T1", "Mug"}, {"T2", "Cup"}};
  feed(s);
  ASSERT_EQ(model.events()[1].detail, "Mug · Started");

  // The names the list already carries, names of other tasks, and an empty name.
  ChangeRecorder recorder(model.changes());
  // Each round also lengthens the device name, so each snapshot does change and gives a notice.
  // The three notices show that the recorder was listening, which gives the zero for events its
  // meaning.
  for (const JobNames& names :
       {JobNames{{"T1", "Mug"}, {"T2", "Cup"}}, JobNames{{"T7", "Plate"}}, JobNames{{"T1", ""}}}) {
    s.jobNames = names;
    s.deviceName += "x";
    feed(s);
  }
  EXPECT_EQ(recorder.notices.size(), 3U);
  EXPECT_EQ(recorder.count(ModelProperty::events), 0);

  // A name that does change one is still told.
  s.jobNames = {{"Other", "Bowl"}};
  feed(s);
  EXPECT_EQ(recorder.count(ModelProperty::events), 1);
  EXPECT_EQ(model.events()[2].detail, "Bowl · Started");
  EXPECT_EQ(h.store->loadEvents()[2].detail, "Bowl · Started");
}

// --- Change notices ------------------------------------------------------------------------------

TEST_F(LiveModel, OneSnapshotNotifiesEachChangedPropertyOnceAfterAllWereWritten) {
  h.store->database().replaceCompletedJobs({job("T1", "T1", 1000)});
  auto& model = startModel();
  // The baseline without alarms; without it, the alarm in the next snapshot would be taken as
  // standing and no record would be made.
  feed(reachable());
  ChangeRecorder recorder(model.changes());
  bool wholeWhenTold = false;
  // Runs while the notice is being given and reads the model back. The flag becomes true only if
  // the snapshot, alarm, job name, maintenance values and counter sample are all in place by then,
  // so a notice sent between two of the writes would fail the test.
  recorder.onNotice = [&](const ModelPropertySet&) {
    wholeWhenTold = model.snapshot().deviceName == "O1" && model.alarmHistory().size() == 1 &&
                    model.completedJobs()[0].name == "Mug" && !model.maintenance().isEmpty() &&
                    model.maintenanceCounterSamples().size() == 1;
  };

  PrinterSnapshot s = reachable({full});
  s.deviceName = "O1";
  s.jobNames = {{"T1", "Mug"}};
  MaintenanceObservation observation;
  observation.values.head1StandardCleanCount = 4;
  observation.observedAt = h.clock.now();
  s.maintenanceObservation = observation;
  feed(s);

  // Exactly one notice, so the flag set in the callback comes from this one and was not
  // overwritten by a later call.
  ASSERT_EQ(recorder.notices.size(), 1U);
  for (auto p : {ModelProperty::snapshot, ModelProperty::alarmHistory, ModelProperty::completedJobs,
                 ModelProperty::maintenance, ModelProperty::maintenanceCounterSamples}) {
    EXPECT_TRUE(recorder.notices[0].contains(p)) << propertyName(p);
  }
  EXPECT_TRUE(wholeWhenTold);
}

// --- Counter samples at every snapshot -------------------------------------------------------

// Counts the writes of the stored counter samples; `refuse` makes them fail.
struct SampleWrites {
  // The settings table holds other keys too, so the triggers look at the samples' row alone.
  // INSERT and UPDATE are both counted, as a row may be new or already there.
  explicit SampleWrites(RawDatabase& raw) : raw(raw) {
    raw.execute("CREATE TABLE sample_log (n INTEGER)");
    for (const char* what : {"INSERT", "UPDATE"}) {
      raw.execute(std::string("CREATE TRIGGER log_samples_") + what + " AFTER " + what +
                  " ON settings WHEN NEW.key = 'maintenanceCounterSamples' BEGIN INSERT INTO "
                  "sample_log VALUES (1); END");
    }
  }
  std::size_t count() { return raw.rows("SELECT n FROM sample_log").size(); }
  // Blocks updates only, so the samples' row must already exist. ABORT undoes the statement and
  // hands the writer an error. Switching off drops the trigger, which SQLite refuses if it was
  // never created, so each false needs a true before it.
  void refuse(bool on) {
    if (on) {
      raw.execute(
          "CREATE TRIGGER refuse_samples BEFORE UPDATE ON settings WHEN NEW.key = "
          "'maintenanceCounterSamples' BEGIN SELECT RAISE(ABORT, 'no'); END");
    } else {
      raw.execute("DROP TRIGGER refuse_samples");
    }
  }
  // Held by reference: the database object must outlive this one.
  RawDatabase& raw;
};

TEST_F(LiveModel, ARepeatedCounterReadingStoresTheSamplesOnlyWhenTheyChanged) {
  auto& model = startModel();
  MaintenanceObservation observation;
  observation.values.head1StandardCleanCount = 7;
  observation.observedAt = h.clock.now();
  PrinterSnapshot s = reachable();
  s.cartridges = {cartridge("AAAAAAUC01")};
  s.maintenanceObservation = observation;
  feed(s);
  ASSERT_EQ(model.maintenanceCounterSamples().size(), 1U);
  RawDatabase raw(h.store->database().path());
  // Made after the first sample was stored, so counting begins at zero and the row that refuse()
  // needs is there.
  SampleWrites writes(raw);

  // The same reading again: nothing to store.
  s.deviceName = "again";
  feed(s);
  EXPECT_EQ(writes.count(), 0U);

  // The same reading with less ink: the sample's ink figure, stored.
  s.cartridges[0].remainMl = 70;
  feed(s);
  ASSERT_EQ(model.maintenanceCounterSamples().size(), 1U);
  EXPECT_EQ(model.maintenanceCounterSamples()[0].inkRemainMl, 70.0);
  EXPECT_EQ(writes.count(), 1U);

  // A failed write is made good by the next snapshot, even one that changes nothing.
  writes.refuse(true);
  // While writes are refused, the model moves on to 60 and the store stays at 70.
  s.cartridges[0].remainMl = 60;
  feed(s);
  EXPECT_EQ(h.store->loadMaintenanceCounterSamples()[0].inkRemainMl, 70.0);
  writes.refuse(false);
  // The very same snapshot again. The retry must come from the earlier failure, because there is
  // no difference left to trigger it.
  feed(s);
  EXPECT_EQ(h.store->loadMaintenanceCounterSamples(), model.maintenanceCounterSamples());
  EXPECT_EQ(h.store->loadMaintenanceCounterSamples()[0].inkRemainMl, 60.0);

  // New counters: a second sample.
  h.clock.time += 5min;
  // A changed counter, 8 after 7, adds a sample where the changed ink figure had only updated one.
  observation.values.head1StandardCleanCount = 8;
  observation.observedAt = h.clock.now();
  s.maintenanceObservation = observation;
  feed(s);
  EXPECT_EQ(model.maintenanceCounterSamples().size(), 2U);
  EXPECT_EQ(h.store->loadMaintenanceCounterSamples(), model.maintenanceCounterSamples());
}

// Remaining figures whose sum is no finite number: the sample is kept without an ink total,
// stored with the others, and a backup holds it.
TEST_F(LiveModel, ACounterSampleWhoseInkTotalIsNotFiniteIsKeptWithoutIt) {
  auto& model = startModel();
  MaintenanceObservation observation;
  observation.values.head1StandardCleanCount = 7;
  observation.observedAt = h.clock.now();
  PrinterSnapshot s = reachable();
  s.cartridges = {cartridge("AAAAAAUC01"), cartridge("AAAAAAUM01")};
  // Moved out of slot 1, so the two cartridges do not claim the same place.
  s.cartridges[1].slot = 2;
  // Each figure is finite by itself, but 3.4e308 is beyond the largest double, about 1.8e308, so
  // the sum is infinity.
  s.cartridges[0].remainMl = 1.7e308;
  s.cartridges[1].remainMl = 1.7e308;
  s.maintenanceObservation = observation;
  feed(s);
  ASSERT_EQ(model.maintenanceCounterSamples().size(), 1U);
  EXPECT_EQ(model.maintenanceCounterSamples()[0].inkRemainMl, std::nullopt);
  EXPECT_EQ(h.store->loadMaintenanceCounterSamples(), model.maintenanceCounterSamples());

  // The next reading with a usable figure keeps being stored.
  h.clock.time += 5min;
  observation.values.head1StandardCleanCount = 8;
  observation.observedAt = h.clock.now();
  s.maintenanceObservation = observation;
  // 1.7e308 + 20 is still finite, so this sample has a total again. Comparing the whole lists
  // shows that the earlier sample without one does not stop later samples from being stored.
  s.cartridges[1].remainMl = 20;
  feed(s);
  ASSERT_EQ(model.maintenanceCounterSamples().size(), 2U);
  EXPECT_EQ(h.store->loadMaintenanceCounterSamples(), model.maintenanceCounterSamples());

  // Exported and decoded again, so both samples, with and without an ink total, have to survive
  // the whole round trip.
  const std::filesystem::path file = h.folder / "backup.tintwellbackup";
  model.exportBackup(file);
  EXPECT_EQ(store::TintwellBackup::decode(test_support::fileBytes(file)).maintenanceCounterSamples,
            model.maintenanceCounterSamples());
}

// --- Credentials and records ---------------------------------------------------------------------

TEST_F(LiveModel, CredentialsAreStoredTrimmedAndAnEmptyOneForgetsNothing) {
  auto& model = startModel();
  ChangeRecorder recorder(model.changes());
  // The token is stored as "PT-1" without its blanks. The blank token and the empty pin that
  // follow are ignored and do not overwrite the good values.
  feed(PairingTokenIssued{" PT-1 "});
  feed(CertificatePinned{"pin-hash"});
  feed(PairingTokenIssued{"  "});
  feed(CertificatePinned{""});
  EXPECT_EQ(h.store->loadPairingCredentials(), (store::PairingCredentials{"PT-1", "pin-hash"}));
  EXPECT_TRUE(model.hasPairingToken());
  // Credentials go to the store and show in hasPairingToken; they are not part of the snapshot, so
  // no snapshot notice may be sent.
  EXPECT_EQ(recorder.count(ModelProperty::snapshot), 0);
}

TEST_F(LiveModel, CompletedJobsAreMergedAndStoredWithoutTouchingTheSnapshot) {
  auto& model = startModel();
  // A copy, so the comparison would notice any field that merging the jobs had changed.
  const PrinterSnapshot before = model.snapshot();
  feed(std::vector<CompletedJobRecord>{job("T1", "Mug", 1000)});
  EXPECT_EQ(model.snapshot(), before);
  ASSERT_EQ(h.store->database().loadCompletedJobs().size(), 1U);
}

// --- Events of an outdated link ------------------------------------------------------------------

enum class Answer { beforeTheOldEvents, afterTheOldEvents };

struct OutdatingCommand {
  const char* name;
  std::function<void(TintwellViewModel&)> command;
  // Tells whether the session reports its new generation before or after the events are fed. In
  // the second case the model cannot yet know which events are outdated and has to hold them.
  Answer answer;
};

class OutdatedEvents : public LiveModel, public ::testing::WithParamInterface<OutdatingCommand> {};

// The old printer had cartridge AAAAAAUC01 and no alarm; the new one has another cartridge
// and a standing alarm. Nothing of the old link, still queued, may become the new baseline.
TEST_P(OutdatedEvents, GiveNoChangeRecordAndNoAlarm) {
  // The first snapshot sets the baseline on generation 0, and the command asks for a restart that
  // will be answered with 1. From then on events marked 0 are dropped and events marked 1 are
  // handled, whichever way round the answer and the events arrive.
  auto& model = startModel();
  PrinterSnapshot old = reachable();
  old.deviceName = "old";
  old.cartridges = {cartridge("AAAAAAUC01")};
  feed(old);
  ASSERT_TRUE(model.state().sawReachableSnapshot.get());

  GetParam().command(model);
  ASSERT_EQ(session().unanswered.size(), 1U);
  if (GetParam().answer == Answer::beforeTheOldEvents) session().answerRestart(1);

  PrinterSnapshot stale = old;  // the old printer, still queued when the command was given
  // Made to leave traces if it were handled: a new alarm gives a record and a post, and another
  // serial under "UC" gives a cartridge change or a wrong baseline.
  stale.alarms = {full};
  stale.cartridges = {cartridge("BBBBBBUC02")};
  feed(stale, 0);
  feed(JobEvent(jobEvent("Job finished", "T1", "T1 · Finished")), 0);
  feed(std::vector<CompletedJobRecord>{job("T1", "Old job", 1000)}, 0);
  PrinterSnapshot fresh = reachable({notInPlace});
  fresh.deviceName = "new";
  fresh.cartridges = {cartridge("CCCCCCUC03")};
  feed(fresh, 1);
  if (GetParam().answer == Answer::afterTheOldEvents) {
    // Held, not handled, until the generation is in.
    EXPECT_EQ(session().waiting(), 0U);
    EXPECT_EQ(model.snapshot().deviceName, "old");
    // The answer releases what was held, in its turn on the queue, so the queue has to run before
    // the results can be read.
    session().answerRestart(1);
    h.queue.runUntilIdle();
  }

  EXPECT_EQ(model.snapshot().deviceName, "new");
  EXPECT_TRUE(model.cartridgeChanges().empty());
  EXPECT_TRUE(model.alarmHistory().empty());
  EXPECT_TRUE(model.events().empty());
  EXPECT_TRUE(model.completedJobs().empty());
  EXPECT_TRUE(h.backend.posts.empty());
  // The new printer's first snapshot took the baselines: its cartridge and its standing alarm.
  ASSERT_TRUE(model.state().knownCartridgeSerials.get().contains("UC"));
  EXPECT_EQ(model.state().knownCartridgeSerials.get().at("UC").serial, "CCCCCCUC03");
  // The alarm 5028 is still standing and must stay silent, while the added 5027 is announced. This
  // shows that the baseline came from the new printer's first snapshot and that events are flowing
  // again.
  PrinterSnapshot raised = fresh;
  raised.alarms.push_back(full);
  feed(raised, 1);
  EXPECT_EQ(posts(), (std::vector<std::string>{"Waste ink cartridge full | WARN · 5027"}));
}

// Three commands restart the link, and each is run with an early and a late answer.
INSTANTIATE_TEST_SUITE_P(
    Table, OutdatedEvents,
    ::testing::Values(
        OutdatingCommand{"AddressChange", [](TintwellViewModel& m) { m.connectTo("10.0.0.3"); },
                         Answer::beforeTheOldEvents},
        OutdatingCommand{"AddressChangeAnsweredLate",
                         [](TintwellViewModel& m) { m.connectTo("10.0.0.3"); },
                         Answer::afterTheOldEvents},
        OutdatingCommand{"SavedAddress",
                         [](TintwellViewModel& m) { m.saveAddressAndConnect("10.0.0.3"); },
                         Answer::beforeTheOldEvents},
        OutdatingCommand{"SavedAddressAnsweredLate",
                         [](TintwellViewModel& m) { m.saveAddressAndConnect("10.0.0.3"); },
                         Answer::afterTheOldEvents},
        OutdatingCommand{"ForgottenPrinter", [](TintwellViewModel& m) { m.forgetPrinter(); },
                         Answer::beforeTheOldEvents},
        OutdatingCommand{"ForgottenPrinterAnsweredLate",
                         [](TintwellViewModel& m) { m.forgetPrinter(); },
                         Answer::afterTheOldEvents}),
    [](const auto& info) { return std::string(info.param.name); });

// Credentials are the exception to the dropping of old events: after an address change, a token
// and a pin marked 0 are still stored once the restart is answered. Losing them would cost the
// user the pairing.
TEST_F(LiveModel, ATokenArrivingWhileAReconnectIsPendingIsStillStored) {
  auto& model = startModel();
  model.connectTo("10.0.0.3");
  feed(PairingTokenIssued{"PT-old-link"}, 0);
  feed(CertificatePinned{"pin-old-link"}, 0);
  EXPECT_FALSE(model.hasPairingToken());  // held with the rest
  session().answerRestart(1);
  h.queue.runUntilIdle();
  EXPECT_EQ(h.store->loadPairingCredentials(),
            (store::PairingCredentials{"PT-old-link", "pin-old-link"}));
  EXPECT_TRUE(model.hasPairingToken());
}

TEST_F(LiveModel, CredentialsFromBeforeAForgettingRestartAreDropped) {
  h.store->savePairingToken("PT-1");
  auto& model = startModel();
  model.forgetPrinter();
  EXPECT_FALSE(model.hasPairingToken());
  // Not followed by a queue run; the next feed drains the answer together with the token. Both
  // credentials are marked 0 and, unlike after an address change, must not bring back what was
  // just forgotten.
  session().answerRestart(1);
  feed(PairingTokenIssued{"PT-forgotten"}, 0);
  feed(CertificatePinned{"pin-forgotten"}, 0);
  EXPECT_EQ(h.store->loadPairingCredentials(), store::PairingCredentials{});
  // Pairing again with the next printer is kept.
  feed(PairingTokenIssued{"PT-2"}, 1);
  EXPECT_EQ(h.store->loadPairingToken(), "PT-2");
}

// While the second restart is pending, the answer to the first is not enough. The snapshot marked
// 1 belongs to a link that the second connectTo has already outdated, so "third" must not appear;
// only generation 2 counts.
TEST_F(LiveModel, TwoRestartsHoldEventsUntilBothAreAnswered) {
  auto& model = startModel();
  model.connectTo("10.0.0.3");
  model.connectTo("10.0.0.4");
  PrinterSnapshot first = reachable();
  first.deviceName = "third";
  feed(first, 1);
  session().answerRestart(1);
  h.queue.runUntilIdle();
  EXPECT_NE(model.snapshot().deviceName, "third");
  PrinterSnapshot second = reachable();
  second.deviceName = "fourth";
  feed(second, 2);
  session().answerRestart(2);
  h.queue.runUntilIdle();
  EXPECT_EQ(model.snapshot().deviceName, "fourth");
  EXPECT_EQ(session().taken, 2);
}

TEST_F(LiveModel, AnAnswerArrivingAfterTheModelIsGoneDoesNothing) {
  auto& model = startModel();
  model.connectTo("10.0.0.3");
  // Moved out of the session so the test can still call it once the model is gone. The reference
  // to the model dangles after the reset and must not be used again.
  auto started = std::move(session().unanswered.front());
  h.model.reset();
  started(1);
  h.queue.runUntilIdle();
  // There is no value to compare: the test passes if calling the answer and running the queue get
  // this far without a crash.
  SUCCEED();
}

}  // namespace
}  // namespace tintwell::model

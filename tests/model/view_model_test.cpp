// The model's state, its start-up and its change notices.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "model_harness.hpp"

namespace tintwell::model {
namespace {

using namespace std::chrono_literals;
using test_support::ChangeRecorder;
using test_support::ModelHarness;
using test_support::RawDatabase;

// Instants are built from microseconds, so at(1) passes 1,000,000. Whole seconds keep the test
// data short and exact when it is stored and read back.
Instant at(std::int64_t unixSeconds) {
  return instantFromUnixMicroseconds(unixSeconds * 1'000'000);
}

// The task ID and the finish time are what tests usually vary here; the name matters where two
// versions of one job have to be told apart.
CompletedJobRecord job(std::string taskID, std::int64_t finishedAt, std::string name = "Mug") {
  CompletedJobRecord record;
  record.taskID = std::move(taskID);
  record.name = std::move(name);
  record.status = "FINISHED";
  record.finishTime = at(finishedAt);
  return record;
}

// Two calls with the same arguments give events that are not equal, because each call draws a new
// random ID. Keep the returned event when a test needs the same one twice.
JobEvent jobEvent(std::string title, std::optional<std::string> taskID, std::int64_t date) {
  JobEvent event;
  event.id = UUID::random();
  event.date = at(date);
  event.title = std::move(title);
  // Must run before the task ID is moved into the event further down. Without a task ID the text
  // starts directly with the separator.
  event.detail = taskID.value_or("") + " · Finished";
  event.kind = EventKind::job;
  event.taskID = std::move(taskID);
  return event;
}

// Counts the rows written to the history tables, through triggers on the file itself.
void countWrites(RawDatabase& raw) {
  // SQLite fires these triggers once per row, so the log counts rows and not statements. Call this
  // after seeding the tables, or the seed rows are counted as well.
  raw.execute("CREATE TABLE write_log (tbl TEXT)");
  // Only inserts and deletes are logged; an update in place would leave no trace here. Replacing
  // one row with another adds two entries.
  for (const char* table : {"completed_jobs", "activity_events"}) {
    const std::string name = table;
    raw.execute("CREATE TRIGGER log_" + name + "_insert AFTER INSERT ON " + name +
                " BEGIN INSERT INTO write_log VALUES ('" + name + "'); END");
    raw.execute("CREATE TRIGGER log_" + name + "_delete AFTER DELETE ON " + name +
                " BEGIN INSERT INTO write_log VALUES ('" + name + "'); END");
  }
}

// Needs countWrites to have run on the same file, as the log table does not exist before that.
// Emptying the log resets the count to zero.
std::size_t writesTo(RawDatabase& raw, const std::string& table) {
  return raw.rows("SELECT tbl FROM write_log WHERE tbl = '" + table + "'").size();
}

// --- Construction --------------------------------------------------------------------------

TEST(ViewModelConstruction, LoadsTheSeededStore) {
  // Everything is saved before the model is made, because the model takes its values from the
  // store during construction. The test does not start the model, so each value seen below comes
  // from that first load.
  ModelHarness h;
  h.store->saveHost("192.168.1.20");
  h.store->database().replaceCompletedJobs({job("T2", 2000), job("T1", 1000)});
  // The negative count is deliberate input: stock may fall below zero when swaps outnumber the
  // cartridges on hand, and loading must not clamp it.
  h.store->saveCartridgeInventoryOnHand({{"UV-C", 2}, {"waste", -1}});
  h.store->saveInkSupplyAlertLevel(5);
  h.store->saveTemperatureUnit(TemperatureUnit::fahrenheit);
  h.store->saveDismissedInkSupplyAlerts({"UV-M"});
  h.store->saveCartridgeGalleryExpanded(false);
  h.store->saveKnownCartridgeSerials({{"UC", {"ABCDEFUC01", 120.5}}});

  auto& model = h.makeModel();

  EXPECT_EQ(model.host(), "192.168.1.20");
  ASSERT_EQ(model.completedJobs().size(), 2U);
  EXPECT_EQ(model.completedJobs()[0].taskID, "T2");
  EXPECT_EQ(model.cartridgeInventoryOnHand(), (InkStockTable{{"UV-C", 2}, {"waste", -1}}));
  EXPECT_EQ(model.inkSupplyAlertLevel(), 5);
  EXPECT_EQ(model.temperatureUnit(), TemperatureUnit::fahrenheit);
  EXPECT_EQ(model.dismissedInkSupplyAlerts(), (std::set<std::string>{"UV-M"}));
  EXPECT_FALSE(model.cartridgeGalleryExpanded());
  // The flag itself was never stored: the table alone starts tracking.
  EXPECT_TRUE(model.state().inkSupplyTrackingStarted.get());
  EXPECT_EQ(model.state().knownCartridgeSerials.get(),
            (KnownSerialMap{{"UC", KnownSerial{"ABCDEFUC01", 120.5}}}));

  // A stored address is enough for the connecting phase, although no session exists yet; the
  // message is built from that address.
  EXPECT_EQ(model.snapshot().link, LinkPhase::connecting);
  EXPECT_EQ(model.snapshot().statusMessage, "Connecting to 192.168.1.20\u2026");
  EXPECT_FALSE(model.snapshot().reachable);
  // Nothing of the session exists before start, and the keyring was not asked.
  EXPECT_TRUE(h.sessions.made.empty());
  // The flag stays false until start reads the token, so at this point it says only that nothing
  // has been read.
  EXPECT_FALSE(model.hasPairingToken());
}

// The counterpart of the seeded case. With no stored stock table the tracking flag stays false,
// whereas any stored table sets it, and without an address the link phase asks for one.
TEST(ViewModelConstruction, AnEmptyStoreGivesTheDefaults) {
  ModelHarness h;
  auto& model = h.makeModel();
  EXPECT_EQ(model.snapshot().link, LinkPhase::needsAddress);
  EXPECT_EQ(model.snapshot().statusMessage, "Enter the printer address to set up Tintwell.");
  EXPECT_EQ(model.inkSupplyAlertLevel(), 3);
  EXPECT_TRUE(model.cartridgeGalleryExpanded());
  EXPECT_FALSE(model.state().inkSupplyTrackingStarted.get());
  EXPECT_TRUE(model.events().empty());
  EXPECT_TRUE(model.needsSetup());
}

TEST(ViewModelConstruction, IgnoredTasksAreRemovedAndTheHistoryRewrittenOnce) {
  ModelHarness h;
  h.store->database().replaceCompletedJobs(
      {job("T2", 2000), job("TaskNoQueue", 1500), job("T1", 1000)});
  // The spaces around the ID show that it is trimmed before it is matched. The note has no task ID
  // and must survive the filter, which leaves two of the three events.
  h.store->saveEvents({jobEvent("Job finished", " TaskNoQueue ", 1500),
                       jobEvent("Job finished", "T1", 1000), jobEvent("Note", std::nullopt, 900)});
  RawDatabase raw(h.store->database().path());
  // Installed after the seeding and before the model is made, so the log holds only what the
  // model's own clean-up writes.
  countWrites(raw);

  auto& model = h.makeModel();
  ASSERT_EQ(model.completedJobs().size(), 2U);
  EXPECT_EQ(model.completedJobs()[1].taskID, "T1");
  ASSERT_EQ(model.events().size(), 2U);
  EXPECT_EQ(model.events()[0].taskID, "T1");
  // Comparing whole lists shows that the rewrite dropped just the ignored entries and kept the
  // order and content of the rest.
  EXPECT_EQ(h.store->database().loadCompletedJobs(), model.completedJobs());
  EXPECT_EQ(h.store->loadEvents(), model.events());
  EXPECT_GT(writesTo(raw, "completed_jobs"), 0U);
  EXPECT_GT(writesTo(raw, "activity_events"), 0U);

  // Filtered once, the next start has nothing to rewrite.
  raw.execute("DELETE FROM write_log");
  // The first model is destroyed before another is made on the same store, which imitates a
  // restart of the application.
  h.model.reset();
  h.makeModel();
  EXPECT_EQ(writesTo(raw, "completed_jobs"), 0U);
  EXPECT_EQ(writesTo(raw, "activity_events"), 0U);
}

// The lower-case ID shows that the match ignores case. Replacing the history deletes old rows, so
// refusing deletes makes the rewrite fail: the model must still show one job while the file keeps
// both. Construction has to go through in spite of the error.
TEST(ViewModelConstruction, AFailedRewriteKeepsTheListFiltered) {
  ModelHarness h;
  h.store->database().replaceCompletedJobs({job("T1", 1000), job("tasknoqueue", 900)});
  RawDatabase raw(h.store->database().path());
  raw.execute(
      "CREATE TRIGGER refuse BEFORE DELETE ON completed_jobs BEGIN SELECT RAISE(ABORT, 'no'); END");
  auto& model = h.makeModel();
  ASSERT_EQ(model.completedJobs().size(), 1U);
  EXPECT_EQ(h.store->database().loadCompletedJobs().size(), 2U);
}

// --- Setup queries --------------------------------------------------------------------------

struct SetupCase {
  const char* name;
  std::string host;
  LinkPhase link;
  // An empty string means that no token is saved at all, whereas a token of blanks is saved and
  // must be treated as missing by the model.
  std::string token;
  bool needsSetup;
};

class NeedsSetup : public testing::TestWithParam<SetupCase> {};

// The link phase has to come from a snapshot the session emits, because the phase set at
// construction depends only on the address. The queue runs once to create the session and once
// more to apply the snapshot.
TEST_P(NeedsSetup, FollowsAddressLinkAndToken) {
  const auto& c = GetParam();
  ModelHarness h;
  h.store->saveHost(c.host);
  if (!c.token.empty()) h.store->savePairingToken(c.token);
  auto& model = h.makeModel();
  model.start();
  h.queue.runUntilIdle();
  PrinterSnapshot snapshot;
  snapshot.link = c.link;
  h.session().emit(snapshot);
  h.queue.runUntilIdle();
  EXPECT_EQ(model.needsSetup(), c.needsSetup);
}

// Read the rows as one rule. A blank address needs setup whatever the link, and pairing needs it
// even with a token. A silent printer needs it only while the token is missing or blank.
// Connecting and reachable do not need it, token or not. The two silent rows with " \t" and "tok"
// differ only in the token and give opposite answers.
INSTANTIATE_TEST_SUITE_P(
    Cases, NeedsSetup,
    testing::Values(
        SetupCase{"OnlySpaces", "   ", LinkPhase::connecting, "", true},
        SetupCase{"Connecting", "10.0.0.2", LinkPhase::connecting, "", false},
        SetupCase{"Reachable", "10.0.0.2", LinkPhase::reachable, "", false},
        SetupCase{"Pairing", "10.0.0.2", LinkPhase::pairing, "tok", true},
        SetupCase{"SilentWithoutToken", "10.0.0.2", LinkPhase::notResponding, "", true},
        SetupCase{"SilentWithBlankToken", "10.0.0.2", LinkPhase::notResponding, " \t", true},
        SetupCase{"SilentWithToken", "10.0.0.2", LinkPhase::notResponding, "tok", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PairingTokenFlag, IsReadAtStartAndFollowsASavedToken) {
  ModelHarness h;
  h.store->saveHost("10.0.0.2");
  auto& model = h.makeModel();
  model.start();
  h.queue.runUntilIdle();
  EXPECT_FALSE(model.hasPairingToken());
  // Created after the start has settled, so notices from the start-up are not counted and the
  // single expected one belongs to the issued token.
  ChangeRecorder recorder(model.changes());

  // The session hands over a new token as an event. The model has to save it and raise the flag in
  // the same turn of work, with one notice for the flag.
  h.session().emit(PairingTokenIssued{"fresh-token"});
  h.queue.runUntilIdle();
  EXPECT_TRUE(model.hasPairingToken());
  EXPECT_EQ(h.store->loadPairingToken(), "fresh-token");
  EXPECT_EQ(recorder.count(ModelProperty::hasPairingToken), 1);

  // Answered from the flag: the keyring is not read again.
  h.secrets.failReads = true;
  EXPECT_TRUE(model.hasPairingToken());
}

// --- start() ---------------------------------------------------------------------------------

TEST(ViewModelStart, TwiceMakesOneSessionOneListenerAndOneScheduledSync) {
  ModelHarness h;
  h.store->saveHost("10.0.0.2");
  h.store->savePairingToken("tok");
  auto& model = h.makeModel();
  model.start();
  // The second call comes before the queue has run, so the guard against a double start must
  // already hold while the first start is still only queued work.
  model.start();
  h.queue.runUntilIdle();
  ASSERT_EQ(h.sessions.made.size(), 1U);
  EXPECT_EQ(h.session().host, "10.0.0.2");
  EXPECT_EQ(h.session().pairingToken, "tok");
  EXPECT_EQ(h.session().commands, std::vector<std::string>{"start"});
  // The list holds every delay that was asked for, so one entry proves that the second call
  // scheduled no further sync.
  EXPECT_EQ(h.queue.delays, std::vector<Microseconds>{2s});
  EXPECT_TRUE(model.state().started.get());
  EXPECT_TRUE(model.state().listenTask.get().has_value());
  EXPECT_TRUE(model.hasPairingToken());
}

TEST(ViewModelStart, EventsWaitForTheAuthorisationAnswerThenRunInOrder) {
  ModelHarness h;
  h.store->saveHost("10.0.0.2");
  h.allowNotifications();
  // The permission request stays unanswered until the test releases it, which keeps the model in
  // the state between asking and listening.
  h.backend.holdAnswers = true;
  auto& model = h.makeModel();
  model.start();
  h.queue.runUntilIdle();
  ASSERT_EQ(h.backend.held.size(), 1U);

  PrinterSnapshot first;
  first.link = LinkPhase::connecting;
  first.deviceName = "first";
  PrinterSnapshot second = first;
  second.deviceName = "second";
  h.session().emit(first);
  // The same job is sent twice under different names, in turn with two snapshots. If events were
  // merged or grouped by kind, Before or first would go missing from the list or the order would
  // change.
  h.session().emit(std::vector<CompletedJobRecord>{job("T1", 1000, "Before")});
  h.session().emit(second);
  h.session().emit(std::vector<CompletedJobRecord>{job("T1", 1000, "After")});
  h.queue.runUntilIdle();
  // The events wait in the session and none is taken early, even though the queue has run until it
  // was idle.
  EXPECT_EQ(h.session().taken, 0);
  EXPECT_TRUE(model.completedJobs().empty());

  ChangeRecorder recorder(model.changes());
  std::vector<std::string> seen;
  // Reads the model inside the notice, so each entry shows the state at that moment and not the
  // final one. Applying two events before notifying would put second or After in twice.
  recorder.onNotice = [&](const ModelPropertySet& changed) {
    if (changed.contains(ModelProperty::snapshot)) seen.push_back(model.snapshot().deviceName);
    if (changed.contains(ModelProperty::completedJobs))
      seen.push_back(model.completedJobs()[0].name);
  };
  h.backend.answer();
  h.queue.runUntilIdle();

  EXPECT_TRUE(model.notificationsAllowed());
  EXPECT_EQ(h.session().taken, 4);
  // One notice per event, each after that event alone was applied.
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "Before", "second", "After"}));
}

TEST(ViewModelStart, EventsAfterTheAnswerAreTakenOnePerTurn) {
  ModelHarness h;
  h.store->saveHost("10.0.0.2");
  auto& model = h.makeModel();
  model.start();
  h.queue.runUntilIdle();
  h.session().emit(std::vector<CompletedJobRecord>{job("T1", 1000)});
  h.session().emit(std::vector<CompletedJobRecord>{job("T2", 2000)});
  // The wake-up posted one turn; it takes one event and queues the next turn.
  EXPECT_EQ(h.session().taken, 0);
  // Running until idle also runs the turns that are queued on the way, so both events are taken
  // here, each in its own turn.
  h.queue.runUntilIdle();
  EXPECT_EQ(h.session().taken, 2);
  EXPECT_EQ(model.completedJobs().size(), 2U);
}

// No address is stored, and the sync is scheduled all the same. The two advances add up to exactly
// 2000 ms, which fixes the limit to the millisecond: still waiting at 1999, gone at 2000.
TEST(ViewModelStart, TheScheduledSyncFallsDueAfterTwoSeconds) {
  ModelHarness h;
  auto& model = h.makeModel();
  model.start();
  h.queue.advance(1999ms);
  EXPECT_EQ(h.queue.waitingDelayed(), 1U);
  h.queue.advance(1ms);
  EXPECT_EQ(h.queue.waitingDelayed(), 0U);
}

TEST(ViewModelStart, QueuedWorkOutlivingTheModelDoesNothing) {
  ModelHarness h;
  h.makeModel().start();
  // Destroys the model while its start-up work is still queued. Queued tasks must therefore check
  // that the model exists before they use it. Advancing 5 seconds also reaches the sync due after
  // 2, and the test passes by getting to its end.
  h.model.reset();
  h.queue.advance(5s);  // the listen task, the session start and the sync find no model
  SUCCEED();
}

// --- Change notices --------------------------------------------------------------------------

// One row per kind of equality: a write of an equal value, a write of a different one.
struct EqualityCase {
  const char* name;
  ModelProperty property;
  // Must write the value that a new ModelState already holds, since it runs first and no notice
  // may follow.
  std::function<void(ModelState&)> writeEqual;
  // Runs twice, and both runs must write values equal to each other, or the second one notifies
  // again.
  std::function<void(ModelState&)> writeDifferent;
};

// Sets an alarm besides the name, so that comparing snapshots also goes through a nested list.
PrinterSnapshot namedSnapshot(std::string name) {
  PrinterSnapshot s;
  s.deviceName = std::move(name);
  s.alarms = {{"5027", "warn", "full"}};
  return s;
}

std::vector<EqualityCase> equalityCases() {
  using S = ModelState;
  // Each first function repeats a default, such as level 3, Celsius or an empty host; when a
  // default changes, its row has to change too. Several second functions use a value that is
  // easily mistaken for nothing: a host of one space, a date at zero seconds and a status object
  // with no field set all differ from the default and must notify.
  return {
      {"snapshot", ModelProperty::snapshot, [](S& s) { s.snapshot.set(PrinterSnapshot{}); },
       [](S& s) { s.snapshot.set(namedSnapshot("O1")); }},
      {"completedJobs", ModelProperty::completedJobs, [](S& s) { s.completedJobs.set({}); },
       [](S& s) { s.completedJobs.set({job("T1", 1)}); }},
      {"events", ModelProperty::events, [](S& s) { s.events.set({}); },
       [](S& s) {
         // Static, because each new event gets a random ID. Built afresh on the second call, it
         // would differ from the first and break the check that a repeated write is silent.
         static const JobEvent event = jobEvent("Job finished", "T1", 1);
         s.events.set({event});
       }},
      {"samples", ModelProperty::maintenanceCounterSamples,
       [](S& s) { s.maintenanceCounterSamples.set({}); },
       [](S& s) { s.maintenanceCounterSamples.set({MaintenanceCounterSample{}}); }},
      {"prices", ModelProperty::cartridgeCosts, [](S& s) { s.cartridgeCosts.set({}); },
       [](S& s) {
         s.cartridgeCosts.set({{"UV-C", 19.99}});
       }},
      {"refillResets", ModelProperty::cartridgeRefillResets,
       [](S& s) { s.cartridgeRefillResets.set({}); },
       [](S& s) {
         s.cartridgeRefillResets.set({{"UV-C", CartridgeRefillReset{"UV-C", at(1), 125}}});
       }},
      {"acknowledgedSet", ModelProperty::acknowledgedInkSupplyAlerts,
       [](S& s) { s.acknowledgedInkSupplyAlerts.set({}); },
       [](S& s) { s.acknowledgedInkSupplyAlerts.set({"moist"}); }},
      {"presentedAlerts", ModelProperty::presentedInkSupplyAlerts,
       [](S& s) { s.presentedInkSupplyAlerts.set({}); },
       [](S& s) {
         s.presentedInkSupplyAlerts.set({{CartridgeInventoryKey::uvC, 1}});
       }},
      {"stockTable", ModelProperty::cartridgeInventoryOnHand,
       [](S& s) { s.cartridgeInventoryOnHand.set({}); },
       [](S& s) {
         // An entry with count 0 is not the same as no entry, so this write must notify.
         s.cartridgeInventoryOnHand.set({{"UV-C", 0}});
       }},
      {"dismissedSet", ModelProperty::dismissedInkSupplyAlerts,
       [](S& s) { s.dismissedInkSupplyAlerts.set({}); },
       [](S& s) { s.dismissedInkSupplyAlerts.set({"UV-C"}); }},
      {"maintenance", ModelProperty::maintenance,
       [](S& s) { s.maintenance.set(MaintenanceSnapshot{}); },
       [](S& s) {
         MaintenanceSnapshot m;
         // A counter known to be 0 must differ from one that has not been read, so setting it to
         // zero counts as a change.
         m.values.head1DeepCleanCount = 0;
         s.maintenance.set(m);
       }},
      {"level", ModelProperty::inkSupplyAlertLevel, [](S& s) { s.inkSupplyAlertLevel.set(3); },
       [](S& s) { s.inkSupplyAlertLevel.set(4); }},
      {"unit", ModelProperty::temperatureUnit,
       [](S& s) { s.temperatureUnit.set(TemperatureUnit::celsius); },
       [](S& s) { s.temperatureUnit.set(TemperatureUnit::fahrenheit); }},
      {"host", ModelProperty::host, [](S& s) { s.host.set(""); }, [](S& s) { s.host.set(" "); }},
      {"flag", ModelProperty::suppressInkLowAlerts, [](S& s) { s.suppressInkLowAlerts.set(false); },
       [](S& s) { s.suppressInkLowAlerts.set(true); }},
      {"optionalDate", ModelProperty::initialSetupDate,
       [](S& s) { s.initialSetupDate.set(std::nullopt); },
       [](S& s) { s.initialSetupDate.set(at(0)); }},
      {"optionalText", ModelProperty::studioSyncStatus,
       [](S& s) { s.studioSyncStatus.set(std::nullopt); },
       [](S& s) { s.studioSyncStatus.set(StudioSyncStatus{}); }},
      {"task", ModelProperty::listenTask, [](S& s) { s.listenTask.set(std::nullopt); },
       [](S& s) { s.listenTask.set(ModelTaskID{1}); }},
  };
}

void PrintTo(const EqualityCase& c, std::ostream* os) {
  *os << c.name;
}

class ObservationRule : public testing::TestWithParam<EqualityCase> {};

// Works on a bare state and hub, without model or store, so that each notice comes from the
// property under test. The three writes go from the default to the default, to a new value, and to
// that value again, and only the second may notify.
TEST_P(ObservationRule, AnEqualWriteIsSilentADifferentOneNotifiesOnce) {
  const auto& c = GetParam();
  ModelChangeHub hub;
  ModelState state(hub);
  ChangeRecorder recorder(hub);

  c.writeEqual(state);
  EXPECT_TRUE(recorder.notices.empty());
  c.writeDifferent(state);
  ASSERT_EQ(recorder.notices.size(), 1U);
  EXPECT_EQ(recorder.notices[0], ModelPropertySet{c.property});
  // The same different value again is equal now.
  c.writeDifferent(state);
  EXPECT_EQ(recorder.notices.size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Table, ObservationRule, testing::ValuesIn(equalityCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// An exception to the rule above: this property is not compared on writing, so two writes of an
// empty map give two notices. Code that listens to it cannot take a notice as proof of a change.
TEST(ObservationRule, TheSerialMapNotifiesOnEveryWrite) {
  ModelChangeHub hub;
  ModelState state(hub);
  ChangeRecorder recorder(hub);
  state.knownCartridgeSerials.set({});
  state.knownCartridgeSerials.set({});
  EXPECT_EQ(recorder.count(ModelProperty::knownCartridgeSerials), 2);
}

// An edit hands out the value itself and does not compare it afterwards, so even an empty edit
// notifies. Use set where an equal value should stay silent.
TEST(ObservationRule, AnInPlaceEditNotifiesEvenWhenNothingChanged) {
  ModelChangeHub hub;
  ModelState state(hub);
  ChangeRecorder recorder(hub);
  state.events.edit([](std::vector<JobEvent>&) {});
  state.snapshot.edit([](PrinterSnapshot& s) { s.statusMessage = s.statusMessage; });
  EXPECT_EQ(recorder.count(ModelProperty::events), 1);
  EXPECT_EQ(recorder.count(ModelProperty::snapshot), 1);
}

TEST(ObservationRule, ABatchHandsOverEachChangedPropertyOnceWhenItEnds) {
  ModelChangeHub hub;
  ModelState state(hub);
  ChangeRecorder recorder(hub);
  std::string hostSeen;
  // Captures the host at the time of the notice, which shows whether listeners see the final value
  // or one from the middle of the batch.
  recorder.onNotice = [&](const ModelPropertySet&) { hostSeen = state.host.get(); };
  {
    // The notice is sent when this object goes out of scope, which is why the writes sit in a
    // block of their own.
    ModelChangeHub::Batch outer(hub);
    state.host.set("a");
    {
      // Ending the inner batch sends nothing, as the outer one is still open; only the outermost
      // end delivers.
      ModelChangeHub::Batch inner(hub);
      state.host.set("b");
      state.inkSupplyAlertLevel.set(9);
    }
    EXPECT_TRUE(recorder.notices.empty());
    state.inkSupplyAlertLevel.set(3);  // back to where it was: still marked
    state.host.set("c");
    // The flag is false already, so it is missing from the notice, unlike the level, which was
    // written twice with a different value each time.
    state.suppressInkLowAlerts.set(false);  // equal: not marked
  }
  ASSERT_EQ(recorder.notices.size(), 1U);
  EXPECT_EQ(recorder.notices[0],
            (ModelPropertySet{ModelProperty::host, ModelProperty::inkSupplyAlertLevel}));
  EXPECT_EQ(hostSeen, "c");
  // Every effective write is marked, here a, b and c, although the property appears only once in
  // the notice.
  EXPECT_EQ(hub.marks(ModelProperty::host), 3U);
}

TEST(ObservationRule, AListenerThatChangesTheModelGetsASecondNotice) {
  ModelChangeHub hub;
  ModelState state(hub);
  ChangeRecorder recorder(hub);
  // Writes to the state while a notice is being delivered. The change is not lost or added to the
  // running notice but gets one of its own. That one does not name the host, so the listener stops
  // there and no loop arises.
  recorder.onNotice = [&](const ModelPropertySet& changed) {
    if (changed.contains(ModelProperty::host)) state.inkSupplyAlertLevel.set(7);
  };
  state.host.set("x");
  ASSERT_EQ(recorder.notices.size(), 2U);
  EXPECT_EQ(recorder.notices[1], ModelPropertySet{ModelProperty::inkSupplyAlertLevel});
}

// The same equality rule seen through the whole path from session to model. Both events are taken,
// but the second snapshot equals the one held, so a printer that reports no change causes no
// notice.
TEST(ObservationRule, TheSameSnapshotTwiceNotifiesOnce) {
  ModelHarness h;
  h.store->saveHost("10.0.0.2");
  auto& model = h.makeModel();
  model.start();
  h.queue.runUntilIdle();
  ChangeRecorder recorder(model.changes());
  PrinterSnapshot snapshot;
  snapshot.link = LinkPhase::reachable;
  snapshot.reachable = true;
  h.session().emit(snapshot);
  h.session().emit(snapshot);
  h.queue.runUntilIdle();
  EXPECT_EQ(h.session().taken, 2);
  EXPECT_EQ(recorder.count(ModelProperty::snapshot), 1);
}

TEST(ObservationRule, AListenerThatThrowsLeavesTheHubWorking) {
  ModelChangeHub hub;
  ModelState state(hub);
  ChangeRecorder recorder(hub);
  recorder.onNotice = [](const ModelPropertySet&) { throw std::runtime_error("view failed"); };
  // The listener's exception comes out of the write that triggered the notice, so whoever sets a
  // property has to expect it.
  EXPECT_THROW(state.host.set("a"), std::runtime_error);
  recorder.onNotice = nullptr;
  // A hub that still believed it was delivering would hold this notice back. The total is two
  // because the recorder also counts the notice whose callback threw.
  state.host.set("b");
  EXPECT_EQ(recorder.notices.size(), 2U);
}

TEST(ObservationRule, AModelOperationNotifiesOnceAfterAllItsWrites) {
  ModelHarness h;
  auto& model = h.makeModel();
  ChangeRecorder recorder(model.changes());
  std::vector<std::int64_t> countsSeen;
  // Reading the count inside the notice shows that the writes are complete when listeners run: the
  // one value seen is 2, from 0 plus 2.
  recorder.onNotice = [&](const ModelPropertySet&) {
    countsSeen.push_back(model.inventoryCount(CartridgeInventoryKey::uvC));
  };
  // Stores the table, starts tracking and refreshes the alerts: one notice for all of it.
  model.adjustInventory(CartridgeInventoryKey::uvC, 2);
  ASSERT_EQ(recorder.notices.size(), 1U);
  EXPECT_TRUE(recorder.notices[0].contains(ModelProperty::cartridgeInventoryOnHand));
  EXPECT_TRUE(recorder.notices[0].contains(ModelProperty::inkSupplyTrackingStarted));
  EXPECT_EQ(countsSeen, std::vector<std::int64_t>{2});
}

}  // namespace
}  // namespace tintwell::model

// The line that says the history is not being saved: a database this user may not write, a
// damaged table, a write that fails, a run without the history folder; and the log, which
// names each failure once however often it recurs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/system_log.hpp"
#include "model_harness.hpp"
#include "support/child_process.hpp"

namespace tintwell::model {
namespace {

using test_support::ChangeRecorder;
using test_support::fileBytes;
using test_support::MemoryUserDefaults;
using test_support::ModelHarness;
using test_support::RawDatabase;
using test_support::ScriptedSecretStore;
using test_support::TemporaryFolder;
using test_support::writeFile;

// Each expected line in these tests is this text plus its reason, compared whole, so a change of
// wording in the model must be made here too.
constexpr const char* lead = "History is not being saved: ";

// Collects the error lines logged while it lives.
class ErrorLog {
 public:
  // The sink holds a pointer to this object, so the log has to stay where it was built; a copy
  // would leave the sink filling the first object's list.
  ErrorLog() {
    setLogSink([this](LogLevel level, std::string_view, std::string_view line) {
      if (level == LogLevel::error) lines.emplace_back(line);
    });
  }
  // An empty sink replaces the one above, so a line logged after the test cannot be appended to a
  // destroyed vector.
  ~ErrorLog() { setLogSink({}); }
  // Counts lines, not occurrences: a line that holds the part twice still adds one.
  int count(std::string_view part) const {
    int n = 0;
    for (const auto& line : lines) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  }
  std::vector<std::string> lines;
};

std::filesystem::path historyFile(const std::filesystem::path& home) {
  return store::StorageLocations::below(home).historyDirectory() / "tintwell.sqlite";
}

// A fresh store on the harness's folder, as at the next start.
void reopenStore(ModelHarness& h) {
  // The model goes before the store, and the old store before the new one is built. Assigning
  // alone would construct the new store first and have two of them on the same folder for a
  // moment.
  h.model.reset();
  h.store.reset();
  h.store = std::make_unique<store::SettingsStore>(h.defaults, h.secrets,
                                                   store::StorageLocations::below(h.folder.path()));
}

// The number gives each job its own id and a finish time one second after the job before: 0 is
// T100000, 1000 is T101000. The long name makes the rows large, so that a few hundred of them
// spread over several database pages.
CompletedJobRecord job(int number) {
  CompletedJobRecord record;
  record.taskID = "T" + std::to_string(100000 + number);
  record.name = "A mug with a long enough name to fill the pages " + std::to_string(number);
  record.status = "FINISHED";
  record.finishTime = instantFromUnixMicroseconds((1'700'000'000LL + number) * 1'000'000);
  return record;
}

// One cartridge and one maintenance counter, the two values a counter sample is made from here.
// Changing either argument between calls gives the model something new to record.
PrinterSnapshot withCounters(int standardCleans, double inkMl) {
  PrinterSnapshot s;
  s.link = LinkPhase::reachable;
  s.reachable = true;
  Cartridge c;
  c.road = 1;
  c.slot = 1;
  c.serial = "AAAAAAUC01";
  c.name = "Cyan";
  c.exists = true;
  c.remainMl = inkMl;
  s.cartridges = {c};
  MaintenanceObservation observation;
  observation.values.head1StandardCleanCount = standardCleans;
  s.maintenanceObservation = observation;
  return s;
}

TEST(HistoryNotSaved, AFileThisUserMayNotWriteIsLeftAloneAndTheRunSaysWhereItsHistoryGoes) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can hand the file to another user";
  TemporaryFolder folder;
  const std::filesystem::path file = historyFile(folder.path());
  {
    // The inner scope closes this store before the ownership is changed. Saving a host is enough
    // to have the database file written.
    MemoryUserDefaults defaults;
    ScriptedSecretStore secrets;
    store::SettingsStore seeded(defaults, secrets, store::StorageLocations::below(folder.path()));
    seeded.saveHost("10.0.0.9");
  }
  // The folder is the test user's; the database in it another user's, readable by all.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
    // The database is skipped and so keeps root as its owner. The iterator does not visit the top
    // folder itself, which is why that one is handed over separately below.
    if (entry.path() == file) continue;
    ASSERT_EQ(::lchown(entry.path().c_str(), tintwell::test_support::nobodyUser,
                       tintwell::test_support::nobodyGroup),
              0);
  }
  ASSERT_EQ(::chown(folder.path().c_str(), tintwell::test_support::nobodyUser,
                    tintwell::test_support::nobodyGroup),
            0);
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  const std::string before = fileBytes(file);

  // The model runs in a child process, so what it saw comes back as one string: the placement on
  // the first line, the model's line after it. The parent does the comparing.
  const auto seen = tintwell::test_support::runAsUser(
      tintwell::test_support::nobodyUser, tintwell::test_support::nobodyGroup, [&] {
        ModelHarness h;
        h.store = std::make_unique<store::SettingsStore>(
            h.defaults, h.secrets, store::StorageLocations::below(folder.path()));
        auto& model = h.makeModel();
        // Changing a setting makes the run write something, so the unchanged bytes checked later
        // mean more than a file nobody tried to write.
        model.setTemperatureUnit(TemperatureUnit::fahrenheit);
        const bool temporary =
            h.store->databasePlacement() == store::DatabasePlacement::temporaryFolder;
        return std::string(temporary ? "temporary\n" : "not temporary\n") +
               model.historyNotSaved().value_or("no line");
      });

  ASSERT_TRUE(seen.has_value()) << "the child could not run as another user";
  EXPECT_EQ(*seen, std::string("temporary\n") + lead + file.string() +
                       " could not be opened for writing; this run's history is kept in a "
                       "temporary folder");
  EXPECT_EQ(fileBytes(file), before);
  // The user owns the folder and could replace the file without being allowed to write it. Owner
  // and mode still being root's and 0644 rule that out, beyond the equal bytes.
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0U);
  EXPECT_EQ(status.st_mode & 0777, 0644U);
}

TEST(HistoryNotSaved, WithoutTheHistoryFolderTheLineNamesWhereTheRunKeepsIt) {
  struct Case {
    const char* name;
    bool temporaryFolderToo;
    const char* where;
  };
  for (const Case c : {Case{"temporary folder", false, "in a temporary folder"},
                       Case{"in memory", true, "in memory"}}) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    const std::filesystem::path file = historyFile(folder.path());
    // Only the parent of the history folder is created. A plain file then takes the folder's own
    // name, so the folder can neither be opened nor created.
    std::filesystem::create_directories(file.parent_path().parent_path());
    writeFile(file.parent_path(), "a file where the folder should be");
    store::StorageLocations locations = store::StorageLocations::below(folder.path());
    if (c.temporaryFolderToo) {
      writeFile(folder / "blocker", "");
      // A path below a plain file cannot be created either, which leaves memory as the last place
      // for the history.
      locations.temporaryDirectory = folder / "blocker" / "tmp";
    }
    ModelHarness h;
    h.store = std::make_unique<store::SettingsStore>(h.defaults, h.secrets, locations);
    auto& model = h.makeModel();
    EXPECT_EQ(model.historyNotSaved(),
              std::string(lead) + file.string() +
                  " could not be opened for writing; this run's history is kept " + c.where);
  }
}

TEST(HistoryNotSaved, ADamagedTableLoadsWhatItCanAndItsFirstSaveRaisesTheLine) {
  ModelHarness h;
  CompletedJobList jobs;
  for (int i = 0; i < 400; ++i) jobs.push_back(job(i));
  h.store->database().replaceCompletedJobs(jobs);
  std::vector<std::vector<std::string>> leaves;
  int pageSize = 0;
  {
    RawDatabase raw(h.store->database().path());
    // The dbstat table tells which pages of the file hold the table's rows. Each cell comes back
    // with four characters ahead of the number, hence substr(4) here and below.
    leaves = raw.rows(
        "SELECT pageno FROM dbstat WHERE name = 'completed_jobs' AND pagetype = 'leaf' "
        "ORDER BY pageno");
    pageSize = std::stoi(raw.rows("PRAGMA page_size")[0][0].substr(4));
  }
  // With at least five leaves the middle one is neither the first nor the last, so there are
  // readable rows on both sides of the damage.
  ASSERT_GT(leaves.size(), 4U);
  const long page = std::stol(leaves[leaves.size() / 2][0].substr(4));
  const std::filesystem::path file = h.store->database().path();
  // The store is closed before its file is overwritten from outside, so the next one has to read
  // the damaged page from disk.
  h.store.reset();
  {
    // Opening for input and output keeps the content; output alone would truncate the file.
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite numbers pages from 1, so page 7 of 4096 bytes starts at byte 24576.
    bytes.seekp((page - 1) * pageSize);
    const std::string garbage(static_cast<std::size_t>(pageSize), '\xA5');
    bytes.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  reopenStore(h);
  ErrorLog log;
  auto& model = h.makeModel();
  EXPECT_LT(model.completedJobs().size(), jobs.size());

  ChangeRecorder recorder(model.changes());
  CompletedJobRecord next = job(1000);
  model.mergeCompletedJobs({next});
  EXPECT_EQ(recorder.count(ModelProperty::historyNotSaved), 1);
  ASSERT_TRUE(model.historyNotSaved().has_value());
  EXPECT_EQ(*model.historyNotSaved(),
            std::string(lead) +
                "writing to the history database failed (database disk image is malformed)");
  // The merge above kept the error to itself and raised the line; an explicit save reports the
  // same failure by throwing.
  EXPECT_THROW(model.saveHistory(), store::DatabaseError);
  // Each further save fails the same way, and the log has it once.
  model.mergeCompletedJobs({job(1001)});
  model.mergeCompletedJobs({job(1002)});
  EXPECT_EQ(log.count("Could not write completed_jobs: database disk image is malformed"), 1);
  // The later failures leave the line's text as it was, so they send no further notice.
  EXPECT_EQ(recorder.count(ModelProperty::historyNotSaved), 1);
}

TEST(HistoryNotSaved, AFailingWriteRaisesTheLineOnceAndItGoesWhenTheWriteGoesThrough) {
  ModelHarness h;
  auto& model = h.startModel();
  h.receive(withCounters(1, 80));
  ASSERT_EQ(model.historyNotSaved(), std::nullopt);
  RawDatabase raw(h.store->database().path());
  // The trigger refuses updates only, which is why a first snapshot was received before it: the
  // samples' row has to be there already.
  raw.execute(
      "CREATE TRIGGER refuse_samples BEFORE UPDATE ON settings WHEN NEW.key = "
      "'maintenanceCounterSamples' BEGIN SELECT RAISE(ABORT, 'the disk says no'); END");
  ErrorLog log;
  ChangeRecorder recorder(model.changes());

  // Every snapshot tries the samples again, and every try fails.
  for (int i = 0; i < 5; ++i) h.receive(withCounters(2, 70 - i));
  EXPECT_EQ(model.historyNotSaved(),
            std::string(lead) + "writing to the history database failed (the disk says no)");
  EXPECT_EQ(log.count("the disk says no"), 1) << testing::PrintToString(log.lines);
  EXPECT_EQ(recorder.count(ModelProperty::historyNotSaved), 1);
  // Other writes going through do not make up for the samples.
  model.setTemperatureUnit(TemperatureUnit::fahrenheit);
  EXPECT_TRUE(model.historyNotSaved().has_value());
  // The samples in memory have moved on while the stored ones have not, so the line still tells
  // the truth.
  EXPECT_NE(h.store->loadMaintenanceCounterSamples(), model.maintenanceCounterSamples());

  raw.execute("DROP TRIGGER refuse_samples");
  h.receive(withCounters(2, 60));
  EXPECT_EQ(model.historyNotSaved(), std::nullopt);
  EXPECT_EQ(h.store->loadMaintenanceCounterSamples(), model.maintenanceCounterSamples());
  // One notice for the line appearing and one for it going away.
  EXPECT_EQ(recorder.count(ModelProperty::historyNotSaved), 2);
}

TEST(HistoryNotSaved, ASettingThatFailedIsMendedByTheNextWriteOfItsKey) {
  ModelHarness h;
  auto& model = h.makeModel();
  RawDatabase raw(h.store->database().path());
  raw.execute(
      "CREATE TRIGGER refuse_unit BEFORE INSERT ON settings WHEN NEW.key = 'temperatureUnit' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  model.setTemperatureUnit(TemperatureUnit::fahrenheit);
  EXPECT_TRUE(model.historyNotSaved().has_value());
  raw.execute("DROP TRIGGER refuse_unit");
  // The value written now differs from the one refused. What clears the line is a successful write
  // of the same key, not a retry of the old value.
  model.setTemperatureUnit(TemperatureUnit::celsius);
  EXPECT_EQ(model.historyNotSaved(), std::nullopt);
  EXPECT_EQ(h.store->loadTemperatureUnit(), TemperatureUnit::celsius);
}

}  // namespace
}  // namespace tintwell::model

// The Studio log sync and the import of archives the user picked. Both read and parse on the
// parse worker and merge on the main thread. Every run has an id; a run that was replaced or
// called off while it waited or parsed finds a different id when its result comes back, and
// then changes nothing at all: no history, no file times, no status, no flag, no parser
// version.

#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "model/tintwell_view_model.hpp"
#include "store/database_error.hpp"
#include "studio_import/changed_studio_log_files.hpp"
#include "studio_import/omni_log_import_error.hpp"
#include "studio_import/studio_log_import.hpp"

namespace tintwell::model {
namespace {

StudioParseOutcome failedWith(std::string text, bool notFound = false) {
  StudioParseOutcome outcome;
  outcome.error = std::move(text);
  outcome.studioLogsNotFound = notFound;
  return outcome;
}

// Runs the importer, turning whatever it throws into the text the user sees.
StudioParseOutcome parseCatchingErrors(const StudioLogImporter& importer,
                                       const std::vector<std::filesystem::path>& files,
                                       std::stop_token stop) {
  try {
    StudioParseOutcome outcome;
    outcome.result = importer ? importer(files, stop) : importStudioLogs(files, stop);
    return outcome;
  } catch (const OmniLogImportError& error) {
    return failedWith(error.what(), error.kind() == OmniLogImportError::Kind::studioLogsNotFound);
  } catch (const std::exception& error) {
    // LogFileReadError among them: the file's path and the system's reason.
    return failedWith(error.what());
  } catch (...) {
    return failedWith("The Studio logs could not be read.");
  }
}

std::string upToDateText(std::size_t checked) {
  return "Studio logs are up to date (" + std::to_string(checked) + " main.log file" +
         (checked == 1 ? "" : "s") + " checked).";
}

}  // namespace

void TintwellViewModel::parseStudioLogs(
    std::vector<std::filesystem::path> files,
    std::function<void(TintwellViewModel&, StudioParseOutcome)> done) {
  std::weak_ptr<TintwellViewModel*> weak = self_;
  // The job owns or shares all it uses, so it may outlive the model (a parse that does not
  // stop at quit): the model is looked up again on the main thread, and the way back there
  // closes when the model goes.
  environment_.parseWorker.run([results = parseResults_, weak, stop = parseStop_.get_token(),
                                importer = environment_.studioLogImporter, files = std::move(files),
                                done = std::move(done)] {
    StudioParseOutcome outcome = parseCatchingErrors(importer, files, stop);
    results->post([weak, done, outcome = std::move(outcome)]() mutable {
      if (auto self = weak.lock()) done(**self, std::move(outcome));
    });
  });
}

// --- The Studio log sync ----------------------------------------------------------------------

void TintwellViewModel::startStudioSync(bool force, bool userInitiated, Microseconds after) {
  ModelChangeHub::Batch batch(hub_);
  studioSyncStart_.cancel();
  const bool upgrade =
      !userInitiated && settings_.loadStudioLogParserVersion() < currentStudioLogParserVersion;
  const bool forceAll = force || upgrade;
  const ModelTaskID run = nextTaskID_++;
  studioSyncRun_ = StudioSyncRun{run, userInitiated, upgrade};
  state_.studioSyncTask.set(run);
  // The progress flag belongs to the current run; one the user started sets it again itself.
  if (!userInitiated) state_.isSyncingStudioLogs.set(false);

  std::weak_ptr<TintwellViewModel*> weak = self_;
  auto body = [weak, run, userInitiated, forceAll] {
    if (auto self = weak.lock()) (*self)->runStudioSync(run, userInitiated, forceAll);
  };
  if (after > Microseconds::zero()) {
    studioSyncStart_ = environment_.mainQueue.postAfter(after, std::move(body));
  } else {
    studioSyncStart_ = ScheduledTask();
    environment_.mainQueue.post(std::move(body));
  }
}

bool TintwellViewModel::isCurrentStudioSync(ModelTaskID run) const {
  return studioSyncRun_ && studioSyncRun_->id == run;
}

void TintwellViewModel::runStudioSync(ModelTaskID run, bool userInitiated, bool forceAll) {
  // Replaced or called off while it waited: ends without a trace.
  if (!isCurrentStudioSync(run)) return;
  ModelChangeHub::Batch batch(hub_);
  if (userInitiated) state_.isSyncingStudioLogs.set(true);
  scanStudioLogs(run, forceAll);
}

void TintwellViewModel::scanStudioLogs(ModelTaskID run, bool forceAll) {
  const std::filesystem::path folder = settings_.studioLogsDirectory();
  std::error_code error;
  const bool present = std::filesystem::exists(folder, error);
  if (!present) {
    endStudioSync(run, failedWith(OmniLogImportError::studioLogsNotFound(folder).what(), true));
    return;
  }
  ChangedStudioLogs changed =
      changedStudioLogFiles(folder, settings_.loadStudioLogFileMTimes(), forceAll);
  if (changed.logs.empty()) {
    try {
      settings_.saveStudioLogFileMTimes(changed.current);
    } catch (const store::DatabaseError& failure) {
      endStudioSync(run, failedWith(failure.what()));
      return;
    }
    state_.studioSyncStatus.set(StudioSyncStatus{upToDateText(changed.current.size())});
    endStudioSync(run, std::nullopt);
    return;
  }
  parseStudioLogs(std::move(changed.logs),
                  [run, current = std::move(changed.current)](TintwellViewModel& model,
                                                              StudioParseOutcome outcome) {
                    model.applyStudioSyncParse(run, std::move(outcome), current);
                  });
}

void TintwellViewModel::applyStudioSyncParse(ModelTaskID run, StudioParseOutcome outcome,
                                             LogModificationTimes current) {
  // Replaced or called off while it parsed: the result is dropped.
  if (!isCurrentStudioSync(run)) return;
  ModelChangeHub::Batch batch(hub_);
  if (!outcome.result) {
    endStudioSync(run, outcome);
    return;
  }
  OmniLogImportResult applied;
  try {
    applied = applyImportResult(std::move(*outcome.result));
    // Only once the history holds what they brought, so that a failure reads them again.
    settings_.saveStudioLogFileMTimes(current);
  } catch (const std::exception& failure) {
    endStudioSync(run, failedWith(failure.what()));
    return;
  }
  state_.studioSyncStatus.set(
      StudioSyncStatus{importSummaryText(applied, "Studio folder", settings_.database().path())});
  endStudioSync(run, std::nullopt);
}

void TintwellViewModel::endStudioSync(ModelTaskID run,
                                      const std::optional<StudioParseOutcome>& failure) {
  if (!isCurrentStudioSync(run)) return;
  ModelChangeHub::Batch batch(hub_);
  const StudioSyncRun ended = *studioSyncRun_;
  studioSyncRun_.reset();
  state_.studioSyncTask.set(std::nullopt);
  if (!failure) {
    if (ended.upgradeParser) {
      ignoringStorageFailure(
          [&] { settings_.saveStudioLogParserVersion(currentStudioLogParserVersion); });
    }
  } else if (ended.userInitiated || !failure->studioLogsNotFound) {
    // An automatic sync on a computer without xTool Studio stays silent.
    state_.studioSyncStatus.set(StudioSyncStatus{failure->error, true});
  }
  if (ended.userInitiated) state_.isSyncingStudioLogs.set(false);
}

// --- Archives the user picked ---------------------------------------------------------------

void TintwellViewModel::importStudioArchives(std::vector<std::filesystem::path> files) {
  if (files.empty()) return;
  ModelChangeHub::Batch batch(hub_);
  const ModelTaskID import = nextTaskID_++;
  studioArchiveImport_ = import;
  state_.isImportingStudioArchives.set(true);
  state_.studioArchiveImportError.set(std::nullopt);
  parseStudioLogs(std::move(files), [import](TintwellViewModel& model, StudioParseOutcome outcome) {
    model.applyStudioArchiveParse(import, std::move(outcome));
  });
}

void TintwellViewModel::applyStudioArchiveParse(ModelTaskID import, StudioParseOutcome outcome) {
  // Replaced or called off (clear, restore) while it parsed: the result is dropped.
  if (studioArchiveImport_ != import) return;
  ModelChangeHub::Batch batch(hub_);
  studioArchiveImport_.reset();
  std::optional<std::string> failure;
  if (outcome.result) {
    try {
      const OmniLogImportResult applied = applyImportResult(std::move(*outcome.result));
      state_.studioArchiveImportStatus.set(
          importSummaryText(applied, "archive", settings_.database().path()));
      // The archive's summary is the only status line left.
      state_.studioSyncStatus.set(std::nullopt);
    } catch (const std::exception& error) {
      failure = error.what();
    }
  } else {
    failure = outcome.error;
  }
  if (failure) {
    state_.studioArchiveImportError.set(std::move(failure));
    state_.studioArchiveImportStatus.set(std::nullopt);
  }
  state_.isImportingStudioArchives.set(false);
}

void TintwellViewModel::clearStudioArchiveImportStatus() {
  ModelChangeHub::Batch batch(hub_);
  state_.studioArchiveImportStatus.set(std::nullopt);
  state_.studioArchiveImportError.set(std::nullopt);
}

// --- Clear and restore ------------------------------------------------------------------------

void TintwellViewModel::cancelStudioWork() {
  ModelChangeHub::Batch batch(hub_);
  parseStop_.request_stop();
  parseStop_ = std::stop_source();
  studioSyncStart_.cancel();
  studioSyncRun_.reset();
  state_.studioSyncTask.set(std::nullopt);
  state_.isSyncingStudioLogs.set(false);
  studioArchiveImport_.reset();
  state_.isImportingStudioArchives.set(false);
}

}  // namespace tintwell::model

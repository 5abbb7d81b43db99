#pragma once

// What the refill, alert, history and backup groups of the settings window call: the model's
// operations and the file panels, each replaceable by a test.

#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tintwell::model {
class TintwellViewModel;
}

namespace tintwell::views::settings {

// What a file panel gave: the files picked, or why it failed. Neither: the user cancelled.
struct FilePick {
  std::vector<std::filesystem::path> files;
  std::optional<std::string> error;
};

// Opens a panel over `parent` and calls `done` once, when it closes. The panels never block:
// the window keeps answering while one is open.
using OpenPanel = std::function<void(QWidget* parent, std::function<void(FilePick)> done)>;
// The save panel proposes `proposedName`; at most one file comes back.
using SavePanel = std::function<void(QWidget* parent, const std::string& proposedName,
                                     std::function<void(FilePick)> done)>;

struct SettingsGroupActions {
  std::function<void(bool)> setAllowCartridgeRefillReset;
  std::function<void(bool)> setSuppressInkLowAlerts;
  std::function<void(bool)> setHideNozzleChecksInJobs;
  std::function<void()> resetDismissedInkSupplyAlerts;
  // A sync of the Studio log folder that the user asked for, now.
  std::function<void()> startStudioSync;
  std::function<void()> clearStudioSyncStatus;
  std::function<void(std::vector<std::filesystem::path>)> importStudioArchives;
  std::function<void()> clearStudioArchiveImportStatus;
  // Writes a backup of everything into the file; throws on failure.
  std::function<void(const std::filesystem::path&)> exportBackup;

  // Several Studio log archives or log files.
  OpenPanel pickLogArchives;
  // One backup file (the backup type or JSON).
  OpenPanel pickBackupFile;
  // Where the backup goes.
  SavePanel pickBackupDestination;
  // Where the export's temporary file is written (a folder private to the user).
  std::filesystem::path temporaryDirectory;

  // The model's operations and the platform's file panels.
  static SettingsGroupActions forModel(model::TintwellViewModel& model);
};

// The log import panel's filters; the first is selected.
QStringList logArchiveFilters();

// The platform's panels, window-modal over `parent`.
void openLogArchivePanel(QWidget* parent, std::function<void(FilePick)> done);
void openBackupFilePanel(QWidget* parent, std::function<void(FilePick)> done);
void openBackupSavePanel(QWidget* parent, const std::string& proposedName,
                         std::function<void(FilePick)> done);

}  // namespace tintwell::views::settings

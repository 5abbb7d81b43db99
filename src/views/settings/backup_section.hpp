#pragma once

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "model/model_environment.hpp"
#include "model/tintwell_view_model.hpp"
#include "views/settings/settings_groups_actions.hpp"

class QLabel;
class QPushButton;

namespace tintwell::views::settings {

// The bytes the save panel writes, and the temporary file they were read from.
struct BackupFileDocument {
  // The placeholder: "{}" and no temporary file.
  BackupFileDocument() = default;
  // The whole content of the file the export wrote. Throws TintwellBackupError (readFailed)
  // when it cannot be read: a backup that was not written is never saved as an empty one.
  static BackupFileDocument fromTemporaryFile(const std::filesystem::path& file);
  // Writes the bytes to `file` (owner only), whole or not at all. Throws TintwellBackupError
  // (writeFailed).
  void writeTo(const std::filesystem::path& file) const;

  std::string data = "{}";
  std::optional<std::filesystem::path> temporaryFile;
};

// What the backup group needs of the page around it.
struct BackupPageHooks {
  // Hands the edited address, prices and setup date to the model, as Save does.
  std::function<void()> applyEdits;
  // Shows the model's address, prices and setup date in the fields again.
  std::function<void()> reloadFields;
  // Asks to confirm the restore of the picked file.
  std::function<void(const std::filesystem::path&)> requestRestore;
  // The status line changed (the group's summary shows it too).
  std::function<void(const std::optional<std::string>&)> statusChanged;
};

// The "Backup & restore" group: "Backup…" writes everything into a file the user saves where
// they like; "Restore…" replaces the data with a backup file the user picks.
class BackupSection : public QWidget {
 public:
  using Restore = std::function<void(const std::filesystem::path&, model::BackupRestoreDone)>;

  BackupSection(const model::Clock& clock, const SettingsGroupActions& actions,
                Restore restoreBackup, BackupPageHooks hooks, QWidget* parent = nullptr);
  ~BackupSection() override;

  void startBackupExport();
  void handleBackupExport(FilePick pick);
  void pickBackupFile();
  void handleBackupImportPick(FilePick pick);
  // The restore itself, once confirmed. While the file is read the group says so and its
  // buttons wait; on failure the fields stay as they were.
  void restoreBackup(const std::filesystem::path& file);
  bool isRestoring() const { return restoring_; }

  const std::optional<std::string>& status() const { return status_; }
  const std::optional<std::string>& error() const { return error_; }
  const BackupFileDocument& document() const { return document_; }

 private:
  void showLines(std::optional<std::string> status, std::optional<std::string> error);
  void setRestoring(bool restoring);
  void finishRestore(model::BackupRestoreOutcome outcome);
  void removeTemporaryBackupFile();

  const model::Clock& clock_;
  const SettingsGroupActions& actions_;
  Restore restore_;
  // The restore this group waits for; an older one's answer is not its business any more.
  std::uint64_t restoreRun_ = 0;
  bool restoring_ = false;
  BackupPageHooks hooks_;
  BackupFileDocument document_;
  std::optional<std::string> status_;
  std::optional<std::string> error_;

  QPushButton* backup_ = nullptr;
  QPushButton* restoreButton_ = nullptr;
  QLabel* statusLine_ = nullptr;
  QLabel* errorLine_ = nullptr;
};

}  // namespace tintwell::views::settings

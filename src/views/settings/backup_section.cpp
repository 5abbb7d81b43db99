/*
 * Runs the backup and restore buttons and the two lines below them that report the outcome. An
 * export passes through a temporary file: startBackupExport has it written, reads it into
 * document_ and opens a destination picker, then handleBackupExport writes the held bytes to the
 * chosen place and removes the temporary file. For a restore, the picked file goes to
 * hooks_.requestRestore, and the work starts when restoreBackup is called. The pickers and the
 * restore answer through callbacks, which first check that the section still exists.
 */
#include "views/settings/backup_section.hpp"

#include <QFileDevice>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QUuid>
#include <system_error>

#include "store/tintwell_backup.hpp"
#include "views/kit/text_helpers.hpp"
#include "views/settings/settings_groups_descriptions.hpp"
#include "views/settings/settings_section_kit.hpp"
#include "views/settings/settings_view.hpp"

namespace tintwell::views::settings {

namespace {

QString backupHelpText() {
  return QStringLiteral(
             "A backup file holds the printer address, ink costs, Ink Supply stock, setup date, "
             "Ink Usage options, cartridge refill resets, Ink Low alert choices, the nozzle "
             "check display option, the temperature unit, maintenance counters, Activity, Jobs "
             "(including ink and moisturizing use), Cartridges and Alerts. It never holds the "
             "pairing token. Restore replaces the data currently on ") +
         thisComputerText() + u'.';
}

}  // namespace

// Holds the whole backup in memory and remembers the path, which removeTemporaryBackupFile needs
// later. If reading throws, no document exists yet and the caller has to delete the file itself.
BackupFileDocument BackupFileDocument::fromTemporaryFile(const std::filesystem::path& file) {
  BackupFileDocument document;
  document.data = store::TintwellBackup::readFile(file);
  document.temporaryFile = file;
  return document;
}

void BackupFileDocument::writeTo(const std::filesystem::path& file) const {
  // QSaveFile writes beside the destination and replaces it on commit, so a failed write leaves an
  // existing backup there untouched.
  QSaveFile out(QString::fromStdString(file.string()));
  if (!out.open(QIODevice::WriteOnly)) {
    throw store::TintwellBackupError::writeFailed(out.errorString().toStdString());
  }
  // Restricts the file to its owner before the first byte is written.
  out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const auto size = static_cast<qint64>(data.size());
  if (out.write(data.data(), size) != size) {
    // Copied first, because cancelWriting puts an error text of its own in place of the real
    // reason.
    const std::string reason = out.errorString().toStdString();
    out.cancelWriting();
    throw store::TintwellBackupError::writeFailed(reason);
  }
  // Errors held back by buffering, such as a full disk, may surface here instead of in write.
  if (!out.commit()) {
    throw store::TintwellBackupError::writeFailed(out.errorString().toStdString());
  }
}

BackupSection::BackupSection(const model::Clock& clock, const SettingsGroupActions& actions,
                             Restore restoreBackup, BackupPageHooks hooks, QWidget* parent)
    : QWidget(parent),
      clock_(clock),
      actions_(actions),
      restore_(std::move(restoreBackup)),
      hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("backupSection"));
  auto* c = column(this, 8, 12);
  c->addWidget(helpText(backupHelpText()));

  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  backup_ = new QPushButton(QStringLiteral("Backup\u2026"));
  backup_->setObjectName(QStringLiteral("backupButton"));
  restoreButton_ = new QPushButton(QStringLiteral("Restore\u2026"));
  restoreButton_->setObjectName(QStringLiteral("restoreButton"));
  row->addWidget(backup_);
  row->addWidget(restoreButton_);
  row->addStretch(1);
  c->addLayout(row);
  connect(backup_, &QPushButton::clicked, this, &BackupSection::startBackupExport);
  connect(restoreButton_, &QPushButton::clicked, this, &BackupSection::pickBackupFile);

  statusLine_ = wrappingLabel(QString(), views::font(TextStyle::caption), Palette::secondaryText());
  statusLine_->setObjectName(QStringLiteral("backupStatusLine"));
  c->addWidget(statusLine_);
  errorLine_ = wrappingLabel(QString(), views::font(TextStyle::caption), Palette::critical());
  errorLine_->setObjectName(QStringLiteral("backupErrorLine"));
  c->addWidget(errorLine_);
  // Height the layout gives beyond what the wrapped texts need goes below the content.
  c->addStretch(1);
  showLines(std::nullopt, std::nullopt);
}

// Sets both lines together, so an old error cannot remain beside a new status; nullopt hides a
// line.
void BackupSection::showLines(std::optional<std::string> status, std::optional<std::string> error) {
  // Has to be compared before the move below overwrites the old status.
  const bool statusChanged = status != status_;
  status_ = std::move(status);
  error_ = std::move(error);
  statusLine_->setVisible(status_.has_value());
  statusLine_->setText(status_ ? fromUtf8(*status_) : QString());
  errorLine_->setVisible(error_.has_value());
  errorLine_->setText(error_ ? fromUtf8(*error_) : QString());
  // Called last, when the labels already show the new state. A change of the error alone does not
  // reach the hook.
  if (statusChanged && hooks_.statusChanged) hooks_.statusChanged(status_);
}

BackupSection::~BackupSection() {
  // Closing the window or quitting with the save panel open leaves no backup behind.
  removeTemporaryBackupFile();
}

void BackupSection::startBackupExport() {
  showLines(std::nullopt, std::nullopt);
  std::filesystem::path temporary;
  try {
    // Runs before the export, so that edits it applies can be part of the backup.
    if (hooks_.applyEdits) hooks_.applyEdits();
    const std::string uuid =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    // Thrown while temporary is still empty, so the handler below has no file to delete.
    if (actions_.temporaryDirectory.empty()) {
      throw store::TintwellBackupError::writeFailed("no private folder for the backup");
    }
    temporary = actions_.temporaryDirectory / temporaryBackupFileName(uuid);
    if (actions_.exportBackup) actions_.exportBackup(temporary);
    // The bytes saved later are the ones read here, so an unreadable export fails before the user
    // is asked for a destination.
    document_ = BackupFileDocument::fromTemporaryFile(temporary);
  } catch (const std::exception& failure) {
    // Nothing of a failed export is left behind.
    if (!temporary.empty()) {
      // The error_code form does not throw, so a failed removal cannot escape from this handler
      // and hide the original failure.
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
    }
    document_ = BackupFileDocument();
    showLines(std::nullopt, std::string(failure.what()));
    return;
  }
  const std::string proposed = store::TintwellBackup::defaultFileName(clock_.now());
  // With no way to ask for a destination, the export is dropped and neither line appears.
  if (!actions_.pickBackupDestination) {
    removeTemporaryBackupFile();
    return;
  }
  // The picker may answer after the section is gone. The pointer is null by then and the answer is
  // ignored; the destructor has already dealt with the temporary file.
  QPointer<BackupSection> self(this);
  actions_.pickBackupDestination(window(), proposed, [self](FilePick pick) {
    if (self) self->handleBackupExport(std::move(pick));
  });
}

void BackupSection::handleBackupExport(FilePick pick) {
  if (pick.error) {
    showLines(std::nullopt, std::move(pick.error));
  } else if (!pick.files.empty()) {
    try {
      // Writes from memory, not from the temporary file, and uses just the first path picked.
      document_.writeTo(pick.files.front());
      showLines(std::string("Backup saved."), std::nullopt);
    } catch (const std::exception& failure) {
      showLines(std::nullopt, std::string(failure.what()));
    }
  }
  // Cancelled: no line at all. In every case the temporary file goes at once.
  removeTemporaryBackupFile();
}

void BackupSection::removeTemporaryBackupFile() {
  if (document_.temporaryFile) {
    std::error_code ignored;
    std::filesystem::remove(*document_.temporaryFile, ignored);
  }
  // Frees the bytes and clears the path, so a further call, such as the destructor's after a
  // finished export, does nothing.
  document_ = BackupFileDocument();
}

void BackupSection::pickBackupFile() {
  showLines(std::nullopt, std::nullopt);
  if (!actions_.pickBackupFile) return;
  QPointer<BackupSection> self(this);
  actions_.pickBackupFile(window(), [self](FilePick pick) {
    if (self) self->handleBackupImportPick(std::move(pick));
  });
}

void BackupSection::handleBackupImportPick(FilePick pick) {
  if (pick.error) {
    showLines(std::nullopt, std::move(pick.error));
    return;
  }
  if (pick.files.empty()) return;
  // Nothing is restored at this point; the hook receives the file and decides what follows.
  if (hooks_.requestRestore) hooks_.requestRestore(pick.files.front());
}

void BackupSection::setRestoring(bool restoring) {
  restoring_ = restoring;
  backup_->setEnabled(!restoring);
  restoreButton_->setEnabled(!restoring);
}

// Starts a restore and numbers it. If a second call comes while run 1 is pending, restoreRun_
// becomes 2, the answer to run 1 is dropped and the answer to run 2 finishes the work.
void BackupSection::restoreBackup(const std::filesystem::path& file) {
  if (!restore_) return;
  const std::uint64_t run = ++restoreRun_;
  // Must come before restore_ is called: should the callback run at once, finishRestore would
  // enable the buttons and a later call here would lock them again.
  setRestoring(true);
  showLines(std::string("Restoring the backup\u2026"), std::nullopt);
  QPointer<BackupSection> self(this);
  restore_(file, [self, run](model::BackupRestoreOutcome outcome) {
    if (self && self->restoreRun_ == run) self->finishRestore(std::move(outcome));
  });
}

void BackupSection::finishRestore(model::BackupRestoreOutcome outcome) {
  // Done before the outcome is examined, so that success, failure and a superseded run all leave
  // the buttons usable.
  setRestoring(false);
  if (outcome.superseded) {
    // A clear took its place, and says how it went itself.
    showLines(std::nullopt, std::nullopt);
    return;
  }
  if (outcome.error) {
    try {
      // An exception_ptr gives up its message only by being rethrown; the catch-all covers types
      // not derived from std::exception.
      std::rethrow_exception(outcome.error);
    } catch (const std::exception& failure) {
      showLines(std::nullopt, std::string(failure.what()));
    } catch (...) {
      showLines(std::nullopt, std::string("The backup could not be restored."));
    }
    return;
  }
  // Runs on success alone, and before the status line reports the restore as done.
  if (hooks_.reloadFields) hooks_.reloadFields();
  showLines(std::string("Backup restored."), std::nullopt);
}

}  // namespace tintwell::views::settings

/*
 * Connects the settings groups to the model and to Qt's file dialogs. forModel fills a
 * SettingsGroupActions with lambdas that forward to the model, and with the three panel functions.
 * Each panel function sets up its own QFileDialog and passes it to openPanel, which shows it
 * without blocking and later turns its outcome into a FilePick for the caller's callback.
 */
#include "views/settings/settings_groups_actions.hpp"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

#include "model/tintwell_view_model.hpp"
#include "store/tintwell_backup.hpp"
#include "studio_import/studio_log_import.hpp"
#include "views/kit/text_helpers.hpp"

namespace tintwell::views::settings {

namespace {

std::filesystem::path localPath(const QString& file) {
  return std::filesystem::path(file.toStdString());
}

// A window-modal dialog that reports its outcome once and then deletes itself.
void openPanel(QFileDialog* dialog, std::function<void(FilePick)> done) {
  // The dialog is created with new and nobody keeps a pointer to it, so this attribute is what
  // frees it. Qt deletes it later from the event loop, which leaves it readable in the handler
  // below.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  // finished is emitted for accepting and for cancelling alike, so the callback hears about both.
  QObject::connect(dialog, &QFileDialog::finished, dialog,
                   [dialog, done = std::move(done)](int result) {
                     // An empty pick already means cancelled; files are added only after Accepted.
                     FilePick pick;
                     if (result == QDialog::Accepted) {
                       for (const QString& file : dialog->selectedFiles()) {
                         pick.files.push_back(localPath(file));
                       }
                     }
                     if (done) done(std::move(pick));
                   });
  // open returns at once, so the callback runs after the calling function has ended and must not
  // refer to that function's local variables.
  dialog->open();
}

QString backupExtension() {
  return fromUtf8(store::TintwellBackup::fileExtension);
}

QString backupFilter() {
  // Gives "Tintwell backup (*.tintwellbackup)". The dot is written here, so the extension itself
  // has to come without one.
  return QStringLiteral("Tintwell backup (*.") + backupExtension() + u')';
}

}  // namespace

QStringList logArchiveFilters() {
  // One filter for every kind of file the import reads, so that none is hidden at first.
  return {QStringLiteral("Studio logs (*.log *.txt *.gz *.zip)"), QStringLiteral("All files (*)")};
}

void openLogArchivePanel(QWidget* parent, std::function<void(FilePick)> done) {
  auto* dialog = new QFileDialog(parent, QStringLiteral("Import Studio logs"), QDir::homePath());
  dialog->setObjectName(QStringLiteral("logArchivePanel"));
  // ExistingFiles allows several archives in one pick, where the restore panel's ExistingFile
  // allows one.
  dialog->setFileMode(QFileDialog::ExistingFiles);
  const QStringList filters = logArchiveFilters();
  dialog->setNameFilters(filters);
  dialog->selectNameFilter(filters.front());
  openPanel(dialog, std::move(done));
}

void openBackupFilePanel(QWidget* parent, std::function<void(FilePick)> done) {
  auto* dialog = new QFileDialog(parent, QStringLiteral("Restore backup"), QDir::homePath());
  dialog->setObjectName(QStringLiteral("backupFilePanel"));
  dialog->setFileMode(QFileDialog::ExistingFile);
  // The backup type comes first and is the one shown at the start; JSON files appear once the user
  // switches the filter.
  dialog->setNameFilters({backupFilter(), QStringLiteral("JSON (*.json)")});
  openPanel(dialog, std::move(done));
}

void openBackupSavePanel(QWidget* parent, const std::string& proposedName,
                         std::function<void(FilePick)> done) {
  auto* dialog = new QFileDialog(parent, QStringLiteral("Save backup"), QDir::homePath());
  dialog->setObjectName(QStringLiteral("backupSavePanel"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile accepts a name that does not exist yet, as a new backup needs.
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilter(backupFilter());
  // Added when the typed name has no suffix: "july" is saved as "july.tintwellbackup".
  dialog->setDefaultSuffix(backupExtension());
  dialog->selectFile(fromUtf8(proposedName));
  openPanel(dialog, std::move(done));
}

// The lambdas hold the model by reference, so it must outlive the returned object and its copies.
// temporaryDirectory, by contrast, is read once here and does not follow later changes.
SettingsGroupActions SettingsGroupActions::forModel(model::TintwellViewModel& model) {
  SettingsGroupActions a;
  a.setAllowCartridgeRefillReset = [&model](bool on) { model.setAllowCartridgeRefillReset(on); };
  a.setSuppressInkLowAlerts = [&model](bool on) { model.setSuppressInkLowAlerts(on); };
  a.setHideNozzleChecksInJobs = [&model](bool on) { model.setHideNozzleChecksInJobs(on); };
  // The alerts are worked out again at once: a low item silenced until now comes back.
  a.resetDismissedInkSupplyAlerts = [&model] {
    // The reset has to come first: alerts worked out before it would still leave the silenced
    // items out.
    model.resetDismissedInkSupplyAlerts();
    model.refreshInkSupplyAlerts();
  };
  a.startStudioSync = [&model] { model.startStudioSync(false, true, Microseconds::zero()); };
  a.clearStudioSyncStatus = [&model] { model.clearStudioSyncStatus(); };
  a.importStudioArchives = [&model](std::vector<std::filesystem::path> files) {
    model.importStudioArchives(std::move(files));
  };
  a.clearStudioArchiveImportStatus = [&model] { model.clearStudioArchiveImportStatus(); };
  a.exportBackup = [&model](const std::filesystem::path& file) { model.exportBackup(file); };
  a.pickLogArchives = openLogArchivePanel;
  a.pickBackupFile = openBackupFilePanel;
  a.pickBackupDestination = openBackupSavePanel;
  // A whole backup waits there while the save panel is open: only the user may read it.
  a.temporaryDirectory = model.privateFilesDirectory();
  return a;
}

}  // namespace tintwell::views::settings

/*
 * Shows the state of the history and the Studio log import, and passes the user's requests on
 * through the action callbacks. The section stores only two texts of its own, the panel's failure
 * and the last failed clear; everything else is read from the model anew in rebuild(). Handlers
 * therefore change state first and call rebuild() last. Progress made in the model later appears
 * only when rebuild() is called again.
 */
#include "views/settings/history_section.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "studio_import/studio_logs_directory.hpp"
#include "views/kit/text_helpers.hpp"
#include "views/settings/refill_alert_sections.hpp"
#include "views/settings/settings_groups_descriptions.hpp"
#include "views/settings/settings_section_kit.hpp"

namespace tintwell::views::settings {

namespace {

// Escaping keeps a folder name from being read as markup: "R&D" goes in as "R&amp;D" and is
// displayed as "R&D".
QString code(const QString& text) {
  return QStringLiteral("<code>") + text.toHtmlEscaped() + QStringLiteral("</code>");
}

// No text hides the line, so it takes no room in the layout. A present but empty text still shows
// the line.
void showLine(QLabel& line, const std::optional<std::string>& text) {
  line.setVisible(text.has_value());
  line.setText(text ? fromUtf8(*text) : QString());
}

}  // namespace

QString studioLogsHelpHtml(const std::filesystem::path& folder) {
  // The user's own home folder is written as "~"; a folder elsewhere (a data folder given on
  // the command line) stands in full.
  const QString shown = fromUtf8(folderWithTilde(folder, realHomeDirectory()));
  return QStringLiteral("Tintwell auto-imports xTool Studio\u2019s live log folder on launch (") +
         code(shown) + QStringLiteral("). Only new or changed ") +
         code(QStringLiteral("main.log")) +
         QStringLiteral(
             " files are read; Jobs, Cartridges, and Alerts merge by existing keys so repeats "
             "do not duplicate. You can also sync now or pick an exported ") +
         code(QStringLiteral(".gz")) + QStringLiteral(" / ") + code(QStringLiteral(".zip")) +
         QStringLiteral(" archive.");
}

HistorySection::HistorySection(model::TintwellViewModel& model, const SettingsGroupActions& actions,
                               std::function<void()> requestClearAll, QWidget* parent)
    : QWidget(parent),
      model_(model),
      actions_(actions),
      requestClearAll_(std::move(requestClearAll)) {
  setObjectName(QStringLiteral("historySection"));
  // Named `c` because a local called `column` would hide the function, which is called again below
  // for the inner blocks.
  auto* c = column(this, 8, 12);

  notSavedLine_ = wrappingLabel(QString(), views::font(TextStyle::caption), Palette::critical());
  notSavedLine_->setObjectName(QStringLiteral("historyNotSavedLine"));
  notSavedLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  c->addWidget(notSavedLine_);

  nozzle_ = new NozzleCheckBlock(model, actions);
  c->addWidget(nozzle_);

  auto* studio = new QWidget;
  studio->setObjectName(QStringLiteral("studioLogsBlock"));
  auto* studioColumn = column(studio, 0, 8);
  // The folder is read once, here; rebuild() does not renew this text.
  auto* help = helpText(studioLogsHelpHtml(model.studioLogsDirectory()));
  help->setObjectName(QStringLiteral("studioLogsHelp"));
  // States the format outright instead of leaving QLabel to detect the markup from the text.
  help->setTextFormat(Qt::RichText);
  studioColumn->addWidget(help);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  // Both buttons start without a label, since theirs changes with the running work and comes from
  // studioBlock() in rebuild().
  sync_ = new QPushButton;
  sync_->setObjectName(QStringLiteral("syncStudioButton"));
  import_ = new QPushButton;
  import_->setObjectName(QStringLiteral("importArchiveButton"));
  buttons->addWidget(sync_);
  buttons->addWidget(import_);
  buttons->addStretch(1);
  studioColumn->addLayout(buttons);
  connect(sync_, &QPushButton::clicked, this, &HistorySection::syncStudioLogs);
  connect(import_, &QPushButton::clicked, this, &HistorySection::pickLogArchive);

  status_ = wrappingLabel(QString(), views::font(TextStyle::caption), Palette::secondaryText());
  status_->setObjectName(QStringLiteral("studioStatusLine"));
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  studioColumn->addWidget(status_);
  error_ = wrappingLabel(QString(), views::font(TextStyle::caption), Palette::critical());
  error_->setObjectName(QStringLiteral("studioErrorLine"));
  studioColumn->addWidget(error_);
  c->addWidget(studio);

  auto* clear = new QWidget;
  clear->setObjectName(QStringLiteral("clearHistoryBlock"));
  auto* clearColumn = column(clear, 0, 8);
  clearColumn->addWidget(helpText(
      QStringLiteral("Clear Activity, Jobs, Cartridges, Alerts, Ink Supply stock, and setup "
                     "date. Printer address and pairing stay. Ink costs reset to defaults.")));
  clearAll_ = destructiveButtonRow(*clearColumn, QStringLiteral("Clear all"),
                                   QStringLiteral("clearAllButton"));
  connect(clearAll_, &QPushButton::clicked, this, [this] {
    if (requestClearAll_) requestClearAll_();
  });
  clearErrorLine_ = wrappingLabel(QString(), views::font(TextStyle::caption), Palette::critical());
  clearErrorLine_->setObjectName(QStringLiteral("clearErrorLine"));
  clearColumn->addWidget(clearErrorLine_);
  c->addWidget(clear);
  // Height the layout gives beyond what the wrapped texts need goes below the content.
  c->addStretch(1);

  // Has to come last: rebuild() dereferences every widget pointer set above, and showing a label
  // that has no parent yet would open it as a window of its own.
  rebuild();
}

void HistorySection::rebuild() {
  showLine(*notSavedLine_, model_.historyNotSaved());
  nozzle_->rebuild();

  StudioBlockState state;
  state.syncing = model_.isSyncingStudioLogs();
  state.importing = model_.isImportingStudioArchives();
  state.importStatus = model_.studioArchiveImportStatus();
  state.syncStatus = model_.studioSyncStatus();
  state.syncFailed = model_.studioSyncFailed();
  // A failure of the panel takes precedence over the model's import error, as there is one line
  // for both. It hides the model's error until pickError_ is reset by the next sync or pick.
  state.importError = pickError_ ? pickError_ : model_.studioArchiveImportError();
  // Labels, enabled states and texts are all decided from this one snapshot, so the two buttons
  // and their lines cannot contradict each other.
  const StudioBlock block = studioBlock(state);
  sync_->setText(fromUtf8(block.syncLabel));
  sync_->setEnabled(block.syncEnabled);
  import_->setText(fromUtf8(block.importLabel));
  import_->setEnabled(block.importEnabled);
  showLine(*status_, block.status);
  setTextColor(*status_, color(block.statusRole));
  showLine(*error_, block.error);

  clearAll_->setEnabled(clearAllEnabled(clearableContent(model_)));
  showLine(*clearErrorLine_, clearError_);
}

void HistorySection::syncStudioLogs() {
  // The old outcomes are cleared before the sync starts; afterwards, the same calls could wipe
  // what the new run has already reported. Each action is tested first because calling an empty
  // std::function throws.
  pickError_.reset();
  if (actions_.clearStudioArchiveImportStatus) actions_.clearStudioArchiveImportStatus();
  if (actions_.clearStudioSyncStatus) actions_.clearStudioSyncStatus();
  if (actions_.startStudioSync) actions_.startStudioSync();
  rebuild();
}

void HistorySection::pickLogArchive() {
  pickError_.reset();
  // A failure is what stands alone in the import lines, so clearing it leaves no summary
  // behind.
  if (model_.studioArchiveImportError() && actions_.clearStudioArchiveImportStatus) {
    actions_.clearStudioArchiveImportStatus();
  }
  // Redraws before the panel opens, so that an old error is not left standing behind it.
  rebuild();
  if (!actions_.pickLogArchives) return;
  // The panel may answer after this section has been destroyed. QPointer turns null by then and
  // the answer is dropped, where a captured `this` would dangle.
  QPointer<HistorySection> self(this);
  actions_.pickLogArchives(window(), [self](FilePick pick) {
    if (self) self->handleLogArchivePick(std::move(pick));
  });
}

// Three outcomes: an error is kept for the import line, picked files go to the import, and a
// cancelled panel, with neither, only redraws.
void HistorySection::handleLogArchivePick(FilePick pick) {
  if (pick.error) {
    pickError_ = std::move(pick.error);
    // The summary of an earlier import would otherwise stand beside the new error as if both
    // belonged to the same pick.
    if (model_.studioArchiveImportStatus() && actions_.clearStudioArchiveImportStatus) {
      actions_.clearStudioArchiveImportStatus();
    }
  } else if (!pick.files.empty() && actions_.importStudioArchives) {
    // Read and parsed off the main thread, merged here when done.
    actions_.importStudioArchives(std::move(pick.files));
  }
  rebuild();
}

void HistorySection::showClearError(std::optional<std::string> error) {
  clearError_ = std::move(error);
  rebuild();
}

}  // namespace tintwell::views::settings

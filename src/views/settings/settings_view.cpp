/*
 * Lays out a scrolling column of disclosure groups above a fixed footer and carries values between
 * the section widgets, form_ and the model. The address, prices and setup date wait in form_ until
 * applyEdits() hands them over; the remaining sections are given the model and its actions
 * directly. rebuild() first lets the form follow the model, then redraws sections, Save and
 * summaries from the result. Disconnecting, clearing and restoring share one confirmation box, and
 * their work runs in its callbacks, after the method that opened it has returned.
 */
#include "views/settings/settings_view.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "views/kit/disclosure_section.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/text_helpers.hpp"
#include "views/settings/backup_section.hpp"
#include "views/settings/form_sections.hpp"
#include "views/settings/history_section.hpp"
#include "views/settings/refill_alert_sections.hpp"

namespace tintwell::views::settings {

namespace {

// Indexed by the numeric value of SettingsGroup, so index 4 is refill and reads "Cartridge
// refills". A group added without a title here would still compile, with a null entry and an empty
// heading.
constexpr std::array<const char*, settingsGroupCount> groupTitles = {
    "Printer settings",  "Display",        "Initial setup", "Ink cartridge costs",
    "Cartridge refills", "Ink Low alerts", "History",       "Backup & restore"};

// Object names in the same order as the titles: index 6 pairs "History" with "historyGroup".
constexpr std::array<const char*, settingsGroupCount> groupNames = {
    "printerGroup", "displayGroup",   "setupDateGroup", "inkCostsGroup",
    "refillGroup",  "inkAlertsGroup", "historyGroup",   "backupGroup"};

}  // namespace

QString thisComputerText() {
#ifdef __APPLE__
  return QStringLiteral("this Mac");
#else
  return QStringLiteral("this computer");
#endif
}

// The lambdas hold the model by reference, so the returned actions must not be used after the
// model is gone.
SettingsActions SettingsView::modelActions(model::TintwellViewModel& model) {
  SettingsActions actions;
  actions.saveAddressAndConnect = [&model](std::string_view a) { model.saveAddressAndConnect(a); };
  actions.forgetPrinter = [&model] { model.forgetPrinter(); };
  actions.setCartridgeCosts = [&model](InkPriceTable costs) {
    model.setCartridgeCosts(std::move(costs));
  };
  actions.setInitialSetupDate = [&model](std::optional<Instant> d) {
    model.setInitialSetupDate(d);
  };
  actions.setTemperatureUnit = [&model](TemperatureUnit unit) { model.setTemperatureUnit(unit); };
  actions.clearHistory = [&model] { model.clearHistory(); };
  // The restore takes a completion callback, which is moved on to the model along with the file
  // path.
  actions.restoreBackup = [&model](const std::filesystem::path& f, model::BackupRestoreDone done) {
    model.restoreBackup(f, std::move(done));
  };
  actions.groups = SettingsGroupActions::forModel(model);
  return actions;
}

SettingsView::SettingsView(model::TintwellViewModel& model, const model::Clock& clock,
                           QWidget* parent)
    : SettingsView(model, clock, modelActions(model), parent) {}

// The order of the steps matters. The sections and the footer have to exist before the first
// rebuild(), which dereferences the section pointers and save_ without checking them.
SettingsView::SettingsView(model::TintwellViewModel& model, const model::Clock& clock,
                           SettingsActions actions, QWidget* parent)
    : QWidget(parent), model_(model), clock_(clock), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("settingsView"));
  setMinimumSize(smallestSize);
  resize(defaultSize);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("settingsScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The page takes the width of the viewport. With the horizontal bar switched off, anything wider
  // could not be scrolled into view.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);

  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  // The same palette goes on the page and on the viewport behind it, so no strip of another colour
  // shows where the page does not cover the viewport.
  QPalette background = page->palette();
  background.setColor(QPalette::Window, Palette::pageBackground());
  page->setPalette(background);
  scroll->viewport()->setAutoFillBackground(true);
  scroll->viewport()->setPalette(background);
  scroll->setWidget(page);

  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(20);

  // Position i stands for the same group in contents, groupTitles, groupNames and groups_. Moving
  // a group means changing all of them together with the enum.
  const std::array<QWidget*, settingsGroupCount> contents = buildSections();
  for (std::size_t i = 0; i < settingsGroupCount; ++i) {
    auto* section = new DisclosureSection(QString::fromUtf8(groupTitles[i]));
    section->setObjectName(QString::fromUtf8(groupNames[i]));
    section->setContentWidget(contents[i]);
    groups_[i] = section;
    column->addWidget(section);
  }
  // Takes up the spare height, so collapsed groups stay packed at the top instead of spreading
  // out.
  column->addStretch(1);
  // Save and Cancel stay in sight below the scrolling groups, at every window size.
  outer->addWidget(buildFooter());

  // form_ has not been loaded yet, so this shows its initial values; rebuild() then brings in the
  // stored ones through followModel().
  showFormValues();
  rebuild();
}

// Relies on the enumerators running from 0 without gaps: history is 6 and gives groups_[6]. The
// entries are null until the constructor's loop has filled them.
DisclosureSection* SettingsView::group(SettingsGroup which) const {
  return groups_[static_cast<std::size_t>(which)];
}

std::array<QWidget*, settingsGroupCount> SettingsView::buildSections() {
  // Price and date edits change only the heading summaries, so the light refresh is enough for
  // them. None of these callbacks may run while the sections are being built: groups_ is filled
  // after this method returns, and refreshSummaries() dereferences its entries.
  const auto refresh = [this] { refreshSummaries(); };
  // An address edit needs the full rebuild(), because whether Save is enabled depends on the
  // address in the form.
  printer_ = new PrinterSection(
      model_, form_, [this] { rebuild(); }, [this] { requestDisconnect(); });
  display_ = new DisplaySection(model_, actions_.setTemperatureUnit);
  setupDate_ = new SetupDateSection(form_, clock_, refresh);
  inkCosts_ = new InkCostsSection(form_, refresh);
  refill_ = new RefillSection(model_, actions_.groups);
  inkAlerts_ = new InkAlertsSection(model_, actions_.groups);
  history_ = new HistorySection(model_, actions_.groups, [this] { requestClearAll(); });
  // The backup section reaches the page only through these hooks: it can have pending edits
  // applied, have the fields reloaded, ask for a confirmed restore and report its status.
  BackupPageHooks hooks;
  hooks.applyEdits = [this] { applyEdits(); };
  hooks.reloadFields = [this] { loadFromModel(); };
  hooks.requestRestore = [this](const std::filesystem::path& file) { requestRestore(file); };
  // The status is kept in form_ so that every later refreshSummaries() can show it again, not just
  // the one started here.
  hooks.statusChanged = [this](const std::optional<std::string>& status) {
    form_.backupStatus = status;
    refreshSummaries();
  };
  backup_ = new BackupSection(clock_, actions_.groups, actions_.restoreBackup, std::move(hooks));
  // Must match the order of SettingsGroup, since the constructor pairs these widgets with titles
  // and names by position.
  return {printer_, display_, setupDate_, inkCosts_, refill_, inkAlerts_, history_, backup_};
}

// Besides returning the footer, this sets save_, which rebuild() needs. The footer has no parent
// until the constructor adds it to the outer layout.
QWidget* SettingsView::buildFooter() {
  auto* footer = new QWidget;
  footer->setObjectName(QStringLiteral("settingsFooter"));
  // A fixed height policy keeps the footer at its natural height, so extra window height goes to
  // the scroll area.
  footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // On the page colour, with a hairline where the content scrolls under it.
  footer->setAutoFillBackground(true);
  QPalette bar = footer->palette();
  bar.setColor(QPalette::Window, Palette::pageBackground());
  footer->setPalette(bar);
  // The hairline is a frameless widget one pixel high, filled with the card stroke colour.
  auto* rule = new QFrame(footer);
  rule->setObjectName(QStringLiteral("settingsFooterRule"));
  rule->setFrameShape(QFrame::NoFrame);
  rule->setFixedHeight(1);
  rule->setAutoFillBackground(true);
  QPalette line = rule->palette();
  line.setColor(QPalette::Window, Palette::cardStroke());
  rule->setPalette(line);
  // No margins at this level, so the hairline spans the full width; the button row below it brings
  // its own 24 pixel side margins.
  auto* bands = new QVBoxLayout(footer);
  bands->setContentsMargins(0, 0, 0, 0);
  bands->setSpacing(0);
  bands->addWidget(rule);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(24, 12, 24, 12);
  row->setSpacing(12);
  bands->addLayout(row);
  row->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("cancelButton"));
  save_ = new QPushButton(QStringLiteral("Save"));
  save_->setObjectName(QStringLiteral("saveButton"));
  save_->setDefault(true);
  // The %1 is replaced by the highlight colour's name in #rrggbb form. The disabled rule is
  // spelled out because the first rule's white text and highlight would otherwise apply to a
  // disabled button too.
  save_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 5px;"
                     " padding: 4px 16px; }"
                     "QPushButton:disabled { background: rgba(255, 255, 255, 0.12);"
                     " color: rgba(255, 255, 255, 0.35); }")
          .arg(selectionHighlight().name()));
  row->addWidget(cancel);
  row->addWidget(save_);
  // Cancel only asks to be closed. The edits stay in form_ until loadFromModel() runs at the next
  // opening.
  connect(cancel, &QPushButton::clicked, this, &SettingsView::closeRequested);
  connect(save_, &QPushButton::clicked, this, &SettingsView::save);
  return footer;
}

// Names the model properties this page draws from, its sections' included. A section that starts
// reading another property needs it listed here, or the page can go on showing an old value.
model::ModelPropertySet SettingsView::dependencies() const {
  using P = model::ModelProperty;
  return {P::host,
          P::snapshot,
          P::hasPairingToken,
          P::temperatureUnit,
          P::cartridgeCosts,
          P::initialSetupDate,
          P::allowCartridgeRefillReset,
          P::suppressInkLowAlerts,
          P::completedJobs,
          P::cartridgeChanges,
          P::alarmHistory,
          P::hideNozzleChecksInJobs,
          P::inkSupplyAlertLevel,
          P::dismissedInkSupplyAlerts,
          P::studioSyncStatus,
          P::isSyncingStudioLogs,
          P::isImportingStudioArchives,
          P::studioArchiveImportStatus,
          P::studioArchiveImportError,
          P::events,
          P::cartridgeInventoryOnHand,
          P::maintenanceCounterSamples,
          P::cartridgeRefillResets,
          P::historyNotSaved};
}

// followModel() has to come first: the Save state and the summaries read the form, and would
// otherwise be worked out from values the model has already replaced. The price and date sections
// are not rebuilt here; their fields are rewritten by showFormValues() when the form changed.
void SettingsView::rebuild() {
  followModel();
  printer_->rebuild();
  // Compares the address being edited with the stored host, so this has to be worked out again
  // when either one changes.
  save_->setEnabled(saveEnabled(form_.address(), model_.host()));
  display_->rebuild();
  refill_->rebuild();
  inkAlerts_->rebuild();
  history_->rebuild();
  refreshSummaries();
}

// Address, setup date and prices are summarised from the form, so unsaved edits already show in
// the headings. The backup line uses the last reported status, and the others read the model.
void SettingsView::refreshSummaries() {
  const auto summary = [this](SettingsGroup which, const std::string& text) {
    group(which)->setSummary(fromUtf8(text));
  };
  summary(SettingsGroup::printer, printerSummary(form_.address(), model_.host()));
  summary(SettingsGroup::display, displaySummary(model_.temperatureUnit()));
  summary(SettingsGroup::setupDate, setupDateSummary(form_.setupDate()));
  summary(SettingsGroup::inkCosts, inkCostsSummary(form_.parsedCosts()));
  summary(SettingsGroup::refill, refillSummary(model_.allowCartridgeRefillReset()));
  summary(SettingsGroup::inkAlerts, inkAlertsSummary(model_.suppressInkLowAlerts()));
  summary(SettingsGroup::history,
          historySummary(model_.completedJobs().size(), model_.cartridgeChanges().size(),
                         model_.alarmHistory().size()));
  summary(SettingsGroup::backup, backupSummary(form_.backupStatus));
}

// Copies the form into the three sections with editable fields. It does not read the model, so the
// form has to be brought up to date first.
void SettingsView::showFormValues() {
  printer_->showFormValues();
  inkCosts_->showFormValues();
  setupDate_->showFormValues();
}

// The widgets are rewritten only when follow() returns true, so a redraw that changes no form
// value leaves the fields alone.
void SettingsView::followModel() {
  // The fields the user has not touched show what the model holds now.
  if (form_.follow(model_.host(), model_.cartridgeCosts(), model_.initialSetupDate())) {
    showFormValues();
  }
}

// Unlike followModel(), this replaces edited fields as well, and redraws whether or not anything
// differed.
void SettingsView::loadFromModel() {
  form_.load(model_.host(), model_.cartridgeCosts(), model_.initialSetupDate());
  showFormValues();
  rebuild();
}

// Spontaneous show events come from the window system, the others from a show call in the program.
// The latter start from the stored values, which also discards whatever a cancelled visit left in
// the form.
void SettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window coming back from the dock or taskbar keeps the edits in progress.
  if (!event->spontaneous()) loadFromModel();
}

void SettingsView::applyEdits() {
  // The edited prices go over the stored table as it stands now, even before the page has
  // redrawn from the model's last change.
  followModel();
  // Saving goes through actions_ and not model_, so a view built with its own actions sends its
  // edits there.
  form_.save(actions_);
}

void SettingsView::save() {
  // The edits are handed over before the signal, because the host closes the window in response to
  // it.
  applyEdits();
  Q_EMIT closeRequested();
}

// Opens the box and returns at once; the answer arrives later through one of the two callbacks.
// Either callback may be empty, in which case that answer does nothing.
QMessageBox* SettingsView::confirm(const QString& name, const QString& title,
                                   const QString& message, const QString& actionText,
                                   std::function<void()> onConfirm,
                                   std::function<void()> onCancel) {
  // Only one confirmation is open at a time. Closing the old box counts as cancelling it, so its
  // onCancel runs here, before the new box exists.
  if (confirmation_) confirmation_->close();
  auto* box = new QMessageBox(this);
  box->setObjectName(name);
  // The box deletes itself after closing. confirmation_ is a QPointer and turns null by itself, so
  // nothing has to reset it.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setIcon(QMessageBox::Warning);
  box->setWindowTitle(title);
  box->setText(title);
  box->setInformativeText(message);
  QPushButton* action = box->addButton(actionText, QMessageBox::DestructiveRole);
  action->setObjectName(QStringLiteral("confirmButton"));
  makeDestructive(*action);
  QPushButton* cancel = box->addButton(QMessageBox::Cancel);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  // Enter and Escape both lead to Cancel, so the destructive action takes a deliberate choice.
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  // The choice is read from the clicked button, since the result code of a button added with
  // custom text is not a standard one. With this view as context, the callbacks no longer run once
  // the view is destroyed.
  connect(box, &QMessageBox::finished, this,
          [box, action, onConfirm = std::move(onConfirm), onCancel = std::move(onCancel)] {
            // Escape and closing the box count as Cancel.
            if (box->clickedButton() == action) {
              if (onConfirm) onConfirm();
            } else if (onCancel) {
              onCancel();
            }
          });
  confirmation_ = box;
  box->open();
  return box;
}

QMessageBox* SettingsView::confirmation() const {
  return confirmation_.data();
}

// Takes effect on confirmation, without waiting for Save.
void SettingsView::requestDisconnect() {
  confirm(QStringLiteral("disconnectConfirmation"), QStringLiteral("Disconnect printer?"),
          QStringLiteral("This clears the printer address and pairing token on ") +
              thisComputerText() +
              QStringLiteral(". History, Ink Supply, and other settings stay."),
          QStringLiteral("Disconnect"),
          [this] {
            // The form does the disconnecting and its address may change with it, so the printer
            // fields are written again before the redraw.
            form_.disconnect(actions_);
            printer_->showFormValues();
            rebuild();
          },
          {});
}

void SettingsView::requestClearAll() {
  confirm(QStringLiteral("clearAllConfirmation"), QStringLiteral("Clear all data?"),
          QStringLiteral("This removes every Activity event, completed job, cartridge "
                         "replacement, alarm, Ink Supply stock, and the initial setup date. "
                         "Printer address and pairing stay. Ink cartridge costs reset to the "
                         "defaults."),
          QStringLiteral("Clear all"),
          [this] {
            // A clear that fails changes nothing, and says why under its button.
            try {
              form_.clearAll(actions_);
              // Removes the message an earlier failed attempt may have left.
              history_->showClearError(std::nullopt);
            } catch (const std::exception& failure) {
              // The text is copied into a string because what() belongs to the exception, which
              // ends with this handler.
              history_->showClearError(std::string(failure.what()));
            }
            // Runs after success and failure alike, so the fields always match what the form holds
            // afterwards.
            showFormValues();
            rebuild();
          },
          {});
}

// The chosen path waits in form_.pendingRestore and is not captured by the callback. On
// confirmation the form passes the path to the inner lambda; on cancel it is dropped. If file B is
// picked while the box for A is open, confirm() closes that box and clears A, and then B is
// stored.
void SettingsView::requestRestore(const std::filesystem::path& file) {
  confirm(
      QStringLiteral("restoreConfirmation"), QStringLiteral("Restore backup?"),
      QStringLiteral("This replaces printer address, pairing, ink costs, Ink Supply stock, "
                     "setup date, Ink Usage options, refill resets, maintenance counters, "
                     "Activity, Jobs, Cartridges, and Alerts with the backup file. Current "
                     "data that is not in the backup is lost."),
      QStringLiteral("Restore"),
      [this] {
        // The backup group restores, and reports how it went.
        form_.confirmRestore(
            [this](const std::filesystem::path& file) { backup_->restoreBackup(file); });
        rebuild();
      },
      [this] { form_.pendingRestore.reset(); });
  // Only now: closing a restore confirmation still open forgets its own file.
  form_.pendingRestore = file;
}

}  // namespace tintwell::views::settings

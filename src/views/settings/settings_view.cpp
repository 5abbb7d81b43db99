/*
 * Builds one scrolling page of collapsible groups over a form_ that holds edits not yet saved. The
 * constructor creates the widgets, then showFormValues() copies form_ into the editable fields and
 * rebuild() copies model state into the rest. Typing goes the other way, from a field's signal
 * into form_, and save() hands form_ to actions_ before asking the host to close. loadFromModel()
 * refills form_ with the stored values when the page is shown. Disconnecting, clearing and
 * restoring pass through confirm(), whose message box answers later through callbacks.
 */
#include "views/settings/settings_view.hpp"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "base/local_date.hpp"
#include "views/disclosure_section.hpp"
#include "views/palette.hpp"
#include "views/segmented_control.hpp"
#include "views/settings/backup_section.hpp"
#include "views/settings/history_section.hpp"
#include "views/settings/refill_alert_sections.hpp"
#include "views/symbol_label.hpp"
#include "views/text_styles.hpp"
#include "views/wrapping_text.hpp"

namespace tintwell::views {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Labels paint with WindowText and push buttons with ButtonText, so setting both roles lets one
// helper serve either kind of widget.
void setTextColor(QWidget& widget, const QColor& color) {
  QPalette p = widget.palette();
  p.setColor(QPalette::WindowText, color);
  p.setColor(QPalette::ButtonText, color);
  widget.setPalette(p);
}

// PlainText keeps markup literal: a status message such as "<b>busy</b>" would show its tags
// instead of turning bold. The format stays with the label, so texts set later by rebuild() follow
// it too. The label has no parent until a layout on a widget adopts it.
QLabel* label(const QString& text, TextStyle style, const QColor& color,
              QFont::Weight weight = QFont::Normal) {
  auto* l = new QLabel(text);
  l->setTextFormat(Qt::PlainText);
  l->setFont(font(style, weight));
  setTextColor(*l, color);
  return l;
}

// A help text that wraps onto as many lines as it needs.
QLabel* helpText(const QString& text, TextStyle style = TextStyle::subheadline) {
  auto* l = label(text, style, Palette::secondaryText());
  setWrapping(*l);
  return l;
}

QVBoxLayout* contentColumn(QWidget* content) {
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(12);
  return column;
}

// Keeps the local calendar day and drops the time: 14:30 on 5 March becomes 5 March. Going back
// through dayStart() gives the start of that day, so a round trip through the date picker loses
// the 14:30.
QDate qDate(Instant instant) {
  const LocalDate day = localDate(instant);
  return QDate(day.year, day.month, day.day);
}

// An invalid date gives nullopt, which the date picker's handler treats as no change.
std::optional<Instant> dayStart(const QDate& date) {
  if (!date.isValid()) return std::nullopt;
  return startOfLocalDay(LocalDate{date.year(), date.month(), date.day()});
}

// Red while it can be pressed, grey while it cannot.
void makeDestructive(QPushButton& button) {
  QPalette p = button.palette();
  // The colour is set group by group because setColor() without a group would also cover the
  // disabled state, and a button that cannot be pressed would stay red.
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::ButtonText, Palette::critical());
  }
  p.setColor(QPalette::Disabled, QPalette::ButtonText, Palette::unknown());
  button.setPalette(p);
}

// Entry i belongs to the SettingsGroup whose value is i, and the same holds for groupNames and for
// the builders in the constructor. Index 3, for example, joins inkCosts, "Ink cartridge costs",
// "inkCostsGroup" and buildInkCostsSection(). A new group needs an entry at the same position in
// each; an array with too few entries still compiles and ends in null pointers.
constexpr std::array<const char*, settingsGroupCount> groupTitles = {
    "Printer settings",  "Display",        "Initial setup", "Ink cartridge costs",
    "Cartridge refills", "Ink Low alerts", "History",       "Backup & restore"};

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

// The lambdas hold the model by reference, so the model must outlive the returned actions and
// every copy of them, including the copies handed to the nested sections.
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
  actions.restoreBackup = [&model](const std::filesystem::path& f) { model.restoreBackup(f); };
  actions.groups = SettingsGroupActions::forModel(model);
  return actions;
}

SettingsView::SettingsView(model::TintwellViewModel& model, const model::Clock& clock,
                           QWidget* parent)
    : SettingsView(model, clock, modelActions(model), parent) {}

// Nothing here reads the stored address, prices or date. They arrive with the first show event,
// through loadFromModel().
SettingsView::SettingsView(model::TintwellViewModel& model, const model::Clock& clock,
                           SettingsActions actions, QWidget* parent)
    : QWidget(parent), model_(model), clock_(clock), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("settingsView"));
  setMinimumSize(480, 360);
  resize(560, 640);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("settingsScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The page takes the width of the viewport. With the horizontal bar switched off, long texts
  // have to wrap within that width rather than scroll sideways.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);

  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  QPalette background = page->palette();
  background.setColor(QPalette::Window, Palette::pageBackground());
  page->setPalette(background);
  scroll->viewport()->setAutoFillBackground(true);
  scroll->viewport()->setPalette(background);
  scroll->setWidget(page);

  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(20);

  using Builder = QWidget* (SettingsView::*)();
  const std::array<Builder, settingsGroupCount> builders = {
      &SettingsView::buildPrinterSection,   &SettingsView::buildDisplaySection,
      &SettingsView::buildSetupDateSection, &SettingsView::buildInkCostsSection,
      &SettingsView::buildRefillSection,    &SettingsView::buildInkAlertsSection,
      &SettingsView::buildHistorySection,   &SettingsView::buildBackupSection};
  // Each builder returns a content widget and, on the way, fills the member pointers that
  // rebuild() and showFormValues() use later. groups_ is filled in enum order, so group() can
  // index it directly.
  for (std::size_t i = 0; i < settingsGroupCount; ++i) {
    auto* section = new DisclosureSection(QString::fromUtf8(groupTitles[i]));
    section->setObjectName(QString::fromUtf8(groupNames[i]));
    section->setContentWidget((this->*builders[i])());
    groups_[i] = section;
    column->addWidget(section);
  }
  column->addStretch(1);
  column->addWidget(buildFooter());

  // These two calls come last because they dereference what was built above: the fields, all
  // entries of groups_ for the summaries, and save_, which exists only after buildFooter().
  showFormValues();
  rebuild();
}

DisclosureSection* SettingsView::group(SettingsGroup which) const {
  return groups_[static_cast<std::size_t>(which)];
}

QWidget* SettingsView::buildPrinterSection() {
  auto* content = new QWidget;
  auto* column = contentColumn(content);
  column->addWidget(helpText(QStringLiteral(
      "Tintwell reads an xTool O1 Omni on your local network. Enter the printer\u2019s IP "
      "address. First-time pairing uses the Set up printer sheet.")));

  address_ = new QLineEdit;
  address_->setObjectName(QStringLiteral("addressField"));
  address_->setPlaceholderText(QStringLiteral("192.168.1.20"));
  column->addWidget(address_);
  // textEdited fires for typing but not for setText(), so showFormValues() can fill the field
  // without writing back into form_. The full rebuild() is needed because Save, Disconnect and the
  // printer summary all depend on the typed address.
  connect(address_, &QLineEdit::textEdited, this, [this](const QString& text) {
    form_.address = text.toStdString();
    rebuild();
  });

  pairingHint_ = new SymbolLabel(
      QStringLiteral("button.programmable"),
      QStringLiteral("Press the button on the printer. Tintwell waits about a minute, then "
                     "stores the pairing token on ") +
          thisComputerText() + u'.');
  pairingHint_->setObjectName(QStringLiteral("pairingHint"));
  pairingHint_->setTextFont(views::font(TextStyle::subheadline));
  pairingHint_->setColor(Palette::primaryText());
  pairingHint_->textLabel()->setWordWrap(true);
  column->addWidget(pairingHint_);

  // Starts empty; rebuild() fills it from the snapshot's status message.
  statusMessage_ = label(QString(), TextStyle::caption, Palette::secondaryText());
  statusMessage_->setObjectName(QStringLiteral("statusMessage"));
  statusMessage_->setWordWrap(true);
  // An empty message keeps its line.
  statusMessage_->setMinimumHeight(QFontMetrics(statusMessage_->font()).height());
  column->addWidget(statusMessage_);

  column->addWidget(helpText(QStringLiteral(
      "Disconnect clears only the address and pairing. History and other settings stay.")));

  disconnect_ = new QPushButton(QStringLiteral("Disconnect printer"));
  disconnect_->setObjectName(QStringLiteral("disconnectButton"));
  makeDestructive(*disconnect_);
  auto* row = new QHBoxLayout;
  row->addWidget(disconnect_);
  row->addStretch(1);
  column->addLayout(row);
  connect(disconnect_, &QPushButton::clicked, this, &SettingsView::requestDisconnect);
  return content;
}

QWidget* SettingsView::buildDisplaySection() {
  auto* content = new QWidget;
  auto* column = contentColumn(content);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(
      label(QStringLiteral("Temperature units"), TextStyle::body, Palette::primaryText()));
  unitPicker_ = new SegmentedControl(
      {QStringLiteral("Celsius (\u00b0C)"), QStringLiteral("Fahrenheit (\u00b0F)")});
  unitPicker_->setObjectName(QStringLiteral("temperatureUnitPicker"));
  row->addWidget(unitPicker_, 1);
  column->addLayout(row);
  // Index 1 means Fahrenheit and any other index Celsius, the same mapping that rebuild() uses in
  // reverse. The choice goes straight to the action without passing through form_, so Cancel does
  // not undo it. The action may be an empty function when the caller supplied its own set, hence
  // the test.
  connect(unitPicker_, &SegmentedControl::currentIndexChanged, this, [this](int index) {
    const auto unit = index == 1 ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius;
    if (actions_.setTemperatureUnit) actions_.setTemperatureUnit(unit);
  });
  column->addWidget(helpText(
      QStringLiteral("Applies to the ambient and print head temperatures on the Dashboard. The "
                     "printer reports Celsius; Fahrenheit is converted for display only. "
                     "Changes apply immediately."),
      TextStyle::caption));
  return content;
}

QWidget* SettingsView::buildSetupDateSection() {
  auto* content = new QWidget;
  auto* column = contentColumn(content);
  column->addWidget(helpText(QStringLiteral(
      "The setup date is used to calculate the ink left in each tank until a cartridge change "
      "is detected for that tank. After a change (live or from Studio import), the "
      "replacement date is used instead.")));

  // The setup date has two alternative rows, this one for no date and dateSet_ for a chosen one.
  // showSetupDate() shows whichever matches form_.setupDate, so code that changes the date must
  // call it.
  dateUnset_ = new QWidget;
  dateUnset_->setObjectName(QStringLiteral("setupDateUnset"));
  auto* unset = new QHBoxLayout(dateUnset_);
  unset->setContentsMargins(0, 0, 0, 0);
  unset->addWidget(label(QStringLiteral("Setup date"), TextStyle::body, Palette::primaryText()));
  unset->addStretch(1);
  unset->addWidget(label(QStringLiteral("Not set"), TextStyle::body, Palette::secondaryText()));
  auto* choose = new QPushButton(QStringLiteral("Choose\u2026"));
  choose->setObjectName(QStringLiteral("chooseSetupDate"));
  unset->addWidget(choose);
  // Takes today from clock_ as a starting value, then swaps the rows so the picker appears with
  // that day. Only form_ changes; the model learns of the date through Save. The same holds for
  // Clear below.
  connect(choose, &QPushButton::clicked, this, [this] {
    form_.setupDate = startOfDay(clock_.now());
    showSetupDate();
    refreshSummaries();
  });
  column->addWidget(dateUnset_);

  dateSet_ = new QWidget;
  dateSet_->setObjectName(QStringLiteral("setupDateSet"));
  auto* set = new QHBoxLayout(dateSet_);
  set->setContentsMargins(0, 0, 0, 0);
  set->addWidget(label(QStringLiteral("Setup date"), TextStyle::body, Palette::primaryText()));
  set->addStretch(1);
  datePicker_ = new QDateEdit;
  datePicker_->setObjectName(QStringLiteral("setupDatePicker"));
  datePicker_->setCalendarPopup(true);
  // The C locale gives English month names whatever the system language, so a date reads like "5
  // Mar 2024".
  datePicker_->setLocale(QLocale::c());
  datePicker_->setDisplayFormat(QStringLiteral("d MMM yyyy"));
  set->addWidget(datePicker_);
  auto* clear = new QPushButton(QStringLiteral("Clear"));
  clear->setObjectName(QStringLiteral("clearSetupDate"));
  set->addWidget(clear);
  // Fires for programmatic changes as well as for the user's, unlike textEdited on the text
  // fields, so showSetupDate() has to block it. An invalid date leaves the earlier value in form_.
  connect(datePicker_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
    if (const auto start = dayStart(date)) form_.setupDate = *start;
    refreshSummaries();
  });
  connect(clear, &QPushButton::clicked, this, [this] {
    form_.setupDate.reset();
    showSetupDate();
    refreshSummaries();
  });
  column->addWidget(dateSet_);
  return content;
}

QWidget* SettingsView::buildInkCostsSection() {
  auto* content = new QWidget;
  auto* column = contentColumn(content);
  column->addWidget(helpText(QStringLiteral(
      "Enter what you pay for each cartridge. Volumes are fixed. Job ink cost uses these "
      "prices with the printer\u2019s usage figures.")));
  auto* rows = new QVBoxLayout;
  rows->setSpacing(8);
  for (const auto key : allInkCostKeys) {
    // An owned copy, because the handler below keeps it for as long as the field lives. The same
    // string is the key in form_.costTexts, costFields_ and perMilliliter_, and the ending of the
    // widgets' object names.
    const std::string raw(rawValue(key));
    const QString rawText = qs(raw);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(label(qs(displayName(key)), TextStyle::subheadline, Palette::primaryText(),
                           QFont::DemiBold));
    names->addWidget(
        label(rawText + QStringLiteral(" \u00b7 ") + qs(capacityText(cartridgeCapacityMl(key))),
              TextStyle::caption, Palette::secondaryText()));
    row->addLayout(names);
    row->addStretch(1);

    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("costField-") + rawText);
    field->setPlaceholderText(QStringLiteral("0.00"));
    field->setFixedWidth(90);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(field);
    // The text is stored as typed, even while it is not yet a valid price; form_.parsedCosts()
    // does the reading. Typing "12" stores "1" and then replaces it with "12". A full rebuild() is
    // not needed, since the state of Save depends on the address and not on prices.
    connect(field, &QLineEdit::textEdited, this, [this, raw](const QString& text) {
      form_.costTexts.insert_or_assign(raw, text.toStdString());
      showCostColumn();
      refreshSummaries();
    });

    auto* perMl = label(QStringLiteral(" "), TextStyle::caption2, Palette::secondaryText());
    // The fixed width keeps the price fields lined up while the text changes from row to row.
    // showCostColumn() supplies the real text.
    perMl->setObjectName(QStringLiteral("perMilliliter-") + rawText);
    perMl->setFixedWidth(72);
    perMl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(perMl);

    // The maps only point at the widgets; the page owns them through their parents. They are how
    // showFormValues() and showCostColumn() find the row for a key.
    costFields_.emplace(raw, field);
    perMilliliter_.emplace(raw, perMl);
    rows->addLayout(row);
  }
  column->addLayout(rows);
  return content;
}

// The section works on the model and its own group actions. The pointer is kept because rebuild()
// has to pass each refresh on to it.
QWidget* SettingsView::buildRefillSection() {
  refill_ = new RefillSection(model_, actions_.groups);
  return refill_;
}
QWidget* SettingsView::buildInkAlertsSection() {
  inkAlerts_ = new InkAlertsSection(model_, actions_.groups);
  return inkAlerts_;
}
QWidget* SettingsView::buildHistorySection() {
  // The section only asks for the clearing. The page runs it, because the confirmation, form_ and
  // the fields to refresh afterwards all live here.
  history_ = new HistorySection(model_, actions_.groups, [this] { requestClearAll(); });
  return history_;
}
QWidget* SettingsView::buildBackupSection() {
  // The hooks let the backup section reach the page's unsaved edits without knowing the form: it
  // can have them applied, have the fields reloaded, or ask for a restore, which then waits for
  // confirmation. A reported status is kept in form_ because refreshSummaries() reads it from
  // there.
  BackupPageHooks hooks;
  hooks.applyEdits = [this] { form_.save(actions_); };
  hooks.reloadFields = [this] { loadFromModel(); };
  hooks.requestRestore = [this](const std::filesystem::path& file) { requestRestore(file); };
  hooks.statusChanged = [this](const std::optional<std::string>& status) {
    form_.backupStatus = status;
    refreshSummaries();
  };
  backup_ = new BackupSection(clock_, actions_.groups, actions_.restoreBackup, std::move(hooks));
  return backup_;
}

QWidget* SettingsView::groupContent() {
  auto* content = new QWidget;
  contentColumn(content);
  return content;
}

QWidget* SettingsView::buildFooter() {
  auto* footer = new QWidget;
  footer->setObjectName(QStringLiteral("settingsFooter"));
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("cancelButton"));
  save_ = new QPushButton(QStringLiteral("Save"));
  save_->setObjectName(QStringLiteral("saveButton"));
  save_->setDefault(true);
  save_->setStyleSheet(QStringLiteral(
      "QPushButton { background: #007aff; color: white; border: none; border-radius: 5px;"
      " padding: 4px 16px; }"
      "QPushButton:disabled { background: rgba(255, 255, 255, 0.12);"
      " color: rgba(255, 255, 255, 0.35); }"));
  row->addWidget(cancel);
  row->addWidget(save_);
  // Cancel resets nothing itself. The edits stay in form_ until the page is next shown and
  // loadFromModel() replaces them.
  connect(cancel, &QPushButton::clicked, this, &SettingsView::closeRequested);
  connect(save_, &QPushButton::clicked, this, &SettingsView::save);
  return footer;
}

// Covers what rebuild() reads itself and what the nested sections it refreshes may need.
// cartridgeCosts and initialSetupDate are listed, yet rebuild() leaves those fields alone: only
// loadFromModel() reads the two from the model, so a change there does not overwrite what the user
// has typed.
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
          P::cartridgeRefillResets};
}

// Refreshes what follows the model and leaves the address, price and date fields untouched, so
// unsaved edits survive a model update. It also runs on every keystroke in the address field,
// where setText() would throw the cursor to the end.
void SettingsView::rebuild() {
  const auto& snapshot = model_.snapshot();
  pairingHint_->setVisible(snapshot.link == LinkPhase::pairing);
  statusMessage_->setText(qs(snapshot.statusMessage));
  disconnect_->setEnabled(
      disconnectEnabled(form_.address, model_.host(), model_.hasPairingToken()));
  save_->setEnabled(saveEnabled(form_.address, model_.host()));
  {
    // Without the blocker, moving the picker to the model's unit could run its handler and send
    // the same unit back as if the user had chosen it.
    const QSignalBlocker blocker(unitPicker_);
    unitPicker_->setCurrentIndex(model_.temperatureUnit() == TemperatureUnit::fahrenheit ? 1 : 0);
  }
  refill_->rebuild();
  inkAlerts_->rebuild();
  history_->rebuild();
  refreshSummaries();
}

// Printer, setup date, ink costs and backup are summarised from form_, so they show edits before
// Save; the printer line also takes the stored host. The other groups are summarised from the
// model, where their controls act at once.
void SettingsView::refreshSummaries() {
  const auto summary = [this](SettingsGroup which, const std::string& text) {
    group(which)->setSummary(qs(text));
  };
  summary(SettingsGroup::printer, printerSummary(form_.address, model_.host()));
  summary(SettingsGroup::display, displaySummary(model_.temperatureUnit()));
  summary(SettingsGroup::setupDate, setupDateSummary(form_.setupDate));
  summary(SettingsGroup::inkCosts, inkCostsSummary(form_.parsedCosts()));
  summary(SettingsGroup::refill, refillSummary(model_.allowCartridgeRefillReset()));
  summary(SettingsGroup::inkAlerts, inkAlertsSummary(model_.suppressInkLowAlerts()));
  summary(SettingsGroup::history,
          historySummary(model_.completedJobs().size(), model_.cartridgeChanges().size(),
                         model_.alarmHistory().size()));
  summary(SettingsGroup::backup, backupSummary(form_.backupStatus));
}

// Copies form_ into the widgets, never the reverse. Needed whenever form_ changes by something
// other than typing, because rebuild() does not write these fields.
void SettingsView::showFormValues() {
  address_->setText(qs(form_.address));
  for (auto& [raw, field] : costFields_) field->setText(qs(form_.costText(raw)));
  showCostColumn();
  showSetupDate();
}

void SettingsView::showSetupDate() {
  dateUnset_->setVisible(!form_.setupDate);
  dateSet_->setVisible(form_.setupDate.has_value());
  if (form_.setupDate) {
    // setDate() would otherwise run the dateChanged handler, which replaces the stored instant by
    // the start of its day. A date loaded as 5 March 14:30 would then become the start of 5 March
    // without the user touching it.
    const QSignalBlocker blocker(datePicker_);
    datePicker_->setDate(qDate(*form_.setupDate));
  }
}

void SettingsView::showCostColumn() {
  // Parsed once for the whole column, so all rows show figures from the same set of prices.
  const InkPriceTable parsed = form_.parsedCosts();
  for (const auto key : allInkCostKeys) {
    const auto found = perMilliliter_.find(rawValue(key));
    if (found == perMilliliter_.end()) continue;
    found->second->setText(qs(perMilliliterText(costPerMilliliter(key, parsed))));
  }
}

// The order matters: showFormValues() shows what load() has just put into form_, and rebuild()
// compares the form's address with the stored host to set the buttons.
void SettingsView::loadFromModel() {
  form_.load(model_.host(), model_.cartridgeCosts(), model_.initialSetupDate());
  showFormValues();
  rebuild();
}

void SettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window coming back from the dock or taskbar keeps the edits in progress.
  if (!event->spontaneous()) loadFromModel();
}

void SettingsView::applyEdits() {
  form_.save(actions_);
}

// The edits go to the model before the signal, since the host reacts by closing the window.
void SettingsView::save() {
  applyEdits();
  Q_EMIT closeRequested();
}

QMessageBox* SettingsView::confirm(const QString& name, const QString& title,
                                   const QString& message, const QString& actionText,
                                   std::function<void()> onConfirm,
                                   std::function<void()> onCancel) {
  // Only one confirmation is open at a time. Closing the earlier box counts as Cancel and runs its
  // onCancel before the new box is created, which requestRestore() relies on.
  if (confirmation_) confirmation_->close();
  auto* box = new QMessageBox(this);
  box->setObjectName(name);
  // The box deletes itself after closing. confirmation_ is a QPointer, so it turns null then
  // instead of dangling.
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
  // Enter and Escape both land on Cancel, so the destructive action needs a deliberate click or a
  // move of the focus.
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  // finished comes for every way of closing, so the clicked button decides which callback runs.
  // Either callback may be empty. With this as the context, the connection ends if the page is
  // destroyed first.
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
  // open() returns at once, without waiting for an answer. Code after a confirm() call therefore
  // runs before the user has decided; whatever depends on the decision belongs in the callbacks.
  box->open();
  return box;
}

QMessageBox* SettingsView::confirmation() const {
  return confirmation_.data();
}

// Only the address field is emptied, so prices and a date typed but not saved stay on the page.
void SettingsView::requestDisconnect() {
  confirm(QStringLiteral("disconnectConfirmation"), QStringLiteral("Disconnect printer?"),
          QStringLiteral("This clears the printer address and pairing token on ") +
              thisComputerText() +
              QStringLiteral(". History, Ink Supply, and other settings stay."),
          QStringLiteral("Disconnect"),
          [this] {
            form_.disconnect(actions_);
            // clear() does not emit textEdited, so it changes only the widget and not form_. That
            // is why rebuild() is called explicitly afterwards.
            address_->clear();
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
              history_->showClearError(std::nullopt);
            } catch (const std::exception& failure) {
              history_->showClearError(std::string(failure.what()));
            }
            // Runs after success and failure alike, so the fields match whatever form_ holds now.
            // rebuild() alone would leave old prices and the old setup date on show.
            showFormValues();
            rebuild();
          },
          {});
}

void SettingsView::requestRestore(const std::filesystem::path& file) {
  // Say a box for file A is open when file B is picked. confirm() closes A's box, whose cancel
  // callback resets pendingRestore, and only then is B stored below. Storing B first would let A's
  // callback erase it.
  confirm(
      QStringLiteral("restoreConfirmation"), QStringLiteral("Restore backup?"),
      QStringLiteral("This replaces printer address, pairing, ink costs, Ink Supply stock, "
                     "setup date, Ink Usage options, refill resets, maintenance counters, "
                     "Activity, Jobs, Cartridges, and Alerts with the backup file. Current "
                     "data that is not in the backup is lost."),
      QStringLiteral("Restore"),
      [this] {
        // The backup group restores, and reports how it went.
        SettingsActions restoring = actions_;
        // A local copy of the actions sends this one restore through the backup section, while
        // actions_ keeps its own restoreBackup for later use.
        restoring.restoreBackup = [this](const std::filesystem::path& file) {
          backup_->restoreBackup(file);
        };
        form_.confirmRestore(restoring);
        // Updates buttons and summaries only. Reloading the address, price and date fields is what
        // the section's reloadFields hook is for.
        rebuild();
      },
      [this] { form_.pendingRestore.reset(); });
  // Only now: closing a restore confirmation still open forgets its own file.
  form_.pendingRestore = file;
}

}  // namespace tintwell::views

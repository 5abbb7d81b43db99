/*
 * Builds four settings groups between the user's input, a SettingsForm and the model. In the
 * printer, setup date and cost groups an edit goes into the form first and then runs the `edited`
 * callback; showFormValues() is the way back and fills the widgets without setting off that path
 * again. The display group skips the form and calls its setter at once, while rebuild() brings in
 * what comes from the model. The constructors call neither, so a new group needs both, where it
 * has them, before it shows real values. Form, model and clock are held by reference and must
 * outlive the group.
 */
#include "views/settings/form_sections.hpp"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "base/local_date.hpp"
#include "views/kit/segmented_control.hpp"
#include "views/kit/symbol_label.hpp"
#include "views/kit/text_helpers.hpp"
#include "views/settings/settings_section_kit.hpp"
#include "views/settings/settings_view.hpp"

namespace tintwell::views::settings {

namespace {

// The helper's own name lets each constructor call its layout `column`: in `auto* column =
// column(this, 8, 12)` the new variable would already hide the function, and the line would not
// compile.
QVBoxLayout* contentColumn(QWidget* content) {
  return column(content, 8, 12);
}

QLabel* bodyLabel(const QString& text, const QColor& color) {
  return plainLabel(text, views::font(TextStyle::body), color);
}

// The row of `holder`: "Setup date", then what is added after it at the trailing edge.
QHBoxLayout* setupDateRow(QWidget& holder, const QString& name) {
  holder.setObjectName(name);
  auto* row = new QHBoxLayout(&holder);
  // A layout installed on a widget takes the style's margins by default; zero keeps both date rows
  // flush with the help text above them.
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(bodyLabel(QStringLiteral("Setup date"), Palette::primaryText()));
  row->addStretch(1);
  return row;
}

// Keeps only the local calendar day: an instant at 15:40 on 5 March becomes 5 March, and the time
// of day is lost. dayStart() goes the other way and yields the start of that day, not 15:40.
QDate qDate(Instant instant) {
  const LocalDate day = localDate(instant);
  return QDate(day.year, day.month, day.day);
}

// Leaves a field that already shows the text alone, so that the cursor and the undo steps of
// one being typed in survive a change of the model.
void setTextKeepingEdit(QLineEdit& field, const QString& text) {
  if (field.text() != text) field.setText(text);
}

// An invalid date gives no instant, and the picker's handler then leaves the form's date as it
// was.
std::optional<Instant> dayStart(const QDate& date) {
  if (!date.isValid()) return std::nullopt;
  return startOfLocalDay(LocalDate{date.year(), date.month(), date.day()});
}

}  // namespace

// --- PrinterSection ------------------------------------------------------------------------

PrinterSection::PrinterSection(const model::TintwellViewModel& model, SettingsForm& form,
                               std::function<void()> edited,
                               std::function<void()> requestDisconnect, QWidget* parent)
    : QWidget(parent), model_(model), form_(form) {
  setObjectName(QStringLiteral("printerSection"));
  auto* column = contentColumn(this);
  column->addWidget(helpText(QStringLiteral(
      "Tintwell reads an xTool O1 Omni on your local network. Enter the printer\u2019s IP "
      "address. First-time pairing uses the Set up printer sheet.")));

  address_ = new QLineEdit;
  address_->setObjectName(QStringLiteral("addressField"));
  address_->setPlaceholderText(QStringLiteral("192.168.1.20"));
  column->addWidget(address_);
  // QLineEdit emits textEdited for the user's changes only, not for setText(), so showFormValues()
  // can fill the field without counting as an edit. The form is updated before the callback runs,
  // so whatever the callback reads from it is already the new address. The lambda owns the
  // callback, since the class has no member for it.
  connect(address_, &QLineEdit::textEdited, this,
          [this, edited = std::move(edited)](const QString& text) {
            form_.editAddress(text.toStdString());
            if (edited) edited();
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

  statusMessage_ = plainLabel(QString(), views::font(TextStyle::caption), Palette::secondaryText());
  statusMessage_->setObjectName(QStringLiteral("statusMessage"));
  statusMessage_->setWordWrap(true);
  // An empty message keeps its line.
  statusMessage_->setMinimumHeight(QFontMetrics(statusMessage_->font()).height());
  column->addWidget(statusMessage_);

  column->addWidget(helpText(QStringLiteral(
      "Disconnect clears only the address and pairing. History and other settings stay.")));

  disconnect_ = destructiveButtonRow(*column, QStringLiteral("Disconnect printer"),
                                     QStringLiteral("disconnectButton"));
  connect(disconnect_, &QPushButton::clicked, this,
          [requestDisconnect = std::move(requestDisconnect)] {
            if (requestDisconnect) requestDisconnect();
          });
}

// Refreshes what depends on the model and leaves the address field alone; showFormValues() fills
// that one.
void PrinterSection::rebuild() {
  const auto& snapshot = model_.snapshot();
  pairingHint_->setVisible(snapshot.link == LinkPhase::pairing);
  statusMessage_->setText(fromUtf8(snapshot.statusMessage));
  // The typed address counts here beside the stored host and token, so the button's state can
  // change with a keystroke as well as with the model. It is only recomputed when rebuild() runs.
  disconnect_->setEnabled(
      disconnectEnabled(form_.address(), model_.host(), model_.hasPairingToken()));
}

void PrinterSection::showFormValues() {
  setTextKeepingEdit(*address_, fromUtf8(form_.address()));
}

// --- DisplaySection ------------------------------------------------------------------------

DisplaySection::DisplaySection(const model::TintwellViewModel& model,
                               std::function<void(TemperatureUnit)> setTemperatureUnit,
                               QWidget* parent)
    : QWidget(parent), model_(model), setTemperatureUnit_(std::move(setTemperatureUnit)) {
  setObjectName(QStringLiteral("displaySection"));
  auto* column = contentColumn(this);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(bodyLabel(QStringLiteral("Temperature units"), Palette::primaryText()));
  unitPicker_ = new SegmentedControl(
      {QStringLiteral("Celsius (\u00b0C)"), QStringLiteral("Fahrenheit (\u00b0F)")});
  unitPicker_->setObjectName(QStringLiteral("temperatureUnitPicker"));
  row->addWidget(unitPicker_, 1);
  column->addLayout(row);
  // Index 1 is Fahrenheit and any other index falls back to Celsius. The order must match the
  // labels given to the picker above and the index that rebuild() sets.
  connect(unitPicker_, &SegmentedControl::currentIndexChanged, this, [this](int index) {
    const auto unit = index == 1 ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius;
    if (setTemperatureUnit_) setTemperatureUnit_(unit);
  });
  column->addWidget(helpText(
      QStringLiteral("Applies to the ambient and print head temperatures on the Dashboard. The "
                     "printer reports Celsius; Fahrenheit is converted for display only. "
                     "Changes apply immediately."),
      TextStyle::caption));
}

void DisplaySection::rebuild() {
  // Without the blocker, setting the index would emit currentIndexChanged and send the unit just
  // read from the model back through the setter as if the user had picked it.
  const QSignalBlocker blocker(unitPicker_);
  unitPicker_->setCurrentIndex(model_.temperatureUnit() == TemperatureUnit::fahrenheit ? 1 : 0);
}

// --- SetupDateSection ----------------------------------------------------------------------

SetupDateSection::SetupDateSection(SettingsForm& form, const model::Clock& clock,
                                   std::function<void()> edited, QWidget* parent)
    : QWidget(parent), form_(form), clock_(clock), edited_(std::move(edited)) {
  setObjectName(QStringLiteral("setupDateSection"));
  auto* column = contentColumn(this);
  column->addWidget(helpText(QStringLiteral(
      "The setup date is used to calculate the ink left in each tank until a cartridge change "
      "is detected for that tank. After a change (live or from Studio import), the "
      "replacement date is used instead.")));

  // Both rows are built once and stay in the column; showFormValues() shows one and hides the
  // other, depending on whether the form has a date.
  unset_ = new QWidget;
  auto* unset = setupDateRow(*unset_, QStringLiteral("setupDateUnset"));
  unset->addWidget(bodyLabel(QStringLiteral("Not set"), Palette::secondaryText()));
  auto* choose = new QPushButton(QStringLiteral("Choose\u2026"));
  choose->setObjectName(QStringLiteral("chooseSetupDate"));
  unset->addWidget(choose);
  // The form gets the date first, because showFormValues() reads it back from there to swap the
  // rows and set the picker. That step is silent, so the callback runs once for a click.
  connect(choose, &QPushButton::clicked, this, [this] {
    form_.editSetupDate(startOfDay(clock_.now()));
    showFormValues();
    if (edited_) edited_();
  });
  column->addWidget(unset_);

  set_ = new QWidget;
  auto* set = setupDateRow(*set_, QStringLiteral("setupDateSet"));
  picker_ = new QDateEdit;
  picker_->setObjectName(QStringLiteral("setupDatePicker"));
  picker_->setCalendarPopup(true);
  // The C locale keeps the month names in English whatever the system language, to match the rest
  // of the text: 5 March 2024 reads "5 Mar 2024".
  picker_->setLocale(QLocale::c());
  picker_->setDisplayFormat(QStringLiteral("d MMM yyyy"));
  set->addWidget(picker_);
  auto* clear = new QPushButton(QStringLiteral("Clear"));
  clear->setObjectName(QStringLiteral("clearSetupDate"));
  set->addWidget(clear);
  // Reached only by changes made in the picker itself, since showFormValues() mutes it. The form
  // receives the start of the chosen local day, the same kind of value that "Choose…" stores.
  connect(picker_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
    if (const auto start = dayStart(date)) form_.editSetupDate(*start);
    if (edited_) edited_();
  });
  // The picker keeps its old date while its row is hidden. That does no harm: the next date put
  // into the form overwrites it before the row is used again.
  connect(clear, &QPushButton::clicked, this, [this] {
    form_.editSetupDate(std::nullopt);
    showFormValues();
    if (edited_) edited_();
  });
  column->addWidget(set_);
}

void SetupDateSection::showFormValues() {
  const std::optional<Instant> date = form_.setupDate();
  unset_->setVisible(!date);
  set_->setVisible(date.has_value());
  if (date) {
    // An unmuted setDate() would emit dateChanged and turn mere display into an edit. A stored
    // instant of 15:40 on 5 March would be rewritten in the form as the start of 5 March, and the
    // page would be told of a change nobody made.
    const QSignalBlocker blocker(picker_);
    picker_->setDate(qDate(*date));
  }
}

// --- InkCostsSection -----------------------------------------------------------------------

InkCostsSection::InkCostsSection(SettingsForm& form, std::function<void()> edited, QWidget* parent)
    : QWidget(parent), form_(form), edited_(std::move(edited)) {
  setObjectName(QStringLiteral("inkCostsSection"));
  auto* column = contentColumn(this);
  column->addWidget(helpText(QStringLiteral(
      "Enter what you pay for each cartridge. Volumes are fixed. Job ink cost uses these "
      "prices with the printer\u2019s usage figures.")));
  auto* rows = new QVBoxLayout;
  rows->setSpacing(8);
  for (const auto key : allInkCostKeys) {
    // A string of its own, because the handler below captures it by value and needs it long after
    // the loop has ended. The same text is the key in both maps and the ending of the object
    // names.
    const std::string raw(rawValue(key));
    const QString rawText = fromUtf8(raw);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(plainLabel(fromUtf8(displayName(key)),
                                views::font(TextStyle::subheadline, QFont::DemiBold),
                                Palette::primaryText()));
    names->addWidget(plainLabel(
        rawText + QStringLiteral(" \u00b7 ") + fromUtf8(capacityText(cartridgeCapacityMl(key))),
        views::font(TextStyle::caption), Palette::secondaryText()));
    row->addLayout(names);
    row->addStretch(1);

    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("costField-") + rawText);
    field->setPlaceholderText(QStringLiteral("0.00"));
    field->setFixedWidth(90);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(field);
    // The price goes into the form as typed, without parsing. The column is redrawn after that
    // because it is computed from the form, and the callback comes last, when form and labels
    // agree.
    connect(field, &QLineEdit::textEdited, this, [this, raw](const QString& text) {
      form_.editCost(raw, text.toStdString());
      showCostColumn();
      if (edited_) edited_();
    });

    auto* perMl =
        plainLabel(QStringLiteral(" "), views::font(TextStyle::caption2), Palette::secondaryText());
    perMl->setObjectName(QStringLiteral("perMilliliter-") + rawText);
    perMl->setFixedWidth(72);
    perMl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(perMl);

    costFields_.emplace(raw, field);
    perMilliliter_.emplace(raw, perMl);
    rows->addLayout(row);
  }
  // Joining the column's layout gives the fields and labels this section as their parent, which
  // deletes them. The maps hold plain pointers and own nothing.
  column->addLayout(rows);
}

void InkCostsSection::showFormValues() {
  // Filling a field does not emit textEdited, so the price per ml would stay stale without the
  // explicit call that follows.
  for (auto& [raw, field] : costFields_) setTextKeepingEdit(*field, fromUtf8(form_.costText(raw)));
  showCostColumn();
}

// Redoes every row rather than the edited one, so that a keystroke and a full refill share one
// path. The form's prices are parsed once for the whole pass.
void InkCostsSection::showCostColumn() {
  const InkPriceTable parsed = form_.parsedCosts();
  for (const auto key : allInkCostKeys) {
    const auto found = perMilliliter_.find(rawValue(key));
    // The constructor adds a label for each of these keys, so the lookup succeeds; the check keeps
    // end() from being dereferenced should the two loops ever differ.
    if (found == perMilliliter_.end()) continue;
    found->second->setText(fromUtf8(perMilliliterText(costPerMilliliter(key, parsed))));
  }
}

}  // namespace tintwell::views::settings

/*
 * Builds three small blocks of options whose values live in the model. A click goes out through an
 * action callback, and rebuild() copies the model's values into the widgets, so the widgets are
 * never the source of a setting. Each constructor ends with rebuild(), which leaves a new block
 * already showing the current state. Model and actions are held by reference and must outlive the
 * blocks; since an action is looked up at the click, one assigned later is still found.
 */
#include "views/settings/refill_alert_sections.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "views/kit/text_helpers.hpp"
#include "views/settings/settings_groups_descriptions.hpp"
#include "views/settings/settings_section_kit.hpp"

namespace tintwell::views::settings {

namespace {

QCheckBox* toggle(const QString& text, const QString& name) {
  auto* box = new QCheckBox(text);
  box->setObjectName(name);
  box->setFont(views::font(TextStyle::body));
  return box;
}

// The boxes are connected through `clicked`, which setChecked() does not emit. The blocker also
// silences `toggled`, so a handler connected to that signal would not take a redraw for a user's
// choice.
void showChecked(QCheckBox& box, bool on) {
  const QSignalBlocker blocker(&box);
  box.setChecked(on);
}

}  // namespace

RefillSection::RefillSection(model::TintwellViewModel& model, const SettingsGroupActions& actions,
                             QWidget* parent)
    : QWidget(parent), model_(model), actions_(actions) {
  setObjectName(QStringLiteral("refillSection"));
  auto* c = column(this, 8, 12);
  c->addWidget(helpText(QStringLiteral(
      "For people who refill cartridges instead of replacing them. When enabled, right-click "
      "a tank on Tank Information and choose Reset to set remaining ml back to full capacity. "
      "Usage after that reset counts again from Jobs.")));
  allowReset_ = toggle(QStringLiteral("Allow refill reset on Tank Information"),
                       QStringLiteral("allowRefillResetToggle"));
  c->addWidget(allowReset_);
  // Height the layout gives beyond what the wrapped text needs goes below the content.
  c->addStretch(1);
  // Qt has already flipped the box when this runs, and `on` is the new state. If no action is set,
  // the tick stays until the next rebuild() puts the model's value back.
  connect(allowReset_, &QCheckBox::clicked, this, [this](bool on) {
    if (actions_.setAllowCartridgeRefillReset) actions_.setAllowCartridgeRefillReset(on);
  });
  rebuild();
}

void RefillSection::rebuild() {
  showChecked(*allowReset_, model_.allowCartridgeRefillReset());
}

InkAlertsSection::InkAlertsSection(model::TintwellViewModel& model,
                                   const SettingsGroupActions& actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(actions) {
  setObjectName(QStringLiteral("inkAlertsSection"));
  auto* c = column(this, 8, 12);
  // Starts empty because the wording depends on the model's alert level; rebuild() writes it anew
  // each time, so a changed level reaches the text.
  help_ = helpText(QString());
  help_->setObjectName(QStringLiteral("inkAlertsHelp"));
  c->addWidget(help_);

  suppress_ = toggle(QStringLiteral("Suppress Ink Low alerts"),
                     QStringLiteral("suppressInkLowAlertsToggle"));
  c->addWidget(suppress_);
  connect(suppress_, &QCheckBox::clicked, this, [this](bool on) {
    if (actions_.setSuppressInkLowAlerts) actions_.setSuppressInkLowAlerts(on);
  });

  auto* row = new QHBoxLayout;
  silenced_ = wrappingLabel(QString(), views::font(TextStyle::caption), Palette::secondaryText());
  silenced_->setObjectName(QStringLiteral("silencedItems"));
  // The stretch gives the list all the spare width and lets it wrap there, while the button keeps
  // its natural size, centred beside it.
  row->addWidget(silenced_, 1);
  reset_ = new QPushButton(QStringLiteral("Reset \u201cDon't alert me again\u201d"));
  reset_->setObjectName(QStringLiteral("resetSilencedButton"));
  row->addWidget(reset_, 0, Qt::AlignVCenter);
  c->addLayout(row);
  c->addStretch(1);
  connect(reset_, &QPushButton::clicked, this, &InkAlertsSection::resetSilencedAlerts);
  rebuild();
}

void InkAlertsSection::rebuild() {
  help_->setText(fromUtf8(inkAlertsHelpText(model_.inkSupplyAlertLevel())));
  showChecked(*suppress_, model_.suppressInkLowAlerts());
  // The text and the button's state come from the same set of dismissed alerts, so they must be
  // updated together.
  silenced_->setText(fromUtf8(silencedItemsText(model_.dismissedInkSupplyAlerts())));
  reset_->setEnabled(resetSilencedEnabled(model_.dismissedInkSupplyAlerts()));
}

// Does not redraw by itself: the list and the button follow at the next rebuild().
void InkAlertsSection::resetSilencedAlerts() {
  // The model empties the set, forgets the stored list and recomputes the pop-up's items.
  if (actions_.resetDismissedInkSupplyAlerts) actions_.resetDismissedInkSupplyAlerts();
}

// Stands inside the history group, whose rebuild() calls the one here, so this block needs no
// refresh of its own from the page.
NozzleCheckBlock::NozzleCheckBlock(model::TintwellViewModel& model,
                                   const SettingsGroupActions& actions, QWidget* parent)
    : QWidget(parent), model_(model), actions_(actions) {
  setObjectName(QStringLiteral("nozzleCheckBlock"));
  auto* c = column(this, 0, 4);
  hide_ = toggle(QStringLiteral("Hide nozzle checks in Jobs"),
                 QStringLiteral("hideNozzleChecksToggle"));
  c->addWidget(hide_);
  connect(hide_, &QCheckBox::clicked, this, [this](bool on) {
    if (actions_.setHideNozzleChecksInJobs) actions_.setHideNozzleChecksInJobs(on);
  });
  c->addWidget(helpText(
      QStringLiteral("Nozzle checks run from xTool Studio are listed in Jobs as \u201cNozzle "
                     "check\u201d (no head or ink is reported). They are still recorded while "
                     "hidden."),
      TextStyle::caption));
  rebuild();
}

void NozzleCheckBlock::rebuild() {
  showChecked(*hide_, model_.hideNozzleChecksInJobs());
}

}  // namespace tintwell::views::settings

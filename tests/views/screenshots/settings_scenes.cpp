/*
 * Registers pictures of the settings page, collapsed or with a group open, at several window
 * sizes. The makers follow one order: fill the store, make the model, build the view on it, load
 * the view, then expand groups. The finished pair goes into a ModelScene, which keeps the model
 * alive for the view. The calendar picture is the exception and needs no model.
 */
#include <QCalendarWidget>
#include <QDate>
#include <QLocale>
#include <memory>

#include "base/local_date.hpp"
#include "scene_model.hpp"
#include "scene_registry.hpp"
#include "views/kit/disclosure_section.hpp"
#include "views/settings/settings_view.hpp"

namespace tintwell::views::screenshots {

namespace {

using namespace settings;

// A stored printer, a few prices and a setup date; `open` names the group shown expanded.
std::unique_ptr<QWidget> settingsPage(std::optional<SettingsGroup> open) {
  auto scene = std::make_unique<SceneModel>();
  scene->store->saveHost("192.168.1.20");
  // The costs include a whole number and a zero, so the cost fields are also shown with those
  // values.
  scene->store->saveCartridgeCosts(
      {{"UV-C", 19.99}, {"UV-M", 19.99}, {"UV-Y", 20}, {"UV-FW", 34.99}, {"UV-RW", 0}});
  // The store takes a point in time rather than a date, so the day is turned into its local start.
  scene->store->saveInitialSetupDate(startOfLocalDay(LocalDate{2026, 1, 12}));
  auto& model = scene->makeModel();
  auto* view = new SettingsView(model, scene->clock);
  view->loadFromModel();
  if (open) view->group(*open)->setExpanded(true);
  return std::make_unique<ModelScene>(std::move(scene), view);
}

// Scene::make takes no arguments; the template parameter bakes the group into a plain function
// that fits it.
template <SettingsGroup group>
std::unique_ptr<QWidget> withOpen() {
  return settingsPage(group);
}

// Nothing stored at all.
std::unique_ptr<QWidget> emptySettings() {
  // With nothing saved, the page shows what it falls back to for printer and setup date.
  auto scene = std::make_unique<SceneModel>();
  auto& model = scene->makeModel();
  auto* view = new SettingsView(model, scene->clock);
  view->loadFromModel();
  view->group(SettingsGroup::printer)->setExpanded(true);
  view->group(SettingsGroup::setupDate)->setExpanded(true);
  return std::make_unique<ModelScene>(std::move(scene), view);
}

// The printer waits for its button: the pairing hint shows.
std::unique_ptr<QWidget> pairingSettings() {
  auto scene = std::make_unique<SceneModel>();
  scene->store->saveHost("192.168.1.20");
  auto& model = scene->makeModel();
  PrinterSnapshot snapshot;
  snapshot.link = LinkPhase::pairing;
  snapshot.statusMessage = "Press the button on the printer to pair.";
  // Starts the model and delivers the snapshot before the view exists, so loadFromModel() below
  // already finds the pairing state.
  scene->show(snapshot);
  auto* view = new SettingsView(model, scene->clock);
  view->loadFromModel();
  view->group(SettingsGroup::printer)->setExpanded(true);
  return std::make_unique<ModelScene>(std::move(scene), view);
}

// The setup date's calendar as its picker pops it up, on the stored date.
std::unique_ptr<QWidget> setupDateCalendar() {
  auto calendar = std::make_unique<QCalendarWidget>();
  // The C locale fixes month and day names, so the picture does not change with the machine's
  // language.
  calendar->setLocale(QLocale::c());
  calendar->setSelectedDate(QDate(2026, 1, 12));
  return calendar;
}

// Defined above the registration because objects in one file are initialised from top to bottom,
// and the scenes copy these sizes.
const QSize window = SettingsView::defaultSize;
const QSize tall(560, 1000);

// Repeated makers differ only in size; a new store, model and view are built per picture, so the
// order of entries does not affect what is shown.
const SceneRegistration settingsScenes({
    {"settings-collapsed.png", [] { return settingsPage(std::nullopt); }, window},
    {"settings-collapsed-minimum.png", [] { return settingsPage(std::nullopt); }, QSize(480, 360)},
    {"settings-printer-open.png", withOpen<SettingsGroup::printer>, window},
    {"settings-display-open.png", withOpen<SettingsGroup::display>, window},
    {"settings-setup-date-open.png", withOpen<SettingsGroup::setupDate>, window},
    {"settings-ink-costs-open.png", withOpen<SettingsGroup::inkCosts>, tall},
    // A group taller than the window: the page scrolls, Save and Cancel stay in their bar.
    {"settings-ink-costs-open-default.png", withOpen<SettingsGroup::inkCosts>, window},
    {"settings-ink-costs-open-minimum.png", withOpen<SettingsGroup::inkCosts>,
     SettingsView::smallestSize},
    {"settings-setup-date-calendar.png", setupDateCalendar, std::nullopt},
    {"settings-refill-open.png", withOpen<SettingsGroup::refill>, window},
    {"settings-ink-alerts-open.png", withOpen<SettingsGroup::inkAlerts>, window},
    {"settings-history-open.png", withOpen<SettingsGroup::history>, window},
    {"settings-backup-open.png", withOpen<SettingsGroup::backup>, window},
    {"settings-empty.png", emptySettings, window},
    {"settings-pairing.png", pairingSettings, window},
    {"settings-pairing-minimum.png", pairingSettings, QSize(480, 360)},
});

}  // namespace

}  // namespace tintwell::views::screenshots

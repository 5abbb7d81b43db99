/*
 * Turns model changes, user requests and window events into at most one sheet over the tabs. Model
 * notices go through bridge_, which rebuilds the views and then calls afterModelPass, while
 * showAbout and requestSetup pass the user's wish to coordinator_. Both paths end in syncSheets,
 * which compares the sheet the coordinator wants with the one it was told is shown, and closes or
 * opens to match. sheet_ and the coordinator's shown value must therefore change together, as they
 * do in openSheet and closeShownSheet. No sheet opens before the first showEvent, which also
 * starts the model.
 */
#include "app/windows/main_window.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include "app/windows/about_sheet.hpp"
#include "app/windows/printer_setup_sheet.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/symbol_icons.hpp"

namespace tintwell::app {

using model::ModelProperty;
using views::Palette;

MainWindow::MainWindow(model::TintwellViewModel& model, const model::Clock& clock, Actions actions,
                       QWidget* parent)
    : QMainWindow(parent),
      model_(model),
      clock_(clock),
      actions_(std::move(actions)),
      bridge_(model.changes()) {
  setObjectName(QStringLiteral("mainWindow"));
  resize(defaultSize);
  setMinimumSize(smallestSize);

  toolbar_ = new QToolBar(QStringLiteral("Toolbar"), this);
  toolbar_->setObjectName(QStringLiteral("sharedToolbar"));
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->setIconSize(QSize(18, 18));
  toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The toolbar's own show and hide action is disabled, so that the user cannot hide the only
  // buttons for these commands.
  toolbar_->toggleViewAction()->setEnabled(false);
  // Flat on the window's background, as the rest of the dark look.
  toolbar_->setStyleSheet(
      QStringLiteral("QToolBar { border: none; spacing: 6px; padding: 2px 8px; }"));
  setContextMenuPolicy(Qt::NoContextMenu);
  // The expanding spacer takes the free width and so pushes the buttons added after it to the
  // right end.
  auto* spacer = new QWidget;
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolbar_->addWidget(spacer);
  struct Button {
    const char* name;
    const char* symbol;
    const char* help;
    std::function<void()> run;
  };
  const Button buttons[] = {
      {"refreshAction", "arrow.clockwise", "Refresh", [this] { refresh(); }},
      {"settingsAction", "gearshape", "Settings",
       [this] {
         if (actions_.openSettings) actions_.openSettings();
       }},
      {"aboutAction", "info.circle", "About", [this] { showAbout(); }},
  };
  for (const Button& button : buttons) {
    QAction* action = toolbar_->addAction(
        views::symbolIcon(QString::fromLatin1(button.symbol), Palette::primaryText()),
        QString::fromLatin1(button.help));
    action->setObjectName(QString::fromLatin1(button.name));
    action->setToolTip(QString::fromLatin1(button.help));
    // The connection keeps its own copy of run, so the local array may go out of scope.
    connect(action, &QAction::triggered, this, button.run);
  }
  addToolBar(Qt::TopToolBarArea, toolbar_);

  // With no menu bar, the desktop's usual keys for Quit and Settings live on the main window;
  // like a menu bar's, they answer in the Settings window too.
  const std::pair<const char*, std::function<void()>> keys[] = {
      {"Ctrl+Q",
       [this] {
         if (actions_.quit) {
           actions_.quit();
         } else {
           QCoreApplication::quit();
         }
       }},
      {"Ctrl+,",
       [this] {
         if (actions_.openSettings) actions_.openSettings();
       }},
  };
  for (const auto& [key, run] : keys) {
    auto* shortcut = new QAction(this);
    shortcut->setObjectName(QStringLiteral("shortcut ") + QString::fromLatin1(key));
    shortcut->setShortcut(QKeySequence(QString::fromLatin1(key)));
    shortcut->setShortcutContext(Qt::ApplicationShortcut);
    connect(shortcut, &QAction::triggered, this, run);
    // A QAction answers its shortcut only once it is added to a widget; having the window as
    // parent is not enough.
    addAction(shortcut);
  }

  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("mainTabs"));
  tabs_->setDocumentMode(true);
  tabs_->setIconSize(QSize(16, 16));
  TabContext context{model_, clock_,
                     [this](views::ModelView& view, QWidget& widget) { bridge_.add(view, widget); },
                     [this] { requestSetup(); },
                     [this] { model_.requestNotificationPermission(); }};
  // Tabs are added in the order of mainTabs, so a tab's index is also its index in that array.
  // followTab relies on this: index 2 is looked up as mainTabs[2], the tank information tab.
  for (const MainTab tab : mainTabs) {
    const MainTabInfo info = mainTabInfo(tab);
    tabs_->addTab(makeTabPage(tab, context), views::symbolIcon(info.symbol, Palette::primaryText()),
                  info.title);
  }
  setCentralWidget(tabs_);
  const auto followTab = [this](int index) {
    // QTabWidget reports -1 when no tab is current, and the title then stays as it was.
    if (index >= 0 && index < static_cast<int>(mainTabs.size())) {
      setWindowTitle(mainTabInfo(mainTabs[static_cast<std::size_t>(index)]).navigationTitle);
    }
  };
  connect(tabs_, &QTabWidget::currentChanged, this, followTab);
  // The first addTab already selected tab 0, before the signal was connected, so the first title
  // has to be set by hand.
  followTab(tabs_->currentIndex());

  bridge_.setAfterPass([this](const model::ModelPropertySet& changed) { afterModelPass(changed); });
}

// Child dialogs are deleted by the base class destructor, when coordinator_ and the other members
// are already gone. A finished handler running then would use dead members.
MainWindow::~MainWindow() {
  // Sheets are children; they go with the window, but must not report back while it goes.
  if (sheet_) sheet_->disconnect(this);
}

// The static_cast holds because openSheet sets sheet_ and the shown kind as a pair. The same goes
// for the two accessors below. The result is null if the dialog has been destroyed meanwhile,
// since sheet_ is a QPointer.
PrinterSetupSheet* MainWindow::setupSheet() const {
  return coordinator_.shown() == MainSheet::setup ? static_cast<PrinterSetupSheet*>(sheet_.data())
                                                  : nullptr;
}
AboutSheet* MainWindow::aboutSheet() const {
  return coordinator_.shown() == MainSheet::about ? static_cast<AboutSheet*>(sheet_.data())
                                                  : nullptr;
}
InkAlertSheet* MainWindow::inkAlertSheet() const {
  return coordinator_.shown() == MainSheet::inkAlert ? static_cast<InkAlertSheet*>(sheet_.data())
                                                     : nullptr;
}

void MainWindow::refresh() {
  model_.refresh();
}

// Only records the request and syncs; which sheet then opens is the coordinator's decision. Before
// the window's first showing the sync does nothing, and the one queued by showEvent picks the
// request up.
void MainWindow::showAbout() {
  coordinator_.showAbout();
  syncSheets();
}

void MainWindow::requestSetup() {
  coordinator_.requestSetup();
  syncSheets();
}

// show() keeps a minimised window minimised, so it is restored first.
void MainWindow::bringForward() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

// The values are matched by position, so their order must follow the fields of ModelFacts: setup
// needed, printer reachable, alerts waiting.
SheetCoordinator::ModelFacts MainWindow::facts() const {
  return {model_.needsSetup(), model_.snapshot().link == LinkPhase::reachable,
          !model_.presentedInkSupplyAlerts().empty()};
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first real showing: un-minimising is spontaneous and starts nothing again.
  if (event->spontaneous() || shownOnce_) return;
  // Set first, because syncSheets returns early while it is false. The facts are read after
  // start(), so that they include whatever starting the model changed.
  shownOnce_ = true;
  model_.start();
  coordinator_.appear(facts());
  // Once the window is on screen, so that a sheet has a window to sit on.
  QTimer::singleShot(0, this, [this] { syncSheets(); });
}

// The sheet is closed as the window's doing, so an ink alert still on screen is not acknowledged
// by closing the window.
void MainWindow::closeEvent(QCloseEvent* event) {
  closeShownSheet();
  QMainWindow::closeEvent(event);
}

// The alert sheet is not registered with the bridge as the other two sheets are, so its new
// content is handed over here, and only when the alerts or the level changed.
void MainWindow::afterModelPass(const model::ModelPropertySet& changed) {
  if (InkAlertSheet* alerts = inkAlertSheet();
      alerts != nullptr && changed.intersects({ModelProperty::presentedInkSupplyAlerts,
                                               ModelProperty::inkSupplyAlertLevel})) {
    alerts->setAlerts(model_.presentedInkSupplyAlerts(), model_.inkSupplyAlertLevel());
  }
  syncSheets();
}

void MainWindow::syncSheets() {
  if (!shownOnce_) return;
  coordinator_.modelChanged(facts());
  const MainSheet wanted = coordinator_.wanted();
  // Nothing to do when the wanted sheet is already up, or when none is wanted and none is shown.
  // If the coordinator says a sheet is shown but sheet_ has become null, the code goes on and
  // opens it again.
  if (wanted == coordinator_.shown() && (wanted == MainSheet::none || sheet_)) return;
  closeShownSheet();
  if (wanted != MainSheet::none) openSheet(wanted);
}

void MainWindow::closeShownSheet() {
  if (sheet_) {
    // Closed by the window, not by the user: nothing it reports now counts as an answer.
    QDialog* sheet = sheet_.data();
    sheet->disconnect(this);
    sheet->hide();
    // Deleted later, not at once, because this also runs inside the sheet's own finished signal,
    // whose sender must outlive the call.
    sheet->deleteLater();
  }
  sheet_.clear();
  // Reported even when there was no sheet, so that the coordinator's state matches the now empty
  // sheet_.
  coordinator_.presented(MainSheet::none);
}

void MainWindow::openSheet(MainSheet which) {
  QDialog* sheet = nullptr;
  switch (which) {
    case MainSheet::setup: {
      auto* setup = new PrinterSetupSheet(
          model_, clock_, [this] { coordinator_.setupClosed(); }, this, actions_.connect,
          actions_.openSettings);
      // The finished handlers share one order: tell the coordinator about the user's answer, drop
      // the sheet, then sync for the next one. When the printer becomes reachable, the sheet calls
      // its own callback and then accepts, so setupClosed runs twice on that path.
      connect(setup, &QDialog::finished, this, [this] {
        coordinator_.setupClosed();
        closeShownSheet();
        syncSheets();
      });
      bridge_.add(*setup, *setup);
      sheet = setup;
      break;
    }
    case MainSheet::about: {
      auto* about = new AboutSheet(model_, this);
      connect(about, &QDialog::finished, this, [this] {
        coordinator_.aboutClosed();
        closeShownSheet();
        syncSheets();
      });
      bridge_.add(*about, *about);
      sheet = about;
      break;
    }
    case MainSheet::inkAlert: {
      auto* alerts =
          new InkAlertSheet(model_.presentedInkSupplyAlerts(), model_.inkSupplyAlertLevel(), this);
      connect(alerts, &InkAlertSheet::dontAlertAgain, this,
              [this](const QString& id) { model_.dontAlertAgain(id.toStdString()); });
      connect(alerts, &QDialog::finished, this, [this] {
        // Only here, where the user answered it, are the alerts acknowledged.
        const bool acknowledge = coordinator_.alertDismissedByUser();
        closeShownSheet();
        if (acknowledge) model_.acknowledgeInkSupplyAlerts();
        syncSheets();
      });
      sheet = alerts;
      break;
    }
    case MainSheet::none:
      return;
  }
  // Both are set before open(), so that code run while the dialog appears finds it as the current
  // sheet. open() returns at once, and the user's answer arrives later through finished.
  sheet_ = sheet;
  coordinator_.presented(which);
  sheet->open();
}

}  // namespace tintwell::app

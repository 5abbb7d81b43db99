#pragma once

// The refill, alert, history and backup groups of the settings page, offscreen, on a real model
// on a temporary store: a fixture that builds the page with the model's own operations, the
// test's recorded ones in place of some, and scripted file panels.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "base/local_date.hpp"
#include "ink_supply_fixtures.hpp"
#include "model/model_harness.hpp"
#include "settings_groups_fixtures.hpp"
#include "store/database_error.hpp"
#include "store/tintwell_backup.hpp"
#include "views/kit/disclosure_section.hpp"
#include "views/kit/palette.hpp"
#include "views/kit/segmented_control.hpp"
#include "views/settings/backup_section.hpp"
#include "views/settings/history_section.hpp"
#include "views/settings/settings_view.hpp"
#include "views_test_app.hpp"

namespace tintwell::views::test {

using namespace ::tintwell::views::settings;

namespace fs = std::filesystem;
using model::test_support::ModelHarness;
using model::test_support::TemporaryFolder;
using Log = std::vector<std::string>;

// A file panel that answers with what the test put in `next`, once per opening.
struct ScriptedPanel {
  FilePick next;
  int opened = 0;
  std::string proposedName;
  // Holds the answer back until the test calls `answer()`.
  bool hold = false;
  std::function<void(FilePick)> waiting;

  OpenPanel open() {
    return [this](QWidget*, std::function<void(FilePick)> done) { deliver(std::move(done)); };
  }
  SavePanel save() {
    return [this](QWidget*, const std::string& name, std::function<void(FilePick)> done) {
      proposedName = name;
      deliver(std::move(done));
    };
  }
  void deliver(std::function<void(FilePick)> done) {
    ++opened;
    if (hold) {
      waiting = std::move(done);
      return;
    }
    done(next);
  }
};

class SettingsGroupsTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(temporary.path() / "tmp"); }

  // Builds the model on what the test stored, then the page with the model's own operations,
  // the recorded ones of `script`, and the scripted panels.
  void open(std::function<void(SettingsActions&)> script = {}) {
    model = &h.makeModel();
    model->start();
    h.queue.runUntilIdle();
    SettingsActions actions = SettingsView::modelActions(*model);
    actions.saveAddressAndConnect = [this](std::string_view a) {
      log.push_back("saveAddressAndConnect " + std::string(a));
    };
    actions.setCartridgeCosts = [this](const InkPriceTable& costs) {
      const auto c = costs.find("UV-C");
      log.push_back("setCartridgeCosts UV-C " +
                    (c == costs.end() ? std::string("none") : priceText(c->second)));
    };
    actions.setInitialSetupDate = [this](std::optional<Instant>) {
      log.push_back("setInitialSetupDate");
    };
    auto& g = actions.groups;
    g.setAllowCartridgeRefillReset = [this](bool on) {
      record("setAllowCartridgeRefillReset", on);
    };
    g.setHideNozzleChecksInJobs = [this](bool on) { record("setHideNozzleChecksInJobs", on); };
    g.resetDismissedInkSupplyAlerts = [this] { log.push_back("resetDismissedInkSupplyAlerts"); };
    g.pickLogArchives = logPanel.open();
    g.pickBackupFile = backupPanel.open();
    g.pickBackupDestination = savePanel.save();
    g.temporaryDirectory = temporary.path() / "tmp";
    if (script) script(actions);
    view = std::make_unique<SettingsView>(*model, h.clock, std::move(actions));
    view->resize(560, 900);
    view->show();
    for (auto* g2 : {view->group(SettingsGroup::refill), view->group(SettingsGroup::inkAlerts),
                     view->group(SettingsGroup::history), view->group(SettingsGroup::backup)}) {
      g2->setExpanded(true);
    }
  }

  void record(const char* what, bool on) {
    log.push_back(std::string(what) + (on ? " on" : " off"));
  }

  template <class T>
  T* find(const char* name) const {
    auto* found = view->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QPushButton* button(const char* name) const { return find<QPushButton>(name); }
  QLabel* line(const char* name) const { return find<QLabel>(name); }
  // As a user clicks: where the button is drawn, once the layouts have placed what the last
  // change showed, with the page scrolled to it (the click goes through the window).
  void reveal(QWidget* w) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (auto* scroll = w->window()->findChild<QScrollArea*>(QStringLiteral("settingsScroll"))) {
      scroll->ensureWidgetVisible(w);
    }
  }
  void click(QAbstractButton* b) {
    reveal(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // On the box itself: the checkbox's row is wider than what takes a click.
  void click(QCheckBox* b) {
    reveal(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  }
  QString summary(SettingsGroup g) const { return view->group(g)->summary(); }
  // Runs what the model posted to its main queue, then draws once, as the window's bridge does.
  void settle() {
    h.queue.runUntilIdle();
    view->rebuild();
  }
  QColor textColor(QLabel* label) const { return label->palette().color(QPalette::WindowText); }

  void confirmDialog() {
    ASSERT_NE(view->confirmation(), nullptr);
    click(view->confirmation()->findChild<QPushButton*>(QStringLiteral("confirmButton")));
  }

  std::vector<fs::path> leftoverTemporaryFiles() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(temporary.path() / "tmp")) {
      files.push_back(entry.path());
    }
    return files;
  }

  // A real backup of what the store holds, as the model's export writes it.
  void exportsFromStore(SettingsActions& a) {
    a.groups.exportBackup = [this](const fs::path& file) {
      log.push_back("exportBackup");
      h.store->exportBackup(file, h.clock.now());
    };
  }
  // Reads, checks and stores the backup at once; a file that is no backup ends with its error.
  void restoresIntoStore(SettingsActions& a) {
    a.restoreBackup = [this](const fs::path& file, model::BackupRestoreDone done) {
      log.push_back("restoreBackup");
      done(model::test_support::restoreIntoStore(*h.store, file));
    };
  }

  ModelHarness h;
  TemporaryFolder temporary;
  model::TintwellViewModel* model = nullptr;
  std::unique_ptr<SettingsView> view;
  Log log;
  ScriptedPanel logPanel;
  ScriptedPanel backupPanel;
  ScriptedPanel savePanel;
};

}  // namespace tintwell::views::test

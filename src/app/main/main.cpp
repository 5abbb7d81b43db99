// Tintwell: watches one xTool O1 printer on the local network.
//   tintwell [--data-dir DIR] [Qt options]
// With --data-dir, everything the application reads and writes lies below DIR.

#include <QApplication>
#include <QMessageBox>
#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/data_folder.hpp"
#include "app/platform/dbus_notification_backend.hpp"
#include "app/platform/end_of_run.hpp"
#include "app/platform/qt_main_queue.hpp"
#include "app/windows/application_windows.hpp"
#include "app/windows/single_instance.hpp"
#include "model/notification_service.hpp"
#include "model/o1_session_port.hpp"
#include "model/thread_parse_worker.hpp"
#include "model/tintwell_view_model.hpp"
#include "store/private_folder.hpp"
#include "store/settings_store.hpp"
#include "views/kit/dark_look.hpp"

namespace {

void complain(const std::string& text) {
  const std::string line = "tintwell: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// A start that cannot go on: said on the terminal and in a window, then the process ends.
int refuseStart(const std::string& text) {
  complain(text);
  QMessageBox::critical(nullptr, QStringLiteral("Tintwell"), QString::fromStdString(text));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tintwell;

  const platform::CommandLine line = platform::parseCommandLine(argc, argv);
  if (!line.error.empty()) {
    complain(line.error);
    complain("usage: tintwell [--data-dir DIR]");
    return 2;
  }
  // Qt sees only what is left: its own options.
  std::vector<std::string> qtArguments{argv[0]};
  qtArguments.insert(qtArguments.end(), line.rest.begin(), line.rest.end());
  std::vector<char*> qtArgv;
  for (std::string& argument : qtArguments) qtArgv.push_back(argument.data());
  qtArgv.push_back(nullptr);
  int qtArgc = static_cast<int>(qtArguments.size());

  QApplication application(qtArgc, qtArgv.data());
  // QApplication takes the locale from the environment; numbers in stored and shown texts
  // never follow it.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Tintwell"));
  QApplication::setOrganizationName(QStringLiteral("com.zelk"));
  views::applyDarkLook(application);

  platform::DataPlaces places;
  try {
    places = platform::makeDataPlaces(line.dataDirectory);
  } catch (const std::exception& error) {
    return refuseStart(error.what());
  }

  // One running Tintwell per history folder: a second start brings the first one forward.
  // A history folder that cannot be made at all is no reason to stop: the store then keeps
  // this run's history elsewhere, which needs no lock.
  const std::filesystem::path historyFolder = places.locations.historyDirectory();
  const store::FolderClaim claim = store::claimPrivateFolder(historyFolder);
  if (claim.outcome == store::FolderClaim::Outcome::refused) return refuseStart(claim.problem);
  app::SingleInstance instance(historyFolder);
  store::InstanceLock lock;
  std::function<void()> raise;
  if (claim.own()) {
    switch (instance.acquire([&raise] {
      if (raise) raise();
    })) {
      case app::SingleInstance::Outcome::first:
        lock = instance.takeLock();
        break;
      case app::SingleInstance::Outcome::askedRunning:
        return 0;
      case app::SingleInstance::Outcome::runningUnreachable:
        return refuseStart("Tintwell is already running on " + historyFolder.string() +
                           ", but it does not answer.");
      case app::SingleInstance::Outcome::failed:
        return refuseStart(instance.problem());
    }
  }

  platform::QtMainQueue mainQueue;
  model::SystemClock clock;
  model::O1SessionFactory sessions;
  std::unique_ptr<store::SettingsStore> settings;
  try {
    settings = std::make_unique<store::SettingsStore>(*places.defaults, *places.secrets,
                                                      places.locations, std::move(lock));
  } catch (const store::StoreStartRefused& refused) {
    return refuseStart(refused.what());
  }
  model::ThreadParseWorker parseWorker;
  platform::DbusNotificationBackend notificationBackend;
  model::NotificationService notifications(notificationBackend);
  auto viewModel = std::make_unique<model::TintwellViewModel>(
      *settings, notifications, model::ModelEnvironment{mainQueue, clock, sessions, parseWorker});

  auto windows = std::make_unique<app::ApplicationWindows>(*viewModel, clock);
  raise = [&windows] { windows->mainWindow().bringForward(); };
  windows->mainWindow().show();
  const int status = QApplication::exec();
  raise = nullptr;
  windows.reset();
  viewModel.reset();
  return platform::endRun(parseWorker, settings, status);
}

// Tintwell: watches one xTool O1 printer on the local network.
//   tintwell [--data-dir DIR] [Qt options]
// With --data-dir, everything the application reads and writes lies below DIR.

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/data_folder.hpp"
#include "app/platform/dbus_notification_backend.hpp"
#include "app/platform/qt_main_queue.hpp"
#include "app/windows/application_windows.hpp"
#include "app/windows/single_instance.hpp"
#include "model/notification_service.hpp"
#include "model/o1_session_port.hpp"
#include "model/thread_parse_worker.hpp"
#include "model/tintwell_view_model.hpp"
#include "store/settings_store.hpp"
#include "views/kit/dark_look.hpp"

namespace {

void complain(const std::string& text) {
  const std::string line = "tintwell: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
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
    complain(error.what());
    return 1;
  }

  // One running Tintwell per history folder: a second start brings the first one forward.
  const std::filesystem::path historyFolder = places.locations.historyDirectory();
  std::error_code ignored;
  std::filesystem::create_directories(historyFolder, ignored);
  app::SingleInstance instance(historyFolder);
  std::function<void()> raise;
  switch (instance.acquire([&raise] {
    if (raise) raise();
  })) {
    case app::SingleInstance::Outcome::first:
    case app::SingleInstance::Outcome::failed:
      break;
    case app::SingleInstance::Outcome::askedRunning:
      return 0;
    case app::SingleInstance::Outcome::runningUnreachable:
      complain("Tintwell is already running on " + historyFolder.string());
      return 1;
  }

  platform::QtMainQueue mainQueue;
  model::SystemClock clock;
  model::O1SessionFactory sessions;
  model::ThreadParseWorker parseWorker;
  store::SettingsStore settings(*places.defaults, *places.secrets, places.locations);
  platform::DbusNotificationBackend notificationBackend;
  model::NotificationService notifications(notificationBackend);
  model::TintwellViewModel model(settings, notifications,
                                 model::ModelEnvironment{mainQueue, clock, sessions, parseWorker});

  app::ApplicationWindows windows(model, clock);
  raise = [&windows] { windows.mainWindow().bringForward(); };
  windows.mainWindow().show();
  const int status = QApplication::exec();
  raise = nullptr;
  return status;
}

// tintwell-watch: the application model without windows, against one printer.
//   tintwell-watch [ADDRESS] --data-dir DIR [--seconds N]
// Stores ADDRESS (when given) as the printer address of DIR, starts monitoring and prints one
// line per change of a public property of the model: its name and a short value. Ends after N
// seconds when given, else on SIGINT or SIGTERM.

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/data_folder.hpp"
#include "app/platform/dbus_notification_backend.hpp"
#include "app/platform/end_of_run.hpp"
#include "app/platform/qt_main_queue.hpp"
#include "base/number_text.hpp"
#include "model/model_change_hub.hpp"
#include "model/notification_service.hpp"
#include "model/o1_session_port.hpp"
#include "model/thread_parse_worker.hpp"
#include "model/tintwell_view_model.hpp"
#include "store/settings_store.hpp"

namespace {

using namespace tintwell;
using model::ModelProperty;

// Flushed line by line because stdout is block-buffered when it is a pipe or a file, and a reader
// there would otherwise see changes late.
void writeLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Goes to stderr so that stdout carries nothing but the property lines.
void complain(const std::string& text) {
  const std::string line = "tintwell-watch: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Outside text on one line, cut to a readable length.
std::string shortText(std::string_view text) {
  std::string out = "\"";
  std::size_t kept = 0;
  for (const char c : text) {
    // The count is of input bytes, without the added backslashes and quotes: a text of 60 bytes is
    // shown whole, and the 61st byte is replaced by the ellipsis.
    if (++kept > 60) {
      out += "…";
      break;
    }
    const auto byte = static_cast<unsigned char>(c);
    // A newline in a device or job name would break the rule of one line per change, so control
    // bytes become spaces. Bytes from 0x80 up pass unchanged, which leaves UTF-8 letters readable.
    if (byte < 0x20 || byte == 0x7f) {
      out += ' ';
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string flag(bool value) {
  return value ? "true" : "false";
}

template <class T>
std::string count(const T& collection) {
  return formatInteger(static_cast<std::int64_t>(collection.size()));
}

// The link, the status and the counts are in each line. Names, job details and the message appear
// only when the printer has given them, so a missing part means not reported, not zero.
std::string snapshotLine(const PrinterSnapshot& snapshot) {
  std::string line = "link=" + std::string(rawValue(snapshot.link)) +
                     " status=" + std::string(rawValue(snapshot.status)) +
                     " reachable=" + flag(snapshot.reachable);
  if (!snapshot.deviceName.empty()) line += " name=" + shortText(snapshot.deviceName);
  line += " cartridges=" + count(snapshot.cartridges) + " heads=" + count(snapshot.heads) +
          " alarms=" + count(snapshot.alarms);
  if (snapshot.jobName) line += " job=" + shortText(*snapshot.jobName);
  if (snapshot.jobProgress) line += " progress=" + formatShortest(*snapshot.jobProgress);
  if (!snapshot.statusMessage.empty()) line += " message=" + shortText(snapshot.statusMessage);
  return line;
}

// The short value of one public property.
std::string describe(const model::TintwellViewModel& model, ModelProperty property) {
  switch (property) {
    case ModelProperty::snapshot:
      return snapshotLine(model.snapshot());
    case ModelProperty::events: {
      std::string line = count(model.events());
      // The front of the list is taken as the newest event, so two events read like: 2 newest="Job
      // finished". The check for an empty list must stay, since front() on one is undefined.
      if (!model.events().empty()) line += " newest=" + shortText(model.events().front().title);
      return line;
    }
    case ModelProperty::completedJobs:
      return count(model.completedJobs());
    case ModelProperty::cartridgeChanges:
      return count(model.cartridgeChanges());
    case ModelProperty::alarmHistory:
      return count(model.alarmHistory());
    case ModelProperty::cartridgeCosts:
      return count(model.cartridgeCosts()) + " prices";
    case ModelProperty::cartridgeInventoryOnHand:
      return count(model.cartridgeInventoryOnHand()) + " supplies";
    case ModelProperty::maintenance:
      return "updated";
    case ModelProperty::maintenanceCounterSamples:
      return count(model.maintenanceCounterSamples());
    case ModelProperty::inkSupplyAlertLevel:
      return formatInteger(model.inkSupplyAlertLevel());
    case ModelProperty::hideNozzleChecksInJobs:
      return flag(model.hideNozzleChecksInJobs());
    case ModelProperty::temperatureUnit:
      return std::string(rawValue(model.temperatureUnit()));
    case ModelProperty::suppressInkLowAlerts:
      return flag(model.suppressInkLowAlerts());
    case ModelProperty::dismissedInkSupplyAlerts:
      return count(model.dismissedInkSupplyAlerts());
    case ModelProperty::presentedInkSupplyAlerts:
      return count(model.presentedInkSupplyAlerts());
    case ModelProperty::initialSetupDate:
      return model.initialSetupDate()
                 ? formatInteger(wholeUnixSeconds(*model.initialSetupDate())) + " (Unix seconds)"
                 : "none";
    case ModelProperty::cartridgeGalleryExpanded:
      return flag(model.cartridgeGalleryExpanded());
    case ModelProperty::includeInkUsageEstimates:
      return flag(model.includeInkUsageEstimates());
    case ModelProperty::allowCartridgeRefillReset:
      return flag(model.allowCartridgeRefillReset());
    case ModelProperty::cartridgeRefillResets:
      return count(model.cartridgeRefillResets());
    case ModelProperty::host:
      return shortText(model.host());
    case ModelProperty::notificationsAllowed:
      return flag(model.notificationsAllowed());
    case ModelProperty::studioSyncStatus:
      return model.studioSyncStatus() ? shortText(*model.studioSyncStatus()) : "none";
    case ModelProperty::isSyncingStudioLogs:
      return flag(model.isSyncingStudioLogs());
    default:
      return {};
  }
}

// Relies on the order of the enumerators: isSyncingStudioLogs has to be the last public one. A
// property declared after it is not printed, and a public one added before it needs a case in
// describe, or its line shows an empty value.
bool isPublic(ModelProperty property) {
  return static_cast<int>(property) <= static_cast<int>(ModelProperty::isSyncingStudioLogs);
}

// Registered with the model's change hub for exactly as long as it lives. The destructor still
// uses the model, so the printer has to be destroyed before the model.
class ChangePrinter final : public model::ModelChangeListener {
 public:
  explicit ChangePrinter(model::TintwellViewModel& model) : model_(model) {
    model_.changes().addListener(*this);
  }
  ~ChangePrinter() override { model_.changes().removeListener(*this); }

  void modelChanged(const model::ModelPropertySet& changed) override {
    for (const ModelProperty property : changed.members()) {
      if (!isPublic(property)) continue;
      writeLine(std::string(model::propertyName(property)) + ": " + describe(model_, property));
    }
  }

 private:
  model::TintwellViewModel& model_;
};

// Carries a stop signal from the handler into the event loop: [1] is written by the handler, [0]
// is watched by a socket notifier in main. It is global because a signal handler gets no context
// of its own.
int stopPipe[2] = {-1, -1};

void onStopSignal(int) {
  const char byte = 1;
  // write is one of the few calls allowed inside a signal handler; quitting Qt from here is not.
  // The result is dropped, as the handler has no way to report it.
  [[maybe_unused]] const auto written = ::write(stopPipe[1], &byte, 1);
}

// Exit status 2 stands for a wrong command line; a setup step that fails in main returns 1.
int usage() {
  complain("usage: tintwell-watch [ADDRESS] --data-dir DIR [--seconds N]");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::CommandLine line = platform::parseCommandLine(argc, argv);
  if (!line.error.empty()) {
    complain(line.error);
    return usage();
  }
  if (!line.dataDirectory) return usage();
  std::string address;
  long seconds = 0;
  for (std::size_t i = 0; i < line.rest.size(); ++i) {
    const std::string& arg = line.rest[i];
    // A --seconds without a following value does not match here and, starting with a dash, ends in
    // the usage text. So does a second address.
    if (arg == "--seconds" && i + 1 < line.rest.size()) {
      const std::string& value = line.rest[++i];
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      // The whole value must be a number: for "10s" the parse stops at the s, end is short of the
      // text's end, and the value is refused. Accepted are 1 to 31536000 seconds, that is 365
      // days.
      if (ec != std::errc{} || end != value.data() + value.size() || seconds <= 0 ||
          seconds > 86'400 * 365) {
        return usage();
      }
    } else if (address.empty() && !arg.starts_with("-")) {
      address = arg;
    } else {
      return usage();
    }
  }

  // Qt is shown the program name only, so it does not try to read this program's options.
  // QCoreApplication keeps a reference to the count, so the variable has to outlive it.
  int qtArgc = 1;
  QCoreApplication application(qtArgc, argv);
  // Must follow the QCoreApplication, whose constructor takes over the user's locale on Unix. With
  // a German one, the C library's number functions would use a decimal comma.
  std::setlocale(LC_NUMERIC, "C");

  platform::DataPlaces places;
  try {
    places = platform::makeDataPlaces(line.dataDirectory);
  } catch (const std::exception& error) {
    complain(error.what());
    return 1;
  }

  platform::QtMainQueue mainQueue;
  model::SystemClock clock;
  model::O1SessionFactory sessions;
  std::unique_ptr<store::SettingsStore> store;
  try {
    // The store is built on objects that places holds; places is declared earlier and so is
    // destroyed later.
    store =
        std::make_unique<store::SettingsStore>(*places.defaults, *places.secrets, places.locations);
  } catch (const store::StoreStartRefused& refused) {
    complain(refused.what());
    return 1;
  }
  store::SettingsStore& settings = *store;
  model::ThreadParseWorker parseWorker;
  // Stored before the model is built on the same settings, so that the model starts out with the
  // new address.
  if (!address.empty()) {
    try {
      settings.saveHost(address);
    } catch (const std::exception& error) {
      complain(std::string("the address could not be stored: ") + error.what());
      return 1;
    }
  }
  platform::DbusNotificationBackend notificationBackend;
  model::NotificationService notifications(notificationBackend);
  auto viewModel = std::make_unique<model::TintwellViewModel>(
      settings, notifications, model::ModelEnvironment{mainQueue, clock, sessions, parseWorker});
  auto printer = std::make_unique<ChangePrinter>(*viewModel);

  // The pipe has to exist before the handlers are installed, or an early signal would write to
  // descriptor -1. A signal that comes before the event loop runs is not lost: its byte waits in
  // the pipe and the notifier fires once the loop starts.
  if (::pipe(stopPipe) != 0) return 1;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  QSocketNotifier stopNotifier(stopPipe[0], QSocketNotifier::Read);
  QObject::connect(&stopNotifier, &QSocketNotifier::activated, &application,
                   &QCoreApplication::quit);
  if (seconds > 0)
    QTimer::singleShot(std::chrono::seconds(seconds), &application, &QCoreApplication::quit);

  // Printed by hand, because the printer was registered after the model was built and hears only
  // later changes. It is already listening when start() runs.
  writeLine("host: " + shortText(viewModel->host()));
  viewModel->start();
  const int status = QCoreApplication::exec();
  // The order matters: the printer unregisters from the model, and the model goes before the
  // settings, worker and notification service it was given. Only then are the parse worker and the
  // store handed over to end the run.
  printer.reset();
  viewModel.reset();
  return platform::endRun(parseWorker, store, status);
}

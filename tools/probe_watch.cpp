// tintwell-probe watch: runs a printer session and prints each of its events as one line of
// compact JSON. The pairing token and the certificate pin are kept in the token file (mode
// 0600) and never printed.

#include "probe_watch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_coding.hpp"
#include "base/json_value.hpp"
#include "link/o1_session.hpp"

namespace tintwell::probe {
namespace {

// All dates in the output use this one coding, in snapshots, job events and records alike, so a
// reader needs a single rule.
constexpr DateCoding dates = DateCoding::secondsSince1970;

// The only state shared between the signal handler and the watch loop: the handler sets it, the
// loop reads it on every turn, and nothing sets it back.
std::atomic<bool> stopRequested = false;

// Does no more than set the flag, because very little may be called inside a signal handler;
// printing and ending the session are left to the loop.
extern "C" void onStopSignal(int) {
  stopRequested = true;
}

// Flushes after each line, so a program reading through a pipe gets an event when it happens and
// not when the buffer fills up.
void printLine(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

// A missing value leaves its key out of the object and does not write null, so readers must test
// for the key.
void setOptionalNumber(JSONObjectWriter& w, std::string key, std::optional<double> value) {
  if (value) w.set(std::move(key), JSONValue::number(*value));
}

void setOptionalBool(JSONObjectWriter& w, std::string key, std::optional<bool> value) {
  if (value) w.setBool(std::move(key), *value);
}

JSONValue cartridgeJSON(const Cartridge& c) {
  JSONObjectWriter w;
  w.setInt("road", c.road);
  w.setInt("slot", c.slot);
  w.setString("serial", c.serial);
  w.setString("name", c.name);
  w.setString("family", std::string(rawValue(c.family)));
  setOptionalNumber(w, "percent", c.percent);
  w.setBool("exists", c.exists);
  w.setBool("isLow", c.isLow);
  setOptionalNumber(w, "remainMl", c.remainMl);
  setOptionalNumber(w, "fullMl", c.fullMl);
  return std::move(w).value();
}

JSONValue headJSON(const PrintHead& h) {
  JSONObjectWriter w;
  w.setInt("road", h.road);
  w.set("celsius", JSONValue::number(h.celsius));
  w.setOptionalInt("workState", h.workState);
  return std::move(w).value();
}

JSONValue fluidJSON(const FluidTank& f) {
  JSONObjectWriter w;
  w.setInt("index", f.index);
  setOptionalNumber(w, "percent", f.percent);
  w.setBool("exists", f.exists);
  w.setString("serial", f.serial);
  setOptionalNumber(w, "remainMl", f.remainMl);
  setOptionalNumber(w, "fullMl", f.fullMl);
  return std::move(w).value();
}

// Keeps the order of the items. An empty vector gives an empty array, so list keys such as
// "alarms" are present even when there is nothing to report.
template <typename T, typename F>
JSONValue arrayOf(const std::vector<T>& items, F toJSON) {
  JSONValue::Array array;
  array.reserve(items.size());
  for (const T& item : items) array.push_back(toJSON(item));
  return JSONValue::array(std::move(array));
}

JSONValue snapshotJSON(const PrinterSnapshot& s) {
  JSONObjectWriter w;
  w.setString("link", std::string(rawValue(s.link)));
  w.setString("status", std::string(rawValue(s.status)));
  w.setBool("reachable", s.reachable);
  w.setString("deviceName", s.deviceName);
  w.setString("serialNumber", s.serialNumber);
  w.setString("firmwareVersion", s.firmwareVersion);
  w.setString("macAddress", s.macAddress);
  w.set("cartridges", arrayOf(s.cartridges, cartridgeJSON));
  w.set("heads", arrayOf(s.heads, headJSON));
  w.set("fluids", arrayOf(s.fluids, fluidJSON));
  setOptionalNumber(w, "ambientCelsius", s.ambientCelsius);
  setOptionalNumber(w, "ambientHumidity", s.ambientHumidity);
  setOptionalBool(w, "frontDoorOpen", s.frontDoorOpen);
  setOptionalBool(w, "rearDoorOpen", s.rearDoorOpen);
  setOptionalBool(w, "coverOpen", s.coverOpen);
  setOptionalBool(w, "filterInstalled", s.filterInstalled);
  setOptionalBool(w, "wasteTankPresent", s.wasteTankPresent);
  setOptionalBool(w, "wasteTankFull", s.wasteTankFull);
  w.set("alarms", arrayOf(s.alarms, [](const PrinterAlarm& a) { return a.toJSON(); }));
  w.setOptionalString("jobName", s.jobName);
  setOptionalNumber(w, "jobProgress", s.jobProgress);
  w.setOptionalInt("jobTimeRemaining", s.jobTimeRemaining);
  w.setOptionalInt("taskTime", s.taskTime);
  w.setOptionalInt("lastJobTime", s.lastJobTime);
  w.setOptionalInt("queuedJobs", s.queuedJobs);
  w.setOptionalInt("workingSeconds", s.workingSeconds);
  w.setOptionalInt("standbySeconds", s.standbySeconds);
  w.setOptionalInt("sessionCount", s.sessionCount);
  w.setOptionalInt("uvLampSeconds", s.uvLampSeconds);
  w.setOptionalInt("airPurifierSeconds", s.airPurifierSeconds);
  w.setOptionalDate("lastSuccessfulCheck", s.lastSuccessfulCheck, dates);
  w.setOptionalDate("lastSensorUpdate", s.lastSensorUpdate, dates);
  w.setString("statusMessage", s.statusMessage);
  // Job names become one object with the job id as key, not an array of pairs.
  JSONValue::Object names;
  for (const auto& [id, name] : s.jobNames) names.emplace(id, JSONValue::string(name));
  w.set("jobNames", JSONValue::object(std::move(names)));
  if (s.maintenanceObservation) {
    w.set("maintenanceObservation", s.maintenanceObservation->toJSON(dates));
  }
  return std::move(w).value();
}

// Puts the kind of event first and then at most one payload, the first that the event carries. The
// token and the pin are not looked at here, which is what keeps them out of the output; an event
// with no payload known here prints its kind alone.
std::string eventLine(const SessionEvent& event) {
  using Pairs = std::vector<std::pair<std::string, JSONValue>>;
  Pairs pairs = {{"event", JSONValue::string(std::string(rawValue(event.kind())))}};
  if (const PrinterSnapshot* s = event.snapshot()) {
    pairs.emplace_back("snapshot", snapshotJSON(*s));
  } else if (const JobEvent* e = event.jobEvent()) {
    pairs.emplace_back("jobEvent", e->toJSON(dates));
  } else if (const auto* jobs = event.completedJobs()) {
    pairs.emplace_back("jobs",
                       arrayOf(*jobs, [](const CompletedJobRecord& r) { return r.toJSON(dates); }));
  }
  return JSONValue::objectData(pairs);
}

// What the token file keeps between runs.
struct Credentials {
  std::string pairingToken;
  std::string certificatePin;
};

// Carries only the reason; watchCommand() adds whether reading or writing failed and turns it into
// status 1.
class TokenFileError : public std::runtime_error {
  using runtime_error::runtime_error;
};

std::string systemText(int error) {
  char buffer[256];
  // The GNU form returns the text, which need not be in the buffer.
  return strerror_r(error, buffer, sizeof buffer);
}

// Nothing when the file does not exist.
std::optional<Credentials> readTokenFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file counts as a first run. Any other failure is thrown, so an existing file
    // that cannot be opened is not taken for an empty one and replaced later.
    if (errno == ENOENT) return std::nullopt;
    throw TokenFileError(systemText(errno));
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close() may change errno, so the reason for the failure is saved first.
      const int error = errno;
      ::close(fd);
      throw TokenFileError(systemText(error));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked after each chunk of at most 4096 bytes, so no more than 69632 bytes are ever held; a
    // text of exactly 65536 is still accepted.
    if (text.size() > 65536) {
      ::close(fd);
      throw TokenFileError("the file is too large");
    }
  }
  ::close(fd);
  try {
    const JSONValue value = JSONValue::parse(text);
    if (value.objectValue() == nullptr) throw TokenFileError("not a JSON object");
    Credentials credentials;
    // A member that is missing or not a string is skipped without an error. Other members are
    // ignored, and the next write drops them, since it stores only these two.
    if (const JSONValue* t = value.member("pairingToken"); t && t->stringValue()) {
      credentials.pairingToken = *t->stringValue();
    }
    if (const JSONValue* p = value.member("certificatePin"); p && p->stringValue()) {
      credentials.certificatePin = *p->stringValue();
    }
    return credentials;
  } catch (const JSONParseError& e) {
    throw TokenFileError(e.what());
  }
}

// Written to a new file that only the user can read, then moved over the old one, so that a
// crash never leaves half a file and the token is never readable by others.
void writeTokenFile(const std::string& path, const Credentials& credentials) {
  JSONValue::Object members;
  members.emplace("pairingToken", JSONValue::string(credentials.pairingToken));
  members.emplace("certificatePin", JSONValue::string(credentials.certificatePin));
  const std::string text = JSONValue::object(std::move(members)).jsonText() + "\n";

  // The temporary file lies beside the target, because rename() replaces a file in one step only
  // within the same file system.
  std::string temporary = path + ".XXXXXX";
  // mkstemp() writes the real name over the six X characters, so from here on the string names the
  // file that is renamed or removed below.
  const int fd = ::mkstemp(temporary.data());  // mode 0600
  if (fd < 0) throw TokenFileError(systemText(errno));
  bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  // write() may take only part of the data: if 60 of 100 bytes go out, the next turn sends the
  // remaining 40. An interrupted call is repeated, and any other failure ends the loop.
  for (std::size_t done = 0; written && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // pointing at an incomplete file.
  written = written && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    // If writing failed, rename() was never tried and the saved error applies; otherwise errno is
    // that of rename(). It is read before unlink() can change it.
    const int renameError = written ? errno : error;
    ::unlink(temporary.c_str());
    throw TokenFileError(systemText(renameError));
  }
}

void printUsage(std::FILE* out) {
  std::fputs("usage: tintwell-probe watch ADDRESS [--token-file PATH] [--seconds N]\n", out);
}

std::optional<double> secondsArgument(std::string_view text) {
  double value = 0;
  // The whole text has to be a number: "10s" stops at the s and is refused, and so is an empty
  // text.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  // from_chars() also accepts "inf" and "nan", so these are ruled out here. The upper limit keeps
  // the later conversion to clock ticks in range: 1e7 seconds are 1e16 nanoseconds, and 64 bits
  // hold about 9.2e18.
  if (!std::isfinite(value) || value <= 0 || value > 1e7) return std::nullopt;
  return value;
}

}  // namespace

// Returns 2 for wrong arguments, 1 when the token file cannot be read or written, and 0 when the
// time runs out or a signal ends the watch.
int watchCommand(std::span<char* const> args) {
  std::optional<std::string> address;
  std::optional<std::string> tokenFile;
  std::optional<double> seconds;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // An option in last place has no value, so it matches neither branch and, as it starts with a
    // dash, ends in the usage message. With a value, the next argument is taken as it stands, even
    // if it starts with a dash.
    const bool hasValue = i + 1 < args.size();
    if (arg == "--token-file" && hasValue) {
      tokenFile = args[++i];
    } else if (arg == "--seconds" && hasValue) {
      seconds = secondsArgument(args[++i]);
      if (!seconds) {
        std::fprintf(stderr, "tintwell-probe: --seconds needs a positive number\n");
        printUsage(stderr);
        return 2;
      }
    } else if (!arg.empty() && arg.front() != '-' && !address) {
      address = std::string(arg);
    } else {
      printUsage(stderr);
      return 2;
    }
  }
  if (!address || (tokenFile && tokenFile->empty())) {
    printUsage(stderr);
    return 2;
  }

  Credentials credentials;
  if (tokenFile) {
    try {
      // When the file does not exist yet, the empty credentials stay and the file is created once
      // the session reports a token or a pin.
      if (auto stored = readTokenFile(*tokenFile)) credentials = std::move(*stored);
    } catch (const TokenFileError& e) {
      std::fprintf(stderr, "tintwell-probe: cannot read the token file: %s\n", e.what());
      return 1;
    }
  }

  // Interrupting ends the watch as --seconds does: the session stops, the status stays 0.
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // The handlers are in place before the session starts, so an interrupt during the start also
  // ends the watch in the normal way.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  int status = 0;
  {
    // The inner scope destroys the session before the status is returned.
    O1Session session(*address, credentials.pairingToken, credentials.certificatePin);
    session.start();
    using Clock = std::chrono::steady_clock;
    // Uses the steady clock, so changing the system time does not move the end. Without --seconds
    // there is no deadline, and only a signal or a failed save ends the loop.
    const std::optional<Clock::time_point> deadline =
        seconds ? std::optional(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(*seconds)))
                : std::nullopt;
    while (!stopRequested && (!deadline || Clock::now() < deadline)) {
      // Waits at most 100 ms at a time, so a stop request is noticed soon even when no events
      // come. With 30 ms left to the deadline, the wait is 30 ms.
      auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(100));
      if (deadline) limit = std::min(limit, *deadline - Clock::now());
      // The deadline can pass between the loop's test and the subtraction, which makes the limit
      // negative; it is then raised to zero.
      const auto event = session.events().waitPop(std::max(limit, Clock::duration::zero()));
      if (!event) continue;
      printLine(stdout, eventLine(*event));
      bool changed = false;
      // Only the part that the event brings is replaced, so a new token does not wipe the stored
      // pin and the file is always written with both.
      if (const std::string* token = event->pairingToken()) {
        credentials.pairingToken = *token;
        changed = true;
      }
      if (const std::string* pin = event->certificatePin()) {
        credentials.certificatePin = *pin;
        changed = true;
      }
      // Without a token file the new values are kept in memory for this run only.
      if (changed && tokenFile) {
        try {
          writeTokenFile(*tokenFile, credentials);
        } catch (const TokenFileError& e) {
          std::fprintf(stderr, "tintwell-probe: cannot write the token file: %s\n", e.what());
          status = 1;
          // A failed save ends the watch at once with status 1, so the loss of the new credentials
          // is noticed.
          break;
        }
      }
    }
  }
  return status;
}

}  // namespace tintwell::probe

// Runs the fake printer until interrupted: its port on the first line, then one line per
// request received. It answers as a printer would and presses its own button a while after
// a login asks for pairing (--press-after-ms, 2000 unless given).
//
// Lines on standard input are pushed to the newest link, one at a time:
//   a JSON value        sent as it is, in one envelope (a REPORT or NOTIFY message)
//   job [ID [NAME]]     a print job from start to finish, a message every 300 ms
//   demo                a job that prints for two minutes, then one that fails half-way, a
//                       message every 5 s, so that a watcher sees the dashboard live
// End of input leaves the fake running.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fake_printer/fake_o1_printer.hpp"
#include "fake_printer/fake_pushes.hpp"
#include "fake_printer/printer_paths.hpp"

namespace {

using namespace std::chrono_literals;

void printLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void complain(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

// Sleeps up to `duration`; false once the fake is stopping.
bool sleepUnlessStopping(const std::atomic<bool>& stopping, std::chrono::milliseconds duration) {
  for (auto left = duration; left > 0ms && !stopping; left -= 20ms) {
    std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(20)));
  }
  return !stopping;
}

// Sends the messages one after the other, `interval` apart; false once the fake is stopping.
bool play(tintwell::fake::FakeO1Printer& printer, const std::vector<nlohmann::json>& messages,
          std::chrono::milliseconds interval, const std::atomic<bool>& stopping) {
  for (const nlohmann::json& message : messages) {
    if (!sleepUnlessStopping(stopping, interval)) return false;
    printer.send(message);
  }
  return true;
}

// The printer's state and its task list follow the job being played, so that the link's own
// polls agree with what the pushes say.
void showJob(tintwell::fake::FakeO1Printer& printer, const nlohmann::json& task) {
  namespace push = tintwell::fake::push;
  const std::string status = task.value("status", "");
  const bool running = status == "PRINTING";
  printer.send(push::report(push::reports::deviceState, {{"mode", running              ? "WorkPlay"
                                                                  : status == "FAILED" ? "Error"
                                                                                       : "Idle"}}));
  printer.setData(
      std::string(tintwell::fake::paths::taskList),
      {{"print_tasks", running ? nlohmann::json::array({task}) : nlohmann::json::array()},
       {"history_tasks", nlohmann::json::array()},
       {"deviceHisTasks", nlohmann::json::array()}});
}

// 24 passes of 5 s: two minutes of progress and elapsed time, then a pause, then a job that
// fails after 6 of its 12 passes, and the printer idle again.
void playDemo(tintwell::fake::FakeO1Printer& printer, const std::atomic<bool>& stopping) {
  namespace push = tintwell::fake::push;
  const auto playJob = [&](const std::string& id, const std::string& name, int passes,
                           int failAfter) {
    const auto messages = failAfter < passes ? push::failedJob(id, name, passes, 5, failAfter)
                                             : push::printJob(id, name, passes, 5);
    for (const nlohmann::json& message : messages) {
      if (!sleepUnlessStopping(stopping, 5s)) return false;
      for (const nlohmann::json& element : message["data"]) {
        if (element.contains("info")) showJob(printer, element["info"]);
      }
      printer.send(message);
    }
    return true;
  };
  if (!playJob("T-demo-1", "Demo job", 24, 24)) return;
  if (!sleepUnlessStopping(stopping, 10s)) return;
  if (!playJob("T-demo-2", "Demo job that fails", 12, 6)) return;
  if (!sleepUnlessStopping(stopping, 10s)) return;
  printer.send(push::report(push::reports::deviceState, {{"mode", "Idle"}}));
}

void runCommand(tintwell::fake::FakeO1Printer& printer, std::string_view line,
                const std::atomic<bool>& stopping) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (line.empty()) return;
  if (line == "demo") {
    playDemo(printer, stopping);
    return;
  }
  if (line == "job" || line.starts_with("job ")) {
    std::string_view rest = line.substr(3);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const std::size_t space = rest.find(' ');
    std::string id(rest.substr(0, space));
    std::string name(space == std::string_view::npos ? std::string_view() : rest.substr(space + 1));
    if (id.empty()) id = "T-demo";
    if (name.empty()) name = "Demo job";
    play(printer, tintwell::fake::push::printJob(id, name, 4, 30), 300ms, stopping);
    return;
  }
  const nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
  if (message.is_discarded()) {
    complain("fake-printer: not JSON and not a command: " + std::string(line));
    return;
  }
  printer.send(message);
}

// Reads standard input line by line until it ends or the fake stops.
void readCommands(tintwell::fake::FakeO1Printer& printer, const std::atomic<bool>& stopping) {
  std::string pending;
  char buffer[4096];
  while (!stopping) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, 100);
    if (ready < 0) return;
    if (ready == 0) continue;
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) return;
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      runCommand(printer, std::string_view(pending).substr(0, end), stopping);
      pending.erase(0, end + 1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  long pressAfter = 2000;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--press-after-ms" && i + 1 < argc) {
      const std::string_view value = argv[++i];
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), pressAfter);
      if (ec != std::errc{} || end != value.data() + value.size() || pressAfter < 0) {
        std::fputs("usage: fake-printer [--press-after-ms N]\n", stderr);
        return 2;
      }
    } else {
      std::fputs("usage: fake-printer [--press-after-ms N]\n", stderr);
      return 2;
    }
  }

  // Block the stop signals before the fake's threads start, so that only sigwait sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  tintwell::fake::FakeO1Printer printer;
  printer.setAutoPress(std::chrono::milliseconds(pressAfter));
  printLine(std::to_string(printer.port()));
  std::atomic<bool> stopping = false;
  std::thread commands([&] { readCommands(printer, stopping); });

  // The request log, printed as it grows, until a stop signal comes.
  std::size_t logged = 0;
  const timespec tick{0, 100'000'000};
  for (;;) {
    siginfo_t info;
    const int signal = sigtimedwait(&stop, &info, &tick);
    const auto requests = printer.requests();
    for (; logged < requests.size(); ++logged) {
      const auto& r = requests[logged];
      printLine("connection " + std::to_string(r.connection) + ": " + r.url + " #" +
                std::to_string(r.transactionId));
    }
    if (signal > 0) break;
  }
  stopping = true;
  commands.join();
  return 0;
}

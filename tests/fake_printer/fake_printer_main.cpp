// Runs the fake printer until interrupted: its port on the first line, then one line per
// request received. It answers as a printer would and presses its own button a while after
// a login asks for pairing (--press-after-ms, 2000 unless given).
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "fake_printer/fake_o1_printer.hpp"

namespace {

void printLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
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
  return 0;
}

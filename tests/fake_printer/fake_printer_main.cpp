// Runs the fake printer until interrupted: its port on the first line, then one line per
// message received.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <string>

#include "fake_printer/fake_printer.hpp"

int main() {
  // Block the stop signals before the fake's thread starts, so that only sigwait sees them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  tintwell::fake::FakePrinter printer;
  printer.setMessageHandler([](tintwell::fake::FakePrinter&, const tintwell::fake::ReceivedMessage& m) {
    char number[16];
    const auto end = std::to_chars(number, number + sizeof number, m.connection).ptr;
    std::string line = "connection ";
    line.append(number, end);
    line += ": ";
    line += m.json ? m.json->dump() : (m.problem.empty() ? std::string("message") : m.problem);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  });

  char port[8];
  const auto end = std::to_chars(port, port + sizeof port, printer.port()).ptr;
  std::string first(port, end);
  first += '\n';
  std::fwrite(first.data(), 1, first.size(), stdout);
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stop, &signal);
  return 0;
}

// tintwell-probe: the bare command-line driver of Tintwell's printer link and Studio import.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "probe_watch.hpp"
#include "studio_import/omni_log_import_error.hpp"
#include "studio_import/studio_log_import.hpp"

namespace {

using Arguments = std::span<char* const>;

void printUsage(std::FILE* out) {
  std::fputs(
      "usage: tintwell-probe watch ADDRESS [--token-file PATH] [--seconds N]\n"
      "       tintwell-probe import PATH...\n",
      out);
}

void printLine(std::FILE* out, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
}

// Imports Studio logs (plain, gzip or ZIP) and prints the result as one JSON object, dates in
// seconds since 1970; an error's text goes to standard error.
int importCommand(Arguments args) {
  if (args.empty()) {
    printUsage(stderr);
    return 2;
  }
  const std::vector<std::filesystem::path> files(args.begin(), args.end());
  try {
    const tintwell::OmniLogImportResult result = tintwell::importStudioLogs(files);
    printLine(stdout, result.toJSON(tintwell::DateCoding::secondsSince1970).jsonText());
    return 0;
  } catch (const tintwell::OmniLogImportError& error) {
    printLine(stderr, error.errorDescription());
  } catch (const std::exception& error) {
    printLine(stderr, error.what());
  }
  return 1;
}

struct Command {
  std::string_view name;
  int (*run)(Arguments);
};

constexpr Command commands[] = {
    {"watch", tintwell::probe::watchCommand},
    {"import", importCommand},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) == "--help") {
    printUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const Arguments rest(argv + 2, static_cast<std::size_t>(argc - 2));
  for (const Command& command : commands) {
    if (command.name == argv[1]) return command.run(rest);
  }
  std::fprintf(stderr, "tintwell-probe: '%s' is not available\n", argv[1]);
  printUsage(stderr);
  return 2;
}

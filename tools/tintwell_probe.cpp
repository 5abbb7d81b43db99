// tintwell-probe: the bare command-line driver of Tintwell's printer link.
#include <cstdio>
#include <string_view>

namespace {

void printUsage(std::FILE* out) {
  std::fputs(
      "usage: tintwell-probe watch ADDRESS [--token-file PATH] [--seconds N]\n"
      "       tintwell-probe import PATH...\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) == "--help") {
    printUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  std::fprintf(stderr, "tintwell-probe: '%s' is not available yet\n", argv[1]);
  printUsage(stderr);
  return 2;
}

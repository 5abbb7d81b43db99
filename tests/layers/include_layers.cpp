/*
 * Reads a text file of folder rules and checks the include lines of a source tree against it.
 * readLayerRules turns lines such as "history: base" into sets closed over the lower folders;
 * findLayerViolations walks the tree, works out which folder's set governs a file and looks up the
 * first folder of its includes there. Both report findings as strings, so a caller has to look at
 * `errors` before it relies on the violations.
 */
#include "include_layers.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tintwell::test_support {
namespace fs = std::filesystem;

namespace {

// '\r' counts as blank so that lines with Windows endings, where getline leaves it behind, read
// like others.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// The text between the quotes or angle brackets of an #include line, or "" when the line is
// no include.
std::string includedPath(const std::string& line) {
  std::string text = trimmed(line);
  // rfind with position 0 can match only at the start, so this is a starts-with test.
  if (text.rfind('#', 0) != 0) return {};
  text = trimmed(text.substr(1));
  if (text.rfind("include", 0) != 0) return {};
  text = trimmed(text.substr(7));
  if (text.empty() || (text[0] != '"' && text[0] != '<')) return {};
  const char close = text[0] == '"' ? '"' : '>';
  // The search starts at 1 to pass over the opening mark: "link/a.hpp" in quotes yields
  // link/a.hpp, and anything after the closing mark is ignored.
  const auto end = text.find(close, 1);
  if (end == std::string::npos) return {};
  return text.substr(1, end - 1);
}

bool isSource(const fs::path& path) {
  const auto ext = path.extension();
  return ext == ".cpp" || ext == ".hpp" || ext == ".h" || ext == ".cc";
}

std::string joined(const std::set<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
  return out.empty() ? "nothing else" : out;
}

}  // namespace

LayerRules readLayerRules(const fs::path& rulesFile) {
  LayerRules rules;
  std::ifstream in(rulesFile);
  if (!in) {
    rules.errors.push_back("cannot read " + rulesFile.string());
    return rules;
  }
  std::map<std::string, std::vector<std::string>> direct;
  std::vector<std::string> order;
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    // Without a '#', find returns npos and substr keeps the whole line.
    line = trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) {
      rules.errors.push_back("line " + std::to_string(lineNumber) + ": no ':'");
      continue;
    }
    const std::string folder = trimmed(line.substr(0, colon));
    if (direct.count(folder) != 0) {
      rules.errors.push_back("line " + std::to_string(lineNumber) + ": " + folder + " twice");
    }
    for (const auto& below : words(line.substr(colon + 1))) {
      if (direct.count(below) == 0) {
        // Only folders already listed may be named: the list reads lowest layer first, and a
        // cycle cannot be written.
        rules.errors.push_back("line " + std::to_string(lineNumber) + ": " + folder + " names " +
                               below + ", which is not listed above it");
        continue;
      }
      direct[folder].push_back(below);
    }
    // A line such as "base:" names nothing and so has made no entry yet; without one, later lines
    // naming base would be rejected.
    direct.try_emplace(folder);
    order.push_back(folder);
  }
  // Going in file order means the lower folders' sets are already complete, so one pass is enough:
  // base gives {base}, "history: base" gives {base, history}, and "printer: history" then gets
  // base too. The map's alphabetical order would not ensure this.
  for (const auto& folder : order) {
    std::set<std::string> allowed{folder};
    for (const auto& below : direct[folder]) {
      const auto& theirs = rules.allowed[below];
      allowed.insert(theirs.begin(), theirs.end());
    }
    rules.allowed[folder] = std::move(allowed);
  }
  for (const auto* support : {"support", "fake_printer"}) {
    if (rules.allowed.count(support) != 0) rules.testSupport.insert(support);
  }
  return rules;
}

std::vector<std::string> findLayerViolations(const fs::path& root, const LayerRules& rules) {
  std::vector<std::string> violations;
  for (const auto* top : {"src", "tests", "tools"}) {
    const fs::path base = root / top;
    // The directory iterator would throw on a missing folder; a tree need not have all three.
    if (!fs::is_directory(base)) continue;
    for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator();
         ++it) {
      // Planted violations live in fixtures folders and must not count against the real tree. Only
      // entries below `base` are tested, so a tree inside a fixtures folder can still be passed as
      // `root`.
      if (it->is_directory() && it->path().filename() == "fixtures") {
        it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file() || !isSource(it->path())) continue;
      const fs::path relative = fs::relative(it->path(), root);
      // The folder whose rule applies: tools/, or the first folder below src/ or tests/.
      std::string folder = top;
      if (folder != "tools") {
        auto part = std::next(relative.begin());
        if (std::next(part) == relative.end()) continue;  // a file directly in src/ or tests/
        folder = part->string();
      }
      const auto rule = rules.allowed.find(folder);
      if (rule == rules.allowed.end()) {
        violations.push_back(relative.string() + ": its folder " + folder + " has no rule");
        continue;
      }
      // A copy, because the support folders are added for files under tests/ only and the shared
      // rule must stay as it is.
      std::set<std::string> allowed = rule->second;
      if (std::string(top) == "tests")
        allowed.insert(rules.testSupport.begin(), rules.testSupport.end());

      std::ifstream in(it->path());
      int lineNumber = 0;
      for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        std::string path = includedPath(line);
        if (path.empty()) continue;
        std::string target;
        if (path.rfind("../", 0) == 0) {
          // A relative include names a folder beside the including file's own.
          const fs::path resolved = fs::weakly_canonical(it->path().parent_path() / path)
                                        .lexically_relative(fs::weakly_canonical(root));
          // From src/printer/a.cpp, "../link/socket.hpp" resolves to src/link/socket.hpp, whose
          // second part, link, is the target. The path is empty when it cannot be expressed
          // relative to the root.
          auto part = resolved.begin();
          if (part == resolved.end() || std::next(part) == resolved.end()) continue;
          target = std::next(part)->string();
        } else {
          const auto slash = path.find('/');
          if (slash == std::string::npos) continue;  // same folder or a system header
          target = path.substr(0, slash);
        }
        // Folders the rules don't know, such as gtest in <gtest/gtest.h>, are taken as outside
        // libraries.
        if (rules.allowed.count(target) == 0 && rules.testSupport.count(target) == 0) continue;
        if (allowed.count(target) != 0) continue;
        std::set<std::string> others = allowed;
        others.erase(folder);
        violations.push_back(relative.string() + ":" + std::to_string(lineNumber) + ": includes " +
                             path + " but " + folder + " may use only " + joined(others));
      }
    }
  }
  std::sort(violations.begin(), violations.end());
  return violations;
}

}  // namespace tintwell::test_support

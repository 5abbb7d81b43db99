#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tintwell::test_support {

// The layer rules: for each folder, every folder it may include (its own, the ones it names
// and, through them, theirs).
struct LayerRules {
  std::map<std::string, std::set<std::string>> allowed;
  std::set<std::string> testSupport;  // folders under tests/ that every test may use
  std::vector<std::string> errors;    // problems in the rules file itself
};

LayerRules readLayerRules(const std::filesystem::path& rulesFile);

// Every quoted or angled include in src/, tests/ and tools/ below `root` whose first folder is
// one the rules know and that the including file's folder may not use, as
// "path:line: includes X/... but F may use only ...". Files in folders without a rule are
// reported too, so a new folder cannot slip past the check.
std::vector<std::string> findLayerViolations(const std::filesystem::path& root,
                                             const LayerRules& rules);

}  // namespace tintwell::test_support

#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tintwell {

class RegexError : public std::runtime_error {
  using runtime_error::runtime_error;
};

enum class RegexOptions : unsigned { none = 0, caseInsensitive = 1 };

// One match: the subject and the byte range of each group (group 0 is the whole match).
class RegexMatch {
 public:
  RegexMatch(std::string_view subject, std::vector<std::ptrdiff_t> offsets)
      : subject_(subject), offsets_(std::move(offsets)) {}

  std::size_t groupCount() const { return offsets_.size() / 2; }
  // The text of a group, or nothing when the group did not take part in the match.
  std::optional<std::string_view> group(std::size_t index) const;
  std::size_t start(std::size_t index = 0) const;
  std::size_t end(std::size_t index = 0) const;

 private:
  std::string_view subject_;
  std::vector<std::ptrdiff_t> offsets_;  // start, end per group; -1 when unset
};

// A compiled regular expression (PCRE2 with JIT): UTF-8, Unicode classes (\d, \s, \w and \b
// see all of Unicode) and every Unicode line terminator ending a line for ".", so it reads
// patterns as ICU does. Compiled once, it can be used from several threads at once.
class Regex {
 public:
  explicit Regex(std::string_view pattern, RegexOptions options = RegexOptions::none);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // The leftmost match starting at or after byte `start`. Ill-formed UTF-8 in the subject,
  // or a match that runs past the engine's limits, gives no match.
  std::optional<RegexMatch> firstMatch(std::string_view text, std::size_t start = 0) const;
  std::vector<RegexMatch> allMatches(std::string_view text) const;
  std::size_t captureCount() const { return captureCount_; }

 private:
  struct Code;
  std::unique_ptr<Code> code_;
  std::size_t captureCount_ = 0;

  std::optional<RegexMatch> matchAt(std::string_view text, std::size_t start, unsigned flags) const;
};

// The compiled form of a pattern, compiled on first use and kept; nothing when it does not
// compile. Safe from several threads.
std::shared_ptr<const Regex> cachedRegex(std::string_view pattern,
                                         RegexOptions options = RegexOptions::none);

}  // namespace tintwell

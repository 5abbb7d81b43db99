#include "base/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace tintwell {
namespace {

// Every pattern in use is led by a literal and has no nested repetition; the limit only
// guards against a pathological subject.
constexpr uint32_t matchLimit = 10'000'000;

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// Match data is per thread, so that one compiled pattern serves several threads.
pcre2_match_data* threadMatchData(std::size_t pairs) {
  thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;
  thread_local std::size_t capacity = 0;
  if (!data || capacity < pairs) {
    capacity = pairs < 16 ? 16 : pairs;
    data.reset(pcre2_match_data_create(static_cast<uint32_t>(capacity), nullptr));
    if (!data) throw std::bad_alloc();
  }
  return data.get();
}

std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

struct Regex::Code {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  ~Code() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }
};

std::optional<std::string_view> RegexMatch::group(std::size_t index) const {
  if (index >= groupCount() || offsets_[2 * index] < 0) return std::nullopt;
  const auto begin = static_cast<std::size_t>(offsets_[2 * index]);
  const auto end = static_cast<std::size_t>(offsets_[2 * index + 1]);
  return subject_.substr(begin, end - begin);
}

std::size_t RegexMatch::start(std::size_t index) const {
  return index < groupCount() && offsets_[2 * index] >= 0
             ? static_cast<std::size_t>(offsets_[2 * index])
             : std::string_view::npos;
}

std::size_t RegexMatch::end(std::size_t index) const {
  return index < groupCount() && offsets_[2 * index] >= 0
             ? static_cast<std::size_t>(offsets_[2 * index + 1])
             : std::string_view::npos;
}

Regex::Regex(std::string_view pattern, RegexOptions options) : code_(std::make_unique<Code>()) {
  pcre2_compile_context* compileContext = pcre2_compile_context_create(nullptr);
  if (!compileContext) throw std::bad_alloc();
  pcre2_set_newline(compileContext, PCRE2_NEWLINE_ANY);
  uint32_t flags = PCRE2_UTF | PCRE2_UCP;
  if ((static_cast<unsigned>(options) & static_cast<unsigned>(RegexOptions::caseInsensitive)) !=
      0) {
    flags |= PCRE2_CASELESS;
  }
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  code_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                              &error, &errorOffset, compileContext);
  pcre2_compile_context_free(compileContext);
  if (!code_->code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw RegexError("invalid regular expression: " +
                     std::string(reinterpret_cast<const char*>(message)));
  }
  // Without JIT support the interpreter runs the same pattern; nothing else changes.
  pcre2_jit_compile(code_->code, PCRE2_JIT_COMPLETE);
  uint32_t captures = 0;
  pcre2_pattern_info(code_->code, PCRE2_INFO_CAPTURECOUNT, &captures);
  captureCount_ = captures;
  code_->context = pcre2_match_context_create(nullptr);
  if (!code_->context) throw std::bad_alloc();
  pcre2_set_match_limit(code_->context, matchLimit);
}

Regex::~Regex() = default;

std::optional<RegexMatch> Regex::matchAt(std::string_view text, std::size_t start,
                                         unsigned flags) const {
  if (start > text.size()) return std::nullopt;
  const std::size_t pairs = captureCount_ + 1;
  pcre2_match_data* data = threadMatchData(pairs);
  // An empty view may have no storage; PCRE2 wants a valid pointer.
  static const char empty = 0;
  const char* subject = text.data() ? text.data() : &empty;
  const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject), text.size(), start,
                             flags, data, code_->context);
  if (rc < 0) return std::nullopt;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
  std::vector<std::ptrdiff_t> offsets(2 * pairs, -1);
  for (std::size_t i = 0; i < pairs; ++i) {
    if (ovector[2 * i] == PCRE2_UNSET) continue;
    offsets[2 * i] = static_cast<std::ptrdiff_t>(ovector[2 * i]);
    offsets[2 * i + 1] = static_cast<std::ptrdiff_t>(ovector[2 * i + 1]);
  }
  return RegexMatch(text, std::move(offsets));
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text, std::size_t start) const {
  return matchAt(text, start, 0);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
  std::vector<RegexMatch> matches;
  // The first call checks the subject's UTF-8 once; later calls start at character
  // boundaries of a text already checked.
  auto match = matchAt(text, 0, 0);
  while (match) {
    const std::size_t end = match->end();
    const bool empty = end == match->start();
    matches.push_back(*match);
    if (!empty) {
      match = matchAt(text, end, PCRE2_NO_UTF_CHECK);
      continue;
    }
    // After an empty match: a non-empty one at the same place, else one character on.
    match = matchAt(text, end, PCRE2_NO_UTF_CHECK | PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);
    if (match) continue;
    if (end >= text.size()) break;
    std::size_t next = end + utf8Length(static_cast<unsigned char>(text[end]));
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') next = end + 2;
    match = matchAt(text, next > text.size() ? text.size() : next, PCRE2_NO_UTF_CHECK);
  }
  return matches;
}

std::shared_ptr<const Regex> cachedRegex(std::string_view pattern, RegexOptions options) {
  // Patterns come from the code, so the table stays small; past the cap (a caller building
  // patterns from data) each call compiles its own.
  constexpr std::size_t capacity = 4096;
  using Key = std::pair<std::string, unsigned>;
  static std::shared_mutex mutex;
  static std::map<Key, std::shared_ptr<const Regex>, std::less<>> table;
  Key key(std::string(pattern), static_cast<unsigned>(options));
  {
    std::shared_lock lock(mutex);
    if (const auto found = table.find(key); found != table.end()) return found->second;
  }
  std::shared_ptr<const Regex> compiled;
  try {
    compiled = std::make_shared<const Regex>(pattern, options);
  } catch (const RegexError&) {
    compiled = nullptr;
  }
  std::unique_lock lock(mutex);
  if (table.size() >= capacity) return compiled;
  return table.emplace(std::move(key), std::move(compiled)).first->second;
}

}  // namespace tintwell

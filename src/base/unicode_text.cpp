/*
 * Measures, cuts, trims, case-maps and compares UTF-8 text by Unicode rules. ASCII text, and text
 * too long for ICU's 32-bit lengths, goes through plain byte loops; the rest goes to ICU. Counting
 * and cutting share a per-thread break iterator that is pointed at the text anew for each call,
 * while trimming uses the small decoder here and needs no ICU text object. Functions that return a
 * view point into the caller's text, so that text must outlive the result. If ICU fails to map or
 * normalize, the input comes back unchanged; if it fails to supply or set up breaks, an exception
 * is thrown.
 */
#include "base/unicode_text.hpp"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>
#include <stdexcept>

namespace tintwell {
namespace {

// Lies above U+10FFFF, so no decoded scalar can equal it.
constexpr char32_t invalidScalar = 0xFFFFFFFF;

// ICU takes 32-bit lengths; longer texts (never names or ids) are handled byte-wise.
bool fitsICU(std::string_view text) {
  // The casts of sizes and offsets to int32_t further down rely on this test having passed.
  return text.size() < 0x7FFFFFFF;
}

// ASCII rules for texts that need no ICU, or that ICU cannot take.
bool byteWise(std::string_view text) {
  // In a non-ASCII text over the limit, each byte of a multi-byte letter therefore counts as a
  // character of its own.
  return isASCII(text) || !fitsICU(text);
}

// Decodes the scalar at `pos`; ill-formed input gives invalidScalar with length 1.
char32_t decodeAt(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  // Set before any early return, so a caller that steps by length always moves on, even over a bad
  // byte.
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t need = 0;
  char32_t scalar = 0;
  char32_t minimum = 0;
  // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so none of
  // them is accepted as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, scalar = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, scalar = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, scalar = lead & 0x07, minimum = 0x10000;
  } else {
    return invalidScalar;
  }
  // The sequence is cut off by the end of the text; checking here keeps the loop below within
  // bounds.
  if (pos + need >= text.size()) return invalidScalar;
  for (std::size_t i = 1; i <= need; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return invalidScalar;
    // Each continuation byte adds six bits: C3 A9 starts as 0x03 and becomes (0x03 << 6) | 0x29 =
    // 0xE9.
    scalar = (scalar << 6) | (next & 0x3F);
  }
  // Rejects what the lead byte alone lets through: overlong forms (E0 80 80 gives 0, below 0x800),
  // surrogates (ED A0 80 gives 0xD800) and values past the last scalar (F4 90 80 80 gives
  // 0x110000).
  if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
    return invalidScalar;
  }
  length = need + 1;
  return scalar;
}

// Decodes the scalar that ends just before `end`.
char32_t decodeBefore(std::string_view text, std::size_t end, std::size_t& length) {
  // Needs end > 0. Steps back over at most three continuation bytes to reach a possible lead byte.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
    --start;
  }
  std::size_t decoded = 0;
  const char32_t scalar = decodeAt(text, start, decoded);
  // The sequence must end exactly at `end`. For 'a' followed by a stray 80, decoding starts at 'a'
  // and stops one byte short, so the 80 alone is reported as invalid.
  if (scalar != invalidScalar && start + decoded == end) {
    length = decoded;
    return scalar;
  }
  length = 1;
  return invalidScalar;
}

struct UTextCloser {
  void operator()(UText* text) const { utext_close(text); }
};

// One character break iterator per thread: making one is costly, and they are not shared.
icu::BreakIterator& characterBreaks(std::string_view text, UText& holder) {
  // If creation throws, the variable stays uninitialized and the next call on this thread tries
  // again.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !made) throw std::runtime_error("ICU character breaks unavailable");
    return made;
  }();
  // ICU calls do nothing once status holds a failure, so one check after both is enough.
  UErrorCode status = U_ZERO_ERROR;
  utext_openUTF8(&holder, text.data(), static_cast<int64_t>(text.size()), &status);
  iterator->setText(&holder, status);
  if (U_FAILURE(status)) throw std::runtime_error("ICU could not read a text");
  return *iterator;
}

// Runs `body` with a break iterator over `text`; the iterator keeps a shallow copy of the
// UText, which must stay open while it is used.
template <typename Body>
auto withCharacterBreaks(std::string_view text, Body body) {
  // The guard closes the UText when this function returns or throws, after `body` is done. `body`
  // must not start another break search on the same thread, since that would move the shared
  // iterator to a different text.
  UText holder = UTEXT_INITIALIZER;
  std::unique_ptr<UText, UTextCloser> guard(&holder);
  icu::BreakIterator& iterator = characterBreaks(text, holder);
  return body(iterator);
}

// ASCII: every byte is a character, except that "\r\n" is one.
std::size_t asciiOffsetAfter(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  while (count > 0 && pos < text.size()) {
    pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    --count;
  }
  return pos;
}

std::size_t offsetAfter(std::string_view text, std::size_t count) {
  if (count == 0 || text.empty()) return 0;
  if (byteWise(text)) return asciiOffsetAfter(text, count);
  return withCharacterBreaks(text, [&](icu::BreakIterator& it) {
    int32_t pos = it.first();
    for (std::size_t i = 0; i < count; ++i) {
      const int32_t next = it.next();
      // Fewer than `count` characters: the offset is the end of the text, so callers take or drop
      // everything.
      if (next == icu::BreakIterator::DONE) return text.size();
      pos = next;
    }
    return static_cast<std::size_t>(pos);
  });
}

std::string caseMapped(std::string_view text, bool upper) {
  if (isASCII(text) || !fitsICU(text)) {
    std::string out(text);
    for (char& c : out) {
      // ASCII letters differ by 32 between cases, so the length stays the same; the ICU path may
      // change it.
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
  }
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
  // "" is the root locale: the same mapping whatever the user's language.
  if (upper) {
    icu::CaseMap::utf8ToUpper("", 0, piece, sink, nullptr, status);
  } else {
    icu::CaseMap::utf8ToLower("", 0, piece, sink, nullptr, status);
  }
  if (U_FAILURE(status)) return std::string(text);
  return out;
}

const icu::Normalizer2& nfc() {
  // ICU owns the normalizer, so it is never deleted here.
  static const icu::Normalizer2* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* made = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || made == nullptr) throw std::runtime_error("ICU NFC unavailable");
    return made;
  }();
  return *instance;
}

}  // namespace

bool isASCII(std::string_view text) {
  for (const char c : text) {
    // Plain char may be signed, and then bytes from 0x80 up would compare as negative without the
    // cast.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool isWhitespaceOrNewline(char32_t scalar) {
  if (scalar < 0x80) return scalar == ' ' || (scalar >= 0x09 && scalar <= 0x0D);
  // U+0085 is a control character by category, so the category test below would miss it.
  if (scalar == 0x85) return true;
  // Also catches invalidScalar, which makes trimming stop at an ill-formed byte.
  if (scalar > 0x10FFFF) return false;
  const auto type = u_charType(static_cast<UChar32>(scalar));
  return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string_view trimmedView(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t length = 0;
    if (!isWhitespaceOrNewline(decodeAt(text, start, length))) break;
    start += length;
  }
  std::size_t end = text.size();
  // Stopping at `start` makes a text of white space alone come out empty.
  while (end > start) {
    std::size_t length = 0;
    if (!isWhitespaceOrNewline(decodeBefore(text, end, length))) break;
    end -= length;
  }
  return text.substr(start, end - start);
}

std::string trimmed(std::string_view text) {
  return std::string(trimmedView(text));
}

std::string uppercased(std::string_view text) {
  return caseMapped(text, true);
}

std::string lowercased(std::string_view text) {
  return caseMapped(text, false);
}

bool isUppercased(std::string_view text, std::string_view upperWord) {
  // The lengths can't be compared first here, because "ß" grows to "SS".
  if (!byteWise(text)) return caseMapped(text, true) == upperWord;
  if (text.size() != upperWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c) != upperWord[i]) return false;
  }
  return true;
}

std::size_t characterCount(std::string_view text) {
  if (text.empty()) return 0;
  if (byteWise(text)) {
    std::size_t pairs = 0;
    // "a\r\nb" has four bytes and one pair, giving three characters.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] == '\r' && text[i + 1] == '\n') ++pairs;
    }
    return text.size() - pairs;
  }
  return withCharacterBreaks(text, [](icu::BreakIterator& it) {
    std::size_t count = 0;
    it.first();
    while (it.next() != icu::BreakIterator::DONE) ++count;
    return count;
  });
}

std::string_view dropFirstCharacters(std::string_view text, std::size_t count) {
  return text.substr(offsetAfter(text, count));
}

std::string_view prefixCharacters(std::string_view text, std::size_t count) {
  return text.substr(0, offsetAfter(text, count));
}

std::string_view suffixCharacters(std::string_view text, std::size_t count) {
  if (count == 0 || text.empty()) return text.substr(text.size());
  if (byteWise(text)) {
    std::size_t pos = text.size();
    while (count > 0 && pos > 0) {
      // Walks backward, taking "\r\n" as one step: the last two characters of "a\r\nb" move pos
      // from 4 to 3 to 1, leaving "\r\nb".
      pos -= (pos >= 2 && text[pos - 1] == '\n' && text[pos - 2] == '\r') ? 2 : 1;
      --count;
    }
    return text.substr(pos);
  }
  return withCharacterBreaks(text, [&](icu::BreakIterator& it) {
    int32_t pos = it.last();
    for (std::size_t i = 0; i < count; ++i) {
      const int32_t previous = it.previous();
      if (previous == icu::BreakIterator::DONE) return text;
      pos = previous;
    }
    return text.substr(static_cast<std::size_t>(pos));
  });
}

bool hasCharacterPrefix(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  if (prefix.empty() || prefix.size() == text.size()) return true;
  // The earlier tests ensure that prefix.size() is at least 1 and below text.size(), so both
  // indexes are valid. "\r" is not a character prefix of "\r\n".
  if (byteWise(text)) return !(text[prefix.size() - 1] == '\r' && text[prefix.size()] == '\n');
  return withCharacterBreaks(text, [&](icu::BreakIterator& it) {
    // The iterator works in UTF-8 byte offsets, so the prefix size can be asked about directly.
    // "e" is refused when a combining accent follows it.
    return it.isBoundary(static_cast<int32_t>(prefix.size())) != 0;
  });
}

std::string canonicalForm(std::string_view text) {
  if (byteWise(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
  if (nfc().isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(text);
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
  // Cleared because a failure in the check above would otherwise make normalizing do nothing.
  status = U_ZERO_ERROR;
  nfc().normalizeUTF8(0, piece, sink, nullptr, status);
  if (U_FAILURE(status)) return std::string(text);
  return out;
}

std::strong_ordering compareCanonically(std::string_view a, std::string_view b) {
  // ASCII is already in NFC, so no copies are needed. string_view compares bytes as unsigned, and
  // UTF-8 byte order is scalar order, so both returns order alike.
  if (isASCII(a) && isASCII(b)) return a.compare(b) <=> 0;
  return canonicalForm(a).compare(canonicalForm(b)) <=> 0;
}

}  // namespace tintwell

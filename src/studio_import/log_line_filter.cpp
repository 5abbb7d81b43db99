#include "studio_import/log_line_filter.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tintwell {
namespace {

// Each marker holds one of these short groups of characters (a character and the one, two or
// three after it), and chatter rarely does:
//   kV computeInkVolume   kR inkRoad   kN taskNoQueue   zz => NozzleInspection
//   moi moisturizing   w?st waste: and waste :   nC head1StandardCleanCount, head2FlashCleanCount
//   n-p [calibration-print-   cT syncToCommonTasks   eH deviceHisTasks   Ala Alarm info:, AlarmInfo
// The position of a hit is that of the group's first character, at or before the marker's
// start plus its length; the caller reads the whole line around it.
constexpr std::size_t kLookAhead = 3;

inline bool hitAt(const unsigned char* p) {
  const unsigned char a = p[0], b = p[1], c = p[2], d = p[3];
  return (a == 'k' && (b == 'V' || b == 'R' || b == 'N')) || (a == 'z' && b == 'z') ||
         (a == 'm' && b == 'o' && c == 'i') || (a == 'w' && c == 's' && d == 't') ||
         (a == 'n' && (b == 'C' || (b == '-' && c == 'p'))) || (a == 'c' && b == 'T') ||
         (a == 'e' && b == 'H') || (a == 'A' && b == 'l' && c == 'a');
}

constexpr std::size_t kWidth = 16;
typedef unsigned char Lanes __attribute__((vector_size(kWidth)));
typedef signed char Mask __attribute__((vector_size(kWidth)));

inline Lanes load(const unsigned char* p) {
  Lanes v;
  std::memcpy(&v, p, kWidth);
  return v;
}

inline Mask eq(Lanes x, unsigned char c) {
  Lanes s;
  for (std::size_t i = 0; i < kWidth; ++i) s[i] = c;
  return x == s;
}

// All ones in every lane where a group starts: hitAt for sixteen positions at once.
inline Mask hits(const unsigned char* p) {
  const Lanes a = load(p), b = load(p + 1), c = load(p + 2), d = load(p + 3);
  return (eq(a, 'k') & (eq(b, 'V') | eq(b, 'R') | eq(b, 'N'))) | (eq(a, 'z') & eq(b, 'z')) |
         (eq(a, 'm') & eq(b, 'o') & eq(c, 'i')) | (eq(a, 'w') & eq(c, 's') & eq(d, 't')) |
         (eq(a, 'n') & (eq(b, 'C') | (eq(b, '-') & eq(c, 'p')))) | (eq(a, 'c') & eq(b, 'T')) |
         (eq(a, 'e') & eq(b, 'H')) | (eq(a, 'A') & eq(b, 'l') & eq(c, 'a'));
}

// The first set lane of a mask, or kWidth when none is set.
inline std::size_t firstLane(Mask mask) {
  std::uint64_t words[2];
  std::memcpy(words, &mask, sizeof words);
  for (std::size_t i = 0; i < 2; ++i) {
    if (words[i] == 0) continue;
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(words[i])
                                                               : std::countl_zero(words[i]);
    return 8 * i + static_cast<std::size_t>(bit) / 8;
  }
  return kWidth;
}

}  // namespace

bool hasStudioLogMarker(std::string_view line) {
  for (const std::string_view marker : studioLogMarkers) {
    if (line.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

std::size_t nextMarkerCandidate(std::string_view text, std::size_t from) {
  const auto* const data = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t p = from;
  // Whole blocks while the look-ahead stays inside the text.
  while (n >= kWidth + kLookAhead && p <= n - kWidth - kLookAhead) {
    const std::size_t lane = firstLane(hits(data + p));
    if (lane < kWidth) return p + lane;
    p += kWidth;
  }
  for (; p < n; ++p) {
    if (n - p > kLookAhead) {
      if (hitAt(data + p)) return p;
      continue;
    }
    // Zeros stand for what lies past the end; they match no group.
    unsigned char tail[kLookAhead + 1] = {};
    std::memcpy(tail, data + p, n - p);
    if (hitAt(tail)) return p;
  }
  return n;
}

}  // namespace tintwell

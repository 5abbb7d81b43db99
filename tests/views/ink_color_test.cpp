/*
 * Checks inkColor, which turns an ink's display name into a colour, against a table of names with
 * their exact colours. Names that match nothing must give one fallback grey. Smaller tests check
 * that the colours are opaque and that a QString gives the same result as a std::string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/kit/display_text.hpp"
#include "views/kit/palette.hpp"

namespace tintwell::views {
namespace {

// QColor's == compares exact components, so the expected colours are made with the palette's own
// function.
QColor srgb(double r, double g, double b) {
  return Palette::makeColor(r, g, b);
}
QColor grey(double w) {
  return Palette::makeColor(w, w, w);
}

TEST(InkColor, FromTheDisplayName) {
  const QColor cyan = srgb(0.20, 0.78, 0.95);
  const QColor fluid = srgb(0.55, 0.82, 0.95);
  const QColor waste = grey(0.35);
  const QColor white = grey(1.0);
  const QColor fallback = grey(0.65);
  struct Case {
    std::string name;
    QColor expected;
  };
  // "UV" or "DT" in front is dropped, in either letter case, but only with a space or hyphen after
  // it: "Dt-Cyan" matches and "UVCyan" does not. Most names must then match whole, so "White 5"
  // falls back, while "Waste" and "Moisturizing Fluid" may be followed by more words.
  const std::vector<Case> cases = {
      {"UV Cyan", cyan},
      {"uv-Cyan", cyan},
      {"  Cyan \t", cyan},
      {"DT Cyan", cyan},
      {"Dt-Cyan", cyan},
      {"cyan", fallback},  // the table compares letter case
      {"UV cyan", fallback},
      {"UVCyan", fallback},
      {"Cyan ink", fallback},
      {"Moisturizing Fluid 2", fluid},
      {"Moisturizing Fluid", fluid},
      {"UV Moisturizing Fluid", fluid},
      {"moisturizing fluid", fallback},
      {"DT Waste Tank", waste},
      {"Waste ink cartridge", waste},
      {"Waste", waste},
      {"UV White", white},
      {"Rigid White", white},
      {"DT White", white},
      {"Flexible White", white},
      {"White 5", fallback},
      {"UV Magenta", srgb(0.93, 0.28, 0.55)},
      {"UV Yellow", srgb(0.98, 0.86, 0.20)},
      {"UV Black", grey(0.55)},
      {"UV Varnish", srgb(0.55, 0.78, 0.95)},
      {"Fluorescent Red", srgb(1.00, 0.28, 0.38)},
      {"DT-Fluorescent Yellow", srgb(0.86, 1.00, 0.25)},
      {"", fallback},
      {"UV ", fallback},
      // A prefix ends between letters: an accent on its last letter makes another word.
      {"Waste\xCC\x81 tank", fallback},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inkColor(c.name), c.expected) << '"' << c.name << '"';
  }
}

// "unknown" is in the list so that the fallback is covered too.
TEST(InkColor, EveryColourIsOpaque) {
  for (const char* name : {"UV Cyan", "Waste", "Moisturizing Fluid 1", "UV White", "unknown"}) {
    EXPECT_EQ(inkColor(std::string(name)).alpha(), 255) << name;
  }
}

TEST(InkColor, TakesQtTextToo) {
  EXPECT_EQ(inkColor(QStringLiteral("UV Cyan")), inkColor(std::string("Cyan")));
}

}  // namespace
}  // namespace tintwell::views

// Every filled button's text stands out from its fill by at least 4.5 : 1.

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <functional>
#include <memory>

#include "app/windows/window_parts.hpp"
#include "views/dashboard/dashboard_widgets.hpp"
#include "views/kit/palette.hpp"
#include "views/views_test_app.hpp"

namespace tintwell::app {
namespace {

using views::contrastRatio;
using views::Palette;

constexpr double enough = 4.5;

TEST(FilledButtons, TextAndFillFromThePaletteContrastEnough) {
  const FilledColors sheet = filledButtonColors();
  const QPalette dark = QApplication::palette();
  struct Case {
    const char* button;
    QColor fill;
    QColor text;
  };
  const Case cases[] = {
      {"prominent sheet button (Connect, Done)", sheet.fill, sheet.text},
      {"prominent sheet button, pressed", sheet.pressed, sheet.pressedText},
      {"Set up printer\u2026", views::selectionHighlight(),
       views::textOnFill(views::selectionHighlight())},
      {"any other push button", dark.color(QPalette::Button), dark.color(QPalette::ButtonText)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    EXPECT_GE(contrastRatio(c.text, c.fill), enough);
  }
  // The ratio itself: black on white is 21, a colour on itself 1, and the order does not count.
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(Palette::accent(), Palette::accent()), 1.0, 1e-9);
  EXPECT_NEAR(contrastRatio(Palette::accent(), Qt::white),
              contrastRatio(Qt::white, Palette::accent()), 1e-12);
  // White on the light accent was the fault: about 2 : 1.
  EXPECT_LT(contrastRatio(Qt::white, Palette::accent()), enough);
}

// The fill is what the button shows beside its text; the text's colour is the drawn pixel that
// differs most from it.
double drawnContrast(QPushButton& button) {
  button.resize(button.sizeHint().expandedTo(QSize(120, 32)));
  const QImage image = button.grab().toImage();
  const QColor fill = image.pixelColor(image.width() / 2, 4);
  double best = 1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      best = std::max(best, contrastRatio(image.pixelColor(x, y), fill));
    }
  }
  return best;
}

TEST(FilledButtons, TheDrawnButtonsShowTheirTextClearly) {
  struct Case {
    const char* button;
    std::function<std::unique_ptr<QPushButton>()> make;
  };
  const Case cases[] = {
      {"Connect",
       [] { return std::unique_ptr<QPushButton>(sheetButton(QStringLiteral("Connect"), true)); }},
      {"Done",
       [] { return std::unique_ptr<QPushButton>(sheetButton(QStringLiteral("Done"), true)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    auto button = c.make();
    EXPECT_GE(drawnContrast(*button), enough);
  }
  views::dashboard::PrinterStatusCard card;
  auto* setup = card.findChild<QPushButton*>(QStringLiteral("setupPrinterButton"));
  ASSERT_NE(setup, nullptr);
  EXPECT_GE(contrastRatio(setup->palette().color(QPalette::ButtonText),
                          setup->palette().color(QPalette::Button)),
            enough);
}

}  // namespace
}  // namespace tintwell::app

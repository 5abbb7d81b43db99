/*
 * Draws the symbols into images and judges them by their pixels, so no reference pictures are
 * needed. The list of names drives the tests that go through all symbols, and coverage() reduces
 * an image to a few numbers: how much is inked, how much of that is solid, and whether it keeps to
 * the tint. The other tests take the same drawings through unknown names, odd sizes, dense
 * screens, disabled icons, direct painting and translucent colours. Each test draws its own
 * images, so their order does not matter.
 */
#include "views/kit/symbol_icons.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "views_test_app.hpp"

namespace tintwell::views {
namespace {

// Every symbol name the windows, tabs and sheets show.
const QStringList namesTheViewsUse = {
    "gauge.with.dots.needle.67percent",
    "chart.bar.xaxis",
    "drop.fill",
    "list.bullet.rectangle",
    "clock.arrow.circlepath",
    "shippingbox",
    "arrow.clockwise",
    "gearshape",
    "info.circle",
    "printer.fill",
    "wifi",
    "clock",
    "doc.text",
    "chart.bar.fill",
    "thermometer.medium",
    "humidity",
    "moon.zzz.fill",
    "square.stack",
    "timer",
    "drop.triangle",
    "trash",
    "exclamationmark.circle",
    "exclamationmark.triangle.fill",
    "wrench.and.screwdriver",
    "minus.circle.fill",
    "plus.circle.fill",
    "chevron.down",
    "chevron.right",
    "bell",
    "bell.slash",
    "network",
    "checkmark.circle.fill",
    "button.programmable",
};

struct Coverage {
  int covered = 0;       // pixels with any ink
  int solid = 0;         // pixels fully covered
  bool onlyTint = true;  // every covered pixel has the tint's colour
};

// ARGB32 keeps the colour apart from the alpha: a half covered pixel of a tint with red 200 still
// reads about 200, not 100, and can be compared with the tint directly.
Coverage coverage(const QImage& image, QColor tint) {
  Coverage c;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb p = argb.pixel(x, y);
      if (qAlpha(p) == 0) continue;
      ++c.covered;
      if (qAlpha(p) == 255) ++c.solid;
      // Faint edge pixels lose colour precision in premultiplied storage; judge the rest.
      const auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
      // In premultiplied storage one step at alpha 10 is about 25 steps of colour, far over the
      // tolerance of 2; from alpha 128 on it is 2 at most.
      if (qAlpha(p) >= 128 && !(near(qRed(p), tint.red()) && near(qGreen(p), tint.green()) &&
                                near(qBlue(p), tint.blue()))) {
        c.onlyTint = false;
      }
    }
  }
  return c;
}

TEST(SymbolIcons, TheListIsTheNamesTheViewsUse) {
  QStringList expected = namesTheViewsUse;
  // Only the expected list is sorted, so symbolNames() has to come in this order by itself. A new
  // symbol needs an entry in the list above and a new count below.
  expected.sort();
  EXPECT_EQ(expected.size(), 33);
  EXPECT_EQ(expected.removeDuplicates(), 0);
  const QStringList actual(symbolNames().begin(), symbolNames().end());
  EXPECT_EQ(actual, expected);
}

TEST(SymbolIcons, EveryNameDrawsAShapeOfItsOwnInTheTint) {
  const QColor tint(200, 120, 40);
  // What a name without a drawing gives. Each real symbol is compared with it, since a fallback
  // would pass the checks on ink and tint as well.
  const QImage placeholder = symbolPixmap("no.such.symbol", 48, tint).toImage();
  for (const QString& name : namesTheViewsUse) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(hasSymbol(name));
    const QImage image = symbolPixmap(name, 48, tint).toImage();
    ASSERT_EQ(image.size(), QSize(48, 48));
    const Coverage c = coverage(image, tint);
    // Thin chevrons cover a few percent of the square, filled circles most of it; a blank or
    // failed drawing covers nothing, and a drawing that overflows covers it all.
    EXPECT_GT(c.covered, 48 * 48 / 30);
    EXPECT_GT(c.solid, 20);
    EXPECT_LT(c.covered, 48 * 48);
    EXPECT_TRUE(c.onlyTint);
    EXPECT_NE(image.convertToFormat(QImage::Format_ARGB32),
              placeholder.convertToFormat(QImage::Format_ARGB32));
  }
}

TEST(SymbolIcons, NoTwoNamesShareADrawing) {
  std::vector<QImage> images;
  for (const QString& name : namesTheViewsUse) {
    // Same size and same tint for all, so two images can differ only by their shape.
    images.push_back(
        symbolPixmap(name, 32, Qt::white).toImage().convertToFormat(QImage::Format_ARGB32));
  }
  for (std::size_t i = 0; i < images.size(); ++i) {
    // Starting at i + 1 compares each pair once and no image with itself: 33 names make 528 pairs.
    for (std::size_t j = i + 1; j < images.size(); ++j) {
      EXPECT_NE(images[i], images[j])
          << namesTheViewsUse[static_cast<int>(i)].toStdString() << " and "
          << namesTheViewsUse[static_cast<int>(j)].toStdString();
    }
  }
}

TEST(SymbolIcons, MarksInFilledShapesAreCutOut) {
  // The check in the filled circle shows the background through it, not a white stroke.
  for (const char* name : {"checkmark.circle.fill", "plus.circle.fill", "minus.circle.fill",
                           "exclamationmark.triangle.fill"}) {
    SCOPED_TRACE(name);
    const QImage image =
        symbolPixmap(name, 48, Qt::red).toImage().convertToFormat(QImage::Format_ARGB32);
    const Coverage c = coverage(image, Qt::red);
    // A mark painted in white would be opaque but not red, and fails here.
    EXPECT_TRUE(c.onlyTint);
    bool hole = false;
    // Looks at the middle of the 48 pixel square, where the marks lie. One fully transparent pixel
    // is enough, as the strokes are thin and have soft edges.
    for (int y = 20; y < 30; ++y) {
      for (int x = 18; x < 30; ++x) hole = hole || qAlpha(image.pixel(x, y)) == 0;
    }
    EXPECT_TRUE(hole);
  }
}

TEST(SymbolIcons, AnUnknownNameGivesTheNeutralPlaceholder) {
  EXPECT_FALSE(hasSymbol("no.such.symbol"));
  EXPECT_FALSE(hasSymbol(""));
  for (const QString& name :
       {QString("no.such.symbol"), QString(), QString("../gearshape"), QString("placeholder")}) {
    const QImage image = symbolPixmap(name, 24, Qt::white).toImage();
    // An empty name and one that looks like a path also give something visible, so a wrong name
    // shows up on screen instead of leaving a gap.
    EXPECT_GT(coverage(image, Qt::white).covered, 0) << name.toStdString();
  }
  EXPECT_FALSE(symbolIcon("no.such.symbol", Qt::white).isNull());
}

TEST(SymbolIcons, SizesAndDeviceScale) {
  // A side of zero or less gives a null pixmap, not the placeholder.
  EXPECT_TRUE(symbolPixmap("drop.fill", 0, Qt::white).isNull());
  EXPECT_TRUE(symbolPixmap("drop.fill", -4, Qt::white).isNull());
  const QPixmap sharp = symbolPixmap("drop.fill", 16, Qt::white, 2.0);
  // The side is in logical pixels: 16 at a scale of 2 is stored as 32 x 32, and is still laid out
  // as 16 x 16.
  EXPECT_EQ(sharp.size(), QSize(32, 32));
  EXPECT_DOUBLE_EQ(sharp.devicePixelRatio(), 2.0);
  EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(16, 16));
}

TEST(SymbolIcons, TheIconDrawsAtTheSizeAskedForAndFadesWhenDisabled) {
  const QColor tint(90, 180, 250);
  const QIcon icon = symbolIcon("drop.fill", tint);
  for (const int side : {12, 16, 24, 64}) {
    const QPixmap pixmap = icon.pixmap(QSize(side, side));
    EXPECT_EQ(pixmap.size(), QSize(side, side)) << side;
  }
  // The icon stays square and takes the shorter side of the space it is offered.
  EXPECT_EQ(icon.actualSize(QSize(40, 20)), QSize(20, 20));

  const QImage normal = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage disabled =
      icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
  // A point in the body of the drop, below the middle, which the normal icon covers fully. The
  // disabled one must stay visible there, but at less than half the alpha.
  const QRgb middleNormal = normal.pixel(16, 20);
  const QRgb middleDisabled = disabled.pixel(16, 20);
  EXPECT_EQ(qAlpha(middleNormal), 255);
  EXPECT_GT(qAlpha(middleDisabled), 0);
  EXPECT_LT(qAlpha(middleDisabled), 128);
}

TEST(SymbolIcons, SharpOnADenseScreen) {
  const QPixmap pixmap = symbolIcon("gearshape", Qt::white).pixmap(QSize(16, 16), 2.0);
  EXPECT_EQ(pixmap.size(), QSize(32, 32));
  EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), 2.0);
}

TEST(SymbolIcons, PaintsCentredIntoTheRectItIsGiven) {
  // Buttons and menus paint icons through QIcon::paint, not through a pixmap.
  QImage image(40, 24, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is read.
    QPainter painter(&image);
    symbolIcon("drop.fill", Qt::green).paint(&painter, image.rect());
  }
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(argb.pixel(20, 15)), 255);  // the drop, in the middle
  EXPECT_EQ(qGreen(argb.pixel(20, 15)), 255);
  // In 40 x 24 the icon is a square of 24, centred from column 8 to 31, so columns 3 and 36 lie
  // outside it.
  for (int y = 0; y < 24; ++y) {
    EXPECT_EQ(qAlpha(argb.pixel(3, y)), 0);  // a square icon leaves the sides free
    EXPECT_EQ(qAlpha(argb.pixel(36, y)), 0);
  }
}

TEST(SymbolIcons, ATranslucentTintStaysTranslucent) {
  const QImage image = symbolPixmap("drop.fill", 32, QColor(255, 255, 255, 117)).toImage();
  const int alpha = qAlpha(image.convertToFormat(QImage::Format_ARGB32).pixel(16, 20));
  // The tint's alpha counts exactly once: dropped it would give 255, applied twice about 54. The
  // tolerance of 1 is for rounding.
  EXPECT_NEAR(alpha, 117, 1);
}

}  // namespace
}  // namespace tintwell::views

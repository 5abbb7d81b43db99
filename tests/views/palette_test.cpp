/*
 * Checks the colours of the views against fixed tables, then the application palette, style and
 * font built on them, then the text styles. The value tests call the kit's functions directly. The
 * look tests draw real widgets into an image filled with the page colour and measure the grey of
 * single pixels, so they catch an outline that blends into the page. Those tests rely on the test
 * program having applied the look to its QApplication before they run.
 */
#include "views/kit/palette.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "views/kit/dark_look.hpp"
#include "views/kit/text_styles.hpp"
#include "views_test_app.hpp"

namespace tintwell::views {
namespace {

// One expected colour beside the accessor that must return it. The accessor is held as a function
// pointer returning a reference, so a test can compare addresses as well as values.
struct Swatch {
  const char* name;
  const QColor& (*color)();
  QColor expected;
};

std::vector<Swatch> swatches() {
  // QColor keeps 16 bits a channel: 0.05 is stored as 3277 of 65535 and reads back as about
  // 0.050004. The expected colours pass through the same rounding, which lets the test use a
  // tolerance of 1e-6; compared with a plain 0.05 it would fail.
  const auto rgb = [](double r, double g, double b) { return QColor::fromRgbF(r, g, b); };
  const auto white = [](double a) { return QColor::fromRgbF(1, 1, 1, a); };
  return {
      {"pageBackground", &Palette::pageBackground, rgb(0.05, 0.06, 0.07)},
      {"cardFill", &Palette::cardFill, rgb(0.11, 0.12, 0.13)},
      {"insetCardFill", &Palette::insetCardFill, rgb(0.08, 0.09, 0.10)},
      {"raisedFill", &Palette::raisedFill, rgb(0.15, 0.16, 0.17)},
      {"cardStroke", &Palette::cardStroke, white(0.06)},
      {"accent", &Palette::accent, rgb(0.45, 0.73, 0.98)},
      {"secondaryText", &Palette::secondaryText, white(0.46)},
      {"primaryText", &Palette::primaryText, white(1.0)},
      {"good", &Palette::good, rgb(0.36, 0.84, 0.48)},
      {"info", &Palette::info, rgb(0.29, 0.56, 0.98)},
      {"warning", &Palette::warning, rgb(0.95, 0.62, 0.28)},
      {"critical", &Palette::critical, rgb(0.95, 0.38, 0.40)},
      {"unknown", &Palette::unknown, white(0.28)},
  };
}

TEST(Palette, ThirteenColoursOfTheDarkLook) {
  const auto all = swatches();
  // Catches a row dropped from the table, which the loop below would pass over silently.
  ASSERT_EQ(all.size(), 13U);
  for (const Swatch& s : all) {
    const QColor actual = s.color();
    EXPECT_NEAR(actual.redF(), s.expected.redF(), 1e-6) << s.name;
    EXPECT_NEAR(actual.greenF(), s.expected.greenF(), 1e-6) << s.name;
    EXPECT_NEAR(actual.blueF(), s.expected.blueF(), 1e-6) << s.name;
    EXPECT_NEAR(actual.alphaF(), s.expected.alphaF(), 1e-6) << s.name;
  }
}

TEST(Palette, EachColourIsBuiltOnceAndShared) {
  // Compares addresses, not colours: an accessor that built an equal colour on each call would
  // pass a comparison by value.
  for (const Swatch& s : swatches()) EXPECT_EQ(&s.color(), &s.color()) << s.name;
}

TEST(Palette, TranslucentWhitesLetTheBackgroundThrough) {
  // A see-through white, not an opaque grey: its colour is pure white.
  for (const QColor& c : {Palette::cardStroke(), Palette::secondaryText(), Palette::unknown()}) {
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.green(), 255);
    EXPECT_EQ(c.blue(), 255);
    EXPECT_LT(c.alpha(), 255);
  }
  // Half of 65535 is 32767.5, stored as 32768, which reads as 128 in eight bits.
  EXPECT_EQ(Palette::makeWhite(0.5).alpha(), 128);
  EXPECT_EQ(Palette::makeColor(0.2, 0.4, 0.6).alpha(), 255);
}

TEST(DarkLook, WindowsAndTextComeFromThePalette) {
  const QPalette p = darkPalette();
  // QColor's == has no tolerance, so the application palette must carry the very colours the
  // accessors return, alpha included.
  EXPECT_EQ(p.color(QPalette::Active, QPalette::Window), Palette::pageBackground());
  EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Window), Palette::pageBackground());
  EXPECT_EQ(p.color(QPalette::Active, QPalette::WindowText), Palette::primaryText());
  EXPECT_EQ(p.color(QPalette::Active, QPalette::PlaceholderText), Palette::secondaryText());
  EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), Palette::unknown());
  EXPECT_EQ(p.color(QPalette::Active, QPalette::Highlight), QColor(0, 122, 255));
  // No white field anywhere: every background role is dark.
  for (const auto role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase,
                          QPalette::Button, QPalette::ToolTipBase}) {
    // HSL lightness is the mean of the largest and smallest channel: raisedFill, at 0.15 to 0.17,
    // would give 0.16, while a white field gives 1. Alpha plays no part in it.
    EXPECT_LT(p.color(QPalette::Active, role).lightnessF(), 0.25) << role;
  }
}

TEST(DarkLook, AppliesFusionThePaletteAndTheBodyFont) {
  // The test program's application has the look applied (views_test_app.hpp): Fusion, under a
  // thin layer of its own.
  QStyle* style = QApplication::style();
  // Takes off one proxy layer if there is one; the cast gives null for a plain style, which is
  // then checked as it is.
  if (const auto* proxy = qobject_cast<QProxyStyle*>(style)) style = proxy->baseStyle();
  EXPECT_EQ(style->name().toLower(), QStringLiteral("fusion"));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), Palette::pageBackground());
  // The same 13 pixels as TextStyle::body in the table further down.
  EXPECT_EQ(QApplication::font().pixelSize(), 13);
}

// On the nearly black page Fusion's own outline of an unticked box is nearly black too.
TEST(DarkLook, UntickedBoxesAndRadioButtonsShowTheirOutline) {
  // Holds a factory, not a widget, because the loop needs a fresh button for the enabled and the
  // disabled state.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<QAbstractButton>()> make;
    QStyle::SubElement indicator;
  };
  const std::vector<Case> cases = {
      {"check box", [] { return std::make_unique<QCheckBox>(QStringLiteral("Suppress")); },
       QStyle::SE_CheckBoxIndicator},
      {"radio button", [] { return std::make_unique<QRadioButton>(QStringLiteral("Celsius")); },
       QStyle::SE_RadioButtonIndicator},
  };
  for (const Case& c : cases) {
    for (const bool enabled : {true, false}) {
      const auto button = c.make();
      button->setEnabled(enabled);
      // No layout sizes this button, and the image below takes its dimensions from it, so the size
      // must be set first.
      button->resize(button->sizeHint());
      button->ensurePolished();
      QImage image(button->size(), QImage::Format_ARGB32);
      // A new QImage has undefined pixels, and the render call leaves out DrawWindowBackground, so
      // the page colour has to be put there by hand.
      image.fill(Palette::pageBackground());
      button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

      QStyleOptionButton option;
      // Copies the button's rectangle and state into the option. The style works out the
      // indicator's place from that rectangle, so this has to follow the resize.
      option.initFrom(button.get());
      const QRect box = button->style()->subElementRect(c.indicator, &option, button.get());
      // With an empty rectangle the loops would visit no pixel and the centre would mean nothing,
      // so the test stops here.
      ASSERT_FALSE(box.isEmpty()) << c.name;
      // Keeps the brightest grey found in the indicator. The bare page counts as about 14, so only
      // a drawn outline can lift it past 90. QRect's bottom() and right() are the last pixels
      // inside, hence <= in the loops.
      int rim = 0;
      for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
          rim = std::max(rim, qGray(image.pixel(x, y)));
      }
      // A clear grey ring around a field that stays dark.
      EXPECT_GT(rim, 90) << c.name << (enabled ? "" : ", disabled");
      // The button is unticked, so its centre shows the bare field.
      EXPECT_LT(qGray(image.pixel(box.center())), 50) << c.name;
    }
  }
}

// Text and date fields are framed the same way: a quiet grey rim around the dark field.
TEST(DarkLook, FieldsShowTheirFrame) {
  const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> cases = {
      {"text field", [] { return std::make_unique<QLineEdit>(); }},
      {"date field", [] { return std::make_unique<QDateEdit>(QDate(2026, 1, 12)); }},
  };
  for (const auto& [name, make] : cases) {
    const auto field = make();
    field->resize(160, field->sizeHint().height());
    field->ensurePolished();
    QImage image(field->size(), QImage::Format_ARGB32);
    image.fill(Palette::pageBackground());
    field->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const int middle = image.height() / 2;
    int rim = 0;
    // Reads the three leftmost pixels at half height, clear of the corners, and keeps the
    // brightest, so the frame may sit on any of them.
    for (int x = 0; x < 3; ++x) rim = std::max(rim, qGray(image.pixel(x, middle)));
    EXPECT_GT(rim, 45) << name;
    EXPECT_LT(rim, 120) << name;  // quieter than the check box's ring
    // Just inside the frame at the top left corner, where the field's own fill should show.
    EXPECT_LT(qGray(image.pixel(3, 3)), 40) << name;
  }
}

TEST(TextStyles, PixelSizesAndWeights) {
  struct Case {
    TextStyle style;
    int pixels;
    bool bold;
  };
  const std::vector<Case> cases = {
      {TextStyle::largeTitle, 26, false}, {TextStyle::title, 22, false},
      {TextStyle::title2, 17, false},     {TextStyle::title3, 15, false},
      {TextStyle::headline, 13, true},    {TextStyle::body, 13, false},
      {TextStyle::callout, 12, false},    {TextStyle::subheadline, 11, false},
      {TextStyle::footnote, 10, false},   {TextStyle::caption, 10, false},
      {TextStyle::caption2, 10, false},
  };
  // The number printed on failure is the style's enum value, since the table has no names.
  for (const Case& c : cases) {
    EXPECT_EQ(pixelSize(c.style), c.pixels) << static_cast<int>(c.style);
    const QFont f = font(c.style);
    EXPECT_EQ(f.pixelSize(), c.pixels) << static_cast<int>(c.style);
    // QFont::bold() is true for any weight above Medium, so a headline in DemiBold passes as well
    // as one in Bold.
    EXPECT_EQ(f.bold(), c.bold) << static_cast<int>(c.style);
  }
  // A weight given by the caller wins over the style's own: body is not bold in the table.
  EXPECT_EQ(font(TextStyle::body, QFont::DemiBold).weight(), QFont::DemiBold);
  EXPECT_EQ(systemFont(9).pixelSize(), 9);
}

}  // namespace
}  // namespace tintwell::views

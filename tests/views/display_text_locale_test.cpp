#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "support/local_settings.hpp"
#include "views/kit/display_text.hpp"

namespace tintwell::views {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Qt's own default locale follows the environment too; make sure it says comma as well, so
// that a number text going through QLocale would show here.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

using PercentText = CommaLocale;
using MlNumberText = CommaLocale;

TEST_F(PercentText, RoundsHalvesAwayFromZero) {
  struct Case {
    std::optional<double> percent;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "\u2014"},
      {0.0, "0%"},
      {42.5, "43%"},
      {99.5, "100%"},
      {12.4, "12%"},
      // Exact binary halves, where printf's "%.0f" would round to even (0% and 2%).
      {0.5, "1%"},
      {2.5, "3%"},
      {-2.5, "-3%"},
      // A tiny negative value must not read "-0%".
      {-0.4, "0%"},
      {-0.0, "0%"},
      {100.0, "100%"},
      {104.2, "104%"},
      {1234567.0, "1234567%"},
      {99.49999999999999, "99%"},
      {nan, "\u2014"},
      {inf, "\u2014"},
      {-inf, "\u2014"},
      {1e300, "\u2014"},
      {-9.3e18, "\u2014"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percentText(c.percent), QString::fromUtf8(c.expected))
        << (c.percent ? std::to_string(*c.percent) : "none");
  }
}

TEST_F(MlNumberText, WholeBelowAHundredWhenCloseElseOneDecimal) {
  struct Case {
    double ml;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {125, "125.0"},
      {99.97, "100"},
      {99.9, "99.9"},
      {12.04, "12"},
      {12.06, "12.1"},
      {0, "0"},
      {100, "100.0"},
      {99.96, "100"},
      {100.02, "100.0"},
      {80.02, "80"},
      {12.5, "12.5"},
      {0.04, "0"},
      {0.06, "0.1"},
      {290, "290.0"},
      {1250.25, "1250.2"},  // 1250.25 is exact: the tie goes to even, as in "%.1f"
      {0.25, "0.2"},
      {-12.3, "-12.3"},
      {-3, "-3"},
      // No "-0" for an amount just below nothing.
      {-0.02, "0"},
      {-0.0, "0"},
      {nan, "\u2014"},
      {inf, "\u2014"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mlNumberText(c.ml), QString::fromUtf8(c.expected)) << c.ml;
  }
}

TEST(AppVersionText, ShowsADashForWhatIsMissing) {
  EXPECT_EQ(appVersionText("1.4", "27"), QStringLiteral("1.4 (27)"));
  EXPECT_EQ(appVersionText("1.4", std::nullopt), QString::fromUtf8("1.4 (\u2014)"));
  EXPECT_EQ(appVersionText(std::nullopt, "27"), QString::fromUtf8("\u2014 (27)"));
  EXPECT_EQ(appVersionText(std::nullopt, std::nullopt), QString::fromUtf8("\u2014 (\u2014)"));
  EXPECT_EQ(appVersionText("2.0 b\u00e9ta", "1"), QString::fromUtf8("2.0 b\u00e9ta (1)"));
}

TEST(AppVersionText, ThisBuildShowsTheProjectVersion) {
  const QString text = appVersionText();
  // "0.1.0 (—)" or, with a build number, "0.1.0 (27)": the version never comes out empty.
  ASSERT_TRUE(text.endsWith(QLatin1Char(')'))) << text.toStdString();
  const QString version = text.section(QStringLiteral(" ("), 0, 0);
  EXPECT_FALSE(version.isEmpty());
  EXPECT_NE(version, QString(QChar(emDash)));
  EXPECT_FALSE(text.contains(QStringLiteral("()")));
}

}  // namespace
}  // namespace tintwell::views

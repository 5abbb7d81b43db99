#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <string_view>

namespace tintwell::views {

// The absent value in every view.
inline constexpr char16_t emDash = u'\u2014';
QString absentText();

// A whole percentage, halves rounded away from zero ("43%"); "—" for no value, and for one
// that is not finite or does not fit an integer.
QString percentText(std::optional<double> percent);

// Millilitres without unit: whole when below 100 and within 0.05 of a whole number ("12"),
// else one decimal ("125.0"). Always a decimal point; "—" for a value that is not finite.
QString mlNumberText(double millilitres);

// The colour of an ink, fluid or tank from its display name ("UV Cyan", "Moisturizing Fluid 2",
// "DT Waste Tank"); opaque grey for a name it does not know.
QColor inkColor(std::string_view name);
QColor inkColor(const QString& name);

// "1.4 (27)": the short version and, in parentheses, the build number, each "—" when missing.
QString appVersionText(std::optional<std::string_view> shortVersion,
                       std::optional<std::string_view> buildNumber);
// The version of this build.
QString appVersionText();

}  // namespace tintwell::views

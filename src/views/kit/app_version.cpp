#include <optional>
#include <string_view>

#include "views/kit/display_text.hpp"

// The build passes both as compile definitions; an empty one means the build did not say.
#ifndef TINTWELL_SHORT_VERSION
#define TINTWELL_SHORT_VERSION ""
#endif
#ifndef TINTWELL_BUILD_NUMBER
#define TINTWELL_BUILD_NUMBER ""
#endif

namespace tintwell::views {

QString appVersionText() {
  const auto given = [](std::string_view text) -> std::optional<std::string_view> {
    if (text.empty()) return std::nullopt;
    return text;
  };
  return appVersionText(given(TINTWELL_SHORT_VERSION), given(TINTWELL_BUILD_NUMBER));
}

}  // namespace tintwell::views

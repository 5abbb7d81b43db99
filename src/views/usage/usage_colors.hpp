#pragma once

// The history headers have a field named `slots`, which Qt's keyword macro would rewrite: they
// come before every Qt header.
#include <QColor>
#include <string_view>

#include "views/usage/ink_usage_description.hpp"

namespace tintwell::views::usage {

// The palette colour of a role at its opacity; `inkName` names the ink for the role `ink`.
QColor usageColor(const UsageColor& color, std::string_view inkName = {});

}  // namespace tintwell::views::usage

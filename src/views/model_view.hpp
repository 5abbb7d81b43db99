#pragma once

#include "model/model_change_hub.hpp"

namespace tintwell::views {

// When a view first draws itself: at once, or only when it is first shown (by the window's
// bridge, which rebuilds a stale view as it shows), so that a hidden tab costs nothing.
enum class FirstBuild { atOnce, whenShown };

// A part of a window that draws itself from the application model's getters. The main window's
// bridge rebuilds a visible view once after a model operation that changed one of its
// dependencies, and a hidden one when it is next shown; a view never redraws from inside a
// model notification.
class ModelView {
 public:
  virtual ~ModelView() = default;
  // The properties whose change makes this view stale.
  virtual model::ModelPropertySet dependencies() const = 0;
  // Redraws everything from the model's current values.
  virtual void rebuild() = 0;
};

}  // namespace tintwell::views

#pragma once

#include "model/model_change_hub.hpp"

namespace tintwell::views {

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

#include "model/tintwell_view_model.hpp"

namespace tintwell::model {

// Placeholder until the Studio log sync is built.
void TintwellViewModel::startStudioSync(bool, bool, Microseconds) {}
void TintwellViewModel::cancelStudioWork() {}

}  // namespace tintwell::model

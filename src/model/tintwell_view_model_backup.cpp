#include "model/tintwell_view_model.hpp"

namespace tintwell::model {

// Placeholders until clear, backup and restore are built.
void TintwellViewModel::clearHistory() {}
void TintwellViewModel::exportBackup(const std::filesystem::path&) {}
void TintwellViewModel::restoreBackup(const std::filesystem::path&) {}

}  // namespace tintwell::model

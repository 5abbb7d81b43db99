#include "model/tintwell_view_model.hpp"

namespace tintwell::model {

// Placeholders until the printer commands are built.
void TintwellViewModel::connectTo(std::string_view) {}
void TintwellViewModel::saveAddressAndConnect(std::string_view) {}
void TintwellViewModel::forgetPrinter() {}
void TintwellViewModel::refresh() {}
void TintwellViewModel::requestNotificationPermission() {}

}  // namespace tintwell::model

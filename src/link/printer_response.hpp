#pragma once

#include <cstdint>
#include <optional>

#include "base/json_value.hpp"
#include "link/o1_request_error.hpp"

namespace tintwell {

// A message of the printer read as the response to one request.
struct PrinterResponse {
  std::int64_t transactionID = 0;
  // Set when the printer answered with a non-zero code.
  std::optional<O1RequestError> error;
  // The result: the "data" member (null included), or an empty object when there is none.
  JSONValue data;

  // Nothing when the message is not a response (anything but a non-empty object whose "type"
  // is "response") or carries no integral "transactionId", at the top or inside "data".
  static std::optional<PrinterResponse> from(const JSONValue& message);

  bool operator==(const PrinterResponse&) const = default;
};

}  // namespace tintwell

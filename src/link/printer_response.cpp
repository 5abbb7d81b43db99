/*
 * Sorts responses from other messages and reads out the id, then either an error or the data.
 * Nothing is returned without an integral id, since no request could be matched.
 */
#include "link/printer_response.hpp"

#include <string>

namespace tintwell {

std::optional<PrinterResponse> PrinterResponse::from(const JSONValue& message) {
  const JSONValue* type = message.member("type");
  if (type == nullptr || type->stringValue() == nullptr || *type->stringValue() != "response") {
    return std::nullopt;
  }
  std::optional<std::int64_t> id;
  if (const JSONValue* top = message.member("transactionId")) id = top->intValue();
  const JSONValue* data = message.member("data");
  // The id inside "data" counts only when the top level gave no integer.
  if (!id && data != nullptr) {
    if (const JSONValue* inner = data->member("transactionId")) id = inner->intValue();
  }
  if (!id) return std::nullopt;

  PrinterResponse response;
  response.transactionID = *id;
  const JSONValue* code = message.member("code");
  const std::optional<std::int64_t> failure = code != nullptr ? code->intValue() : std::nullopt;
  // A missing, non-integral or zero code means success.
  if (failure && *failure != 0) {
    std::string text = "Request failed";
    // "msg" wins over "message"; with neither as a string, the default text stays. `data` is left
    // untouched on failure.
    if (const JSONValue* msg = message.member("msg"); msg && msg->stringValue()) {
      text = *msg->stringValue();
    } else if (const JSONValue* alt = message.member("message"); alt && alt->stringValue()) {
      text = *alt->stringValue();
    }
    response.error = O1RequestError(*failure, std::move(text));
    return response;
  }
  response.data = data != nullptr ? *data : JSONValue::object();
  return response;
}

}  // namespace tintwell

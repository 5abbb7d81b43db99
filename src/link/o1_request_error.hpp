#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tintwell {

// A request that the printer answered with a failure code, or that the session's own login
// and keep-alive rules reject. `what()` is `message`, unchanged.
class O1RequestError : public std::runtime_error {
 public:
  O1RequestError(std::int64_t code, std::string message)
      : std::runtime_error(message), code_(code), message_(std::move(message)) {}

  std::int64_t code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }
  std::string_view description() const noexcept { return message_; }

  bool operator==(const O1RequestError& other) const noexcept {
    return code_ == other.code_ && message_ == other.message_;
  }

 private:
  std::int64_t code_;
  std::string message_;
};

}  // namespace tintwell

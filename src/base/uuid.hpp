#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tintwell {

// A 128-bit identifier, written in the usual 8-4-4-4-12 form with upper-case digits.
struct UUID {
  std::array<std::uint8_t, 16> bytes{};

  // A random (version 4) identifier.
  static UUID random();
  // The 8-4-4-4-12 form, hexadecimal digits in either case; anything else gives nothing.
  static std::optional<UUID> fromString(std::string_view text);
  std::string uuidString() const;

  friend bool operator==(const UUID&, const UUID&) = default;
  friend auto operator<=>(const UUID&, const UUID&) = default;
};

// Where new identifiers come from; tests pass their own.
using UUIDSource = std::function<UUID()>;

}  // namespace tintwell

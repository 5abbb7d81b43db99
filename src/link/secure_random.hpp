#pragma once

#include <cstdint>
#include <span>

namespace tintwell {

// Fills `out` from the operating system's cryptographically secure random source (through
// OpenSSL). Throws std::runtime_error in the unlikely case that the source is unavailable:
// predictable bytes are never handed out instead.
void secureRandomBytes(std::span<std::uint8_t> out);

}  // namespace tintwell

/*
 * Fills a byte span from OpenSSL's generator, round by round, and throws at the first round that
 * fails.
 */
#include "link/secure_random.hpp"

#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

namespace tintwell {

void secureRandomBytes(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    // RAND_bytes takes its count as an int, so a larger span needs several rounds.
    const std::size_t n = out.size() < INT_MAX ? out.size() : INT_MAX;
    if (RAND_bytes(out.data(), static_cast<int>(n)) != 1) {
      throw std::runtime_error("no secure random source available");
    }
    out = out.subspan(n);
  }
}

}  // namespace tintwell

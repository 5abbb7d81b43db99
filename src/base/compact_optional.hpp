#pragma once

#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "base/instant.hpp"

namespace tintwell {

// The value that stands for "none" in a CompactOptional<T>: the least T. No date is that far
// from 1970 (dates are refused long before), and no count or duration is that negative.
template <class T>
struct CompactOptionalAbsence;

template <>
struct CompactOptionalAbsence<std::int64_t> {
  static constexpr std::int64_t value = std::numeric_limits<std::int64_t>::min();
};

template <>
struct CompactOptionalAbsence<Instant> {
  static constexpr Instant value = Instant::min();
};

// An optional number in the room of the number alone. std::optional<std::int64_t> takes 16
// bytes, half of them padding for its flag; a job record holds five such fields, for every job
// of a long history. Storing the least value gives an empty optional. The interface is
// std::optional's, and so is the order: being the least value, "none" sorts first.
template <class T>
class CompactOptional {
 public:
  using value_type = T;

  constexpr CompactOptional() noexcept = default;
  constexpr CompactOptional(std::nullopt_t) noexcept {}
  constexpr CompactOptional(const T& value) noexcept : value_(value) {}
  constexpr CompactOptional(const std::optional<T>& value) noexcept
      : value_(value ? *value : absent) {}

  constexpr CompactOptional& operator=(std::nullopt_t) noexcept {
    value_ = absent;
    return *this;
  }

  constexpr bool has_value() const noexcept { return value_ != absent; }
  constexpr explicit operator bool() const noexcept { return has_value(); }

  constexpr const T& operator*() const noexcept { return value_; }
  constexpr const T* operator->() const noexcept { return &value_; }
  constexpr const T& value() const {
    if (!has_value()) throw std::bad_optional_access();
    return value_;
  }
  template <class U>
  constexpr T value_or(U&& fallback) const {
    return has_value() ? value_ : static_cast<T>(std::forward<U>(fallback));
  }

  constexpr void reset() noexcept { value_ = absent; }
  constexpr T& emplace(const T& value) noexcept {
    value_ = value;
    return value_;
  }

  constexpr operator std::optional<T>() const {
    return has_value() ? std::optional<T>(value_) : std::nullopt;
  }

  friend constexpr bool operator==(const CompactOptional&, const CompactOptional&) = default;
  friend constexpr auto operator<=>(const CompactOptional&, const CompactOptional&) = default;
  friend constexpr bool operator==(const CompactOptional& optional, std::nullopt_t) noexcept {
    return !optional.has_value();
  }
  friend constexpr bool operator==(const CompactOptional& optional, const T& value) noexcept {
    return optional.value_ == value && optional.has_value();
  }
  friend constexpr bool operator==(const CompactOptional& optional,
                                   const std::optional<T>& other) noexcept {
    return optional == CompactOptional(other) && optional.has_value() == other.has_value();
  }

 private:
  static constexpr T absent = CompactOptionalAbsence<T>::value;
  T value_ = absent;
};

}  // namespace tintwell

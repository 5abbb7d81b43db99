#include "base/json_budget_meter.hpp"

#include <algorithm>

namespace tintwell {
namespace {

// What the tree's parts cost on the heap, as the budget counts them. Every allocation also
// pays the allocator's header and rounding.
constexpr std::uint64_t allocationOverhead = 16;
constexpr std::uint64_t smallStringCapacity = 15;
// A map node: colour and three links, then the key and the value.
constexpr std::uint64_t memberNodeBytes =
    32 + sizeof(std::string) + sizeof(JSONValue) + allocationOverhead;

std::uint64_t stringHeapBytes(const std::string& text) {
  return text.capacity() > smallStringCapacity ? text.capacity() + 1 + allocationOverhead : 0;
}

}  // namespace

JSONBudgetMeter::JSONBudgetMeter(std::string_view text, const JSONDecodeBudget& budget)
    : text_(text), budget_(budget), read_(text.data()) {}

std::uint64_t JSONBudgetMeter::opened(std::uint64_t whole) const {
  const std::uint64_t read = static_cast<std::uint64_t>(read_ - text_.data()) + leadBytes;
  if (read >= text_.size()) return whole;
  const double part = static_cast<double>(read) / static_cast<double>(text_.size());
  return static_cast<std::uint64_t>(static_cast<double>(whole) * part);
}

bool JSONBudgetMeter::refuse(const char* why) {
  exceeded_ = true;
  error_ = why;
  return false;
}

bool JSONBudgetMeter::countValue() {
  if (++values_ <= valuesOpen_) return true;
  valuesOpen_ = opened(budget_.maxValues);
  if (values_ <= valuesOpen_) return true;
  return refuse("the document holds too many values for its size");
}

bool JSONBudgetMeter::spend(std::uint64_t bytes) {
  bytes_ += bytes;
  if (bytes_ <= bytesOpen_) return true;
  bytesOpen_ = opened(budget_.maxTreeBytes);
  if (bytes_ <= bytesOpen_) return true;
  return refuse("the document would take too much memory to decode for its size");
}

bool JSONBudgetMeter::countString(const std::string& text) {
  return spend(sizeof(std::string) + allocationOverhead + stringHeapBytes(text));
}

bool JSONBudgetMeter::countObject() {
  return spend(sizeof(JSONValue::Object) + allocationOverhead);
}

bool JSONBudgetMeter::countArray() {
  return spend(sizeof(JSONValue::Array) + allocationOverhead);
}

bool JSONBudgetMeter::countMember(const std::string& key) {
  return spend(memberNodeBytes + stringHeapBytes(key));
}

bool JSONBudgetMeter::makeRoom(JSONValue::Array& elements) {
  const std::uint64_t before = elements.capacity();
  if (elements.size() < before) return true;
  // Never room for more values than the whole budget has left. While the elements move, the
  // old room and the new are both held.
  const std::uint64_t left = budget_.maxValues - std::min(budget_.maxValues, values_);
  const std::uint64_t grown =
      std::min<std::uint64_t>(std::max<std::uint64_t>(2 * before, 4), before + left + 1);
  if (!spend(grown * sizeof(JSONValue))) return false;
  elements.reserve(grown);
  bytes_ -= before * sizeof(JSONValue);
  return true;
}

bool JSONBudgetMeter::settle(JSONValue::Array& elements) {
  const std::uint64_t before = elements.capacity();
  const std::uint64_t size = elements.size();
  if (size == before) return true;
  if (!spend(size * sizeof(JSONValue))) return false;
  elements.shrink_to_fit();
  bytes_ -= (before + size - elements.capacity()) * sizeof(JSONValue);
  return true;
}

}  // namespace tintwell

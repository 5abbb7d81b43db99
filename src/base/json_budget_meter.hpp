#pragma once

// What the JSON tree builders share: counting a tree against its JSONDecodeBudget while the
// parser builds it.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/json_value.hpp"

namespace tintwell {

// Counts what a tree costs as it is built, and grows its arrays within the budget. The budget
// opens no faster than the text is read: once part of the text has been read, only that part of
// the budget (and a small lead) may be spent, so a stretch of tiny values is refused as soon as
// it has been read rather than once its tree is built. A short text has the whole budget at once.
class JSONBudgetMeter {
 public:
  // How much text is read ahead of the budget's opening, for the start of any document.
  static constexpr std::uint64_t leadBytes = std::uint64_t{1} << 20;

  JSONBudgetMeter(std::string_view text, const JSONDecodeBudget& budget);
  JSONBudgetMeter(const JSONBudgetMeter&) = delete;
  JSONBudgetMeter& operator=(const JSONBudgetMeter&) = delete;

  // Runs the parser over the text with `sax`, which calls this meter for what it builds.
  template <class Sax>
  bool parse(Sax& sax) {
    const char* const begin = text_.data();
    return nlohmann::json::sax_parse(ReadingIterator(begin, &read_),
                                     ReadingIterator(begin + text_.size(), &read_), &sax);
  }

  // Each returns false once the tree would pass the budget; `error()` then says so.
  bool countValue();
  bool countString(const std::string& text);
  bool countObject();
  bool countArray();
  // An object member's node and its key.
  bool countMember(const std::string& key);
  // Room for one more element at the end of `elements`.
  bool makeRoom(JSONValue::Array& elements);
  // Gives back the room a closed array did not use; while its elements move, both are held.
  bool settle(JSONValue::Array& elements);

  bool exceeded() const { return exceeded_; }
  const std::string& error() const { return error_; }

 private:
  // Walks the text for the parser and leaves, at every step, how far it has come.
  class ReadingIterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    ReadingIterator(const char* at, const char** mark) : at_(at), mark_(mark) {}
    reference operator*() const { return *at_; }
    ReadingIterator& operator++() {
      *mark_ = ++at_;
      return *this;
    }
    ReadingIterator operator++(int) {
      ReadingIterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const ReadingIterator& a, const ReadingIterator& b) {
      return a.at_ == b.at_;
    }

   private:
    const char* at_;
    const char** mark_;
  };

  // The part of `whole` open now that the text has been read up to `read_`.
  std::uint64_t opened(std::uint64_t whole) const;
  bool spend(std::uint64_t bytes);
  bool refuse(const char* why);

  std::string_view text_;
  JSONDecodeBudget budget_;
  const char* read_;
  std::uint64_t values_ = 0;
  std::uint64_t bytes_ = 0;
  // What was open when last looked at; the budget only opens further, so below these nothing
  // needs working out again.
  std::uint64_t valuesOpen_ = 0;
  std::uint64_t bytesOpen_ = 0;
  bool exceeded_ = false;
  std::string error_;
};

}  // namespace tintwell

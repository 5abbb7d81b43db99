/*
 * Reads a property list into a map in one pass: the bytes of a size-capped regular file are parsed
 * into a node tree, and each entry of the top-level dictionary becomes a DefaultsValue or is
 * dropped. A smart pointer owns the tree, while the keys, texts and iterator that the library
 * allocates are freed by hand.
 */
#include "store/property_list_file.hpp"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

#include "store/private_files.hpp"
#include "studio_import/log_text.hpp"

namespace tintwell::store {
namespace {

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

std::optional<DefaultsValue> entryValue(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      char* text = nullptr;
      plist_get_string_val(node, &text);
      if (text == nullptr) return std::nullopt;
      std::string value(text);
      // The library allocates this text for the caller, so it is freed once copied.
      std::free(text);
      // Texts go into the settings table, which holds UTF-8 only.
      if (!isValidUtf8(value)) return std::nullopt;
      return DefaultsValue(std::move(value));
    }
    case PLIST_DATA: {
      std::uint64_t length = 0;
      // This pointer belongs to the node: the bytes are copied and not freed. Null becomes an
      // empty value, since a string must not be built from null.
      const char* bytes = plist_get_data_ptr(node, &length);
      return DefaultsValue(
          DefaultsData{bytes == nullptr ? std::string() : std::string(bytes, length)});
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return DefaultsValue(value);
    }
    case PLIST_UINT: {
      // This version of the library keeps every integer as 64 unsigned bits; a negative one
      // comes back in two's complement.
      std::uint64_t bits = 0;
      plist_get_uint_val(node, &bits);
      // All 64 bits set become -1 here and then -1.0. Whole numbers beyond 2^53 may be rounded by
      // the double.
      const auto value = static_cast<std::int64_t>(bits);
      return DefaultsValue(static_cast<double>(value));
    }
    case PLIST_BOOLEAN: {
      std::uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return DefaultsValue(value != 0);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<PropertyListDictionary> readPropertyListDictionary(const std::filesystem::path& file,
                                                                 std::size_t maxBytes) {
  // The parser takes a 32-bit length, so a larger limit is cut to 4294967295.
  const FileBytes read = readRegularFile(
      file, std::min<std::size_t>(maxBytes, std::numeric_limits<std::uint32_t>::max()));
  if (!read.bytes || read.bytes->empty()) return std::nullopt;
  plist_t parsed = nullptr;
  plist_from_memory(read.bytes->data(), static_cast<std::uint32_t>(read.bytes->size()), &parsed);
  const Plist root(parsed);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return std::nullopt;

  PropertyListDictionary dictionary;
  plist_dict_iter iterator = nullptr;
  plist_dict_new_iter(root.get(), &iterator);
  if (iterator == nullptr) return dictionary;
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(root.get(), iterator, &key, &value);
    // A null value marks the end of the dictionary, whereas a null key only skips its entry.
    if (value == nullptr) {
      std::free(key);
      break;
    }
    if (key != nullptr) {
      if (auto entry = entryValue(value))
        dictionary.insert_or_assign(std::string(key), std::move(*entry));
    }
    std::free(key);
  }
  std::free(iterator);
  return dictionary;
}

}  // namespace tintwell::store

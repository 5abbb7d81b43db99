#pragma once

// The incremental-save engine of the history database: what each table held after its last
// committed write, and the save that writes only the rows that differ from it. Used by the
// database only, inside its write transactions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "printer/job_event.hpp"
#include "store/sqlite.hpp"

namespace tintwell::store {

// The places of a baseline's rows by key hash, in one flat array: a fixed 8 bytes per slot and
// no allocation per row, where a node-based map costs a node and a rehash chain per row. Each
// slot holds a place and the upper half of its key's hash, which also chooses the slot, so
// growing and deleting never read the rows; a lookup confirms the whole key through `keyAt`.
class PlaceIndex {
 public:
  static constexpr std::uint32_t none = UINT32_MAX;

  std::size_t size() const { return size_; }

  // The place stored under `key`, or `none`; keyAt(place) gives the key of a stored place.
  template <class KeyAt>
  std::uint32_t find(std::uint64_t key, const KeyAt& keyAt) const {
    const std::size_t slot = slotOf(key, keyAt);
    return slot == noSlot ? none : placeOf(slots_[slot]);
  }

  // Stores `place` under `key`; false, changing nothing, when the key is stored already.
  template <class KeyAt>
  bool insert(std::uint64_t key, std::uint32_t place, const KeyAt& keyAt) {
    if (find(key, keyAt) != none) return false;
    reserve(size_ + 1);
    put(((key >> 32) << 32) | place);
    ++size_;
    return true;
  }

  // The place the key was stored under, now removed, or `none`.
  template <class KeyAt>
  std::uint32_t erase(std::uint64_t key, const KeyAt& keyAt) {
    std::size_t hole = slotOf(key, keyAt);
    if (hole == noSlot) return none;
    const std::uint32_t place = placeOf(slots_[hole]);
    // Moves back every later slot of the run that may sit in the hole, so that no lookup meets
    // an empty slot before its key.
    for (std::size_t next = (hole + 1) & mask(); slots_[next] != empty;
         next = (next + 1) & mask()) {
      const std::size_t wanted = home(slots_[next] >> 32);
      const bool staysAfterHole =
          hole < next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
      if (staysAfterHole) continue;
      slots_[hole] = slots_[next];
      hole = next;
    }
    slots_[hole] = empty;
    --size_;
    return place;
  }

  // Room for `count` keys without growing again.
  void reserve(std::size_t count);
  void clear();

 private:
  static constexpr std::uint64_t empty = UINT64_MAX;
  static constexpr std::size_t noSlot = SIZE_MAX;

  static std::uint32_t placeOf(std::uint64_t held) { return static_cast<std::uint32_t>(held); }
  std::size_t mask() const { return slots_.size() - 1; }
  std::size_t home(std::uint64_t tag) const {
    return static_cast<std::size_t>((tag * 0x9e3779b97f4a7c15ULL) >> (64 - bits_));
  }
  template <class KeyAt>
  std::size_t slotOf(std::uint64_t key, const KeyAt& keyAt) const {
    if (size_ == 0) return noSlot;
    const std::uint64_t tag = key >> 32;
    for (std::size_t slot = home(tag);; slot = (slot + 1) & mask()) {
      const std::uint64_t held = slots_[slot];
      if (held == empty) return noSlot;
      if ((held >> 32) == tag && keyAt(placeOf(held)) == key) return slot;
    }
  }
  // Into the first free slot from the held value's home; there is always one.
  void put(std::uint64_t held);

  std::vector<std::uint64_t> slots_;
  std::size_t size_ = 0;
  int bits_ = 0;
};

// A record's fingerprint (database_tables.hpp), hashed twice: a fixed 16 bytes per row
// instead of a copy of the row, and two independent 64-bit hashes that would both have to
// collide for a changed record to pass as unchanged.
struct RowHash {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  bool operator==(const RowHash&) const = default;
};

// The hash a row is found under in a baseline: the hash of its key.
std::uint64_t keyHash(std::string_view key);

// What each table held after the last committed write, as far as it is known: per row, its
// key hash and the hash of the record whose row the table holds. The rows are kept in the
// order they were last written or read (a full save then walks the list and the baseline side
// by side, and looks a key up only where the two orders part), with an index by key hash.
template <class Table>
struct TableBaseline {
  struct Entry {
    std::uint64_t key = 0;
    RowHash hash;
    // Scratch: the save that last met this row.
    std::uint32_t seen = 0;
    // The stored row is exactly what binding that record writes.
    bool canonical = true;
    // Deleted since; its place is dropped at the next compaction.
    bool gone = false;
  };

  bool known = false;
  std::vector<Entry> rows;
  // The place in `rows` of every row the table holds.
  PlaceIndex index;
  // How many rows are not canonical: while any is, every save compares the whole list, so
  // that those rows are written in this version's form.
  std::size_t unusual = 0;
  std::size_t gone = 0;
  std::uint32_t epoch = 0;

  std::size_t size() const { return index.size(); }

  // Gives the key of a place in `rows`, for the index.
  auto keyAt() const {
    return [this](std::uint32_t place) { return rows[place].key; };
  }

  Entry* find(std::uint64_t key) {
    const std::uint32_t place = index.find(key, keyAt());
    return place == PlaceIndex::none ? nullptr : &rows[place];
  }

  // A mark no row carries yet.
  std::uint32_t nextEpoch() {
    if (++epoch == 0) {
      for (Entry& entry : rows) entry.seen = 0;
      epoch = 1;
    }
    return epoch;
  }

  void forget() {
    known = false;
    rows.clear();
    index.clear();
    unusual = 0;
    gone = 0;
  }
};

struct EventsBaseline {
  bool known = false;
  bool canonical = true;
  std::vector<JobEvent> rows;  // in insertion order

  void forget() {
    known = false;
    canonical = true;
    rows.clear();
  }
};

// How a transaction moves a table's baseline once it commits.
template <class Table>
struct TableDelta {
  enum class Mode { untouched, changes, whole };

  struct Written {
    std::uint64_t key = 0;
    RowHash hash;
  };

  Mode mode = Mode::untouched;
  std::vector<std::uint64_t> removed;
  // Every row written, in list order.
  std::vector<Written> written;
};

// What a caller knows changed in a list since the last save of it that committed: the
// records added or changed (pointers into the list) and the keys of the records gone.
template <class Record>
struct ListChanges {
  std::vector<const Record*> written;
  std::vector<std::string> removed;
};

// Moves a table's baseline as a committed transaction's delta says.
template <class Table>
void applyDelta(TableBaseline<Table>& baseline, TableDelta<Table>& delta);

// Deletes every row of the table and inserts `list`.
template <class Table>
void replaceWhole(sqlite::Connection& connection, const typename Table::List& list);

// Notes one committed row, as a load reads it, in a baseline being built; false when its key
// hash is taken already (the baseline is then forgotten).
template <class Table>
bool addCommittedRow(TableBaseline<Table>& baseline, const typename Table::Record& record,
                     bool canonical, std::string& scratch);

// Writes `list` as the table's whole content: the rows that differ from the baseline when it
// is known, else every row. With `since`, only the records it names are compared, when the
// baseline is known and the counts agree; else the whole list is. What the write did goes
// into `delta`, for the commit.
template <class Table>
void saveTable(sqlite::Connection& connection, TableBaseline<Table>& baseline,
               TableDelta<Table>& delta, const typename Table::List& list,
               const ListChanges<typename Table::Record>* since = nullptr);

// Reads the committed events into their baseline. A failed read leaves the baseline unknown.
void readEventsBaseline(sqlite::Connection& connection, EventsBaseline& baseline);

}  // namespace tintwell::store

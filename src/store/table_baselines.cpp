#include "store/table_baselines.hpp"

#include <sqlite3.h>

#include <bit>
#include <cstring>
#include <functional>
#include <unordered_set>
#include <utility>

#include "store/database_error.hpp"
#include "store/database_tables.hpp"

namespace tintwell::store {
namespace {

// A second hash of the bytes, eight at a time, independent of the standard library's, which
// gives the other half.
std::uint64_t wordHash(std::string_view bytes) {
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ bytes.size();
  const auto mix = [&](std::uint64_t word) {
    hash = (hash ^ word) * 0xff51afd7ed558ccdULL;
    hash ^= hash >> 32;
  };
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    mix(word);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
  mix(tail);
  return hash;
}

template <class Table>
RowHash rowHash(const typename Table::Record& record, std::string& scratch) {
  Table::fingerprint(record, scratch);
  return {std::hash<std::string_view>{}(scratch), wordHash(scratch)};
}

// Reads the committed table into its baseline. A failed read leaves the baseline unknown.
template <class Table>
void readBaseline(sqlite::Connection& connection, TableBaseline<Table>& baseline) {
  baseline.forget();
  sqlite::Statement select = connection.prepare(Table::selectAll);
  if (!select) return;
  std::string scratch;
  for (;;) {
    const int rc = select.step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW || select.columnType(0) != SQLITE_TEXT) {
      baseline.forget();
      return;
    }
    tables::RowCheck check;
    const auto record = Table::read(select, &check);
    if (!addCommittedRow(baseline, record, check.canonical, scratch)) return;
  }
  baseline.known = true;
}

template <class Record>
void stepInsert(sqlite::Connection& connection, sqlite::Statement& insert, const Record& record,
                void (*bind)(sqlite::Statement&, const Record&)) {
  insert.reset();
  insert.clearBindings();
  bind(insert, record);
  const int rc = insert.step();
  if (rc != SQLITE_DONE) throw DatabaseError::stepFailed(connection.errorMessage(rc));
}

// The stored keys whose hashes are among `hashes`: the baseline keeps no key text, so rows to
// delete that the caller did not name are looked up in the table.
template <class Table>
std::vector<std::string> keysWithHashes(sqlite::Connection& connection,
                                        const std::vector<std::uint64_t>& hashes) {
  const std::unordered_set<std::uint64_t> wanted(hashes.begin(), hashes.end());
  std::vector<std::string> keys;
  sqlite::Statement select = connection.prepare(Table::selectKeys);
  if (!select) throw DatabaseError::prepareFailed(Table::operation);
  for (;;) {
    const int rc = select.step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw DatabaseError::stepFailed(connection.errorMessage(rc));
    const std::string_view key = select.columnTextView(0);
    if (wanted.contains(keyHash(key))) keys.emplace_back(key);
  }
  return keys;
}

// The rows of one save that differ: deleted, rewritten or added, in that order.
template <class Table>
struct RowWrites {
  std::vector<std::string> removed;
  std::vector<const typename Table::Record*> changed;  // stored under the key, but different
  std::vector<const typename Table::Record*> added;

  bool empty() const { return removed.empty() && changed.empty() && added.empty(); }

  void run(sqlite::Connection& connection) const {
    sqlite::Statement remove = connection.prepare(Table::deleteOne);
    sqlite::Statement insert = connection.prepare(Table::insert);
    if (!remove || !insert) throw DatabaseError::prepareFailed(Table::operation);
    const auto removeKey = [&](std::string_view key) {
      remove.reset();
      remove.clearBindings();
      remove.bindText(1, key);
      const int rc = remove.step();
      if (rc != SQLITE_DONE) throw DatabaseError::stepFailed(connection.errorMessage(rc));
    };
    for (const std::string& key : removed) removeKey(key);
    for (const auto* record : changed) {
      removeKey(Table::key(*record));
      stepInsert(connection, insert, *record, &Table::bind);
    }
    for (const auto* record : added) stepInsert(connection, insert, *record, &Table::bind);
  }
};

// The save of a list of which the caller named every record that may differ from the
// baseline. False, having written nothing, when the names do not add up to the list.
template <class Table>
bool saveNamedChanges(sqlite::Connection& connection, TableBaseline<Table>& baseline,
                      TableDelta<Table>& delta, const typename Table::List& list,
                      const ListChanges<typename Table::Record>& since) {
  using Mode = typename TableDelta<Table>::Mode;
  if (baseline.unusual > 0) return false;
  RowWrites<Table> writes;
  std::unordered_set<std::uint64_t> gone;
  std::size_t rows = baseline.size();
  for (const std::string& key : since.removed) {
    const std::uint64_t hash = keyHash(key);
    if (baseline.find(hash) == nullptr || !gone.insert(hash).second) continue;
    writes.removed.push_back(key);
    --rows;
  }
  std::unordered_set<std::uint64_t> named;
  std::vector<typename TableDelta<Table>::Written> written;
  std::string scratch;
  for (const auto* record : since.written) {
    const std::uint64_t key = keyHash(Table::key(*record));
    if (!named.insert(key).second) return false;
    const RowHash hash = rowHash<Table>(*record, scratch);
    const auto* stored = gone.contains(key) ? nullptr : baseline.find(key);
    if (stored == nullptr) {
      writes.added.push_back(record);
      ++rows;
    } else if (!stored->canonical || !(stored->hash == hash)) {
      writes.changed.push_back(record);
    } else {
      continue;
    }
    written.push_back({key, hash});
  }
  // A list that holds more or fewer rows than the names account for changed elsewhere too.
  if (rows != list.size()) return false;
  writes.run(connection);
  delta.mode = Mode::changes;
  delta.removed.assign(gone.begin(), gone.end());
  delta.written = std::move(written);
  return true;
}

}  // namespace

void PlaceIndex::reserve(std::size_t count) {
  // At most half full: linear probing then meets a short run.
  if (count <= slots_.size() / 2) return;
  std::size_t capacity = 16;
  while (capacity / 2 < count) capacity *= 2;
  if (capacity <= slots_.size()) return;
  std::vector<std::uint64_t> held =
      std::exchange(slots_, std::vector<std::uint64_t>(capacity, empty));
  bits_ = std::countr_zero(capacity);
  for (const std::uint64_t value : held) {
    if (value != empty) put(value);
  }
}

void PlaceIndex::clear() {
  slots_ = {};
  size_ = 0;
  bits_ = 0;
}

void PlaceIndex::put(std::uint64_t held) {
  std::size_t slot = home(held >> 32);
  while (slots_[slot] != empty) slot = (slot + 1) & mask();
  slots_[slot] = held;
}

std::uint64_t keyHash(std::string_view key) {
  return std::hash<std::string_view>{}(key);
}

template <class Table>
bool addCommittedRow(TableBaseline<Table>& baseline, const typename Table::Record& record,
                     bool canonical, std::string& scratch) {
  const std::uint64_t key = keyHash(Table::key(record));
  const auto place = static_cast<std::uint32_t>(baseline.rows.size());
  // Only two keys with one hash (or a table without its key constraint) fail here; then the
  // rows are not a map, and the next save rewrites everything.
  baseline.rows.push_back({key, rowHash<Table>(record, scratch), 0, canonical, false});
  if (!baseline.index.insert(key, place, baseline.keyAt())) {
    baseline.forget();
    return false;
  }
  if (!canonical) ++baseline.unusual;
  return true;
}

template <class Table>
void applyDelta(TableBaseline<Table>& baseline, TableDelta<Table>& delta) {
  using Mode = typename TableDelta<Table>::Mode;
  switch (delta.mode) {
    case Mode::untouched:
      return;
    case Mode::changes: {
      for (const std::uint64_t key : delta.removed) {
        const std::uint32_t place = baseline.index.erase(key, baseline.keyAt());
        if (place == PlaceIndex::none) continue;
        auto& entry = baseline.rows[place];
        if (!entry.canonical) --baseline.unusual;
        entry.gone = true;
        ++baseline.gone;
      }
      for (const auto& row : delta.written) {
        if (auto* entry = baseline.find(row.key)) {
          if (!entry->canonical) --baseline.unusual;
          entry->hash = row.hash;
          entry->canonical = true;
        } else {
          const auto place = static_cast<std::uint32_t>(baseline.rows.size());
          baseline.rows.push_back({row.key, row.hash, 0, true, false});
          baseline.index.insert(row.key, place, baseline.keyAt());
        }
      }
      // Dropping the places of deleted rows once they are half of all keeps the walk short
      // and costs, spread over the deletes, a fixed amount each.
      if (baseline.gone * 2 > baseline.rows.size()) {
        std::erase_if(baseline.rows, [](const auto& entry) { return entry.gone; });
        baseline.gone = 0;
        baseline.index.clear();
        baseline.index.reserve(baseline.rows.size());
        for (std::uint32_t place = 0; place < baseline.rows.size(); ++place) {
          baseline.index.insert(baseline.rows[place].key, place, baseline.keyAt());
        }
      }
      return;
    }
    case Mode::whole:
      baseline.forget();
      baseline.known = true;
      baseline.rows.reserve(delta.written.size());
      baseline.index.reserve(delta.written.size());
      for (const auto& row : delta.written) {
        const auto place = static_cast<std::uint32_t>(baseline.rows.size());
        baseline.rows.push_back({row.key, row.hash, 0, true, false});
        if (!baseline.index.insert(row.key, place, baseline.keyAt())) {
          baseline.forget();
          return;
        }
      }
      return;
  }
}

template <class Table>
void replaceWhole(sqlite::Connection& connection, const typename Table::List& list) {
  if (auto error = connection.execute(Table::deleteAll)) throw DatabaseError::execFailed(*error);
  sqlite::Statement insert = connection.prepare(Table::insert);
  if (!insert) throw DatabaseError::prepareFailed(Table::operation);
  for (const auto& record : list) stepInsert(connection, insert, record, &Table::bind);
}

template <class Table>
void saveTable(sqlite::Connection& connection, TableBaseline<Table>& baseline,
               TableDelta<Table>& delta, const typename Table::List& list,
               const ListChanges<typename Table::Record>* since) {
  using Record = typename Table::Record;
  using Mode = typename TableDelta<Table>::Mode;

  std::string scratch;
  const auto writeWhole = [&] {
    replaceWhole<Table>(connection, list);
    delta = TableDelta<Table>{};
    delta.mode = Mode::whole;
    delta.written.reserve(list.size());
    for (const Record& record : list) {
      delta.written.push_back({keyHash(Table::key(record)), rowHash<Table>(record, scratch)});
    }
  };
  // A second save in one transaction goes against rows the baseline does not know yet.
  if (delta.mode != Mode::untouched) return writeWhole();
  if (!baseline.known) readBaseline(connection, baseline);
  if (!baseline.known) return writeWhole();
  if (since && saveNamedChanges(connection, baseline, delta, list, *since)) return;

  const std::uint32_t epoch = baseline.nextEpoch();
  RowWrites<Table> writes;
  std::vector<typename TableDelta<Table>::Written> written;
  std::unordered_set<std::uint64_t> addedKeys;
  std::size_t matched = 0;
  // The place in the baseline where the next record is expected, and the direction the walk
  // goes: a list in the reverse of the order the baseline was read in is walked backwards.
  const auto places = static_cast<std::ptrdiff_t>(baseline.rows.size());
  std::ptrdiff_t next = 0;
  std::ptrdiff_t step = 1;
  std::ptrdiff_t last = -1;
  for (const Record& record : list) {
    const std::uint64_t key = keyHash(Table::key(record));
    const RowHash hash = rowHash<Table>(record, scratch);
    typename TableBaseline<Table>::Entry* stored = nullptr;
    if (next >= 0 && next < places && baseline.rows[next].key == key && !baseline.rows[next].gone) {
      stored = &baseline.rows[next];
    } else if (const std::uint32_t place = baseline.index.find(key, baseline.keyAt());
               place != PlaceIndex::none) {
      next = place;
      step = next + 1 == last ? -1 : 1;
      stored = &baseline.rows[next];
    }
    if (stored != nullptr) {
      last = next;
      next += step;
      // A repeated key fails the insert exactly as a whole rewrite would fail it.
      if (stored->seen == epoch) return writeWhole();
      stored->seen = epoch;
      ++matched;
      if (stored->canonical && stored->hash == hash) continue;
      writes.changed.push_back(&record);
    } else {
      if (!addedKeys.insert(key).second) return writeWhole();
      writes.added.push_back(&record);
    }
    written.push_back({key, hash});
  }
  std::vector<std::uint64_t> removed;
  if (matched != baseline.size()) {
    for (const auto& entry : baseline.rows) {
      if (!entry.gone && entry.seen != epoch) removed.push_back(entry.key);
    }
  }
  delta.mode = Mode::changes;
  if (writes.changed.empty() && writes.added.empty() && removed.empty()) return;

  // When most stored rows go or change (a cleared history, say), one DELETE of the table is
  // cheaper than a DELETE per row; the result is the same.
  const std::size_t rewritten = removed.size() + writes.changed.size();
  if (rewritten >= 64 && rewritten * 2 >= baseline.size()) return writeWhole();

  if (!removed.empty()) writes.removed = keysWithHashes<Table>(connection, removed);
  writes.run(connection);
  delta.removed = std::move(removed);
  delta.written = std::move(written);
}

void readEventsBaseline(sqlite::Connection& connection, EventsBaseline& baseline) {
  baseline.forget();
  sqlite::Statement select = connection.prepare(tables::ActivityEvents::selectAll);
  if (!select) return;
  for (;;) {
    const int rc = select.step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      baseline.forget();
      return;
    }
    tables::RowCheck check;
    baseline.rows.push_back(tables::ActivityEvents::read(select, &check));
    if (!check.canonical) baseline.canonical = false;
  }
  baseline.known = true;
}

#define TINTWELL_BASELINE_TABLE(Table)                                                             \
  template void applyDelta(TableBaseline<tables::Table>&, TableDelta<tables::Table>&);             \
  template bool addCommittedRow(TableBaseline<tables::Table>&, const tables::Table::Record&, bool, \
                                std::string&);                                                     \
  template void saveTable(sqlite::Connection&, TableBaseline<tables::Table>&,                      \
                          TableDelta<tables::Table>&, const tables::Table::List&,                  \
                          const ListChanges<tables::Table::Record>*);
TINTWELL_BASELINE_TABLE(CompletedJobs)
TINTWELL_BASELINE_TABLE(CartridgeChanges)
TINTWELL_BASELINE_TABLE(Alarms)
#undef TINTWELL_BASELINE_TABLE

template void replaceWhole<tables::ActivityEvents>(sqlite::Connection&,
                                                   const std::vector<JobEvent>&);

}  // namespace tintwell::store

#pragma once

// The incremental-save engine of the history database: what each table held after its last
// committed write, and the save that writes only the rows that differ from it. Used by the
// database only, inside its write transactions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "printer/job_event.hpp"
#include "store/sqlite.hpp"

namespace tintwell::store {

// What each table held after the last committed write, as far as it is known: per key, the
// fingerprint of the record whose row the table holds.
template <class Table>
struct TableBaseline {
  struct Entry {
    // Scratch: the save that last met this key.
    std::uint64_t seen = 0;
    // The stored row is exactly what binding that record writes.
    bool canonical = true;
    std::string fingerprint;
  };
  using Rows = std::unordered_map<std::string, Entry>;
  using Node = typename Rows::value_type;

  bool known = false;
  Rows rows;
  // The rows in the order of the last save. A list that keeps its order (new records in
  // front, say) is matched by walking this, without a lookup per record.
  std::vector<Node*> order;
  std::uint64_t epoch = 0;

  void forget() {
    known = false;
    rows.clear();
    order.clear();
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
  using Node = typename TableBaseline<Table>::Node;
  enum class Mode { untouched, changes, whole };

  struct Written {
    std::string key;
    std::string fingerprint;
    std::size_t position = 0;  // in the list
  };

  Mode mode = Mode::untouched;
  std::vector<std::string> removed;
  // Every row written, in list order.
  std::vector<Written> written;
  // The baseline's order afterwards: the node of each list record, null for a record added.
  std::vector<Node*> order;
};

// Moves a table's baseline as a committed transaction's delta says.
template <class Table>
void applyDelta(TableBaseline<Table>& baseline, TableDelta<Table>& delta);

// Deletes every row of the table and inserts `list`.
template <class Table>
void replaceWhole(sqlite::Connection& connection, const std::vector<typename Table::Record>& list);

// Writes `list` as the table's whole content: the rows that differ from the baseline when it
// is known, else every row. What the write did goes into `delta`, for the commit.
template <class Table>
void saveTable(sqlite::Connection& connection, TableBaseline<Table>& baseline,
               TableDelta<Table>& delta, const std::vector<typename Table::Record>& list);

// Reads the committed events into their baseline. A failed read leaves the baseline unknown.
void readEventsBaseline(sqlite::Connection& connection, EventsBaseline& baseline);

}  // namespace tintwell::store

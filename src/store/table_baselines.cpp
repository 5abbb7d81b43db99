#include "store/table_baselines.hpp"

#include <sqlite3.h>

#include <string_view>
#include <unordered_set>
#include <utility>

#include "store/database_error.hpp"
#include "store/database_tables.hpp"

namespace tintwell::store {
namespace {

// Reads the committed table into its baseline. A failed read leaves the baseline unknown.
template <class Table>
void readBaseline(sqlite::Connection& connection, TableBaseline<Table>& baseline) {
  using Entry = typename TableBaseline<Table>::Entry;
  baseline.forget();
  sqlite::Statement select = connection.prepare(Table::selectAll);
  if (!select) return;
  std::string fingerprint;
  for (;;) {
    const int rc = select.step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW || select.columnType(0) != SQLITE_TEXT) {
      baseline.forget();
      return;
    }
    tables::RowCheck check;
    const auto record = Table::read(select, &check);
    Table::fingerprint(record, fingerprint);
    const auto [where, added] =
        baseline.rows.try_emplace(select.columnText(0), Entry{0, check.canonical, fingerprint});
    if (!added) {
      baseline.forget();
      return;
    }
    baseline.order.push_back(&*where);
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

}  // namespace

template <class Table>
void applyDelta(TableBaseline<Table>& baseline, TableDelta<Table>& delta) {
  using Mode = typename TableDelta<Table>::Mode;
  using Entry = typename TableBaseline<Table>::Entry;
  switch (delta.mode) {
    case Mode::untouched:
      return;
    case Mode::changes:
      for (const std::string& key : delta.removed) baseline.rows.erase(key);
      for (auto& row : delta.written) {
        Entry entry{0, true, std::move(row.fingerprint)};
        auto*& node = delta.order[row.position];
        if (node != nullptr) {
          node->second = std::move(entry);
        } else {
          node = &*baseline.rows.try_emplace(std::move(row.key), std::move(entry)).first;
        }
      }
      baseline.order = std::move(delta.order);
      return;
    case Mode::whole:
      baseline.forget();
      baseline.known = true;
      baseline.order.reserve(delta.written.size());
      for (auto& row : delta.written) {
        const auto [where, added] = baseline.rows.try_emplace(
            std::move(row.key), Entry{0, true, std::move(row.fingerprint)});
        // Only a table without its key constraint takes a repeated key; then the rows are
        // not a map, and the next save rewrites everything.
        if (!added) {
          baseline.forget();
          return;
        }
        baseline.order.push_back(&*where);
      }
      return;
  }
}

template <class Table>
void replaceWhole(sqlite::Connection& connection, const std::vector<typename Table::Record>& list) {
  if (auto error = connection.execute(Table::deleteAll)) throw DatabaseError::execFailed(*error);
  sqlite::Statement insert = connection.prepare(Table::insert);
  if (!insert) throw DatabaseError::prepareFailed(Table::operation);
  for (const auto& record : list) stepInsert(connection, insert, record, &Table::bind);
}

// Writes `list` as the table's whole content: the rows that differ from the baseline when it
// is known, else every row.
template <class Table>
void saveTable(sqlite::Connection& connection, TableBaseline<Table>& baseline,
               TableDelta<Table>& delta, const std::vector<typename Table::Record>& list) {
  using Record = typename Table::Record;
  using Mode = typename TableDelta<Table>::Mode;
  using Node = typename TableBaseline<Table>::Node;

  const auto writeWhole = [&] {
    replaceWhole<Table>(connection, list);
    delta = TableDelta<Table>{};
    delta.mode = Mode::whole;
    delta.written.reserve(list.size());
    for (const Record& record : list) {
      std::string fingerprint;
      Table::fingerprint(record, fingerprint);
      delta.written.push_back({Table::key(record), std::move(fingerprint), 0});
    }
  };
  // A second save in one transaction goes against rows the baseline does not know yet.
  if (delta.mode != Mode::untouched) return writeWhole();
  if (!baseline.known) readBaseline(connection, baseline);
  if (!baseline.known) return writeWhole();

  const std::uint64_t epoch = ++baseline.epoch;
  std::vector<const Record*> changed;  // stored under the key, but different
  std::vector<const Record*> added;
  std::vector<typename TableDelta<Table>::Written> written;
  std::vector<Node*> order;
  order.reserve(list.size());
  std::unordered_set<std::string_view> addedKeys;
  std::size_t matched = 0;
  std::size_t cursor = 0;
  std::string fingerprint;
  for (const Record& record : list) {
    const std::string& key = Table::key(record);
    Node* node = nullptr;
    // A few rows ahead of the walk catch a record removed or added in between.
    for (std::size_t ahead = 0; ahead < 4 && cursor + ahead < baseline.order.size(); ++ahead) {
      if (baseline.order[cursor + ahead]->first == key) {
        node = baseline.order[cursor + ahead];
        cursor += ahead + 1;
        break;
      }
    }
    if (node == nullptr) {
      const auto found = baseline.rows.find(key);
      if (found != baseline.rows.end()) node = &*found;
    }
    Table::fingerprint(record, fingerprint);
    if (node != nullptr) {
      // A repeated key fails the insert exactly as a whole rewrite would fail it.
      if (node->second.seen == epoch) return writeWhole();
      node->second.seen = epoch;
      ++matched;
      if (!node->second.canonical || node->second.fingerprint != fingerprint) {
        changed.push_back(&record);
        written.push_back({key, fingerprint, order.size()});
      }
    } else {
      if (!addedKeys.insert(key).second) return writeWhole();
      added.push_back(&record);
      written.push_back({key, fingerprint, order.size()});
    }
    order.push_back(node);
  }
  std::vector<std::string> removed;
  if (matched != baseline.rows.size()) {
    for (const auto& [key, entry] : baseline.rows) {
      if (entry.seen != epoch) removed.push_back(key);
    }
  }
  if (changed.empty() && added.empty() && removed.empty()) {
    // Nothing to write; only the order to walk next time.
    delta.mode = Mode::changes;
    delta.order = std::move(order);
    return;
  }

  // When most stored rows go or change (a cleared history, say), one DELETE of the table is
  // cheaper than a DELETE per row; the result is the same.
  const std::size_t rewritten = removed.size() + changed.size();
  if (rewritten >= 64 && rewritten * 2 >= baseline.rows.size()) return writeWhole();

  sqlite::Statement remove = connection.prepare(Table::deleteOne);
  sqlite::Statement insert = connection.prepare(Table::insert);
  if (!remove || !insert) throw DatabaseError::prepareFailed(Table::operation);
  const auto removeKey = [&](const std::string& key) {
    remove.reset();
    remove.clearBindings();
    remove.bindText(1, std::string_view(key));
    const int rc = remove.step();
    if (rc != SQLITE_DONE) throw DatabaseError::stepFailed(connection.errorMessage(rc));
  };
  for (const std::string& key : removed) removeKey(key);
  for (const Record* record : changed) {
    removeKey(Table::key(*record));
    stepInsert(connection, insert, *record, &Table::bind);
  }
  for (const Record* record : added) stepInsert(connection, insert, *record, &Table::bind);

  delta.mode = Mode::changes;
  delta.removed = std::move(removed);
  delta.written = std::move(written);
  delta.order = std::move(order);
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

template void applyDelta(TableBaseline<tables::CompletedJobs>&, TableDelta<tables::CompletedJobs>&);
template void applyDelta(TableBaseline<tables::CartridgeChanges>&,
                         TableDelta<tables::CartridgeChanges>&);
template void applyDelta(TableBaseline<tables::Alarms>&, TableDelta<tables::Alarms>&);
template void saveTable(sqlite::Connection&, TableBaseline<tables::CompletedJobs>&,
                        TableDelta<tables::CompletedJobs>&, const std::vector<CompletedJobRecord>&);
template void saveTable(sqlite::Connection&, TableBaseline<tables::CartridgeChanges>&,
                        TableDelta<tables::CartridgeChanges>&,
                        const std::vector<CartridgeChangeRecord>&);
template void saveTable(sqlite::Connection&, TableBaseline<tables::Alarms>&,
                        TableDelta<tables::Alarms>&, const std::vector<AlarmRecord>&);
template void replaceWhole<tables::ActivityEvents>(sqlite::Connection&,
                                                   const std::vector<JobEvent>&);

}  // namespace tintwell::store

#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace tintwell::model {

// Every observable property of the application model, in the model's own order, as one list
// that gives both the enum and the names. The views' state comes first; the model's private
// state after it, so that tests can watch it too. hasPairingToken tells whether a pairing
// token is stored (kept by the model, so that a redraw never asks the keyring); the next
// three follow the import of Studio archives the user picked: running, its summary line, its
// error line; historyNotSaved is the line saying that the history is not being kept.
#define TINTWELL_MODEL_PROPERTIES(X) \
  X(snapshot)                        \
  X(events)                          \
  X(completedJobs)                   \
  X(cartridgeChanges)                \
  X(alarmHistory)                    \
  X(cartridgeCosts)                  \
  X(cartridgeInventoryOnHand)        \
  X(maintenance)                     \
  X(maintenanceCounterSamples)       \
  X(inkSupplyAlertLevel)             \
  X(hideNozzleChecksInJobs)          \
  X(temperatureUnit)                 \
  X(suppressInkLowAlerts)            \
  X(dismissedInkSupplyAlerts)        \
  X(presentedInkSupplyAlerts)        \
  X(initialSetupDate)                \
  X(cartridgeGalleryExpanded)        \
  X(includeInkUsageEstimates)        \
  X(allowCartridgeRefillReset)       \
  X(cartridgeRefillResets)           \
  X(host)                            \
  X(notificationsAllowed)            \
  X(studioSyncStatus)                \
  X(isSyncingStudioLogs)             \
  X(session)                         \
  X(listenTask)                      \
  X(started)                         \
  X(sawReachableSnapshot)            \
  X(studioSyncTask)                  \
  X(knownCartridgeSerials)           \
  X(cartridgeSerialBaselineReady)    \
  X(wasteSwapSawFull)                \
  X(wasteSwapSawRemoved)             \
  X(inkSupplyTrackingStarted)        \
  X(acknowledgedInkSupplyAlerts)     \
  X(hasPairingToken)                 \
  X(isImportingStudioArchives)       \
  X(studioArchiveImportStatus)       \
  X(studioArchiveImportError)        \
  X(historyNotSaved)

enum class ModelProperty : std::uint8_t {
#define TINTWELL_MODEL_PROPERTY(name) name,
  TINTWELL_MODEL_PROPERTIES(TINTWELL_MODEL_PROPERTY)
#undef TINTWELL_MODEL_PROPERTY
};

#define TINTWELL_MODEL_PROPERTY(name) +1
inline constexpr std::size_t modelPropertyCount =
    0 TINTWELL_MODEL_PROPERTIES(TINTWELL_MODEL_PROPERTY);
#undef TINTWELL_MODEL_PROPERTY

std::string_view propertyName(ModelProperty property);

// A set of properties, as one notification hands them over.
class ModelPropertySet {
 public:
  ModelPropertySet() = default;
  ModelPropertySet(std::initializer_list<ModelProperty> properties) {
    for (auto p : properties) insert(p);
  }
  void insert(ModelProperty p) { bits_.set(static_cast<std::size_t>(p)); }
  bool contains(ModelProperty p) const { return bits_.test(static_cast<std::size_t>(p)); }
  bool empty() const { return bits_.none(); }
  std::size_t size() const { return bits_.count(); }
  bool intersects(const ModelPropertySet& other) const { return (bits_ & other.bits_).any(); }
  std::vector<ModelProperty> members() const;
  bool operator==(const ModelPropertySet&) const = default;

 private:
  std::bitset<modelPropertyCount> bits_;
};

// Told which properties changed once the operation that changed them has ended, so that what
// it reads afterwards is never half applied. Must not throw: notices are handed over while a
// batch closes.
class ModelChangeListener {
 public:
  virtual ~ModelChangeListener() = default;
  virtual void modelChanged(const ModelPropertySet& changed) = 0;
};

// Collects the changes of one model operation and hands them to the listeners when the
// outermost operation ends. Main thread only.
class ModelChangeHub {
 public:
  // Opened by every model operation and every handled session event; they nest.
  class Batch {
   public:
    explicit Batch(ModelChangeHub& hub) : hub_(hub) { ++hub_.depth_; }
    ~Batch() {
      if (--hub_.depth_ == 0) hub_.flush();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    ModelChangeHub& hub_;
  };

  // The listener must stay alive until it is removed.
  void addListener(ModelChangeListener& listener);
  void removeListener(ModelChangeListener& listener);

  // A write that changed the property. Outside any batch it is handed over at once.
  void mark(ModelProperty property);

  // How many writes marked the property so far, for tests that look past the batching.
  std::uint64_t marks(ModelProperty property) const {
    return marks_[static_cast<std::size_t>(property)];
  }

 private:
  void flush();

  std::vector<ModelChangeListener*> listeners_;
  ModelPropertySet pending_;
  int depth_ = 0;
  bool flushing_ = false;
  std::uint64_t marks_[modelPropertyCount] = {};
};

// The write counts of some properties: a value worked out from them is still good while these
// are equal to the counts it was worked out at. (A write of an equal value counts nothing.)
class PropertyMarks {
 public:
  PropertyMarks() = default;
  PropertyMarks(const ModelChangeHub& hub, std::initializer_list<ModelProperty> properties) {
    for (auto p : properties) marks_.push_back(hub.marks(p));
  }
  bool operator==(const PropertyMarks&) const = default;

 private:
  std::vector<std::uint64_t> marks_;
};

// One observable property. A whole-value write compares with the stored value and marks the
// property only when they differ; an edit in place always marks it.
template <class T, bool compared = true>
class Observed {
 public:
  Observed(ModelChangeHub& hub, ModelProperty property, T initial = T{})
      : hub_(hub), property_(property), value_(std::move(initial)) {}
  Observed(const Observed&) = delete;
  Observed& operator=(const Observed&) = delete;

  const T& get() const { return value_; }
  ModelProperty property() const { return property_; }

  // True when the value changed.
  bool set(T value) {
    if constexpr (compared) {
      if (value == value_) {
        value_ = std::move(value);
        return false;
      }
    }
    value_ = std::move(value);
    hub_.mark(property_);
    return true;
  }

  // Runs `change` on the stored value; notifies whether or not it changed anything.
  template <class Change>
  decltype(auto) edit(Change&& change) {
    hub_.mark(property_);
    return std::forward<Change>(change)(value_);
  }

 private:
  ModelChangeHub& hub_;
  ModelProperty property_;
  T value_;
};

}  // namespace tintwell::model

#include "model/model_change_hub.hpp"

#include <algorithm>
#include <array>

namespace tintwell::model {

namespace {

constexpr std::array<std::string_view, modelPropertyCount> propertyNames = {
#define TINTWELL_MODEL_PROPERTY(name) #name,
    TINTWELL_MODEL_PROPERTIES(TINTWELL_MODEL_PROPERTY)
#undef TINTWELL_MODEL_PROPERTY
};
// An array longer than its initializers fills the rest with empty names.
static_assert(std::none_of(propertyNames.begin(), propertyNames.end(),
                           [](std::string_view name) { return name.empty(); }),
              "every model property has a name");

}  // namespace

std::string_view propertyName(ModelProperty property) {
  return propertyNames[static_cast<std::size_t>(property)];
}

std::vector<ModelProperty> ModelPropertySet::members() const {
  std::vector<ModelProperty> result;
  for (std::size_t i = 0; i < modelPropertyCount; ++i) {
    if (bits_.test(i)) result.push_back(static_cast<ModelProperty>(i));
  }
  return result;
}

void ModelChangeHub::addListener(ModelChangeListener& listener) {
  if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) {
    listeners_.push_back(&listener);
  }
}

void ModelChangeHub::removeListener(ModelChangeListener& listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), &listener), listeners_.end());
}

void ModelChangeHub::mark(ModelProperty property) {
  ++marks_[static_cast<std::size_t>(property)];
  pending_.insert(property);
  if (depth_ == 0) flush();
}

void ModelChangeHub::flush() {
  // A listener may call into the model; what that changes is handed over in a round of its
  // own after this one, never in the middle of it.
  if (flushing_) return;
  flushing_ = true;
  // Clears the flag however the function is left; a flag that stayed set would silence every later
  // flush.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{flushing_};
  while (!pending_.empty()) {
    const ModelPropertySet changed = pending_;
    // Emptied before the listeners run, so what they mark forms the next round. The loop ends only
    // after a round that marks nothing.
    pending_ = {};
    // Walks a copy because a listener may add or remove listeners during the call. One removed
    // meanwhile fails the lookup below, which compares addresses without touching the object.
    const auto listeners = listeners_;
    for (auto* listener : listeners) {
      if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
        listener->modelChanged(changed);
      }
    }
  }
}

}  // namespace tintwell::model

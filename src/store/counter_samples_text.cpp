#include "store/counter_samples_text.hpp"

#include <algorithm>
#include <utility>

#include "store/settings_values.hpp"

namespace tintwell::store {

std::optional<std::string> CounterSamplesText::text(
    const std::vector<MaintenanceCounterSample>& samples) {
  // The list moves on at its end and drops its oldest samples at its start, so the new list
  // lines up with the kept one from where the kept one holds the new first sample.
  std::size_t offset = samples_.size();
  if (!samples.empty()) {
    const auto first = std::find(samples_.begin(), samples_.end(), samples.front());
    offset = static_cast<std::size_t>(first - samples_.begin());
  }
  std::vector<std::optional<std::string>> texts;
  texts.reserve(samples.size());
  std::size_t encoded = 0;
  std::size_t length = 2;
  bool storable = true;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t kept = offset + i;
    if (kept < samples_.size() && samples_[kept] == samples[i]) {
      texts.push_back(std::move(texts_[kept]));
    } else {
      texts.push_back(settingsValue::storableJSONText(settingsValue::sampleJSON(samples[i])));
      ++encoded;
    }
    if (texts.back()) {
      length += texts.back()->size() + 1;
    } else {
      storable = false;
    }
  }
  samples_ = samples;
  texts_ = std::move(texts);
  lastEncoded_ = encoded;
  if (!storable) return std::nullopt;

  std::string out;
  out.reserve(length);
  out += '[';
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    if (i > 0) out += ',';
    out += *texts_[i];
  }
  out += ']';
  return out;
}

}  // namespace tintwell::store

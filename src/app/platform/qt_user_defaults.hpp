#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "store/user_defaults.hpp"

class QSettings;

namespace tintwell::platform {

// User defaults in QSettings. Texts, booleans, numbers and data keep their kinds across
// runs: on Linux in a JSON file of typed values (QSettings' INI files read every value back
// as a text), on macOS in the system's own property list.
class QtUserDefaults final : public store::UserDefaults {
 public:
  // The user's own, for organisation "com.zelk" and application "Tintwell".
  QtUserDefaults();
  // A file of its own, for a run kept inside one folder.
  explicit QtUserDefaults(const std::filesystem::path& file);
  ~QtUserDefaults() override;

  std::optional<store::DefaultsValue> value(std::string_view key) const override;
  void setValue(std::string_view key, const store::DefaultsValue& value) override;
  void removeValue(std::string_view key) override;

  std::filesystem::path fileName() const;

 private:
  void reportDamage();
  // Renames a file that did not parse to "<file>.damaged" (0600), before it is written over.
  void keepDamagedFileAside();
  void save();

  std::unique_ptr<QSettings> settings_;
  bool damaged_ = false;
};

}  // namespace tintwell::platform

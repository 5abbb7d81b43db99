/*
 * Puts the typed defaults interface on top of QSettings. Off macOS a custom format turns each
 * QVariant into a JSON member and back, so that a boolean is still a boolean in the next run; on
 * macOS the native format does the storing. Setting and removing both end in one save step that
 * syncs at once. A file that did not parse is noted at construction and renamed before the first
 * save, because the sync would put a new file in its place.
 */
#include "app/platform/qt_user_defaults.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QIODevice>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

#include "base/json_value.hpp"
#include "base/system_log.hpp"

namespace tintwell::platform {
namespace {

constexpr std::string_view logCategory = "defaults";

// The file holds one JSON object; each member is a JSON string (a text), a boolean, a
// number, or an object {"data": base64} for bytes. Numbers JSON cannot spell are written as
// {"number": "nan" | "inf" | "-inf"}.
constexpr const char* dataKey = "data";
constexpr const char* numberKey = "number";

// The reverse of toJSON. Plain strings, booleans and numbers are tried first, then the two object
// forms: {"data": "aGk="} gives the bytes "hi" and {"number": "-inf"} gives minus infinity.
// Anything else, such as an object with neither member, gives nothing, and the caller skips it.
std::optional<QVariant> fromJSON(const JSONValue& value) {
  if (const std::string* text = value.stringValue()) return QVariant(QString::fromStdString(*text));
  if (const auto flag = value.boolValue()) return QVariant(*flag);
  if (const auto number = value.numberValue()) return QVariant(*number);
  if (const JSONValue* data = value.member(dataKey);
      data != nullptr && data->stringValue() != nullptr) {
    // Without the abort option Qt skips characters that are not base64 and returns the rest, which
    // would pass altered bytes off as the stored ones.
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(*data->stringValue()), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded) return QVariant(*decoded);
  }
  if (const JSONValue* number = value.member(numberKey);
      number != nullptr && number->stringValue() != nullptr) {
    const std::string& spelled = *number->stringValue();
    if (spelled == "nan") return QVariant(std::nan(""));
    if (spelled == "inf") return QVariant(HUGE_VAL);
    if (spelled == "-inf") return QVariant(-HUGE_VAL);
  }
  return std::nullopt;
}

// Each numeric kind goes through double, so an int 3 comes back as the double 3 in the next run,
// and whole numbers beyond 2^53 may be rounded. A kind not listed gives nothing and is left out of
// the file.
std::optional<JSONValue> toJSON(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::QString:
      return JSONValue::string(value.toString().toStdString());
    case QMetaType::Bool:
      return JSONValue::boolean(value.toBool());
    case QMetaType::QByteArray:
      return JSONValue::object(
          {{dataKey, JSONValue::string(value.toByteArray().toBase64().toStdString())}});
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      const double number = value.toDouble();
      // JSON has no spelling for NaN and the infinities, so these take the object form that
      // fromJSON knows.
      if (std::isfinite(number)) return JSONValue::number(number);
      const char* spelled = std::isnan(number) ? "nan" : number > 0 ? "inf" : "-inf";
      return JSONValue::object({{numberKey, JSONValue::string(spelled)}});
    }
    default:
      return std::nullopt;
  }
}

bool readTypedFile(QIODevice& device, QSettings::SettingsMap& map) {
  const QByteArray bytes = device.readAll();
  // An empty or blank file is an empty set of defaults, not damage. Returning false, as for broken
  // JSON or a top level that is not an object, is what makes QSettings report a FormatError.
  if (bytes.trimmed().isEmpty()) return true;
  JSONValue document;
  try {
    document = JSONValue::parse(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  } catch (const JSONParseError&) {
    return false;
  }
  const JSONValue::Object* members = document.objectValue();
  if (members == nullptr) return false;
  for (const auto& [key, value] : *members) {
    // A member of a kind this build does not know is passed over, not a damaged file.
    if (auto converted = fromJSON(value)) map.insert(QString::fromStdString(key), *converted);
  }
  return true;
}

bool writeTypedFile(QIODevice& device, const QSettings::SettingsMap& map) {
  JSONValue::Object members;
  for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
    if (auto converted = toJSON(entry.value()))
      members.emplace(entry.key().toStdString(), std::move(*converted));
  }
  const std::string text = JSONValue::object(std::move(members)).jsonText() + "\n";
  // Only a write that took all bytes counts as done; false tells QSettings that the save failed.
  return device.write(text.data(), static_cast<qint64>(text.size())) ==
         static_cast<qint64>(text.size());
}

QSettings::Format typedFormat() {
#if defined(Q_OS_MACOS)
  return QSettings::NativeFormat;
#else
  // Static because each call of registerFormat takes up another of the few custom formats Qt
  // offers. The two functions must stay a matching pair: what one writes, the other has to read
  // back with the same kind.
  static const QSettings::Format format =
      QSettings::registerFormat(QStringLiteral("json"), readTypedFile, writeTypedFile);
  return format;
#endif
}

QString keyText(std::string_view key) {
  // The length is passed along because a string_view need not end in a zero byte.
  return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

QtUserDefaults::QtUserDefaults()
    : settings_(std::make_unique<QSettings>(typedFormat(), QSettings::UserScope,
                                            QStringLiteral("com.zelk"),
                                            QStringLiteral("Tintwell"))) {
  reportDamage();
}

QtUserDefaults::QtUserDefaults(const std::filesystem::path& file)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(file.string()), typedFormat())) {
  reportDamage();
}

void QtUserDefaults::reportDamage() {
  // QSettings reads the file when it is made, and keeps saying so for its whole life.
  if (settings_->status() == QSettings::FormatError) {
    damaged_ = true;
    writeLog(LogLevel::error, logCategory,
             "The user defaults file is damaged; it is kept aside before the next save: ",
             fileName().string());
  }
}

void QtUserDefaults::keepDamagedFileAside() {
  // Once: the file written next is our own and reads again.
  damaged_ = false;
  const std::filesystem::path file = fileName();
  std::filesystem::path aside = file;
  // Appends to the name itself, so defaults.json becomes defaults.json.damaged in the same folder,
  // where a rename does not have to cross file systems. A file already kept under that name is
  // replaced.
  aside += ".damaged";
  if (::rename(file.c_str(), aside.c_str()) != 0) {
    writeLog(LogLevel::error, logCategory,
             "The damaged user defaults file could not be kept aside: ",
             file.string() + ": " + std::generic_category().message(errno));
    return;
  }
  // It may hold the user's values, so it is no more readable than the file it was.
  if (const int fd = ::open(aside.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      fd >= 0) {
    (void)::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
  }
  writeLog(LogLevel::info, logCategory, "The damaged user defaults file was kept as ",
           aside.string());
}

QtUserDefaults::~QtUserDefaults() = default;

std::optional<store::DefaultsValue> QtUserDefaults::value(std::string_view key) const {
  // A key that is not stored gives an invalid QVariant, which falls to the default case and reads
  // as no value, just like a stored kind that the interface cannot express.
  const QVariant stored = settings_->value(keyText(key));
  switch (stored.typeId()) {
    case QMetaType::QString:
      return stored.toString().toStdString();
    case QMetaType::Bool:
      return stored.toBool();
    case QMetaType::QByteArray:
      return store::DefaultsData{stored.toByteArray().toStdString()};
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      // Whichever numeric kind the settings format hands back, callers see a double, the one
      // number type setValue takes.
      return stored.toDouble();
    default:
      return std::nullopt;
  }
}

void QtUserDefaults::setValue(std::string_view key, const store::DefaultsValue& value) {
  QVariant stored;
  if (const auto* text = std::get_if<std::string>(&value)) {
    stored = QString::fromStdString(*text);
  } else if (const auto* flag = std::get_if<bool>(&value)) {
    stored = *flag;
  } else if (const auto* number = std::get_if<double>(&value)) {
    stored = *number;
  } else {
    // The remaining alternative is the bytes. std::get would throw if the variant ever got a
    // further kind without a branch here.
    stored = QByteArray::fromStdString(std::get<store::DefaultsData>(value).bytes);
  }
  settings_->setValue(keyText(key), stored);
  save();
}

void QtUserDefaults::removeValue(std::string_view key) {
  settings_->remove(keyText(key));
  save();
}

std::filesystem::path QtUserDefaults::fileName() const {
  return settings_->fileName().toStdString();
}

void QtUserDefaults::save() {
  if (damaged_) keepDamagedFileAside();
  // At once rather than at the next turn of the event loop, so that a crash loses nothing.
  settings_->sync();
  if (settings_->status() == QSettings::AccessError) {
    writeLog(LogLevel::error, logCategory, "Could not save the user defaults to ",
             fileName().string());
  }
}

}  // namespace tintwell::platform

#include "platform/prefs/settings_preferences.h"

#include "platform/core/errors.h"

#include <QSettings>
#include <QStandardPaths>

namespace qv {

namespace {

// INI files keep every value as text, so the kinds are told apart by their spelling: a bool is
// exactly "true" or "false", an int a plain decimal.
std::optional<QVariant> stored(const QSettings& settings, const QString& key) {
  if (!settings.contains(key)) return std::nullopt;
  return settings.value(key);
}

}  // namespace

SettingsPreferences::SettingsPreferences(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

SettingsPreferences::~SettingsPreferences() = default;

QString SettingsPreferences::defaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
         QStringLiteral("/preferences.ini");
}

std::optional<QString> SettingsPreferences::getString(const QString& key) const {
  const auto value = stored(*m_settings, key);
  if (!value || value->typeId() == QMetaType::QStringList) return std::nullopt;
  return value->toString();
}

std::optional<bool> SettingsPreferences::getBool(const QString& key) const {
  const auto value = stored(*m_settings, key);
  if (!value) return std::nullopt;
  const QString text = value->toString();
  if (text == QLatin1String("true")) return true;
  if (text == QLatin1String("false")) return false;
  return std::nullopt;
}

std::optional<int> SettingsPreferences::getInt(const QString& key) const {
  const auto value = stored(*m_settings, key);
  if (!value || value->typeId() == QMetaType::QStringList) return std::nullopt;
  bool ok = false;
  const int number = value->toString().toInt(&ok);
  if (!ok) return std::nullopt;
  return number;
}

std::optional<QStringList> SettingsPreferences::getStringList(const QString& key) const {
  const auto value = stored(*m_settings, key);
  if (!value) return std::nullopt;
  // An INI list of one item reads back as plain text and an empty one as an invalid value.
  if (!value->isValid()) return QStringList{};
  return value->toStringList();
}

void SettingsPreferences::setString(const QString& key, const QString& value) {
  m_settings->setValue(key, value);
  commit(key);
}

void SettingsPreferences::setBool(const QString& key, bool value) {
  m_settings->setValue(key, value);
  commit(key);
}

void SettingsPreferences::setInt(const QString& key, int value) {
  m_settings->setValue(key, value);
  commit(key);
}

void SettingsPreferences::setStringList(const QString& key, const QStringList& value) {
  m_settings->setValue(key, value);
  commit(key);
}

void SettingsPreferences::remove(const QString& key) {
  m_settings->remove(key);
  commit(key);
}

void SettingsPreferences::commit(const QString& key) {
  m_settings->sync();
  if (m_settings->status() != QSettings::NoError) {
    throw Error(QStringLiteral("The preference \"%1\" could not be stored.").arg(key));
  }
}

}  // namespace qv

#include "platform/prefs/settings_preferences.h"

#include "platform/core/errors.h"
#include "platform/core/private_files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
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

// Moves a damaged file to "<name>.<UTC time>.unreadable" beside it, as the cache does with its
// entries, so nothing the author had is destroyed. Empty when the rename failed.
QString keepDamagedFileAside(const QString& path) {
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz"));
  QString target = path + QLatin1Char('.') + stamp + QStringLiteral(".unreadable");
  for (int n = 1; QFileInfo::exists(target); ++n)
    target = path + QLatin1Char('.') + stamp + QLatin1Char('-') + QString::number(n) + QStringLiteral(".unreadable");
  if (!QFile::rename(path, target)) return {};
  return target;
}

// Lines QSettings cannot place: neither blank, a comment, a section header nor a key with "=". QSettings
// reports some of them only when it reads the file again before its first write, and has rewritten
// the file without them by then.
bool iniHasDamagedLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
    if (line.startsWith('[') ? !line.contains(']') : !line.contains('=')) return true;
  }
  return false;
}

void createPrivateFile(const QString& path) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.setPermissions(kPrivateFilePermissions);
}

}  // namespace

SettingsPreferences::SettingsPreferences(const QString& iniPath) : m_path(iniPath) {
  makePrivateFolder(QFileInfo(iniPath).absolutePath());
  // Created private up front: later writes replace the file and keep its permissions.
  if (!QFileInfo::exists(iniPath)) createPrivateFile(iniPath);
  makeFilePrivate(iniPath);
  m_settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
  if (m_settings->status() == QSettings::FormatError || iniHasDamagedLines(iniPath)) startCleanFile();
}

void SettingsPreferences::startCleanFile() {
  // QSettings refuses every write once it has met a damaged line, some of them only when it reads
  // the file again before a write. Keep the values it could read (and any set since), move the damaged
  // file aside once and go on with a clean file holding them.
  QList<std::pair<QString, QVariant>> readable;
  for (const QString& key : m_settings->allKeys()) readable.append({key, m_settings->value(key)});
  m_settings.reset();
  const QString aside = keepDamagedFileAside(m_path);
  if (aside.isEmpty()) QFile::remove(m_path);
  qWarning("The preferences file was damaged; kept it aside as %s", qPrintable(QFileInfo(aside).fileName()));
  createPrivateFile(m_path);
  m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
  for (const auto& [key, value] : readable) m_settings->setValue(key, value);
  m_settings->sync();
}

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
  if (m_settings->status() == QSettings::FormatError) startCleanFile();
  if (m_settings->status() != QSettings::NoError) {
    throw Error(QStringLiteral("The preference \"%1\" could not be stored.").arg(key));
  }
}

}  // namespace qv

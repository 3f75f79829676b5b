/*
 * Keeps preferences in a hash whose values remember which of four kinds they were stored as. The
 * typed getters and setters all go through one shared lookup and one shared insert, so the rules
 * on kinds and on simulated failures each sit in one place.
 */
#include "platform/prefs/memory_preferences.h"

#include "platform/core/errors.h"

namespace qv {

template <class T>
std::optional<T> MemoryPreferences::get(const QString& key) const {
  const auto it = m_values.constFind(key);
  if (it == m_values.constEnd()) return std::nullopt;
  // The kind must match exactly, with no conversion: after setInt with 1, getBool on that key
  // gives nothing rather than true.
  if (const T* value = std::get_if<T>(&*it)) return *value;
  return std::nullopt;
}

void MemoryPreferences::put(const QString& key, Value value) {
  // Checked before the insert, so a failed write leaves the earlier value in place.
  if (m_failWrites) throw Error(QStringLiteral("The preference \"%1\" could not be stored.").arg(key));
  m_values.insert(key, std::move(value));
}

std::optional<QString> MemoryPreferences::getString(const QString& key) const { return get<QString>(key); }
std::optional<bool> MemoryPreferences::getBool(const QString& key) const { return get<bool>(key); }
std::optional<int> MemoryPreferences::getInt(const QString& key) const { return get<int>(key); }
std::optional<QStringList> MemoryPreferences::getStringList(const QString& key) const {
  return get<QStringList>(key);
}

void MemoryPreferences::setString(const QString& key, const QString& value) { put(key, value); }
void MemoryPreferences::setBool(const QString& key, bool value) { put(key, value); }
void MemoryPreferences::setInt(const QString& key, int value) { put(key, value); }
void MemoryPreferences::setStringList(const QString& key, const QStringList& value) { put(key, value); }

void MemoryPreferences::remove(const QString& key) {
  // Removal counts as a write and throws even for an absent key.
  if (m_failWrites) throw Error(QStringLiteral("The preference \"%1\" could not be removed.").arg(key));
  m_values.remove(key);
}

}  // namespace qv

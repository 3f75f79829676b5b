#pragma once

#include "platform/prefs/preferences.h"

#include <QHash>

#include <variant>

namespace qv {

// Preferences held in memory only: the store for tests and for runs that must leave no trace.
class MemoryPreferences : public Preferences {
 public:
  std::optional<QString> getString(const QString& key) const override;
  std::optional<bool> getBool(const QString& key) const override;
  std::optional<int> getInt(const QString& key) const override;
  std::optional<QStringList> getStringList(const QString& key) const override;

  void setString(const QString& key, const QString& value) override;
  void setBool(const QString& key, bool value) override;
  void setInt(const QString& key, int value) override;
  void setStringList(const QString& key, const QStringList& value) override;

  void remove(const QString& key) override;

  // Makes every later write fail, as a full disk or a read-only file would.
  void setFailWrites(bool fail) { m_failWrites = fail; }

 private:
  using Value = std::variant<QString, bool, int, QStringList>;
  void put(const QString& key, Value value);
  template <class T>
  std::optional<T> get(const QString& key) const;

  QHash<QString, Value> m_values;
  bool m_failWrites = false;
};

}  // namespace qv

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

// The key-value preference store: small values that outlive the process (view toggles, dismissed
// versions, delays). Getters answer nothing for an absent key or a stored value of another kind.
// Setters throw qv::Error when the store cannot keep the value.
class Preferences {
 public:
  virtual ~Preferences() = default;

  virtual std::optional<QString> getString(const QString& key) const = 0;
  virtual std::optional<bool> getBool(const QString& key) const = 0;
  virtual std::optional<int> getInt(const QString& key) const = 0;
  virtual std::optional<QStringList> getStringList(const QString& key) const = 0;

  virtual void setString(const QString& key, const QString& value) = 0;
  virtual void setBool(const QString& key, bool value) = 0;
  virtual void setInt(const QString& key, int value) = 0;
  virtual void setStringList(const QString& key, const QStringList& value) = 0;

  virtual void remove(const QString& key) = 0;
};

}  // namespace qv

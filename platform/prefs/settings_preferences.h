#pragma once

#include "platform/prefs/preferences.h"

#include <memory>

class QSettings;

namespace qv {

// Preferences in an INI file through QSettings. The file is written back after every change, so a
// crash loses nothing already set; a write that the file refuses throws. A damaged file is moved aside
// once and its readable values kept. File and folder are private to the author's account.
class SettingsPreferences : public Preferences {
 public:
  explicit SettingsPreferences(const QString& iniPath);
  ~SettingsPreferences() override;

  // "preferences.ini" in the application's config directory.
  static QString defaultPath();

  std::optional<QString> getString(const QString& key) const override;
  std::optional<bool> getBool(const QString& key) const override;
  std::optional<int> getInt(const QString& key) const override;
  std::optional<QStringList> getStringList(const QString& key) const override;

  void setString(const QString& key, const QString& value) override;
  void setBool(const QString& key, bool value) override;
  void setInt(const QString& key, int value) override;
  void setStringList(const QString& key, const QStringList& value) override;

  void remove(const QString& key) override;

 private:
  void commit(const QString& key);
  // Moves a damaged file aside and writes what could be read of it to a new one.
  void startCleanFile();

  QString m_path;
  std::unique_ptr<QSettings> m_settings;
};

}  // namespace qv

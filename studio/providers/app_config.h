#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

// The configuration asset: where the server is and, optionally, the public web site.
struct AppConfig {
  QString apiUrl;
  std::optional<QString> webUrl{};

  bool operator==(const AppConfig&) const = default;

  // Reads one JSON object with a required text "apiUrl" and an optional text "webUrl"; other keys
  // are ignored. Throws FormatError for anything else.
  static AppConfig fromJsonText(const QByteArray& text);
  // Throws Error when the file cannot be read, FormatError when it is malformed.
  static AppConfig load(const QString& path);
};

// The configuration file to use: "--config <path>" (or "--config=<path>") among the arguments, else
// the QUORVANTA_CONFIG environment variable, else "config.json" in the assets directory.
QString configPath(const QStringList& arguments, const QString& assetsDirectory);

}  // namespace qv

#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

// The configuration asset: where the server is and, optionally, the public web site and the page where
// a new author creates an account.
struct AppConfig {
  QString apiUrl;
  std::optional<QString> webUrl{};
  std::optional<QString> signUpUrl{};

  bool operator==(const AppConfig&) const = default;

  // Reads one JSON object with a required text "apiUrl" and optional texts "webUrl" and "signUpUrl";
  // other keys are ignored. Throws FormatError for anything else.
  static AppConfig fromJsonText(const QByteArray& text);
  // Throws Error when the file cannot be read, FormatError when it is malformed.
  static AppConfig load(const QString& path);
};

// The configuration file to use: "--config <path>" (or "--config=<path>") among the arguments, else
// the QUORVANTA_CONFIG environment variable, else "config.json" in the assets directory.
QString configPath(const QStringList& arguments, const QString& assetsDirectory);

}  // namespace qv

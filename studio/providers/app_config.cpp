/*
 * Chooses where the configuration file is and turns its JSON text into an AppConfig. configPath
 * does not check that the file exists; a path that cannot be opened makes load throw, and unfit
 * content makes fromJsonText throw, so no half-filled configuration is returned.
 */
#include "studio/providers/app_config.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QFile>

namespace qv {

AppConfig AppConfig::fromJsonText(const QByteArray& text) {
  const Json json = parseJson(text);
  if (!json.is_object()) throw FormatError(QStringLiteral("The configuration must be a JSON object"));
  const auto api = json.find("apiUrl");
  if (api == json.end() || !api->is_string()) {
    throw FormatError(QStringLiteral("The configuration needs a text \"apiUrl\""));
  }
  AppConfig config;
  config.apiUrl = api->get<QString>();
  const auto optionalText = [&json](const char* key) -> std::optional<QString> {
    const auto found = json.find(key);
    // A null counts as left out: {"webUrl": null} gives nullopt, while {"webUrl": 5} throws.
    if (found == json.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) {
      throw FormatError(QStringLiteral("The configuration's \"%1\" must be a text").arg(QLatin1String(key)));
    }
    return found->get<QString>();
  };
  config.webUrl = optionalText("webUrl");
  config.signUpUrl = optionalText("signUpUrl");
  return config;
}

AppConfig AppConfig::load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw Error(QStringLiteral("Cannot read the configuration %1: %2").arg(path, file.errorString()));
  }
  return fromJsonText(file.readAll());
}

QString configPath(const QStringList& arguments, const QString& assetsDir) {
  // Starts at 1 to pass over the program's own name; the first match wins over later ones.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    // A `--config` with nothing after it is passed over, and the search goes on to the
    // environment.
    if (a == QLatin1String("--config") && i + 1 < arguments.size()) return arguments[i + 1];
    // "--config=" is 9 characters long, so "--config=a.json" gives "a.json".
    if (a.startsWith(QLatin1String("--config="))) return a.mid(9);
  }
  const QString fromEnvironment = qEnvironmentVariable("QUORVANTA_CONFIG");
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return assetsDir + QStringLiteral("/config.json");
}
}  // namespace qv

/*
 * Saves and loads a set of node keys as JSON text in the preference store, one entry per scope and
 * project. Saving replaces the whole stored set, so callers pass the complete set and not a change
 * to it.
 */
#include "studio/project/tree_expansion_service.h"

#include "platform/prefs/preferences.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace qv {

QString TreeExpansionService::key(const QString& scope, const Uuid& projectId) {
  return QStringLiteral("tree_expansion_") + scope + QLatin1Char('_') + projectId.toString();
}

void TreeExpansionService::save(Preferences& prefs, const QString& scope, const Uuid& projectId,
                                const QSet<QString>& keys) {
  QStringList sorted(keys.begin(), keys.end());
  std::sort(sorted.begin(), sorted.end());  // the same set always writes the same text
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const auto& k : sorted) array.push_back(k.toStdString());
  prefs.setString(key(scope, projectId), QString::fromStdString(array.dump()));
}

QSet<QString> TreeExpansionService::load(const Preferences& prefs, const QString& scope, const Uuid& projectId) {
  const auto text = prefs.getString(key(scope, projectId));
  if (!text) return {};
  // With exceptions turned off, malformed text yields a discarded value instead of a throw, and
  // the check below turns it into an empty set.
  const auto json = nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
  if (json.is_discarded() || !json.is_array()) return {};
  QSet<QString> keys;
  for (const auto& item : json) {
    // One item of another type rejects the whole array, so a partly read set is not returned.
    if (!item.is_string()) return {};
    keys.insert(QString::fromStdString(item.get<std::string>()));
  }
  return keys;
}

}  // namespace qv

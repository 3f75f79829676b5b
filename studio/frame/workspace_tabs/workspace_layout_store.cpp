/*
 * Turns a project's open tabs and its section sizes into JSON text under one preference key each,
 * and reads them back. Saving encodes and writes in one step; loading fetches the text and checks
 * its shape before use. Reading is all or nothing: a value with one bad element is given up whole,
 * so callers never get a partly restored list. The layout text passes through as an opaque string.
 */
#include "studio/frame/workspace_tabs/workspace_layout_store.h"

#include "platform/json/json.h"
#include "platform/prefs/preferences.h"

namespace qv {

QString WorkspaceLayoutStore::key(const Uuid& projectId) {
  return QStringLiteral("workspace_layout_") + projectId.toString();
}

QString WorkspaceLayoutStore::encode(const WorkspaceLayoutSnapshot& snapshot) {
  Json json = Json::object();
  json["layout"] = snapshot.layout.toStdString();
  Json tabs = Json::array();
  for (const WorkspaceTab& tab : snapshot.tabs) tabs.push_back(tab.toJson());
  json["tabs"] = std::move(tabs);
  return QString::fromUtf8(dumpJson(json));
}

std::optional<WorkspaceLayoutSnapshot> WorkspaceLayoutStore::decode(const QString& text) {
  try {
    const Json json = parseJson(text.toUtf8());
    if (!json.is_object()) return std::nullopt;
    const auto layout = json.find("layout");
    const auto tabs = json.find("tabs");
    // The end checks come first because a missing key leaves nothing to dereference. An empty
    // "tabs" list is accepted and gives a snapshot without tabs.
    if (layout == json.end() || !layout->is_string() || tabs == json.end() || !tabs->is_array()) return std::nullopt;
    WorkspaceLayoutSnapshot snapshot;
    snapshot.layout = jsonToQString(layout->get_ref<const std::string&>());
    // One tab that cannot be read ends the whole decode, since fromJson throws and no tab is
    // skipped.
    for (const Json& tab : *tabs) snapshot.tabs.push_back(WorkspaceTab::fromJson(tab));
    return snapshot;
  } catch (const std::exception&) {
    return std::nullopt;  // a stale or damaged value opens the project without tabs
  }
}

void WorkspaceLayoutStore::save(Preferences& prefs, const Uuid& projectId, const WorkspaceLayoutSnapshot& snapshot) {
  prefs.setString(key(projectId), encode(snapshot));
}

std::optional<WorkspaceLayoutSnapshot> WorkspaceLayoutStore::load(const Preferences& prefs, const Uuid& projectId) {
  const std::optional<QString> text = prefs.getString(key(projectId));
  if (!text) return std::nullopt;
  return decode(*text);
}

void WorkspaceLayoutStore::clear(Preferences& prefs, const Uuid& projectId) { prefs.remove(key(projectId)); }

QString WorkspaceSectionSizes::key(const Uuid& projectId) {
  return QStringLiteral("workspace_section_sizes_") + projectId.toString();
}

std::optional<std::vector<double>> WorkspaceSectionSizes::load(const Preferences& prefs, const Uuid& projectId) {
  const std::optional<QString> text = prefs.getString(key(projectId));
  if (!text) return std::nullopt;
  try {
    const Json json = parseJson(text->toUtf8());
    if (!json.is_array()) return std::nullopt;
    std::vector<double> sizes;
    for (const Json& each : json) {
      // A list such as [0.5, "x"] yields nothing, while [] yields an empty vector. The number of
      // sizes is not checked here, so callers must compare it with their sections.
      if (!each.is_number()) return std::nullopt;
      sizes.push_back(each.get<double>());
    }
    return sizes;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void WorkspaceSectionSizes::save(Preferences& prefs, const Uuid& projectId, const std::vector<double>& sizes) {
  // Starting from an explicit array stores an empty list as [], which load accepts; a default Json
  // would be written as null, which load turns down.
  Json json = Json::array();
  for (double size : sizes) json.push_back(size);
  prefs.setString(key(projectId), QString::fromUtf8(dumpJson(json)));
}

}  // namespace qv

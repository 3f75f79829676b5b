/*
 * Gives a tab its text key, its icon and its saved JSON form. id and parseId handle the key,
 * toJson and fromJson the saved record, and both pairs rest on the kind's name, so renaming a kind
 * makes tabs saved under the old name unreadable. The two readers fail differently: fromJson
 * throws, parseId returns nothing.
 */
#include "studio/frame/workspace_tabs/workspace_tab.h"

#include "client/protocol/record.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

namespace qv {

// Lower case gives one target one key, whatever case its text comes in. The title is not part of
// the key, so a retitled tab from copyWith keeps its id.
QString WorkspaceTab::id() const { return workspaceTabKindName(kind) + u':' + targetId.toString().toLower(); }

WorkspaceTab WorkspaceTab::copyWith(QString newTitle) const {
  WorkspaceTab copy = *this;
  copy.title = std::move(newTitle);
  return copy;
}

// A known node type wins over the kind's icon.
TabIcon WorkspaceTab::icon() const { return worldNodeType ? worldNodeTypeIcon(*worldNodeType) : workspaceTabKindIcon(kind); }

Json WorkspaceTab::toJson() const {
  Json json = Json::object();
  json["kind"] = workspaceTabKindName(kind).toStdString();
  json["targetId"] = targetId.toStdString();
  json["title"] = title.toStdString();
  if (worldNodeType) json["worldNodeType"] = std::string(enumName(*worldNodeType));
  return json;
}

WorkspaceTab WorkspaceTab::fromJson(const Json& json) {
  if (!json.is_object()) throw TypeError(QStringLiteral("A saved tab is not an object"));
  // Reads a required text member; a missing key and a value of another type raise the same error,
  // which names the key.
  const auto text = [&json](const char* key) -> QString {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
      throw TypeError(QStringLiteral("A saved tab's \"%1\" is not text").arg(QLatin1String(key)));
    return jsonToQString(it->get_ref<const std::string&>());
  };
  WorkspaceTab tab;
  const QString kindName = text("kind");
  const auto kind = workspaceTabKindFromName(kindName);
  if (!kind) throw ArgumentError(QStringLiteral("Unknown tab kind \"%1\"").arg(kindName));
  tab.kind = *kind;
  tab.targetId = Uuid::parse(text("targetId").toLower());
  tab.title = text("title");
  // A missing key and an explicit null both mean that the type is unknown; another value that is
  // not text is an error.
  if (const auto it = json.find("worldNodeType"); it != json.end() && !it->is_null()) {
    if (!it->is_string()) throw TypeError(QStringLiteral("A saved tab's \"worldNodeType\" is not text"));
    tab.worldNodeType = enumFromName<WorldNodeType>(it->get_ref<const std::string&>());
  }
  return tab;
}

std::optional<std::pair<WorkspaceTabKind, QString>> WorkspaceTab::parseId(const QString& id) {
  // Only the first colon splits, so "scene:AB:c" gives the scene kind and the target "ab:c", and
  // "scene:" gives an empty target. Text without a colon gives nothing.
  const qsizetype colon = id.indexOf(u':');
  if (colon < 0) return std::nullopt;
  const auto kind = workspaceTabKindFromName(id.left(colon));
  if (!kind) return std::nullopt;
  return std::make_pair(*kind, id.mid(colon + 1).toLower());
}

TabIcon workspaceTabKindIcon(WorkspaceTabKind kind) {
  using K = WorkspaceTabKind;
  // There is no default case, so compilers that check enum switches can point out a kind added
  // without an icon.
  switch (kind) {
    case K::book: return {QStringLiteral("menu_book"), IconStyle::round};
    case K::pictureBook: return {QStringLiteral("auto_stories"), IconStyle::outlined};
    case K::comicBook: return {QStringLiteral("view_quilt"), IconStyle::outlined};
    case K::screenplayProject:
    case K::screenplayDocument: return {QStringLiteral("theaters"), IconStyle::outlined};
    case K::scene: return {QStringLiteral("description"), IconStyle::outlined};
    case K::chapter: return {QStringLiteral("menu_book"), IconStyle::outlined};
    case K::worldNode: return {QStringLiteral("public"), IconStyle::round};
    case K::mindMap: return {QStringLiteral("account_tree"), IconStyle::outlined};
    case K::timeline: return {QStringLiteral("history_edu"), IconStyle::outlined};
    case K::researchBoard: return {QStringLiteral("dashboard_customize"), IconStyle::outlined};
    case K::plot: return {QStringLiteral("timeline"), IconStyle::outlined};
    case K::note: return {QStringLiteral("sticky_note_2"), IconStyle::outlined};
    case K::corkboard: return {QStringLiteral("dashboard"), IconStyle::outlined};
    case K::plotGrid: return {QStringLiteral("grid_on"), IconStyle::round};
    case K::blogPost: return {QStringLiteral("rss_feed"), IconStyle::outlined};
  }
  // Reached only by a value that no case lists; the icon then has an empty name.
  return {};
}

TabIcon worldNodeTypeIcon(WorldNodeType type) {
  // Indexed by the type's numeric value, so the names must stand in the order of WorldNodeType's
  // members, counted from 0: value 2 gives "location_on". A type inserted in the middle needs its
  // name at the same position, or each later type shows its neighbour's icon.
  static const char* const names[] = {
      "folder",   "person",     "location_on", "language",      "church",   "school",   "restaurant", "category",
      "access_time", "history", "auto_stories", "gavel",        "shield",   "business", "directions_car",
      "shopping_cart", "military_tech", "account_balance", "grass", "pets", "theater_comedy", "sports_basketball"};
  // Checks the length of this table, not the enum's, so a new type means changing the list and
  // this count together.
  static_assert(std::size(names) == 22);
  return {QString::fromLatin1(names[std::size_t(type)]), IconStyle::filled};
}

}  // namespace qv

/*
 * Maps the node kinds and sections of the project tree to icons, captions and colours. Row icons
 * are chosen by kind, with finer choices for world entries, custom pages, empty scenes and
 * registered kinds; planning rows borrow the look of their category. Section colours are derived
 * from a theme colour by replacing or raising its HSL lightness, so the three panes keep one hue.
 * The functions hold no state and can be called in any order.
 */
#include "studio/project/project_tree_style.h"

#include "studio/frame/workspace_tabs/planning_kind_looks.h"
#include "studio/frame/workspace_tabs/tree_kind_registry.h"
#include "studio/theme/theme.h"

#include <algorithm>

namespace qv {

namespace project_tree_style {
namespace {

// QColor::fromRgb ignores the alpha bits and gives an opaque colour, which is why the constants in
// this file can be written as 0xRRGGBB.
QColor rgb(QRgb value) { return QColor::fromRgb(value); }

// An entry without a type gets the same grey question mark as a value outside the listed cases. A
// new type needs its own case here, or its rows fall through to that mark.
TreeRowIcon worldIcon(std::optional<WorldNodeType> type) {
  if (!type) return {QStringLiteral("help_outline"), IconStyle::filled, rgb(0xC4C5DA)};
  switch (*type) {
    case WorldNodeType::folder: return {QStringLiteral("folder"), IconStyle::filled, rgb(0xD8B56A)};
    case WorldNodeType::character: return {QStringLiteral("person"), IconStyle::filled, rgb(0x5BA4E6)};
    case WorldNodeType::location: return {QStringLiteral("location_on"), IconStyle::filled, rgb(0x5BC97D)};
    case WorldNodeType::language: return {QStringLiteral("language"), IconStyle::filled, rgb(0x9B8CEA)};
    case WorldNodeType::religion: return {QStringLiteral("church"), IconStyle::filled, rgb(0xB99CE6)};
    case WorldNodeType::education: return {QStringLiteral("school"), IconStyle::filled, rgb(0xE6B964)};
    case WorldNodeType::food: return {QStringLiteral("restaurant"), IconStyle::filled, rgb(0xE89B5B)};
    case WorldNodeType::species: return {QStringLiteral("category"), IconStyle::filled, rgb(0x4FC9C0)};
    case WorldNodeType::time: return {QStringLiteral("access_time"), IconStyle::filled, rgb(0x8FA8C4)};
    case WorldNodeType::historicalEvent: return {QStringLiteral("history"), IconStyle::filled, rgb(0xC9A05B)};
    case WorldNodeType::magic: return {QStringLiteral("auto_stories"), IconStyle::filled, rgb(0xC07BE6)};
    case WorldNodeType::weapon: return {QStringLiteral("gavel"), IconStyle::filled, rgb(0xE67B7B)};
    case WorldNodeType::armor: return {QStringLiteral("shield"), IconStyle::filled, rgb(0x7BA8E6)};
    case WorldNodeType::business: return {QStringLiteral("business"), IconStyle::filled, rgb(0x8FA8B5)};
    case WorldNodeType::transportation: return {QStringLiteral("directions_car"), IconStyle::filled, rgb(0x5BC2E6)};
    case WorldNodeType::commerce: return {QStringLiteral("shopping_cart"), IconStyle::filled, rgb(0x6BC98A)};
    case WorldNodeType::war: return {QStringLiteral("military_tech"), IconStyle::filled, rgb(0xD85B5B)};
    case WorldNodeType::government: return {QStringLiteral("account_balance"), IconStyle::filled, rgb(0x7B92E6)};
    case WorldNodeType::flora: return {QStringLiteral("grass"), IconStyle::filled, rgb(0x7BC95B)};
    case WorldNodeType::fauna: return {QStringLiteral("pets"), IconStyle::filled, rgb(0xCC9966)};
    case WorldNodeType::culture: return {QStringLiteral("theater_comedy"), IconStyle::filled, rgb(0xE67BB5)};
    case WorldNodeType::sport: return {QStringLiteral("sports_basketball"), IconStyle::filled, rgb(0xE6A65B)};
  }
  return {QStringLiteral("help_outline"), IconStyle::filled, rgb(0xC4C5DA)};
}

QString pageIcon(FrontMatterPageType type, IconStyle& style) {
  // The style is written before the switch, so a caller may pass an uninitialised variable.
  // Foreword, introduction and afterword override it with the outlined form; the other pages keep
  // filled.
  style = IconStyle::filled;
  switch (type) {
    case FrontMatterPageType::titlePage: return QStringLiteral("title");
    case FrontMatterPageType::copyright: return QStringLiteral("copyright");
    case FrontMatterPageType::dedication: return QStringLiteral("favorite_border");
    case FrontMatterPageType::epigraph: return QStringLiteral("format_quote");
    case FrontMatterPageType::tableOfContents: return QStringLiteral("list_alt");
    case FrontMatterPageType::foreword: style = IconStyle::outlined; return QStringLiteral("text_snippet");
    case FrontMatterPageType::preface: return QStringLiteral("notes");
    case FrontMatterPageType::acknowledgements: return QStringLiteral("people_outline");
    case FrontMatterPageType::introduction: style = IconStyle::outlined; return QStringLiteral("menu_book");
    case FrontMatterPageType::prologue: return QStringLiteral("start");
    case FrontMatterPageType::epilogue: return QStringLiteral("last_page");
    case FrontMatterPageType::afterword: style = IconStyle::outlined; return QStringLiteral("comment");
    case FrontMatterPageType::aboutAuthor: return QStringLiteral("person_outline");
    case FrontMatterPageType::blank: return QStringLiteral("crop_portrait");
    case FrontMatterPageType::custom: return QStringLiteral("edit_note");
  }
  return QStringLiteral("note");
}

}  // namespace
}  // namespace project_tree_style

TreeRowIcon planningCatIcon(WSPlanningCat cat) {
  // The category is first turned into its planning kind, because the looks are kept per kind.
  // Icon, style and colour come from that one table, so a change there also reaches the planning
  // rows drawn through treeRowIcon.
  const PlanningKindLook& look = planningKindLook(planningKindOfCategory(cat));
  return {look.icon, look.iconStyle, QColor::fromRgb(look.color)};
}

TreeRowIcon treeRowIcon(const Theme& theme, const WSNode& node) {
  const auto rgb = [](QRgb v) { return QColor::fromRgb(v); };
  switch (node.kind) {
    case WSKind::book: return {QStringLiteral("menu_book"), IconStyle::round, rgb(0x6366F1)};
    case WSKind::pictureBook: return {QStringLiteral("auto_stories"), IconStyle::outlined, rgb(0xD47A63)};
    case WSKind::pictureBookPage: return {QStringLiteral("description"), IconStyle::outlined, rgb(0xD47A63)};
    case WSKind::comicBook: return {QStringLiteral("view_quilt"), IconStyle::outlined, rgb(0x7D67C7)};
    case WSKind::screenplayProject:
    case WSKind::screenplayDocument: return {QStringLiteral("theaters"), IconStyle::outlined, rgb(0x9A6A4F)};
    case WSKind::screenplaySeason: return {QStringLiteral("layers"), IconStyle::outlined, rgb(0x9A6A4F)};
    case WSKind::frontMatter: return {QStringLiteral("menu_book"), IconStyle::outlined, rgb(0x6366F1)};
    case WSKind::backMatter: return {QStringLiteral("book"), IconStyle::outlined, rgb(0x6366F1)};
    case WSKind::customPage: {
      // A page without a type gets a plain note icon. With a type, pageIcon supplies both name and
      // style, and the colour stays the same in either case.
      if (!node.pageType) return {QStringLiteral("note"), IconStyle::round, rgb(0x818CF8)};
      IconStyle style;
      QString name = project_tree_style::pageIcon(*node.pageType, style);
      return {name, style, rgb(0x818CF8)};
    }
    case WSKind::draft: return {QStringLiteral("edit_note"), IconStyle::round, rgb(0x5BA4E6)};
    case WSKind::part: return {QStringLiteral("bookmarks"), IconStyle::round, rgb(0x818CF8)};
    case WSKind::chapter: return {QStringLiteral("article"), IconStyle::round, rgb(0x4FC9C0)};
    case WSKind::scene:
      // An empty scene differs from a written one in shape and style, not in colour: both take the
      // theme's mist, the one row colour here that follows the theme.
      return node.isEmpty ? TreeRowIcon{QStringLiteral("insert_drive_file"), IconStyle::outlined, theme.mist}
                          : TreeRowIcon{QStringLiteral("description"), IconStyle::round, theme.mist};
    case WSKind::world: return project_tree_style::worldIcon(node.worldNodeType);
    case WSKind::planningFolder: return {QStringLiteral("folder"), IconStyle::round, rgb(0x818CF8)};
    case WSKind::planningCat:
    case WSKind::mindMap:
    case WSKind::researchBoard:
    case WSKind::timeline:
    case WSKind::plot:
    // Category headings and items share the icon of their category. A node that carries no
    // planningCat falls back to the mind map look, so the builder has to set the field on other
    // kinds for them to look right.
    case WSKind::note: return planningCatIcon(node.planningCat.value_or(WSPlanningCat::mindMaps));
    case WSKind::registered:
      // Registered kinds are looked up by name on each call. A name the registry does not know
      // still gets a row icon, the outlined question mark.
      if (const TreeKind* kind = registeredTreeKind(node.registeredKind))
        return {kind->icon, IconStyle::outlined, QColor::fromRgb(kind->color)};
      return {QStringLiteral("help_outline"), IconStyle::outlined, rgb(0xC4C5DA)};
  }
  return {};
}

QString treeSectionCaption(TreeSection section, bool screenplayProject) {
  switch (section) {
    // The project type changes the caption of the first section alone; the other two read the same
    // in a screenplay.
    case TreeSection::books: return screenplayProject ? QStringLiteral("Scripts") : QStringLiteral("Books");
    case TreeSection::world: return QStringLiteral("World Building");
    case TreeSection::planning: return QStringLiteral("Planning");
  }
  return {};
}

// The colour is left invalid on purpose of use: callers take name and style from here and paint
// with the section's accent.
TreeRowIcon treeSectionIcon(TreeSection section) {
  switch (section) {
    case TreeSection::books: return {QStringLiteral("auto_stories"), IconStyle::round, {}};
    case TreeSection::world: return {QStringLiteral("public"), IconStyle::round, {}};
    case TreeSection::planning: return {QStringLiteral("lightbulb"), IconStyle::round, {}};
  }
  return {};
}

QColor treeSectionAccent(TreeSection section, const QColor& info) {
  // The lightness of the info colour is replaced, not shifted, so the accents step from 0.70
  // through 0.61 to 0.52 whatever the palette.
  const double lightness = section == TreeSection::books ? 0.70 : section == TreeSection::world ? 0.61 : 0.52;
  const QColor hsl = info.toHsl();
  // Qt reports a hue of -1 for a grey, which has none; 0 stands in for it. A saturation of 0.1 is
  // raised to 0.3 and one of 0.9 is cut to 0.72, so the accents stay coloured without glaring.
  const double hue = hsl.hslHueF() < 0 ? 0 : hsl.hslHueF();
  const double saturation = std::clamp(double(hsl.hslSaturationF()), 0.3, 0.72);
  return QColor::fromHslF(float(hue), float(saturation), float(lightness), 1.0f);
}

QColor treeSectionBackground(TreeSection section, const QColor& interfaceBlue) {
  // Here the lightness is shifted, not replaced. A base of 0.20 gives 0.20, 0.225 and 0.25 from
  // the top pane down, and the clamp keeps a very light base within 1.0. Saturation and alpha pass
  // through unchanged.
  const double raise = section == TreeSection::books ? 0.0 : section == TreeSection::world ? 0.025 : 0.05;
  const QColor hsl = interfaceBlue.toHsl();
  const double hue = hsl.hslHueF() < 0 ? 0 : hsl.hslHueF();
  return QColor::fromHslF(float(hue), hsl.hslSaturationF(), float(std::clamp(hsl.lightnessF() + raise, 0.0, 1.0)),
                          interfaceBlue.alphaF());
}

}  // namespace qv

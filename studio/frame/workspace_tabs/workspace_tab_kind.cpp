/*
 * Converts between tab kinds and their names through one table indexed by enum value: scene has
 * value 5, so its name is entry 5.
 */
#include "studio/frame/workspace_tabs/workspace_tab_kind.h"

namespace qv {

namespace workspace_tab_kind_names {
namespace {
// Entries must follow the enum's order; a forgotten last entry still compiles and leaves a null
// pointer.
constexpr std::array<const char16_t*, kWorkspaceTabKindCount> kNames = {
    u"book",  u"pictureBook", u"comicBook", u"screenplayProject", u"screenplayDocument", u"scene",
    u"chapter", u"worldNode", u"mindMap",   u"timeline",          u"researchBoard",      u"plot",
    u"note",  u"corkboard",   u"plotGrid",  u"blogPost"};
}  // namespace
}  // namespace workspace_tab_kind_names

QString workspaceTabKindName(WorkspaceTabKind kind) {
  return QString::fromUtf16(workspace_tab_kind_names::kNames[std::size_t(kind)]);
}

std::optional<WorkspaceTabKind> workspaceTabKindFromName(const QString& name) {
  for (int i = 0; i < kWorkspaceTabKindCount; ++i)
    if (name == QStringView(workspace_tab_kind_names::kNames[std::size_t(i)])) return WorkspaceTabKind(i);
  return std::nullopt;
}

}  // namespace qv

/*
 * Supplies the defaults and small shared parts that workspace tabs fall back on: an empty set of
 * editor builders, the lookup of world-node names, the search for a tab's overlay, and the widgets
 * for loading and for a centred message. workspaceTabMissingText supplies wording of the kind
 * WorkspaceTabMessage displays. Both widgets take their background from one helper, so going from
 * one to the other does not change the backdrop.
 */
#include "studio/frame/workspace_tabs/workspace_tab_content.h"

#include "studio/components/busy_ring.h"
#include "studio/frame/workspace_tabs/workspace_tab_widgets.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/project_tree_lists.h"
#include "studio/theme/theme.h"

#include <QLabel>
#include <QVariant>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace qv {

// The default set has no builders, so its find returns null for every kind. It is shared as const:
// registering happens on a set before it is installed here.
const state::Provider<std::shared_ptr<const WorkspaceTabContentBuilders>> workspaceTabContentBuildersProvider(
    [](state::Ref&) { return std::make_shared<const WorkspaceTabContentBuilders>(); },
    {.name = QStringLiteral("workspaceTabContentBuildersProvider")});

// The name from the current project's node list as loaded; nothing while it loads.
const state::Provider<WorldNodeNameLookup> worldNodeNameLookupProvider(
    [](state::Ref&) -> WorldNodeNameLookup {
      // The lookup works with the Ref its caller passes, not the one this provider was built with,
      // which it ignores.
      return [](state::Ref& ref, const Uuid& nodeId) -> std::optional<QString> {
        try {
          const auto& project = ref.read(initialLoadProvider);
          // Two separate checks: whether the load has given a value yet, and whether that value
          // holds a project.
          if (!project.value || !*project.value) return std::nullopt;
          const auto& nodes = ref.read(worldNodesProvider(ListOwnerId((*project.value)->id)));
          // While the list loads, value_or supplies an empty one, so the loop finds nothing and
          // the name stays unknown. The temporary list lives until the loop ends.
          for (const WorldNode& node : nodes.value.value_or(std::vector<WorldNode>{}))
            if (node.id == nodeId) return node.name;
        } catch (const std::exception&) {
          // No session to load from: the tab keeps its plain title.
        }
        return std::nullopt;
      };
    },
    {.name = QStringLiteral("worldNodeNameLookupProvider")});

QWidget* workspaceTabOverlayOf(QWidget* anyWidgetInTab) {
  // Starts at the widget itself, so an overlay passed in returns itself, and the nearest marked
  // ancestor wins. A widget without the property reads as false.
  for (QWidget* w = anyWidgetInTab; w; w = w->parentWidget())
    if (w->property("workspaceTabOverlay").toBool()) return w;
  return nullptr;
}

QString workspaceTabMissingText(WorkspaceTabKind kind) {
  switch (kind) {
    case WorkspaceTabKind::book: return QStringLiteral("Book not found");
    case WorkspaceTabKind::scene: return QStringLiteral("Scene not found");
    case WorkspaceTabKind::chapter: return QStringLiteral("Chapter not found");
    case WorkspaceTabKind::mindMap: return QStringLiteral("Mind map not found");
    case WorkspaceTabKind::timeline: return QStringLiteral("Timeline not found");
    case WorkspaceTabKind::researchBoard: return QStringLiteral("Research board not found");
    case WorkspaceTabKind::note: return QStringLiteral("Note not found");
    case WorkspaceTabKind::plot: return QStringLiteral("Plot not found");
    // An empty text also covers a kind added later, since the default case keeps the compiler from
    // pointing it out.
    default: return {};
  }
}

namespace workspace_tab_content_style {
namespace {
void paintTabBackground(QWidget* widget) {
  // Without this attribute a QWidget subclass that has no paintEvent of its own may not draw its
  // style sheet background.
  widget->setAttribute(Qt::WA_StyledBackground, true);
  // The rule has no selector, so it reaches the child widgets too, and the ring or label sits on
  // the same colour.
  widget->setStyleSheet(QStringLiteral("background: #F7F7FC;"));
}
}  // namespace
}  // namespace workspace_tab_content_style

WorkspaceTabLoading::WorkspaceTabLoading(const Theme& theme, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("workspaceTabLoading"));
  workspace_tab_content_style::paintTabBackground(this);
  auto* layout = new QVBoxLayout(this);
  // Equal stretches above and below keep the ring centred vertically at any tab height.
  layout->addStretch(1);
  layout->addWidget(new BusyRing(theme.interfaceBlue, 32, 3.0, this), 0, Qt::AlignCenter);
  layout->addStretch(1);
}

WorkspaceTabMessage::WorkspaceTabMessage(const Theme& theme, const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("workspaceTabMessage"));
  workspace_tab_content_style::paintTabBackground(this);
  auto* layout = new QVBoxLayout(this);
  m_label = new QLabel(text, this);
  m_label->setTextFormat(Qt::PlainText);  // errors and titles come from outside
  m_label->setAlignment(Qt::AlignCenter);
  m_label->setWordWrap(true);
  const QColor ink = theme.softInk;
  // Only the red, green and blue of the theme's ink are used; the opacity is fixed here, whatever
  // alpha the theme colour has.
  m_label->setStyleSheet(QStringLiteral("font-size: 14px; color: rgba(%1, %2, %3, 0.6);").arg(ink.red()).arg(ink.green()).arg(ink.blue()));
  layout->addWidget(m_label, 1);
}

QString WorkspaceTabMessage::text() const { return m_label->text(); }

}  // namespace qv

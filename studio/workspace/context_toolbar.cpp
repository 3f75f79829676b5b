/*
 * Keeps one child widget, m_current, matched to the active workspace tab: a writing rail for
 * manuscript tabs, an icon strip for everything else. Provider changes, a late editor registration
 * and focus moving between scenes all lead to render. It either hands over to renderRail, which
 * works out a new config and passes it to the existing rail or builds one, or drops the rail's
 * state and puts up a strip. m_rail, m_railTabId, m_railUpdate and m_config describe the same
 * rail, so code that changes one must keep the others in step.
 */
#include "studio/workspace/context_toolbar.h"

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#include "platform/state/provider_watcher.h"
#include "studio/frame/workspace_tabs/workspace_panels.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"
#include "studio/workspace/workspace_controller.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qv {

namespace context_toolbar_detail {
namespace {

constexpr int kRailWidth = 58;

// A column with one icon whose tooltip says what the strip is for.
class InfoRail : public QWidget {
 public:
  InfoRail(std::shared_ptr<state::Ref> ref, const QString& icon, IconStyle style, const QString& text, QWidget* parent)
      : QWidget(parent), m_ref(std::move(ref)) {
    setObjectName(QStringLiteral("workspaceInfoRail"));
    setFixedWidth(kRailWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 0);
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("workspaceInfoRailIcon"));
    QColor color(0xFF9698B4);
    // QColor ignores the alpha byte of a plain QRgb value, so the opacity has to be set
    // separately.
    color.setAlphaF(0.6);
    label->setPixmap(materialIconPixmap(icon, color, 22, style, devicePixelRatioF()));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const QString tip = text.isEmpty() ? QStringLiteral("No content open") : text;
    label->setToolTip(tip);
    setToolTip(tip);
    column->addWidget(label);
    column->addStretch(1);
  }

 protected:
  // The theme is looked up at each paint, so new colours show with the next repaint and the strip
  // need not be rebuilt.
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, theme.interfaceBlue);
    gradient.setColorAt(1, theme.storm);
    painter.fillRect(rect(), gradient);
    QColor border(Qt::white);
    border.setAlphaF(0.08);
    // A one pixel line on the left edge, drawn after the gradient so that it lies on top.
    painter.fillRect(QRect(0, 0, 1, height()), border);
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
};

// Returns the first match in book, draft and chapter order, skipping levels that are absent; if
// two drafts hold a match, the earlier draft wins. The pointer leads into `project` and is good
// only as long as that is.
const Chapter* chapterWhere(const Project& project, const std::function<bool(const Chapter&)>& match) {
  if (!project.books) return nullptr;
  for (const Book& book : *project.books) {
    if (!book.drafts) continue;
    for (const Draft& draft : *book.drafts) {
      if (!draft.chapters) continue;
      for (const Chapter& chapter : *draft.chapters)
        if (match(chapter)) return &chapter;
    }
  }
  return nullptr;
}

}  // namespace
}  // namespace context_toolbar_detail

// `ref` must already be owned by a shared_ptr, because shared_from_this is called on it.
ContextToolbar::ContextToolbar(state::Ref& ref, WritingToolRequests* requests, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_requests(requests) {
  setObjectName(QStringLiteral("contextToolbar"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  // A manuscript editor that registers later than the rail (first build, a reload) is followed then.
  m_registrationConnection = connect(&ref.notifier(workspaceControllerProvider), &WorkspaceController::editorRegistered,
                                     this, [this](const QString& tabId) {
                                       if (!m_rail || tabId != m_railTabId) return;
                                       // Called directly because renderRail follows focus only
                                       // when the tab changes, and here the tab is the same but
                                       // its editor is new.
                                       followFocus(tabId);
                                       render();
                                     });
  render();
}

// Cut while the members still exist. QObject's own destructor would drop the connections only
// after the members are gone, leaving a gap in which a signal could reach render.
ContextToolbar::~ContextToolbar() {
  disconnect(m_focusConnection);
  disconnect(m_registrationConnection);
}

bool ContextToolbar::showsWritingRail() const { return m_rail; }
QString ContextToolbar::infoText() const { return m_infoText; }
// Null while an information strip shows. Each renderRail replaces the config, so callers should
// not keep the pointer across renders.
const WritingRailConfig* ContextToolbar::railConfig() const { return m_rail ? m_config.get() : nullptr; }

void ContextToolbar::render() {
  const auto tab = m_watcher->watch(activeWorkspaceTabProvider);
  // The value is unused here, but renderRail only reads this provider; the watch is what brings
  // render back when the project loads or changes.
  m_watcher->watch(initialLoadProvider);
  if (tab && isManuscriptTabKind(tab->kind)) {
    renderRail(*tab);
    return;
  }
  QString icon = QStringLiteral("tab_unselected");
  IconStyle style = IconStyle::filled;
  QString text;
  if (tab && tab->kind == WorkspaceTabKind::worldNode) {
    icon = QStringLiteral("public");
    style = IconStyle::round;
    text = QStringLiteral("World node fields, tags and notes are edited in the main panel.");
  } else if (tab) {
    icon = QStringLiteral("lightbulb");
    style = IconStyle::outlined;
    text = QStringLiteral("Planning tools are in the main panel.");
  }
  // Strips are told apart by text alone, so moving between two planning tabs keeps the widget. The
  // m_current test matters on the first render without a tab, when both texts are empty but
  // nothing has been built.
  if (!m_rail && m_current && text == m_infoText) return;
  // Leaving scene and chapter tabs ends the rail; coming back makes a fresh one.
  disconnect(m_focusConnection);
  m_rail = false;
  m_railTabId.clear();
  m_railUpdate = nullptr;
  m_config.reset();
  // m_current is a QPointer, so it reads null if its widget was already destroyed elsewhere.
  if (m_current) m_current->deleteLater();
  m_infoText = text;
  m_current = new context_toolbar_detail::InfoRail(m_ref, icon, style, text, this);
  layout()->addWidget(m_current);
}

// Builds the whole config anew on each call, so nothing from the previous tab or scene carries
// over.
void ContextToolbar::renderRail(const WorkspaceTab& tab) {
  auto& controller = m_ref->notifier(workspaceControllerProvider);
  WritingRailConfig config;
  config.key = QStringLiteral("workspace_manuscript_toolbar");
  config.initialTool = WritingTool::goals;
  config.panelInitiallyOpen = false;
  // The narrow flag is read only here, so setNarrow by itself changes nothing on screen.
  config.railInitiallyCollapsed = m_narrow;
  config.editorRef = controller.editorRefFor(tab.id());
  config.requests = m_requests;
  const auto& loaded = m_ref->read(initialLoadProvider);
  // Until a project is there, the config names neither scene nor chapter, but the rail is still
  // shown; the render that follows loading fills them in.
  if (loaded.value && *loaded.value) {
    const Project& project = **loaded.value;
    const Uuid target = tab.targetId;
    if (tab.kind == WorkspaceTabKind::scene) {
      // Set before the search, so the tools know their scene even when no chapter is found to
      // contain it.
      config.sceneId = target;
      if (const Chapter* chapter = context_toolbar_detail::chapterWhere(project, [&](const Chapter& each) {
            if (!each.scenes) return false;
            for (const Scene& scene : *each.scenes)
              if (scene.id == target) return true;
            return false;
          }))
        config.chapter = *chapter;
    } else if (const Chapter* chapter = context_toolbar_detail::chapterWhere(
                   project, [&](const Chapter& each) { return each.id == target; })) {
      config.chapter = *chapter;
      const WorkspaceDocumentEditor* editor = config.editorRef.currentState();
      // Picks the scene for a chapter tab. With scenes A, B and C and focus in B it is B; without
      // a focused scene it is A; in a chapter without scenes it stays unset.
      if (editor && editor->focusedScene()) config.sceneId = editor->focusedScene();
      else if (chapter->scenes && !chapter->scenes->empty()) config.sceneId = chapter->scenes->front().id;
    }
  }
  // Must be worked out before m_railTabId is overwritten below. A render caused by a focus move is
  // for the same tab and so keeps its live connection.
  const bool sameTab = m_rail && m_railTabId == tab.id();
  if (!sameTab) followFocus(tab.id());
  // Switching between manuscript tabs keeps the rail widget and only feeds it the new config. A
  // rail without an update function is left as it is.
  if (m_rail && m_railUpdate) {
    m_railUpdate(config);
  } else if (!m_rail) {
    if (m_current) m_current->deleteLater();
    const auto builder = m_ref->read(writingRailBuilderProvider);
    WritingRail rail = builder ? builder(*m_ref, config, this) : WritingRail{};
    m_railUpdate = rail.update;
    // Without a builder, or when it returns no widget, an icon strip takes the rail's place, and
    // m_rail is still set.
    m_current = rail.widget ? rail.widget
                            : new context_toolbar_detail::InfoRail(m_ref, QStringLiteral("edit_note"), IconStyle::outlined,
                                                                   QStringLiteral("Writing tools"), this);
    layout()->addWidget(m_current);
  }
  m_rail = true;
  m_railTabId = tab.id();
  m_infoText.clear();
  // Comes last because the config is moved from here and must not be used afterwards.
  m_config = std::make_unique<WritingRailConfig>(std::move(config));
}

// Drops the old connection first, so at most one editor is followed and a scene tab ends up with
// none. If the editor is not there yet, the registration handler calls this again later.
void ContextToolbar::followFocus(const QString& tabId) {
  disconnect(m_focusConnection);
  auto& controller = m_ref->notifier(workspaceControllerProvider);
  // Scene tabs work on their own scene; chapter tabs follow the caret from scene to scene.
  const auto tab = controller.tab(tabId);
  if (!tab || tab->kind != WorkspaceTabKind::chapter) return;
  if (WorkspaceDocumentEditor* editor = controller.editorStateFor(tabId))
    m_focusConnection = editor->onFocusedSceneChanged(this, [this] { render(); });
}

}  // namespace qv

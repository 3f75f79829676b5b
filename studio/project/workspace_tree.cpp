/*
 * Shows the project tree as three stacked panes that can collapse, and turns mouse, keyboard and
 * drag input into selection, tabs and commands. Watched providers schedule a render, which gathers
 * the lists, builds the three roots and then updates or resets the pane models. Open nodes,
 * collapsed sections and pane sizes are held here and written to the preferences per project.
 * Input on the views is caught by an event filter on their viewports, so selection and opening are
 * decided here and not by QTreeView.
 */
#include "studio/project/workspace_tree.h"

#include "platform/async/clock.h"
#include "platform/prefs/preferences.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/busy_ring.h"
#include "studio/components/elided_label.h"
#include "studio/frame/workspace_tabs/tree_kind_registry.h"
#include "studio/frame/workspace_tabs/workspace_layout_store.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/project/project_tree_commands.h"
#include "studio/project/project_tree_filing.h"
#include "studio/project/project_tree_item_model.h"
#include "studio/project/project_tree_style.h"
#include "studio/project/tree_expansion_service.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/project_tree_lists.h"
#include "studio/providers/scene_word_count_overrides.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace qv {

namespace workspace_tree {
namespace {

// The height of a collapsed pane's bar. applyPaneLayout both fixes the pane to it and subtracts it
// from the space shared by the expanded panes, so the two must agree.
constexpr int kCollapsedHeight = 34;
constexpr int kExpandedMin = 72;
// One set under this scope holds the open nodes of the three sections together; the collapsed
// sections have a scope of their own. Changing either string makes the saved state of existing
// projects unreachable.
const QString kExpansionScope = QStringLiteral("workspace");
const QString kSectionsScope = QStringLiteral("workspace_sections");

// A style-sheet font size for `pixels` logical pixels. Qt keeps pixel sizes whole, so a size such as
// 10.5 px goes in as points at the widget's logical resolution (72 points an inch).
QString cssFontPixels(double pixels, const QWidget* widget) {
  // At 96 dpi, 10.5 px becomes 10.5 * 72 / 96 = 7.875pt, and the six significant digits keep the
  // fraction.
  return QString::number(pixels * 72.0 / widget->logicalDpiY(), 'g', 6) + QStringLiteral("pt");
}

// The caption of an expanded pane, read from bottom to top; a press outside the add button collapses
// the pane.
class VerticalCaption : public QWidget {
 public:
  VerticalCaption(QColor accent, QWidget* parent) : QWidget(parent), m_accent(std::move(accent)) {
    setStyleSheet(QStringLiteral("font-size: %1; font-weight: bold;").arg(cssFontPixels(10.5, this)));
  }
  void setText(const QString& text) {
    m_text = text;
    update();
  }
  std::function<void()> onPress;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = this->font();  // 10.5 px, bold, from the style sheet
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.setFont(font);
    p.setPen(m_accent);
    // The origin moves to the bottom left corner and the axes turn, so x now runs up the widget.
    // Width and height therefore swap: a widget 26 wide and 200 high is drawn as an area of 200 by
    // 26, and the text is elided against the 200.
    p.translate(0, height());
    p.rotate(-90);
    const QRect area(0, 0, height(), width());
    p.drawText(area, Qt::AlignCenter, QFontMetrics(font).elidedText(m_text, Qt::ElideRight, height()));
  }
  // The base class is not called, as it would ignore the event and pass the press on to the parent
  // widget.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onPress) onPress();
  }

 private:
  QColor m_accent;
  QString m_text;
};

class PressArea : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void()> onPress;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onPress) onPress();
  }
};

QToolButton* addButton(TreeSection section, const QColor& accent, const QString& title, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QStringLiteral("treeSectionAdd_") + treeSectionName(section));
  button->setIcon(materialIcon(QStringLiteral("add"), accent, 15));
  button->setIconSize(QSize(15, 15));
  button->setAutoRaise(true);
  button->setMinimumSize(22, 22);
  button->setToolTip(QStringLiteral("Add to ") + title);
  return button;
}

// Planning has no add button, so stripAdd and barAdd stay null in its pane and code that loops
// over them has to check.
bool hasCreateEntries(TreeSection section) { return section != TreeSection::planning; }

}  // namespace
}  // namespace workspace_tree

// The widgets and the model of one section. The pointers do not own anything: Qt's parent tree
// deletes the widgets, and the model is a child of the WorkspaceTree. The add buttons may be null.
struct WorkspaceTree::Pane {
  TreeSection section;
  QWidget* pane = nullptr;
  QStackedWidget* stack = nullptr;
  QWidget* expanded = nullptr;
  workspace_tree::PressArea* bar = nullptr;
  workspace_tree::VerticalCaption* caption = nullptr;
  QLabel* barCaption = nullptr;
  QToolButton* stripAdd = nullptr;
  QToolButton* barAdd = nullptr;
  QTreeView* view = nullptr;
  ProjectTreeItemModel* model = nullptr;
};

// Builds the widgets once and ends with a first render, which also registers the provider watches
// that drive later renders. The panes must exist by then, because render() goes through them as
// soon as a project is loaded.
WorkspaceTree::WorkspaceTree(state::Ref& ref, QWidget* parent) : ProjectTreeHost(parent), m_ref(ref.shared_from_this()) {
  const Theme& theme = themeOf(m_ref);
  using namespace workspace_tree;
  setObjectName(QStringLiteral("workspaceTree"));
  // The column itself takes the keyboard, while the views refuse focus, so that keyPressEvent sees
  // the arrow keys and can move across pane borders.
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#workspaceTree { background: %1; border-right: 1px solid rgba(255,255,255,20); }")
                    .arg(theme.interfaceBlue.name()));
  m_clock = ref.read(clockProvider);
  m_commands = std::make_unique<ProjectTreeCommands>(*this);
  // Changes go through scheduleRender and not straight to render, so several providers changing in
  // one turn cause a single rebuild.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { scheduleRender(); });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_pages = new QStackedWidget(this);
  outer->addWidget(m_pages);

  m_noProject = new QLabel(QStringLiteral("No project selected"), m_pages);
  m_noProject->setObjectName(QStringLiteral("treeNoProject"));
  m_noProject->setAlignment(Qt::AlignCenter);
  m_noProject->setStyleSheet(QStringLiteral("color: rgba(150, 152, 180, 153);"));
  m_pages->addWidget(m_noProject);

  m_content = new QWidget(m_pages);
  auto* column = new QVBoxLayout(m_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(m_content);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(12, 8, 6, 8);
  m_title = new ElidedLabel(QString(), 1, header);  // a long project name ends in an ellipsis
  m_title->setObjectName(QStringLiteral("treeProjectName"));
  m_title->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: bold;"));
  headerRow->addWidget(m_title, 1);
  auto* collapse = new QToolButton(header);
  collapse->setObjectName(QStringLiteral("treeCollapseSidebar"));
  collapse->setToolTip(QStringLiteral("Collapse sidebar"));
  collapse->setIcon(materialIcon(QStringLiteral("chevron_left"), QColor(0xF2EBDD), 18));
  collapse->setAutoRaise(true);
  connect(collapse, &QToolButton::clicked, this, [this] { m_ref->notifier(treeCollapsedProvider).toggle(); });
  headerRow->addWidget(collapse);
  column->addWidget(header);
  auto* divider = new QWidget(m_content);
  divider->setFixedHeight(1);
  divider->setAttribute(Qt::WA_StyledBackground, true);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme.surface3.name()));
  column->addWidget(divider);

  m_body = new QStackedWidget(m_content);
  // The spinner page must be added first: render() shows it by index 0 while lists are loading.
  auto* spinnerHolder = new QWidget(m_body);
  auto* spinnerLayout = new QVBoxLayout(spinnerHolder);
  m_spinner = new BusyRing(QColor(0xF2EBDD), 22, 2, spinnerHolder);
  m_spinner->setObjectName(QStringLiteral("treeSpinner"));
  spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
  m_body->addWidget(spinnerHolder);
  buildSectionStack(m_body);
  column->addWidget(m_body, 1);
  m_pages->addWidget(m_content);

  render();
}

// The timers come from the clock and their callbacks hold a plain pointer to this object, so
// pending ones are cancelled before it goes.
WorkspaceTree::~WorkspaceTree() {
  if (m_resizeTimer) m_resizeTimer->cancel();
  if (m_tapTimer) m_tapTimer->cancel();
}

// Builds the panes in the order of kTreeSections. The rest of the class relies on that order: the
// number of a section is its index in m_panes, in the weights and in the splitter.
void WorkspaceTree::buildSectionStack(QWidget* parent) {
  const Theme& theme = themeOf(m_ref);
  using namespace workspace_tree;
  m_splitter = new QSplitter(Qt::Vertical, parent);
  m_splitter->setObjectName(QStringLiteral("treeSections"));
  m_splitter->setHandleWidth(3);
  // A drag of the handle cannot shrink a pane to nothing; it stops at the minimum height.
  // Collapsing goes through toggleSection instead, which swaps the tree for the bar.
  m_splitter->setChildrenCollapsible(false);
  m_splitter->setStyleSheet(
      QStringLiteral("QSplitter::handle { background: %1; }").arg(theme.surface2.name()));
  for (auto section : kTreeSections) {
    auto pane = std::make_unique<Pane>();
    pane->section = section;
    const QColor accent = treeSectionAccent(section, theme.info);
    const QColor background = treeSectionBackground(section, theme.interfaceBlue);
    pane->pane = new QWidget(m_splitter);
    pane->pane->setObjectName(QStringLiteral("treePane_") + treeSectionName(section));
    pane->pane->setAttribute(Qt::WA_StyledBackground, true);
    // The rule names the pane by its object name, so that the background is not inherited by the
    // widgets inside it.
    pane->pane->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(pane->pane->objectName(), background.name()));
    auto* paneLayout = new QVBoxLayout(pane->pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    pane->stack = new QStackedWidget(pane->pane);
    paneLayout->addWidget(pane->stack);

    // Expanded: the label strip and the tree.
    pane->expanded = new QWidget(pane->stack);
    auto* row = new QHBoxLayout(pane->expanded);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* strip = new QWidget(pane->expanded);
    strip->setObjectName(QStringLiteral("treeStrip_") + treeSectionName(section));
    strip->setFixedWidth(26);
    strip->setAttribute(Qt::WA_StyledBackground, true);
    strip->setStyleSheet(QStringLiteral("#%1 { background: %2; border-right: 1px solid %3; }")
                             .arg(strip->objectName(), cssColor(accent, 0.12), cssColor(accent, 0.40)));
    auto* stripColumn = new QVBoxLayout(strip);
    stripColumn->setContentsMargins(0, 5, 0, 4);
    stripColumn->setSpacing(2);
    auto* stripIcon = new QLabel(strip);
    const auto icon = treeSectionIcon(section);
    stripIcon->setPixmap(materialIconPixmap(icon.name, accent, 13, icon.style));
    stripColumn->addWidget(stripIcon, 0, Qt::AlignHCenter);
    pane->caption = new VerticalCaption(accent, strip);
    pane->caption->setObjectName(QStringLiteral("treeStripCaption_") + treeSectionName(section));
    pane->caption->onPress = [this, section] { toggleSection(section); };
    stripColumn->addWidget(pane->caption, 1);
    if (hasCreateEntries(section)) {
      pane->stripAdd = addButton(section, accent, treeSectionCaption(section, false), strip);
      stripColumn->addWidget(pane->stripAdd, 0, Qt::AlignHCenter);
      connect(pane->stripAdd, &QToolButton::clicked, this, [this, section, b = pane->stripAdd] { showSectionMenu(section, b); });
    }
    row->addWidget(strip);

    pane->model = new ProjectTreeItemModel(m_ref, this);
    pane->model->setImageLoader(m_ref->read(avatarImageLoaderProvider));
    pane->view = new QTreeView(pane->expanded);
    pane->view->setObjectName(QStringLiteral("treeView_") + treeSectionName(section));
    pane->view->setModel(pane->model);
    pane->view->setHeaderHidden(true);
    pane->view->setIndentation(14);
    pane->view->setIconSize(QSize(24, 26));
    // Lets the view take the height of one row for the rest, which spares measuring in long trees.
    // It requires rows of equal height.
    pane->view->setUniformRowHeights(true);
    // The view keeps no selection of its own. The selected row is known by node id, handed to the
    // models with setSelectedId, so it outlasts a reset that would invalidate indexes.
    pane->view->setSelectionMode(QAbstractItemView::NoSelection);
    // Double clicks are handled by doubleTap, which may open a tab; the view must not toggle the
    // node as well.
    pane->view->setExpandsOnDoubleClick(false);
    pane->view->setFocusPolicy(Qt::NoFocus);
    pane->view->setFrameShape(QFrame::NoFrame);
    pane->view->setStyleSheet(QStringLiteral("QTreeView { background: transparent; color: #F2EBDD; padding-top: 2px;"
                                             " padding-bottom: 12px; } QTreeView::item { min-height: 32px; }"));
    // Mouse and drag events arrive at the viewport and not at the view, so the filter has to sit
    // there. sectionOfView compares against the same object.
    pane->view->viewport()->installEventFilter(this);
    pane->view->viewport()->setAcceptDrops(true);
    // These signals report changes from the expander, from toggle() and from expandLevel alike;
    // recordExpansion tells the last apart by m_applying.
    connect(pane->view, &QTreeView::expanded, this,
            [this, section](const QModelIndex& index) { recordExpansion(section, index, true); });
    connect(pane->view, &QTreeView::collapsed, this,
            [this, section](const QModelIndex& index) { recordExpansion(section, index, false); });
    row->addWidget(pane->view, 1);
    pane->stack->addWidget(pane->expanded);

    // Collapsed: the bar.
    pane->bar = new PressArea(pane->stack);
    pane->bar->setObjectName(QStringLiteral("treeBar_") + treeSectionName(section));
    pane->bar->setAttribute(Qt::WA_StyledBackground, true);
    pane->bar->setStyleSheet(QStringLiteral("#%1 { background: %2; border-left: 3px solid %3; }")
                                 .arg(pane->bar->objectName(), cssColor(accent, 0.10), accent.name()));
    pane->bar->onPress = [this, section] { toggleSection(section); };
    auto* barRow = new QHBoxLayout(pane->bar);
    barRow->setContentsMargins(8, 0, 4, 0);
    auto* chevron = new QLabel(pane->bar);
    chevron->setPixmap(materialIconPixmap(QStringLiteral("chevron_right"), accent, 16));
    barRow->addWidget(chevron);
    auto* barIcon = new QLabel(pane->bar);
    barIcon->setPixmap(materialIconPixmap(icon.name, accent, 14, icon.style));
    barRow->addWidget(barIcon);
    pane->barCaption = new QLabel(pane->bar);
    pane->barCaption->setObjectName(QStringLiteral("treeBarCaption_") + treeSectionName(section));
    pane->barCaption->setStyleSheet(QStringLiteral("color: %1; font-size: %2; font-weight: bold;")
                                        .arg(accent.name(), cssFontPixels(11.5, pane->barCaption)));
    QFont spaced = pane->barCaption->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    pane->barCaption->setFont(spaced);
    // A press on the caption reaches the bar below it, which opens the section.
    pane->barCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    barRow->addWidget(pane->barCaption, 1);
    if (hasCreateEntries(section)) {
      pane->barAdd = addButton(section, accent, treeSectionCaption(section, false), pane->bar);
      barRow->addWidget(pane->barAdd);
      connect(pane->barAdd, &QToolButton::clicked, this, [this, section, b = pane->barAdd] { showSectionMenu(section, b); });
    }
    pane->stack->addWidget(pane->bar);
    m_splitter->addWidget(pane->pane);
    m_panes[std::size_t(section)] = std::move(pane);
  }
  connect(m_splitter, &QSplitter::splitterMoved, this, [this] { onSplitterMoved(); });
  m_body->addWidget(m_splitter);
}

ProjectTreeItemModel* WorkspaceTree::model(TreeSection section) const { return m_panes[std::size_t(section)]->model; }
QTreeView* WorkspaceTree::view(TreeSection section) const { return m_panes[std::size_t(section)]->view; }

void WorkspaceTree::scheduleRender() {
  if (m_renderQueued) return;
  m_renderQueued = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the render, so that a change arriving while it runs queues another one and is
    // not lost.
    m_renderQueued = false;
    render();
  });
}

// Reads the project without watching it, so a call from an input handler adds no dependency that
// would trigger renders.
std::optional<Uuid> WorkspaceTree::currentProjectId() const {
  const auto& project = m_ref->read(initialLoadProvider);
  if (project.value && *project.value) return (*project.value)->id;
  return std::nullopt;
}

// Rebuilds what is shown from the current provider values. It stops early without a project or
// while a list is still loading; the watches made up to that point bring it back when something
// changes.
void WorkspaceTree::render() {
  const auto& loaded = m_watcher->watch(initialLoadProvider);
  const std::optional<Project> project = loaded.value ? *loaded.value : std::nullopt;
  if (!project) {
    m_pages->setCurrentWidget(m_noProject);
    return;
  }
  m_pages->setCurrentWidget(m_content);
  // Runs before the roots are built, because both the signature check and applyExpansion below
  // work from the new project's open nodes.
  if (m_loadedProjectId != project->id) {
    // The new project's open nodes, collapsed sections and sizes; its views start afresh.
    loadSectionState(project->id);
    m_loadedProjectId = project->id;
  }
  m_title->setText(project->name);
  m_screenplayProject = project->type == ProjectType::screenplay;
  for (const auto& pane : m_panes) {
    const QString caption = treeSectionCaption(pane->section, m_screenplayProject);
    pane->caption->setText(caption.toUpper());
    pane->barCaption->setText(caption.toUpper());
    for (auto* add : {pane->stripAdd, pane->barAdd})
      if (add) add->setToolTip(QStringLiteral("Add to ") + m_commands->sectionTitle(pane->section));
  }

  const OptionalId pid = project->id;
  ProjectTreeInputs inputs;
  inputs.project = project;
  bool ready = true;
  // A list with a value is used. One with neither value nor error is still loading and holds the
  // whole tree back. One that failed without a value counts as empty, so if the notes fail to load
  // the tree still appears, without notes.
  const auto take = [&ready](const auto& value, auto& into) {
    if (value.value) into = *value.value;
    if (!value.value && !value.hasError()) ready = false;
  };
  take(m_watcher->watch(worldNodesProvider(pid)), inputs.worldNodes);
  take(m_watcher->watch(mindMapsProvider(pid)), inputs.mindMaps);
  take(m_watcher->watch(researchBoardsProvider(pid)), inputs.researchBoards);
  take(m_watcher->watch(timelinesProvider(pid)), inputs.timelines);
  take(m_watcher->watch(plotsProvider(pid)), inputs.plots);
  take(m_watcher->watch(notesProvider(pid)), inputs.notes);
  take(m_watcher->watch(planningFoldersProvider(pid)), inputs.planningFolders);
  if (project->books)
    for (const auto& book : *project->books) {
      // Pages and spreads do not go through take, so a slow book does not hold the tree back. The
      // map entry is left out until they arrive, which keeps "not loaded" apart from "loaded and
      // empty".
      const auto& pages = m_watcher->watch(frontMatterPagesProvider(book.id));
      if (pages.value) inputs.matterPages[book.id] = *pages.value;
    }
  if (project->pictureBookDocuments)
    for (const auto& doc : *project->pictureBookDocuments) {
      const auto& spreads = m_watcher->watch(pictureBookSpreadsProvider(OptionalId(doc.id)));
      if (spreads.value) inputs.spreads[doc.id] = *spreads.value;
    }
  // The rows of the kinds features registered; a kind still loading shows none yet.
  for (const TreeKind* kind : registeredTreeKinds())
    if (kind->rows)
      if (auto rows = kind->rows(*m_watcher, project->id)) inputs.registeredRows[kind->kind] = std::move(*rows);
  const SceneWordCounts counts = m_watcher->watch(sceneWordCountOverridesProvider);
  inputs.wordCountOverride = [counts](const Uuid& id) { return counts.of(id); };
  // This check comes after the watches above, not between them. Leaving earlier would leave later
  // lists unwatched, and they would then start loading one after another.
  if (!ready) {
    m_body->setCurrentIndex(0);
    return;
  }
  m_body->setCurrentWidget(m_splitter);

  for (const auto& pane : m_panes) {
    const auto s = std::size_t(pane->section);
    // The root is kept, since toggleSection refills the model from it without a new render.
    m_roots[s] = buildSectionRoot(pane->section, inputs);
    const auto result = m_signatures.update(pane->section, m_roots[s], m_expandedKeys);
    // The theme's primary colour, lifted where it would sink into the column's dark blue. (The
    // palette's highlight is no stand-in: the studio makes it a faint shade behind selected text.)
    pane->model->setPrimaryColor(
        readableOn(themeOf(m_ref).accent, treeSectionBackground(pane->section, themeOf(m_ref).interfaceBlue)));
    // Two projects can have the same structure, for instance when both are empty, and then the
    // signature alone would keep the old view. The project id forces a fresh one.
    bool fresh = result.replaced || m_viewProject[s] != project->id;
    // The model may refuse an update in place by returning false. That is treated like a new view:
    // it scrolls to the top and the recorded nodes are opened again.
    if (!fresh) fresh = !pane->model->update(m_roots[s]);
    else pane->model->reset(m_roots[s]);
    pane->model->setSelectedId(m_selectedId);
    if (fresh) {
      m_viewProject[s] = project->id;
      ++m_viewGeneration[s];
      pane->view->scrollToTop();
      applyExpansion(pane->section);
    }
  }
}

void WorkspaceTree::loadSectionState(const Uuid& projectId) {
  Preferences* prefs = m_ref->read(preferencesProvider);
  if (!prefs) return;
  m_expandedKeys = TreeExpansionService::load(*prefs, workspace_tree::kExpansionScope, projectId);
  m_collapsed.clear();
  // Names that match no section are passed over.
  for (const auto& name : TreeExpansionService::load(*prefs, workspace_tree::kSectionsScope, projectId))
    if (const auto section = treeSectionFromName(name)) m_collapsed.insert(*section);
  if (const auto sizes = WorkspaceSectionSizes::load(*prefs, projectId); sizes && sizes->size() == 3) {
    for (std::size_t i = 0; i < 3; ++i) {
      // The stored values are shares such as 0.5, kept in memory as whole weights such as 500. The
      // clamp keeps a weight at 1 or more, so a pane cannot lose its part, and a value that is not
      // finite leaves the weight as it was.
      const double value = (*sizes)[i] * 1000.0;
      if (!std::isfinite(value)) continue;
      m_weights[i] = int(std::clamp(std::round(value), 1.0, 100000.0));
    }
  }
  applyPaneLayout();
}

// Shares the height among the expanded panes by weight. At 900 px and weights 500, 300 and 200
// they get 450, 270 and 180. With the first collapsed, 900 - 34 = 866 px are split 300 to 200,
// giving 519 and 346.
void WorkspaceTree::applyPaneLayout() {
  int totalWeight = 0;
  for (const auto& pane : m_panes) {
    const bool collapsed = m_collapsed.contains(pane->section);
    pane->stack->setCurrentWidget(collapsed ? static_cast<QWidget*>(pane->bar) : pane->expanded);
    if (collapsed) {
      pane->pane->setFixedHeight(workspace_tree::kCollapsedHeight);
    } else {
      // setFixedHeight set both limits when the pane was collapsed, so both must be set again here
      // or the pane would stay at the height of its bar.
      pane->pane->setMinimumHeight(workspace_tree::kExpandedMin);
      pane->pane->setMaximumHeight(QWIDGETSIZE_MAX);
      totalWeight += m_weights[std::size_t(pane->section)];
    }
  }
  // The floor of 600 gives usable proportions while the splitter has not been laid out yet;
  // QSplitter then fits the sizes to its real height.
  const int available = std::max(m_splitter->height(), 600) - workspace_tree::kCollapsedHeight * int(m_collapsed.size());
  QList<int> sizes;
  for (const auto& pane : m_panes) {
    if (m_collapsed.contains(pane->section))
      sizes << workspace_tree::kCollapsedHeight;
    else
      sizes << std::max(workspace_tree::kExpandedMin,
                        int(double(available) * m_weights[std::size_t(pane->section)] / std::max(totalWeight, 1)));
  }
  m_splitter->setSizes(sizes);
  // A factor of 0 keeps a collapsed pane from taking part when the column is resized.
  for (int i = 0; i < 3; ++i) m_splitter->setStretchFactor(i, m_collapsed.contains(TreeSection(i)) ? 0 : 1);
}

// Opens or collapses a section, then stores the names of the collapsed ones. Without a project or
// a preference store the change still shows but is not saved.
void WorkspaceTree::toggleSection(TreeSection section) {
  const bool expanding = m_collapsed.contains(section);
  if (expanding)
    m_collapsed.remove(section);
  else
    m_collapsed.insert(section);
  applyPaneLayout();
  if (expanding) {
    // A pane opened again gets a fresh view into which the recorded open nodes are re-applied.
    auto& pane = m_panes[std::size_t(section)];
    pane->model->reset(m_roots[std::size_t(section)]);
    pane->model->setSelectedId(m_selectedId);
    ++m_viewGeneration[std::size_t(section)];
    applyExpansion(section);
  }
  const auto projectId = currentProjectId();
  Preferences* prefs = m_ref->read(preferencesProvider);
  if (!projectId || !prefs) return;
  QSet<QString> names;
  for (auto s : std::as_const(m_collapsed)) names.insert(treeSectionName(s));
  TreeExpansionService::save(*prefs, workspace_tree::kSectionsScope, *projectId, names);
}

void WorkspaceTree::applyExpansion(TreeSection section) {
  if (m_expandedKeys.isEmpty()) return;
  expandLevel(section, QModelIndex());
}

// Opens the recorded nodes of one level and then descends into them, so parents are open before
// their children are tried. A recorded node under a closed parent is not reached and stays in the
// set.
void WorkspaceTree::expandLevel(TreeSection section, const QModelIndex& parent) {
  auto& pane = m_panes[std::size_t(section)];
  const int rows = pane->model->rowCount(parent);
  bool opened = false;
  // expand() emits the expanded signal at once. The flag keeps recordExpansion from writing the
  // preferences again for nodes that come from the record, and it is cleared before the recursion,
  // which sets it for its own level.
  m_applying = true;
  for (int r = 0; r < rows; ++r) {
    const QModelIndex child = pane->model->index(r, 0, parent);
    if (!m_expandedKeys.contains(pane->model->key(child)) || pane->view->isExpanded(child)) continue;
    pane->view->expand(child);
    opened = true;
  }
  m_applying = false;
  // After a reset the nodes start out closed, so a level that opened nothing holds no recorded
  // node and the descent ends.
  if (!opened) return;
  for (int r = 0; r < rows; ++r) {
    const QModelIndex child = pane->model->index(r, 0, parent);
    if (m_expandedKeys.contains(pane->model->key(child))) expandLevel(section, child);
  }
}

// Adds or removes the node's key and saves the whole set at once. Keys are stored and not indexes,
// as they still name the same node after a rebuild.
void WorkspaceTree::recordExpansion(TreeSection section, const QModelIndex& index, bool open) {
  if (m_applying) return;
  const QString key = model(section)->key(index);
  if (key.isEmpty()) return;
  if (open)
    m_expandedKeys.insert(key);
  else
    m_expandedKeys.remove(key);
  saveExpansion();
}

void WorkspaceTree::saveExpansion() {
  const auto projectId = currentProjectId();
  Preferences* prefs = m_ref->read(preferencesProvider);
  if (projectId && prefs) TreeExpansionService::save(*prefs, workspace_tree::kExpansionScope, *projectId, m_expandedKeys);
}

void WorkspaceTree::onSplitterMoved() {
  // With a section collapsed the heights include its fixed bar, so they say nothing about the
  // shares the user wants and are not saved.
  if (!m_collapsed.isEmpty()) return;
  if (m_resizeTimer) m_resizeTimer->cancel();
  if (!m_clock) return;
  // Moving the handle reports many positions. Each one cancels the timer before it, so a single
  // write follows 400 ms after the last.
  m_resizeTimer = m_clock->singleShot(std::chrono::milliseconds(400), [this] { saveSizes(); });
}

// Heights of 450, 270 and 180 are stored as 0.5, 0.3 and 0.2, which loadSectionState turns back
// into 500, 300 and 200. One pane without height drops the whole save, so the older sizes stay.
void WorkspaceTree::saveSizes() {
  const auto projectId = currentProjectId();
  Preferences* prefs = m_ref->read(preferencesProvider);
  if (!projectId || !prefs) return;
  const QList<int> sizes = m_splitter->sizes();
  double total = 0;
  for (int s : sizes) total += s;
  if (sizes.size() != 3 || total <= 0) return;
  std::vector<double> ratios;
  for (int s : sizes) {
    const double ratio = s / total;
    if (!std::isfinite(ratio) || ratio <= 0 || ratio > 1) return;
    ratios.push_back(ratio);
  }
  WorkspaceSectionSizes::save(*prefs, *projectId, ratios);
}

void WorkspaceTree::showSectionMenu(TreeSection section, QToolButton* button) {
  m_commands->showSectionMenu(section, button->mapToGlobal(button->rect().bottomLeft()));
}

// Lists the rows in the order they appear on screen, from the top pane down, leaving out collapsed
// sections and rows under closed nodes. The indexes hold until a model changes, so the list is
// made anew for each use.
std::vector<WorkspaceTree::VisibleNode> WorkspaceTree::visibleNodes() const {
  std::vector<VisibleNode> nodes;
  for (const auto& pane : m_panes) {
    if (m_collapsed.contains(pane->section)) continue;
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
      for (int r = 0; r < pane->model->rowCount(parent); ++r) {
        const QModelIndex child = pane->model->index(r, 0, parent);
        nodes.push_back({pane->section, child});
        if (pane->view->isExpanded(child)) walk(child);
      }
    };
    walk(QModelIndex());
  }
  return nodes;
}

// None when the selected node lies under a closed parent or in a collapsed section, even though
// its id is still remembered.
std::optional<WorkspaceTree::VisibleNode> WorkspaceTree::selectedVisibleNode() const {
  if (!m_selectedId) return std::nullopt;
  for (const auto& node : visibleNodes()) {
    const WSNode* payload = model(node.section)->payload(node.index);
    if (payload && payload->id && payload->id == m_selectedId) return node;
  }
  return std::nullopt;
}

// Marks a row as selected in the three models, so that a mark in another pane goes away. A
// picture-book page is also passed to the tab opener.
void WorkspaceTree::select(TreeSection section, const QModelIndex& index) {
  const WSNode* node = model(section)->payload(index);
  if (!node) return;
  if (node->kind == WSKind::pictureBookPage && node->pictureBookId && node->id)
    m_ref->read(workspaceTabOpenerProvider)->selectPictureBookPage(*node->pictureBookId, *node->id);
  m_selectedId = node->id;
  // The cursor holds section and key, which also works for rows without an id such as headings,
  // and outlasts a rebuild.
  m_cursor = {section, model(section)->key(index)};
  for (const auto& pane : m_panes) pane->model->setSelectedId(m_selectedId);
}

// Finds the row the keyboard starts from. A selected id takes precedence, and when its row is
// hidden there is no match; the cursor is not tried then. Through `all` the caller gets the same
// list the row was found in, so positions can be compared.
std::optional<WorkspaceTree::VisibleNode> WorkspaceTree::keyboardNode(std::vector<VisibleNode>* all) const {
  const auto nodes = visibleNodes();
  std::optional<VisibleNode> found;
  if (m_selectedId)
    for (const auto& node : nodes) {
      const WSNode* payload = model(node.section)->payload(node.index);
      if (payload && payload->id && payload->id == m_selectedId) {
        found = node;
        break;
      }
    }
  // A row without an id is never shown selected, but the keyboard keeps its place on it.
  if (!found && !m_selectedId && m_cursor)
    for (const auto& node : nodes)
      if (node.section == m_cursor->first && model(node.section)->key(node.index) == m_cursor->second) {
        found = node;
        break;
      }
  if (all) *all = nodes;
  return found;
}

void WorkspaceTree::toggle(TreeSection section, const QModelIndex& index) {
  auto* v = view(section);
  if (!index.isValid()) return;
  if (v->isExpanded(index))
    v->collapse(index);
  else
    v->expand(index);
}

// Selects the row, and also toggles it when it has children and either opens nothing or is a
// chapter or book. Other openable rows with children are selected, and need the expander to
// unfold.
void WorkspaceTree::tap(TreeSection section, const QModelIndex& index) {
  const WSNode* node = model(section)->payload(index);
  if (!node) return;
  // The payload belongs to the model, and select() calls into other code, so the checks after it
  // use a copy.
  const WSNode copy = *node;
  const bool hasChildren = model(section)->rowCount(index) > 0;
  select(section, index);
  if (hasChildren && !copy.isOpenable())
    toggle(section, index);
  else if (hasChildren && (copy.kind == WSKind::chapter || copy.kind == WSKind::book))
    toggle(section, index);
}

// Tries in turn to open a tab, edit a custom page and toggle a node with children. The order
// matters: a row that opens a tab is not toggled, even if it has children.
void WorkspaceTree::doubleTap(TreeSection section, const QModelIndex& index) {
  const WSNode* node = model(section)->payload(index);
  if (!node) return;
  if (node->isOpenable())
    openTab(*node);
  else if (node->kind == WSKind::customPage)
    m_commands->editCustomPage(*node);
  else if (model(section)->rowCount(index) > 0)
    toggle(section, index);
}

void WorkspaceTree::openTab(const WSNode& node) {
  const auto controller = m_ref->read(workspaceTabOpenerProvider);
  // A page has no tab of its own. The tab of its book is opened, under a fallback title if the
  // book's is missing or empty, and the page is selected in it afterwards.
  if (node.kind == WSKind::pictureBookPage && node.pictureBookId && node.id) {
    WorkspaceTab tab;
    tab.kind = WorkspaceTabKind::pictureBook;
    tab.targetId = *node.pictureBookId;
    tab.title = node.pictureBookTitle && !node.pictureBookTitle->isEmpty() ? *node.pictureBookTitle
                                                                          : QStringLiteral("Storybook");
    controller->openTab(tab);
    // The ids are copied because the node may be gone when the timer fires. Selecting in the next
    // turn of the event loop lets the opening of the tab finish first.
    const Uuid book = *node.pictureBookId, page = *node.id;
    QTimer::singleShot(0, this, [this, book, page] {
      m_ref->read(workspaceTabOpenerProvider)->selectPictureBookPage(book, page);
    });
    return;
  }
  if (const auto tab = node.tab()) controller->openTab(*tab);
}

void WorkspaceTree::navigateBy(int step) {
  std::vector<VisibleNode> nodes;
  const auto at = keyboardNode(&nodes);
  if (nodes.empty()) return;
  int current = -1;
  if (at)
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].section == at->section && nodes[i].index == at->index) current = int(i);
  // Without a starting row current is -1: Down gives 0, and Up gives -2, clamped to 0, so both
  // begin at the first row. At either end the clamp stays on the last row reached instead of
  // wrapping round.
  const int next = std::clamp(current + step, 0, int(nodes.size()) - 1);
  select(nodes[std::size_t(next)].section, nodes[std::size_t(next)].index);
  view(nodes[std::size_t(next)].section)->scrollTo(nodes[std::size_t(next)].index);
  setFocus(Qt::OtherFocusReason);
}

void WorkspaceTree::activateSelected() {
  auto target = keyboardNode(nullptr);
  // With nothing to start from, the first visible row is used but not selected.
  if (!target) {
    const auto nodes = visibleNodes();
    if (nodes.empty()) return;
    target = nodes.front();
  }
  const WSNode* node = model(target->section)->payload(target->index);
  if (!node) return;
  if (node->isOpenable())
    openTab(*node);
  else if (model(target->section)->rowCount(target->index) > 0)
    toggle(target->section, target->index);
}

void WorkspaceTree::keyPressEvent(QKeyEvent* event) {
  // Keys on the number pad carry KeypadModifier. Dropping it lets its Enter and arrows work; other
  // modifiers leave the key to the base class.
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (modifiers != Qt::NoModifier) return QWidget::keyPressEvent(event);
  switch (event->key()) {
    case Qt::Key_Up: navigateBy(-1); break;
    case Qt::Key_Down: navigateBy(1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: activateSelected(); break;
    case Qt::Key_F2: m_commands->renameSelected(); break;
    case Qt::Key_Delete: m_commands->deleteSelected(); break;
    default: return QWidget::keyPressEvent(event);
  }
  event->accept();
}

std::optional<TreeSection> WorkspaceTree::sectionOfView(QObject* object) const {
  // The checks for null are needed because the filter is installed while the panes are still being
  // built, before they are stored in m_panes.
  for (const auto& pane : m_panes)
    if (pane && pane->view && pane->view->viewport() == object) return pane->section;
  return std::nullopt;
}

// Marks a drag as a tree row. Its data is the section name, a line break and the row key in UTF-8;
// startDrag writes it and handleViewportDrag splits it again.
QString WorkspaceTree::dragMimeType() { return QStringLiteral("application/x-quorvanta-tree-row"); }

bool WorkspaceTree::eventFilter(QObject* watched, QEvent* event) {
  if (const auto section = sectionOfView(watched)) {
    // Returning true keeps the event from the view. What neither handler takes, such as wheel and
    // paint events, goes on as usual.
    if (handleViewportDrag(*section, event)) return true;
    if (handleViewportMouse(*section, event)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Turns mouse events on rows into taps, double taps, context menus and drags. A left press
// remembers the row and starts the tap timer; what follows decides the outcome. Moving far enough
// starts a drag, a double click cancels the tap, and otherwise the timer runs out and taps.
bool WorkspaceTree::handleViewportMouse(TreeSection section, QEvent* event) {
  const auto type = event->type();
  if (type == QEvent::MouseMove) {
    auto* move = static_cast<QMouseEvent*>(event);
    if (!m_pressed || !(move->buttons() & Qt::LeftButton)) return false;
    // Small movements are swallowed, so an unsteady click remains a tap.
    if ((move->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return true;
    const auto pressed = *m_pressed;
    // Cleared before the drag, which runs its own event loop, so that further moves do not start a
    // second one.
    m_pressed.reset();
    if (pressed.second.isValid()) startDrag(pressed.first, pressed.second);
    return true;
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (type == QEvent::MouseButtonRelease) m_pressed.reset();
  QTreeView* v = view(section);
  const QPoint pos = mouse->position().toPoint();
  const QModelIndex index = v->indexAt(pos);
  if (!index.isValid()) return false;
  // The expander belongs to the view: it toggles the node, and the expanded/collapsed signals record it.
  if (pos.x() < v->visualRect(index).left()) return false;
  if (type == QEvent::MouseButtonRelease) return true;
  setFocus(Qt::MouseFocusReason);
  if (mouse->button() == Qt::RightButton && type == QEvent::MouseButtonPress) {
    m_commands->showContextMenu(section, index, mouse->globalPosition().toPoint());
    return true;
  }
  if (mouse->button() != Qt::LeftButton) return true;
  // A persistent index follows its row while the model changes and becomes invalid when the row
  // goes, which the timer callback checks before it taps.
  const QPersistentModelIndex target(index);
  if (type == QEvent::MouseButtonDblClick) {
    if (m_tapTimer) m_tapTimer->cancel();
    m_tapTimer.reset();
    doubleTap(section, target);
    return true;
  }
  // A single tap waits out the double-click interval, so that a double tap does not select.
  if (m_tapTimer) m_tapTimer->cancel();
  m_pressed = std::make_pair(section, target);
  m_pressPos = pos;
  // Without a clock there is nothing to wait on, so the tap happens on the press itself.
  if (!m_clock) {
    tap(section, target);
    return true;
  }
  m_tapTimer = m_clock->singleShot(std::chrono::milliseconds(QApplication::doubleClickInterval()),
                                   [this, section, target] {
                                     if (target.isValid()) tap(section, target);
                                   });
  return true;
}

void WorkspaceTree::startDrag(TreeSection section, const QModelIndex& index) {
  const WSNode* node = model(section)->payload(index);
  if (!node || !(treeNodeIsPlanningDraggable(*node) || treeNodeIsManuscriptDraggable(*node))) return;
  if (m_tapTimer) m_tapTimer->cancel();  // a drag is not a tap
  const QString key = model(section)->key(index);
  auto* mime = new QMimeData;
  mime->setData(dragMimeType(), (treeSectionName(section) + QLatin1Char('\n') + key).toUtf8());
  // The chip that follows the pointer: the row's icon and title on the interface blue.
  const Theme& theme = themeOf(m_ref);
  const auto icon = treeRowIcon(theme, *node);
  QFont font = this->font();
  font.setPixelSize(13);
  const QFontMetrics metrics(font);
  // 18 for the icon, 6 for the gap and 20 for margins: a title 60 px wide gives a chip of 104 by
  // 28. The icon starts at 8 and ends at 26, so the text begins at 32.
  const QSize size(18 + 6 + metrics.horizontalAdvance(node->title) + 20, 28);
  // The pixmap is made in device pixels, so at a ratio of 2 the chip of 104 by 28 gets 208 by 56
  // and stays sharp. Drawing below still uses logical units.
  QPixmap chip(size * devicePixelRatioF());
  chip.setDevicePixelRatio(devicePixelRatioF());
  chip.fill(Qt::transparent);
  {
    // The painter ends with this block, before the pixmap is handed to the drag.
    QPainter p(&chip);
    p.setRenderHint(QPainter::Antialiasing);
    QColor border = theme.accent;  // the theme's primary colour
    border.setAlphaF(0.6f);
    p.setPen(QPen(border, 1));
    p.setBrush(theme.interfaceBlue);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 8, 8);
    p.drawPixmap(8, 5, materialIconPixmap(icon.name, icon.color, 18, icon.style, devicePixelRatioF()));
    p.setFont(font);
    p.setPen(QColor::fromRgb(0xF2EBDD));
    p.drawText(QRect(32, 0, size.width() - 36, size.height()), Qt::AlignVCenter | Qt::AlignLeft, node->title);
  }
  auto* drag = new QDrag(view(section)->viewport());
  drag->setMimeData(mime);
  drag->setPixmap(chip);
  drag->setHotSpot(QPoint(12, 14));
  // exec() runs an event loop until the drop, during which this widget may be deleted. The guarded
  // pointer tells, and members are left alone in that case.
  const QPointer<WorkspaceTree> self(this);
  model(section)->setDraggingKey(key);
  drag->exec(Qt::MoveAction);
  if (!self) return;
  model(section)->setDraggingKey({});
  // The drag may have ended over another pane, so the hover mark is cleared in the three of them.
  for (const auto& pane : m_panes) pane->model->setDropHoverKey({});
}

bool WorkspaceTree::handleViewportDrag(TreeSection section, QEvent* event) {
  const auto type = event->type();
  if (type == QEvent::DragLeave) {
    model(section)->setDropHoverKey({});
    return true;
  }
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  const QByteArray data = drop->mimeData() ? drop->mimeData()->data(dragMimeType()) : QByteArray();
  const QStringList parts = QString::fromUtf8(data).split(QLatin1Char('\n'));
  const auto fromSection = parts.size() == 2 ? treeSectionFromName(parts[0]) : std::nullopt;
  // The row is looked up by key for each event, because a render during the drag may have rebuilt
  // the model. Foreign data does not split into two parts, so it leaves dragged null and is not
  // accepted.
  const WSNode* dragged = fromSection ? model(*fromSection)->payload(model(*fromSection)->indexForKey(parts[1])) : nullptr;
  const QModelIndex targetIndex = view(section)->indexAt(drop->position().toPoint());
  const WSNode* target = model(section)->payload(targetIndex);
  const bool acceptable = dragged && target && m_commands->canDropOn(*dragged, *target);
  if (type == QEvent::DragEnter) {
    // Enter is accepted for any row of ours, so that moves over other rows are reported.
    if (dragged) drop->acceptProposedAction();
    else drop->ignore();
    model(section)->setDropHoverKey(acceptable ? model(section)->key(targetIndex) : QString());
    return true;
  }
  if (type == QEvent::DragMove) {
    model(section)->setDropHoverKey(acceptable ? model(section)->key(targetIndex) : QString());
    // Decided anew for each position, so the pointer shows whether the row below it takes the
    // drop.
    if (acceptable) drop->acceptProposedAction();
    else drop->ignore();
    return true;
  }
  model(section)->setDropHoverKey({});
  if (!acceptable) {
    drop->ignore();
    return true;
  }
  drop->acceptProposedAction();
  // The command may change the project's lists and with them the models that own both payloads, so
  // it is given copies.
  const WSNode draggedCopy = *dragged, targetCopy = *target;
  m_commands->handleDrop(draggedCopy, targetCopy);
  return true;
}

}  // namespace qv

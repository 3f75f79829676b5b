/*
 * Shows one comic book in a workspace tab. ComicBookStudio waits for the document and its spreads,
 * showing a spinner or a message meanwhile, and then makes one LoadedComicBookStudio. That view
 * creates a ComicBookStudioState and lays out the toolbar, page rail, canvas and tool panels
 * around it. Controls call methods of the state, the state emits changed, and render copies its
 * values back into the widgets. Dialogs, the file picker and messages reach the state as functions
 * built in the constructor. On closing, the state has to go before the widgets do.
 */
#include "studio/comic_book/comic_book_studio.h"

#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/comic_book/comic_page_rail.h"
#include "studio/comic_book/comic_reading_order_panel.h"
#include "studio/comic_book/comic_studio_parts.h"
#include "studio/components/canvas_editor/sideways_toolbar.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/layout_dialogs.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/editor_right_toolbar/editor_right_toolbar.h"
#include "studio/components/file_pick.h"
#include "studio/components/icon_tool_button.h"
#include "studio/components/snack_bar_host.h"
#include "studio/creative_progress/creative_goals_panel.h"
#include "studio/frame/workspace_tabs/workspace_tab_widgets.h"
#include "studio/providers/comic_book_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace comic_book_studio {
namespace {

// The index of a name is cast to ComicPanelTemplate when its menu entry is chosen, so the names
// must stand in the order of that enum. A template added in the middle of one list has to go to
// the same place in the other.
const char* const kTemplateNames[] = {"single",         "horizontalHalves", "verticalHalves", "horizontalThirds",
                                      "verticalThirds", "fourGrid",         "sixGrid",        "splashInsets"};

QLabel* centred(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

QFrame* divider(QWidget* parent, QFrame::Shape shape = QFrame::VLine) {
  auto* line = new QFrame(parent);
  line->setFrameShape(shape);
  line->setStyleSheet(QStringLiteral("color: #D5D7E0;"));
  return line;
}

// A row of the "Panels" list: a click chooses the panel.
class PanelRow : public QFrame {
 public:
  PanelRow(std::function<void()> onChoose, QWidget* parent) : QFrame(parent), m_onChoose(std::move(onChoose)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // The release must land inside the row, so a press that is dragged off before letting go chooses
  // nothing. The callback comes last, because choosing a panel can rebuild the list this row
  // belongs to.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onChoose) m_onChoose();
  }

 private:
  std::function<void()> m_onChoose;
};

const QString kFileTypes[] = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                              QStringLiteral("webp"), QStringLiteral("gif")};

// Gives the file's name and bytes, or nothing when the anchor or picker is gone, the dialog is
// cancelled or the file came without bytes. The parameters are taken by value because the
// coroutine is suspended while the dialog is open and the caller's own variables may have ended by
// then.
QCoro::Task<std::optional<std::pair<QString, QByteArray>>> pickImage(QPointer<QWidget> anchor,
                                                                     std::shared_ptr<FilePicker> picker) {
  if (!anchor || !picker) co_return std::nullopt;
  const std::optional<PickedFileContent> picked =
      co_await picker->openFile(anchor, QStringLiteral("Upload illustration"),
                                QStringList(std::begin(kFileTypes), std::end(kFileTypes)));
  if (!picked || !picked->bytes) co_return std::nullopt;
  co_return std::make_pair(picked->name, *picked->bytes);
}


}  // namespace
}  // namespace comic_book_studio

using namespace comic_book_studio;

// The loaded studio ------------------------------------------------------------------------------------

LoadedComicBookStudio::LoadedComicBookStudio(state::Ref& ref, ComicBookDocument document, ComicSpreads spreads,
                                             QString tabId, WorkspaceEditorRegistry* editors, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_tabId(std::move(tabId)), m_editors(editors) {
  setObjectName(QStringLiteral("loadedComicBookStudio"));
  const auto parts = ref.read(comicStudioPartsProvider);
  // The functions below can be called, or finish, after this view has been destroyed. They hold a
  // guarded pointer to it and a shared reference of their own, and none of them captures `this`.
  const QPointer<QWidget> anchor(this);
  const state::SharedRef shared(ref);

  ComicBookStudioQuestions questions;
  questions.confirmRemoval = [anchor, shared](QString title, QString message) -> QCoro::Task<bool> {
    // With the view gone the answer is no, so nothing is removed unasked. The inner lambda
    // captures nothing, so its coroutine does not depend on the temporary lambda object it was
    // started from.
    if (!anchor) return []() -> QCoro::Task<bool> { co_return false; }();
    return ConfirmDeleteDialog::run(themeOf(shared), anchor, std::move(title), std::move(message));
  };
  questions.resolveConflict = [anchor, shared] {
    return askLayoutConflict(themeOf(shared), anchor,
                             QStringLiteral("Another editor saved this comic. Reload their version, or keep your local "
                                            "layout and overwrite it."),
                             QStringLiteral("comicConflictDialog"));
  };
  // Shown from the window once the event loop turns: a closing studio may be going away with its
  // window, and then nothing is shown.
  questions.notify = [anchor](const QString& text) {
    if (!anchor) return;
    QWidget* window = anchor->window();
    // The window is the timer's context object: if it is destroyed first, the message is dropped.
    QTimer::singleShot(0, window, [window, text] { SnackBarHost::showMessage(window, text); });
  };
  questions.pickImage = [anchor, picker = ref.read(filePickerProvider)] { return pickImage(anchor, picker); };
  questions.askAltText = [anchor, shared](IllustrationAsset asset) {
    return askIllustrationAltText(themeOf(shared), anchor, std::move(asset));
  };
  questions.resolveAssetInUse = [anchor, shared](int count, bool canReplace) {
    return askIllustrationInUse(themeOf(shared), anchor, illustrationInUseText(count, QStringLiteral("comic")),
                                canReplace);
  };
  questions.chooseReplacement = [anchor, shared](std::vector<IllustrationAsset> candidates) {
    return chooseReplacementIllustration(themeOf(shared), anchor, std::move(candidates));
  };
  // Left unset when the parts bring no story assist, so the state can tell that there is none.
  if (parts->storyAssist)
    questions.storyAssist = [anchor, shared, assist = parts->storyAssist](ComicStoryAssistRequest request,
                                                                          std::function<void(ComicSpreads)> accept) {
      return assist(shared, anchor, std::move(request), std::move(accept));
    };
  // The document and spreads are moved into the state; from here on they must be read through
  // m_state, as the parameters no longer hold them.
  m_state = new ComicBookStudioState(shared, *ref.read(clockProvider), std::move(document), std::move(spreads),
                                     std::move(questions), this);
  // The destructor takes the state out again with the same tab id and pointer.
  if (m_editors) m_editors->registerDirtyAware(m_tabId, m_state);
  // A plain pointer for the handlers below. The destructor deletes the state before the child
  // widgets, so no handler may run after that point.
  ComicBookStudioState* s = m_state;

  // The callback uses m_watcher, which has no value until this assignment is done. The first look
  // at the assets is therefore made separately, in the block below.
  m_watcher = new state::ProviderWatcher(ref, this, [this] {
    const auto& assets = m_watcher->watch(comicBookAssetsProvider(m_state->document().projectId));
    // On an update without data the state gets an empty list; the first pass below leaves its list
    // alone in that case.
    m_state->setAssets(assets.hasData() && assets.value ? *assets.value : std::vector<IllustrationAsset>{});
  });
  {
    const auto& assets = m_watcher->watch(comicBookAssetsProvider(m_state->document().projectId));
    if (assets.hasData() && assets.value) m_state->setAssets(*assets.value);
  }

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* column = new QVBoxLayout();
  column->setSpacing(0);
  row->addLayout(column, 1);

  // Top bar: the tool group on the left, the action group on the right.
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("comicTopBar"));
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 4, 8, 4);
  barRow->setSpacing(2);
  // An empty handler, since InstantPopup opens the menu on a press and there is nothing else to
  // run.
  QToolButton* templates = addTool(bar, QStringLiteral("dashboard"), QStringLiteral("Apply panel template"), {});
  auto* templateMenu = new QMenu(templates);
  // The state is the receiver of each entry, so the connection ends with it. The index is captured
  // by value, as the loop variable changes.
  for (int i = 0; i < int(std::size(kTemplateNames)); ++i)
    templateMenu->addAction(QString::fromLatin1(kTemplateNames[i]), s,
                            [s, i] { s->_applyTemplate(ComicPanelTemplate(i)); });
  templates->setMenu(templateMenu);
  templates->setPopupMode(QToolButton::InstantPopup);
  // A checkable button flips itself on a click, before the state has agreed. render then sets the
  // check mark from drawingPanel, so the state has the last word.
  QToolButton* draw = addTool(bar, QStringLiteral("crop_square"), QStringLiteral("Draw panel"), [s] { s->toggleDrawingPanel(); });
  draw->setCheckable(true);
  barRow->addWidget(divider(bar));
  addTool(bar, QStringLiteral("library_add"), QStringLiteral("Add spread"), [s] { s->_addSpread(); });
  addTool(bar, QStringLiteral("note_add"), QStringLiteral("Add page"), [s] { s->_addPage(); });
  addTool(bar, QStringLiteral("auto_awesome"), QStringLiteral("Story assist"),
          [s] { startUserAction(s, QStringLiteral("running Story Assist"), s->_openStoryAssist()); });
  QToolButton* pageActions = addTool(bar, QStringLiteral("more_vert"), QStringLiteral("Page actions"), {});
  auto* pageMenu = new QMenu(pageActions);
  const std::pair<const char*, ComicPageAction> entries[] = {{"Duplicate page", ComicPageAction::duplicate},
                                                             {"Move page earlier", ComicPageAction::moveEarlier},
                                                             {"Move page later", ComicPageAction::moveLater}};
  for (const auto& [label, action] : entries) {
    const ComicPageAction chosen = action;
    pageMenu->addAction(QString::fromLatin1(label), s, [s, chosen] {
      startUserAction(s, QStringLiteral("changing the page"), s->_handlePageAction(chosen));
    });
  }
  pageMenu->addSeparator();
  pageMenu->addAction(QStringLiteral("Delete page"), s, [s] {
    startUserAction(s, QStringLiteral("deleting the page"), s->_handlePageAction(ComicPageAction::remove));
  });
  pageActions->setMenu(pageMenu);
  pageActions->setPopupMode(QToolButton::InstantPopup);
  addTool(bar, QStringLiteral("delete_sweep"), QStringLiteral("Delete selected spread"),
          [s] { startUserAction(s, QStringLiteral("deleting the spread"), s->_deleteSelectedSpread()); });
  barRow->addWidget(divider(bar));
  QToolButton* guides = addTool(bar, QStringLiteral("grid_on"), QStringLiteral("Guides"), [s] { s->toggleGuides(); });
  guides->setCheckable(true);
  barRow->addStretch(1);
  addTool(bar, QStringLiteral("undo"), QStringLiteral("Undo"), [s] { s->_undo(); });
  addTool(bar, QStringLiteral("redo"), QStringLiteral("Redo"), [s] { s->_redo(); });
  // The same from the keyboard anywhere in the studio, held keys repeating; a text field with the
  // focus keeps these keys for its own text.
  const auto keys = [this](std::initializer_list<QKeySequence> sequences, std::function<void()> act) {
    for (const QKeySequence& sequence : sequences) {
      auto* shortcut = new QShortcut(sequence, this);
      shortcut->setContext(Qt::WidgetWithChildrenShortcut);
      shortcut->setAutoRepeat(true);
      connect(shortcut, &QShortcut::activated, this, act);
    }
  };
  // Qt::META is the Windows key, or Control on macOS, where Qt::CTRL stands for Command. Binding
  // both lets either key work on either platform.
  keys({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::META | Qt::Key_Z)}, [s] { s->_undo(); });
  keys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_Z),
        QKeySequence(Qt::CTRL | Qt::Key_Y)},
       [s] { s->_redo(); });
  barRow->addWidget(divider(bar));
  std::vector<QWidget*> publishing = parts->publishingControls ? parts->publishingControls(shared, s, bar)
                                                               : std::vector<QWidget*>{};
  for (std::size_t i = 0; i < publishing.size(); ++i) {
    // Sets a divider before the third control; with two or fewer there is none.
    if (i == 2) barRow->addWidget(divider(bar));
    barRow->addWidget(publishing[i]);
    // Entered by tooltip like the buttons from addTool, so toolButton finds them too. A control
    // with a tooltip already in use would take over that entry.
    if (auto* button = qobject_cast<QToolButton*>(publishing[i])) m_buttons[button->toolTip()] = button;
  }
  barRow->addWidget(divider(bar));
  // Whether to save or to settle a conflict is decided at the click, not when the button is made,
  // because paused can change in between.
  m_save = QuorvantaDialog::actionButton(QStringLiteral("Save"), [s] {
    if (s->paused())
      startUserAction(s, QStringLiteral("resolving the conflict"), s->_resolveConflict());
    else
      startUserAction(s, QStringLiteral("saving the comic"), s->_save());
  });
  m_save->setParent(bar);
  m_save->setObjectName(QStringLiteral("comicSave"));
  SidewaysToolbar::keepWhole(m_save);
  barRow->addWidget(m_save);
  column->addWidget(new SidewaysToolbar(bar, this));
  column->addWidget(divider(this, QFrame::HLine));

  // The status banner.
  m_banner = new QFrame(this);
  m_banner->setObjectName(QStringLiteral("comicStatusBanner"));
  m_banner->setStyleSheet(QStringLiteral("#comicStatusBanner { background: #FCEEEE; }"));
  auto* bannerRow = new QHBoxLayout(m_banner);
  bannerRow->setContentsMargins(12, 6, 12, 6);
  m_bannerText = new QLabel(m_banner);
  m_bannerText->setTextFormat(Qt::PlainText);
  m_bannerText->setWordWrap(true);
  bannerRow->addWidget(m_bannerText, 1);
  // "Retry" is just the first text; render replaces it with the state's bannerAction. The click
  // makes the same choice as the Save button.
  m_bannerAction = QuorvantaDialog::actionButton(QStringLiteral("Retry"), [s] {
    if (s->paused())
      startUserAction(s, QStringLiteral("resolving the conflict"), s->_resolveConflict());
    else
      startUserAction(s, QStringLiteral("saving the comic"), s->_save());
  }, false);
  m_bannerAction->setParent(m_banner);
  bannerRow->addWidget(m_bannerAction);
  column->addWidget(m_banner);

  // The page rail and the canvas area.
  auto* body = new QHBoxLayout();
  body->setSpacing(0);
  ComicPageRail::Callbacks rail;
  rail.onSelectSpread = [s](const ComicBookSpread& spread) { s->chooseSpread(spread); };
  rail.onAddSpread = [s] { s->_addSpread(); };
  rail.onReorder = [s](ComicSpreads reordered) { s->_reorderSpreads(std::move(reordered)); };
  m_rail = new ComicPageRail(m_ref, std::move(rail), this);
  // resizeEvent counts on this width in its sum; change both together.
  m_rail->setFixedWidth(168);
  body->addWidget(m_rail);
  body->addWidget(divider(this));
  auto* area = new QWidget(this);
  area->setObjectName(QStringLiteral("comicCanvasArea"));
  auto* areaColumn = new QVBoxLayout(area);
  areaColumn->setContentsMargins(0, 0, 0, 0);
  auto* first = QuorvantaDialog::actionButton(QStringLiteral("Add first spread"), [s] { s->_addSpread(); });
  first->setParent(area);
  first->setObjectName(QStringLiteral("comicAddFirstSpread"));
  first->setIcon(materialIcon(QStringLiteral("add"), first->palette().color(QPalette::ButtonText), 18));
  m_addFirst = first;
  // The equal stretches above and below centre the button when there is no spread. With a spread
  // the button is hidden and the canvas, at 100 parts of 102, takes nearly the whole height.
  areaColumn->addStretch(1);
  areaColumn->addWidget(first, 0, Qt::AlignHCenter);
  areaColumn->addStretch(1);
  // An empty widget stands in when the parts bring no canvas, so render can show and hide m_canvas
  // without a null check. The inspectors further down are handled the same way.
  m_canvas = parts->canvas ? parts->canvas(s, area) : new QWidget(area);
  areaColumn->addWidget(m_canvas, 100);
  body->addWidget(area, 1);
  column->addLayout(body, 1);

  // The tool rail.
  CreativeGoalsPanelInputs goals;
  goals.documentKind = QStringLiteral("comicBook");
  goals.documentId = m_state->document().id;
  goals.documentLabel = QStringLiteral("Comic Book");
  goals.identityKey = QStringLiteral("comic-book-creative-progress");
  m_panels[QStringLiteral("goals")] = makeCreativeGoalsPanel(ref, goals, this);

  auto* panelsPanel = new QWidget(this);
  auto* panelsColumn = new QVBoxLayout(panelsPanel);
  panelsColumn->setContentsMargins(0, 0, 0, 0);
  auto* listScroll = new QScrollArea(panelsPanel);
  listScroll->setFrameShape(QFrame::NoFrame);
  listScroll->setWidgetResizable(true);
  m_panelList = new QWidget(listScroll);
  m_panelList->setObjectName(QStringLiteral("comicPanelList"));
  // The layout installs itself on m_panelList. renderPanelList casts it back to QVBoxLayout
  // without a check, so it must stay of that type.
  new QVBoxLayout(m_panelList);
  listScroll->setWidget(m_panelList);
  panelsColumn->addWidget(listScroll, 1);
  m_panelDivider = divider(panelsPanel, QFrame::HLine);
  panelsColumn->addWidget(m_panelDivider);
  m_panelInspector = parts->panelInspector ? parts->panelInspector(s, panelsPanel) : new QWidget(panelsPanel);
  // Twice the stretch of the list above, so with an inspector showing, the list gets about a third
  // of the height. When render hides the inspector the list takes it all.
  panelsColumn->addWidget(m_panelInspector, 2);
  m_panels[QStringLiteral("panels")] = panelsPanel;

  m_panels[QStringLiteral("art")] = parts->artPanel ? parts->artPanel(s, this) : centred(QString(), this);
  m_panels[QStringLiteral("lettering")] =
      parts->letteringTools ? parts->letteringTools(s, this) : centred(QString(), this);

  auto* orderPanel = new QWidget(this);
  auto* orderColumn = new QVBoxLayout(orderPanel);
  orderColumn->setContentsMargins(0, 0, 0, 0);
  m_order = new ComicReadingOrderPanel(m_ref, [s](ComicPageData page) { s->_updateReadingOrder(page); }, orderPanel);
  // Shares its place with m_order; render shows one of the two at a time. The text is also
  // replaced there when the page cannot be read.
  m_orderEmpty = centred(QStringLiteral("Select a page."), orderPanel);
  orderColumn->addWidget(m_order, 1);
  orderColumn->addWidget(m_orderEmpty, 1);
  m_panels[QStringLiteral("order")] = orderPanel;

  auto* selectionPanel = new QWidget(this);
  auto* selectionColumn = new QVBoxLayout(selectionPanel);
  selectionColumn->setContentsMargins(0, 0, 0, 0);
  m_elementInspector = parts->elementInspector ? parts->elementInspector(s, selectionPanel) : new QWidget(selectionPanel);
  m_selectionEmpty = centred(QStringLiteral("Select an element."), selectionPanel);
  selectionColumn->addWidget(m_elementInspector, 1);
  selectionColumn->addWidget(m_selectionEmpty, 1);
  m_panels[QStringLiteral("selection")] = selectionPanel;

  // Comes after all the panels are made, since it reads them from m_panels. Asking operator[] for
  // an id not yet entered would hand over a null widget instead of failing.
  m_tools = new EditorRightToolbar(
      ref,
      {{QStringLiteral("goals"), QStringLiteral("Goals & Insights"), QStringLiteral("insights"), m_panels["goals"]},
       {QStringLiteral("panels"), QStringLiteral("Panels"), QStringLiteral("view_quilt"), m_panels["panels"]},
       {QStringLiteral("art"), QStringLiteral("Art"), QStringLiteral("image"), m_panels["art"]},
       {QStringLiteral("lettering"), QStringLiteral("Lettering"), QStringLiteral("chat_bubble_outline"),
        m_panels["lettering"]},
       {QStringLiteral("order"), QStringLiteral("Order"), QStringLiteral("format_list_numbered"), m_panels["order"]},
       {QStringLiteral("selection"), QStringLiteral("Selection"), QStringLiteral("tune"), m_panels["selection"]}},
      this);
  row->addWidget(m_tools);

  // The connection covers later changes; the call after it shows the state as it was loaded. It
  // has to come last, because render uses the widgets made above without checking them.
  connect(m_state, &ComicBookStudioState::changed, this, [this] { render(); });
  render();
}

LoadedComicBookStudio::~LoadedComicBookStudio() {
  // Done while the state still exists, so the registry is not left with a pointer to a deleted
  // object.
  if (m_editors) m_editors->unregisterDirtyAware(m_tabId, m_state);
  // The state goes first, while this view can still show what its closing says.
  disconnect(m_state, nullptr, this, nullptr);
  // Left to Qt, the state would go with the other children in the base destructor, after this
  // class's members are gone. With the connection cut, a change emitted while it closes cannot
  // call render on a half-destroyed state.
  delete m_state;
}

void LoadedComicBookStudio::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The page rail, a canvas of some use and the tool rail with its panel.
  constexpr int kRoomy = 168 + 240 + 370;
  // The limit is 168 + 240 + 370 = 778 pixels: at 777 the view is narrow, at 778 it is not.
  const bool narrow = width() < kRoomy;
  // Closes the tool panel only on the step from roomy to narrow. Going from 800 to 700 closes it;
  // if the user opens it again, going on to 650 leaves it open.
  if (narrow && !m_narrow && m_tools && m_tools->panelVisible()) m_tools->closePanel();
  m_narrow = narrow;
}

// The tooltip is also the key in m_buttons, and render looks buttons up by that text, so a new
// wording must be changed in both places. The bar must have a QHBoxLayout, as the cast below does
// not check. The button is appended, so the order of the calls is the order on screen.
QToolButton* LoadedComicBookStudio::addTool(QWidget* bar, const QString& icon, const QString& tooltip,
                                            std::function<void()> run) {
  QToolButton* button = iconToolButton(themeOf(m_ref), icon, tooltip, 18, bar);
  button->setFixedSize(34, 34);
  if (run) connect(button, &QToolButton::clicked, button, std::move(run));
  static_cast<QHBoxLayout*>(bar->layout())->addWidget(button);
  m_buttons[tooltip] = button;
  return button;
}

QToolButton* LoadedComicBookStudio::toolButton(const QString& tooltip) const {
  const auto found = m_buttons.find(tooltip);
  return found == m_buttons.end() ? nullptr : found->second;
}

QWidget* LoadedComicBookStudio::panel(const QString& id) const {
  const auto found = m_panels.find(id);
  return found == m_panels.end() ? nullptr : found->second;
}

// Reads the state afresh on each call instead of tracking what changed. Setting the check marks
// here does not call the tool handlers back, because those are connected to clicked, which
// setChecked does not emit.
void LoadedComicBookStudio::render() {
  const Theme& theme = themeOf(m_ref);
  const ComicBookStudioState& s = *m_state;
  const bool hasSpread = s._spread() != nullptr;
  const bool hasPage = s._page() != nullptr;
  auto enable = [this](const char* tooltip, bool on) {
    // A tooltip without a button is passed over silently.
    if (QToolButton* b = toolButton(QString::fromLatin1(tooltip))) b->setEnabled(on);
  };
  enable("Draw panel", hasPage);
  enable("Add page", hasSpread);
  enable("Page actions", hasPage);
  enable("Delete selected spread", hasSpread);
  enable("Undo", s.history().canUndo());
  enable("Redo", s.history().canRedo());
  if (QToolButton* draw = toolButton(QStringLiteral("Draw panel"))) {
    draw->setChecked(s.drawingPanel());
    draw->setIcon(materialIcon(s.drawingPanel() ? QStringLiteral("highlight_alt") : QStringLiteral("crop_square"),
                               theme.inkBlack, 18));
  }
  if (QToolButton* guides = toolButton(QStringLiteral("Guides"))) {
    guides->setChecked(s.showGuides());
    guides->setIcon(materialIcon(s.showGuides() ? QStringLiteral("grid_on") : QStringLiteral("grid_off"),
                                 theme.inkBlack, 18));
  }
  m_save->setEnabled(s.saveEnabled());
  m_save->setText(s.saving() ? QStringLiteral("Saving…") : QStringLiteral("Save"));

  m_banner->setVisible(s.status().has_value());
  m_bannerText->setText(s.status().value_or(QString()));
  m_bannerAction->setText(s.bannerAction());

  m_rail->setSpreads(s.spreads(), s.selectedSpreadId());
  m_addFirst->setVisible(!hasSpread);
  m_canvas->setVisible(hasSpread);

  renderPanelList();
  const bool hasPanelData = s._panelData().has_value();
  m_panelDivider->setVisible(hasPanelData);
  m_panelInspector->setVisible(hasPanelData);

  // No page data can mean that no page is chosen or that the chosen one could not be read;
  // pageDataError tells the two apart for the text below.
  const auto pageData = s._pageData();
  m_order->setVisible(pageData.has_value());
  m_orderEmpty->setVisible(!pageData);
  if (pageData) {
    m_order->setPage(*pageData);
  } else {
    const QString error = s.pageDataError();
    m_orderEmpty->setText(error.isEmpty() ? QStringLiteral("Select a page.")
                                          : QStringLiteral("This page could not be read: ") + error);
  }

  const bool hasElement = s._element() != nullptr;
  m_elementInspector->setVisible(hasElement);
  m_selectionEmpty->setVisible(!hasElement);
}

// Lists the page's panels in reading order, with the chosen one highlighted. It works on a copy,
// so the sorting does not touch the page itself.
void LoadedComicBookStudio::renderPanelList() {
  const Theme& theme = themeOf(m_ref);
  ComicBookStudioState* s = m_state;
  std::vector<ComicPanel> panels;
  if (const ComicBookPage* page = s->_page(); page && page->panels) panels = *page->panels;
  // Stable, so panels with the same reading order keep the sequence they have in the page and the
  // rows do not swap places between renders.
  std::stable_sort(panels.begin(), panels.end(),
                   [](const ComicPanel& a, const ComicPanel& b) { return a.readingOrder < b.readingOrder; });
  // Rebuilt only when what it shows changed, so a click on a row is never handled by a deleted row.
  QString key = s->selectedPanelId() ? s->selectedPanelId()->toString() : QString();
  // With panel b chosen out of a and b this gives "b|a:0|b:1". Anything new that a row displays
  // must go into the key as well, or a change of it would not rebuild the list.
  for (const ComicPanel& panel : panels) key += QStringLiteral("|%1:%2").arg(panel.id.toString()).arg(panel.readingOrder);
  // The count lets the first call through: with no panels and no selection the key is empty, just
  // like a key not yet set, and the hint text would not be added.
  if (key == m_panelListKey && m_panelList->layout()->count() > 0) return;
  m_panelListKey = key;
  QLayout* layout = m_panelList->layout();
  // takeAt gives up the layout item but not its widget, so the two are released separately. The
  // stretch at the end is an item without a widget.
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Out of the tree at once (a row may be handling the click that rebuilt the list), deleted later.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  auto* list = static_cast<QVBoxLayout*>(layout);
  if (panels.empty()) {
    list->addWidget(centred(QStringLiteral("Draw a panel or apply a template."), m_panelList), 1);
    return;
  }
  for (std::size_t i = 0; i < panels.size(); ++i) {
    // A copy for the delete handler, which runs long after the local list has ended.
    const ComicPanel panel = panels[i];
    const int n = int(i) + 1;
    auto* row = new PanelRow([s, id = panel.id] { s->choosePanel(id); }, m_panelList);
    row->setObjectName(QStringLiteral("comic-panel-row-") + panel.id.toString());
    const bool selected = s->selectedPanelId() == panel.id;
    row->setProperty("highlighted", selected);
    // PanelRow has no Q_OBJECT, so style sheets know it as a QFrame; that selector is the one that
    // reaches it. QLabel derives from QFrame, so the row's labels match too, while the badge sets
    // a background of its own.
    row->setStyleSheet(selected ? QStringLiteral("PanelRow, QFrame { background: #DCE6FD; border-radius: 6px; }")
                                : QString());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 4, 6, 4);
    auto* badge = new QLabel(QString::number(n), row);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(24, 24);
    badge->setStyleSheet(QStringLiteral("background: #E4E6EE; color: #1B1B21; border-radius: 12px; font-weight: 600;"));
    line->addWidget(badge);
    auto* texts = new QVBoxLayout();
    auto* title = new QLabel(QStringLiteral("Panel %1").arg(n), row);
    title->setStyleSheet(QStringLiteral("color: #1B1B21;"));
    texts->addWidget(title);
    // Reading orders count from 0 and are shown from 1. The title uses the row's place instead, so
    // with orders 0 and 2 the second row reads "Panel 2" over "Reading order 3".
    auto* sub = new QLabel(QStringLiteral("Reading order %1").arg(panel.readingOrder + 1), row);
    sub->setStyleSheet(QStringLiteral("color: #5C5F6E; font-size: 11px;"));
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    auto* remove = new QToolButton(row);
    remove->setIcon(materialIcon(QStringLiteral("delete_outline"), theme.inkBlack, 18));
    remove->setToolTip(QStringLiteral("Delete panel %1").arg(n));
    remove->setAccessibleName(remove->toolTip());
    remove->setAutoRaise(true);
    // The row is the context, so the connection ends with it. The button takes its own mouse
    // release, so deleting a panel does not choose it first.
    connect(remove, &QToolButton::clicked, row,
            [s, panel] { startUserAction(s, QStringLiteral("deleting the panel"), s->_deletePanel(panel)); });
    line->addWidget(remove);
    list->addWidget(row);
  }
  list->addStretch(1);
}

// The loader -------------------------------------------------------------------------------------------

ComicBookStudio::ComicBookStudio(state::Ref& ref, Uuid documentId, QString tabId, WorkspaceEditorRegistry* editors,
                                 QWidget* parent)
    : QWidget(parent), m_ref(&ref), m_documentId(documentId), m_tabId(std::move(tabId)), m_editors(editors) {
  setObjectName(QStringLiteral("comicBookStudio"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // refresh uses m_watcher, so the watcher must exist before the first call, which starts the
  // loads and shows the spinner.
  m_watcher = std::make_unique<state::ProviderWatcher>(ref, this, [this] { refresh(); });
  refresh();
}

ComicBookStudio::~ComicBookStudio() = default;

// Puts `next` in place of the current part. The old one is deleted from the event loop, not in the
// middle of the refresh that replaces it, and a part already on show is left alone.
void ComicBookStudio::showPart(QWidget* next) {
  if (m_current == next) return;
  if (m_current) m_current->deleteLater();
  m_current = next;
  layout()->addWidget(next);
  next->show();
}

void ComicBookStudio::refresh() {
  // Both are watched on every pass, so both loads start together.
  const auto& document = m_watcher->watch(comicBookDocumentProvider(m_documentId));
  const auto& spreads = m_watcher->watch(comicBookSpreadsProvider(m_documentId));
  // The loaded studio is made once; the reloads after its own saves are not adopted.
  if (m_loaded) return;
  // A failure that repeats with the same text keeps the message on screen instead of building a
  // new one.
  auto fail = [this](const QString& text) {
    if (m_message == text) return;
    m_message = text;
    showPart(new WorkspaceTabMessage(themeOf(m_ref), text, this));
  };
  // An empty m_message with a current part means that the spinner is already showing, so it is not
  // restarted on every pass. The message is cleared so that the same failure can be shown again
  // later.
  auto spinner = [this] {
    if (!m_message.isEmpty() || !m_current) {
      m_message.clear();
      showPart(new WorkspaceTabLoading(themeOf(m_ref), this));
    }
  };
  // A value is used even if an error stands beside it; the error counts when there is nothing to
  // show. The document is checked before the spreads, so its failure is the one reported when both
  // fail.
  if (!document.hasValue()) {
    if (document.hasError()) return fail(userFailureText(QStringLiteral("Could not load comic: "), document.error));
    return spinner();
  }
  // The load can succeed and still find no comic: the outer value is the result of the load, the
  // inner one the document itself.
  if (!*document.value) return fail(QStringLiteral("Comic not found."));
  if (!spreads.hasValue()) {
    if (spreads.hasError()) return fail(userFailureText(QStringLiteral("Could not load pages: "), spreads.error));
    return spinner();
  }
  m_message.clear();
  // The constructor takes the document and spreads by value, so the studio edits copies and a
  // later reload cannot change them underneath it. Setting m_loaded makes later passes of refresh
  // return early.
  m_loaded = new LoadedComicBookStudio(*m_ref, **document.value, *spreads.value, m_tabId, m_editors, this);
  showPart(m_loaded);
}

void addComicBookTabContent(WorkspaceTabContentBuilders& builders) {
  // The second function of the tab content is deliberately empty; the studio watches its own
  // providers from its constructor on.
  builders.set(WorkspaceTabKind::comicBook, [](const WorkspaceTabContentContext& context, QWidget* parent) {
    // The studio keeps itself when the tab's records change: it is never rebuilt from a reload.
    return WorkspaceTabContent{new ComicBookStudio(*context.ref, context.targetId, context.tabId, context.editors, parent),
                               [](const WorkspaceTabContentContext&) {}};
  });
}

}  // namespace qv

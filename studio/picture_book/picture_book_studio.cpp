#include "studio/picture_book/picture_book_studio.h"

#include "export/fixed_layout/plain_delta.h"
#include "platform/json/json.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/layout_dialogs.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/editor_right_toolbar/editor_right_toolbar.h"
#include "studio/components/snack_bar_host.h"
#include "studio/components/workspace_tabs/workspace_tab_opener.h"
#include "studio/components/workspace_tabs/workspace_tab_widgets.h"
#include "studio/providers/clock_provider.h"
#include "studio/providers/picture_book_providers.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace picture_book_studio {
namespace {

QCoro::Task<bool> confirmElementDelete(QPointer<QWidget> anchor) {
  if (!anchor) co_return false;
  co_return co_await ConfirmDeleteDialog::run(anchor, QStringLiteral("Delete page element?"),
                                              QStringLiteral("This element will be removed from the page."));
}

QCoro::Task<bool> confirmPageDelete(QPointer<QWidget> anchor) {
  if (!anchor) co_return false;
  co_return co_await ConfirmDeleteDialog::run(anchor, QStringLiteral("Delete this page?"),
                                              QStringLiteral("The page and everything on it will be removed."),
                                              QStringLiteral("Delete page"));
}

QCoro::Task<std::optional<QString>> askConflict(QPointer<QWidget> anchor) {
  return askLayoutConflict(anchor,
                           QStringLiteral("Another editor saved this picture book. Reload their version, or keep your "
                                          "local layout and overwrite it."),
                           QStringLiteral("pictureBookConflictDialog"));
}

// The selected spread's pages side by side in the book's proportions, each element as its outline
// and a text block with its text; a click on a page selects it.
class SpreadOutline : public QWidget {
 public:
  explicit SpreadOutline(PictureBookStudioState* state, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("pictureBookSpreadOutline"));
    setMinimumSize(320, 240);
  }
  bool showGuides = true;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& [rect, page] : pageRects()) {
      painter.fillRect(rect, QColor(page->backgroundColor));
      const bool selected = m_state->selectedPageId() == page->id;
      painter.setPen(QPen(selected ? QuorvantaColors::interfaceBlue : QColor(0x8e, 0x90, 0x9c), selected ? 2 : 1));
      painter.drawRect(rect);
      const PictureBookDocument& d = m_state->document();
      if (showGuides && d.safeMarginPt > 0 && d.trimWidthPt > 0) {
        const double m = d.safeMarginPt / d.trimWidthPt * rect.width();
        painter.setPen(QPen(QColor(0x5b, 0x8d, 0xef), 1, Qt::DashLine));
        painter.drawRect(rect.adjusted(m, m, -m, -m));
      }
      for (const PictureBookPageElement& e : page->elements.value_or(std::vector<PictureBookPageElement>{})) {
        const Json g = parseJson(e.geometryJson.toUtf8());
        if (!g.is_object()) continue;
        auto num = [&](const char* key) { return g.contains(key) && g[key].is_number() ? g[key].get<double>() : 0.0; };
        const QRectF box(rect.x() + num("x") * rect.width(), rect.y() + num("y") * rect.height(),
                         num("width") * rect.width(), num("height") * rect.height());
        painter.setPen(QPen(QColor(0x46, 0x48, 0x54), 1, e.type == QStringLiteral("text") ? Qt::SolidLine : Qt::DotLine));
        painter.drawRect(box);
        if (e.type != QStringLiteral("text")) continue;
        const Json payload = parseJson(e.payloadJson.toUtf8());
        const QString delta = payload.is_object() && payload.contains("delta") && payload["delta"].is_string()
                                  ? QString::fromStdString(payload["delta"].get<std::string>())
                                  : QStringLiteral("[]");
        painter.setPen(QuorvantaColors::inkBlack);
        painter.drawText(box.adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, plainDelta(delta));
      }
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    for (const auto& [rect, page] : pageRects())
      if (rect.contains(event->position())) {
        m_state->_selectPageById(page->id);
        return;
      }
  }

 private:
  std::vector<std::pair<QRectF, const PictureBookPage*>> pageRects() const {
    std::vector<std::pair<QRectF, const PictureBookPage*>> out;
    const PictureBookSpread* spread = m_state->_selectedSpread();
    if (!spread || !spread->pages || spread->pages->empty()) return out;
    std::vector<const PictureBookPage*> pages;
    for (const PictureBookPage& p : *spread->pages) pages.push_back(&p);
    std::stable_sort(pages.begin(), pages.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
    const PictureBookDocument& d = m_state->document();
    const double aspect = d.trimHeightPt > 0 ? d.trimWidthPt / d.trimHeightPt : 1.0;
    const double margin = 24;
    const double height = std::min(height_() - 2 * margin, (width() - 2 * margin) / (aspect * double(pages.size())));
    const double pageWidth = height * aspect;
    double x = (width() - pageWidth * double(pages.size())) / 2;
    for (const PictureBookPage* p : pages) {
      out.emplace_back(QRectF(x, (height_() - height) / 2, pageWidth, height), p);
      x += pageWidth;
    }
    return out;
  }
  double height_() const { return double(height()); }

  PictureBookStudioState* m_state;
};

QString errorText(const std::exception_ptr& error) { return describeException(error); }

}  // namespace
}  // namespace picture_book_studio

using namespace picture_book_studio;

// The loaded studio --------------------------------------------------------------------------------

LoadedPictureBookStudio::LoadedPictureBookStudio(state::Ref& ref, PictureBookDocument document,
                                                 PictureBookSpreads spreads, std::vector<IllustrationAsset> assets,
                                                 QString tabId, WorkspaceEditorRegistry* editors, QWidget* parent)
    : QWidget(parent), m_tabId(std::move(tabId)), m_editors(editors) {
  setObjectName(QStringLiteral("loadedPictureBookStudio"));
  const auto opener = ref.read(workspaceTabOpenerProvider);
  PictureBookPageSelection* selection = opener ? opener->pictureBookPageSelection(document.id) : nullptr;
  PictureBookStudioQuestions questions;
  const QPointer<QWidget> anchor(this);
  questions.confirmElementDelete = [anchor] { return confirmElementDelete(anchor); };
  questions.confirmPageDelete = [anchor] { return confirmPageDelete(anchor); };
  questions.resolveConflict = [anchor] { return askConflict(anchor); };
  questions.notify = [anchor](const QString& text) {
    if (anchor) SnackBarHost::showMessage(anchor, text);
  };
  m_state = new PictureBookStudioState(ref, *ref.read(clockProvider), std::move(document), std::move(spreads),
                                       selection, std::move(questions), this);
  m_state->setAssets(std::move(assets));
  if (m_editors) m_editors->registerDirtyAware(m_tabId, m_state);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* column = new QVBoxLayout();
  column->setSpacing(0);
  row->addLayout(column, 1);

  auto* toolbar = new QWidget(this);
  toolbar->setObjectName(QStringLiteral("pictureBookToolbar"));
  auto* bar = new QHBoxLayout(toolbar);
  bar->setContentsMargins(12, 6, 12, 6);
  auto* titleBlock = new QVBoxLayout();
  m_title = new QLabel(toolbar);
  m_title->setTextFormat(Qt::PlainText);
  QFont titleFont = m_title->font();
  titleFont.setWeight(QFont::DemiBold);
  m_title->setFont(titleFont);
  m_status = new QLabel(toolbar);
  m_status->setObjectName(QStringLiteral("pictureBookStatus"));
  m_status->setTextFormat(Qt::PlainText);
  m_title->setMinimumWidth(180);
  m_status->setMinimumWidth(180);
  titleBlock->addWidget(m_title);
  titleBlock->addWidget(m_status);
  bar->addLayout(titleBlock);
  bar->addStretch(1);
  auto divider = [&] {
    auto* line = new QFrame(toolbar);
    line->setFrameShape(QFrame::VLine);
    bar->addWidget(line);
  };
  PictureBookStudioState* s = m_state;
  addTool(toolbar, QStringLiteral("undo"), QStringLiteral("Undo"), [s] { s->_undo(); });
  addTool(toolbar, QStringLiteral("redo"), QStringLiteral("Redo"), [s] { s->_redo(); });
  divider();
  addTool(toolbar, QStringLiteral("text_fields"), QStringLiteral("Add text"), [s] { s->_addText(); });
  addTool(toolbar, QStringLiteral("auto_awesome"), QStringLiteral("Story assist"), [this] { notAvailable(QStringLiteral("Story Assist")); });
  divider();
  const std::pair<const char*, const char*> zooms[] = {{"zoom_out", "Zoom out"}, {"fit_screen", "Reset zoom"}, {"zoom_in", "Zoom in"}};
  for (const auto& [icon, zoom] : zooms)
    addTool(toolbar, QString::fromLatin1(icon), QString::fromLatin1(zoom),
            [this] { notAvailable(QStringLiteral("Zooming the page canvas")); });
  addTool(toolbar, QStringLiteral("grid_on"), QStringLiteral("Hide safe-area guides"), [this] {
    m_showGuides = !m_showGuides;
    render();
  });
  divider();
  const std::pair<const char*, const char*> settings[] = {{"settings", "Book settings"},
                                                          {"menu_book", "Publication settings"},
                                                          {"accessibility_new", "Accessibility audit"},
                                                          {"auto_stories", "Print cover"}};
  for (const auto& [icon, entry] : settings) {
    const QString what = QString::fromLatin1(entry);
    addTool(toolbar, QString::fromLatin1(icon), what, [this, what] { notAvailable(what); });
  }
  divider();
  addTool(toolbar, QStringLiteral("note_add"), QStringLiteral("Add page to this spread"), [s] { s->_addPage(); });
  addTool(toolbar, QStringLiteral("delete_outline"), QStringLiteral("Delete selected page"), [s] {
    startUserAction(s, QStringLiteral("deleting the page"), s->_deleteSelectedPage());
  });
  QToolButton* spreadMenu = addTool(toolbar, QStringLiteral("library_add"), QStringLiteral("Add spread"), {});
  auto* menu = new QMenu(spreadMenu);
  menu->addAction(QStringLiteral("One-page spread"), s, [s] { s->_addSpread(1); });
  menu->addAction(QStringLiteral("Facing pages"), s, [s] { s->_addSpread(2); });
  menu->addAction(QStringLiteral("Three-page spread"), s, [s] { s->_addSpread(3); });
  spreadMenu->setMenu(menu);
  spreadMenu->setPopupMode(QToolButton::InstantPopup);
  divider();
  addTool(toolbar, QStringLiteral("visibility"), QStringLiteral("Preview picture book"),
          [this] { notAvailable(QStringLiteral("Picture book previews")); });
  addTool(toolbar, QStringLiteral("ios_share"), QStringLiteral("Export picture book"),
          [this] { notAvailable(QStringLiteral("Picture book exports")); });
  divider();
  m_save = QuorvantaDialog::actionButton(QStringLiteral("Save"), [s] {
    if (s->conflict())
      startUserAction(s, QStringLiteral("resolving the conflict"), s->_resolveConflict());
    else
      startUserAction(s, QStringLiteral("saving the picture book"), s->_save());
  });
  m_save->setParent(toolbar);
  m_save->setObjectName(QStringLiteral("pictureBookSave"));
  bar->addWidget(m_save);
  column->addWidget(toolbar);

  auto* body = new QHBoxLayout();
  body->setSpacing(0);
  auto* railColumn = new QVBoxLayout();
  auto* railTitle = new QLabel(QStringLiteral("PAGES"), this);
  railColumn->addWidget(railTitle);
  m_rail = new QListWidget(this);
  m_rail->setObjectName(QStringLiteral("pictureBookSpreadRail"));
  m_rail->setFixedWidth(180);
  connect(m_rail, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int row = m_rail->row(item);
    if (row >= 0 && std::size_t(row) < m_state->spreads().size()) m_state->_selectSpread(m_state->spreads()[std::size_t(row)]);
  });
  railColumn->addWidget(m_rail, 1);
  auto* addSpread = QuorvantaDialog::actionButton(QStringLiteral("Add spread"), [s] { s->_addSpread(1); }, false);
  addSpread->setParent(this);
  railColumn->addWidget(addSpread);
  body->addLayout(railColumn);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::VLine);
  body->addWidget(line);

  m_canvasArea = new QWidget(this);
  auto* canvas = new QVBoxLayout(m_canvasArea);
  m_outline = new SpreadOutline(m_state, m_canvasArea);
  canvas->addWidget(m_outline, 1);
  m_empty = new QWidget(m_canvasArea);
  m_empty->setObjectName(QStringLiteral("pictureBookEmpty"));
  auto* empty = new QVBoxLayout(m_empty);
  empty->addStretch(1);
  auto* emptyText = new QLabel(QStringLiteral("This book has no pages yet."), m_empty);
  emptyText->setAlignment(Qt::AlignCenter);
  empty->addWidget(emptyText);
  auto* first = QuorvantaDialog::actionButton(QStringLiteral("Add the first spread"), [s] { s->_addSpread(1); });
  first->setParent(m_empty);
  first->setObjectName(QStringLiteral("pictureBookAddFirstSpread"));
  empty->addWidget(first, 0, Qt::AlignHCenter);
  empty->addStretch(1);
  canvas->addWidget(m_empty, 1);
  body->addWidget(m_canvasArea, 1);
  column->addLayout(body, 1);

  auto panelText = [this](const QString& text) {
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return QPointer<QWidget>(label);
  };
  m_tools = new EditorRightToolbar(
      ref,
      {{QStringLiteral("goals"), QStringLiteral("Goals & Insights"), QStringLiteral("insights"), panelText(QStringLiteral("Loading goals…"))},
       {QStringLiteral("illustrations"), QStringLiteral("Illustrations"), QStringLiteral("image"),
        panelText(QStringLiteral("The illustration library is not available yet."))},
       {QStringLiteral("selection"), QStringLiteral("Selection"), QStringLiteral("tune"),
        panelText(QStringLiteral("Select an illustration or text block to edit its layer."))},
       {QStringLiteral("references"), QStringLiteral("References"), QStringLiteral("style"),
        panelText(QStringLiteral("Visual references are not available yet."))}},
      this);
  row->addWidget(m_tools);

  connect(m_state, &PictureBookStudioState::changed, this, [this] { render(); });
  render();
}

LoadedPictureBookStudio::~LoadedPictureBookStudio() {
  if (m_editors) m_editors->unregisterDirtyAware(m_tabId, m_state);
}

QToolButton* LoadedPictureBookStudio::addTool(QWidget* row, const QString& icon, const QString& tooltip,
                                              std::function<void()> run) {
  auto* button = new QToolButton(row);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setIcon(materialIcon(icon, QuorvantaColors::inkBlack, 18));
  button->setFixedSize(34, 34);
  button->setAutoRaise(true);
  if (run) connect(button, &QToolButton::clicked, button, std::move(run));
  static_cast<QHBoxLayout*>(row->layout())->addWidget(button);
  m_buttons.push_back(button);
  return button;
}

QToolButton* LoadedPictureBookStudio::toolButton(const QString& tooltip) const {
  for (QToolButton* b : m_buttons)
    if (b->toolTip() == tooltip || b->accessibleName() == tooltip) return b;
  return nullptr;
}

void LoadedPictureBookStudio::notAvailable(const QString& what) {
  SnackBarHost::showMessage(this, what + QStringLiteral(" is not available yet."));
}

void LoadedPictureBookStudio::takeReload(PictureBookDocument document, PictureBookSpreads spreads) {
  m_state->takeReload(std::move(document), std::move(spreads));
}

void LoadedPictureBookStudio::render() {
  const PictureBookStudioState& s = *m_state;
  m_title->setText(s.document().title);
  m_status->setText(s.statusLine());
  m_status->setStyleSheet(s.status() ? QStringLiteral("color: #B3261E; font-size: 12px;")
                                     : QStringLiteral("color: #5C5F6E; font-size: 12px;"));
  m_save->setText(s.saveButtonLabel());
  m_save->setEnabled(s.saveButtonEnabled());
  const bool hasSpread = s._selectedSpread() != nullptr;
  const bool hasPage = s._selectedPage() != nullptr;
  if (auto* b = toolButton(QStringLiteral("Undo"))) b->setEnabled(s.history().canUndo());
  if (auto* b = toolButton(QStringLiteral("Redo"))) b->setEnabled(s.history().canRedo());
  if (auto* b = toolButton(QStringLiteral("Add text"))) b->setEnabled(hasPage);
  if (auto* b = toolButton(QStringLiteral("Delete selected page"))) b->setEnabled(hasPage);
  if (auto* b = toolButton(QStringLiteral("Add page to this spread"))) b->setEnabled(hasSpread);
  for (const char* guides : {"Hide safe-area guides", "Show guides"})
    if (auto* b = toolButton(QString::fromLatin1(guides))) {
      b->setToolTip(m_showGuides ? QStringLiteral("Hide safe-area guides") : QStringLiteral("Show guides"));
      b->setIcon(materialIcon(m_showGuides ? QStringLiteral("grid_on") : QStringLiteral("grid_off"),
                              QuorvantaColors::inkBlack, 18));
    }
  static_cast<SpreadOutline*>(m_outline)->showGuides = m_showGuides;

  m_rail->clear();
  int row = 0;
  for (const PictureBookSpread& spread : s.spreads()) {
    const std::size_t pages = spread.pages ? spread.pages->size() : 0;
    m_rail->addItem(QStringLiteral("Spread %1 · %2 page%3").arg(++row).arg(pages).arg(pages == 1 ? "" : "s"));
    if (s._selectedSpread() && s._selectedSpread()->id == spread.id) m_rail->setCurrentRow(row - 1);
  }
  m_outline->setVisible(hasSpread);
  m_empty->setVisible(!hasSpread);
  m_outline->update();
}

// The loader ---------------------------------------------------------------------------------------

PictureBookStudio::PictureBookStudio(state::Ref& ref, Uuid documentId, QString tabId, WorkspaceEditorRegistry* editors,
                                     QWidget* parent)
    : QWidget(parent), m_ref(&ref), m_documentId(documentId), m_tabId(std::move(tabId)), m_editors(editors) {
  setObjectName(QStringLiteral("pictureBookStudio"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_watcher = std::make_unique<state::ProviderWatcher>(ref, this, [this] { refresh(); });
  refresh();
}

PictureBookStudio::~PictureBookStudio() = default;

QString PictureBookStudio::message() const { return m_message; }

void PictureBookStudio::showPart(QWidget* next) {
  if (m_current == next) return;
  if (m_current) m_current->deleteLater();
  m_current = next;
  layout()->addWidget(next);
  next->show();
}

void PictureBookStudio::refresh() {
  const auto& document = m_watcher->watch(pictureBookDocumentProvider(m_documentId));
  const auto& spreads = m_watcher->watch(pictureBookSpreadsProvider(m_documentId));
  if (m_loaded) {
    const auto& assets = m_watcher->watch(pictureBookAssetsProvider(m_loaded->state().document().projectId));
    if (assets.hasData()) m_loaded->state().setAssets(*assets.value);
    // A reload keeps the studio on screen; a newly loaded spread list goes to it once it arrives.
    if (spreads.isLoading()) m_spreadsReloading = true;
    if (m_spreadsReloading && spreads.hasData() && document.hasData() && *document.value) {
      m_spreadsReloading = false;
      m_loaded->takeReload(**document.value, *spreads.value);
    }
    return;
  }
  auto fail = [this](const QString& text) {
    m_message = text;
    showPart(new WorkspaceTabMessage(text, this));
  };
  if (!document.hasValue()) {
    if (document.hasError()) return fail(QStringLiteral("Could not load the book: ") + errorText(document.error));
    m_message.clear();
    return showPart(new WorkspaceTabLoading(this));
  }
  if (!*document.value) return fail(QStringLiteral("This picture book no longer exists."));
  if (!spreads.hasValue()) {
    if (spreads.hasError()) return fail(QStringLiteral("Could not load the pages: ") + errorText(spreads.error));
    return showPart(new WorkspaceTabLoading(this));
  }
  const auto& assets = m_watcher->watch(pictureBookAssetsProvider((*document.value)->projectId));
  if (!assets.hasValue()) {
    if (assets.hasError()) return fail(QStringLiteral("Could not load illustrations: ") + errorText(assets.error));
    return showPart(new WorkspaceTabLoading(this));
  }
  m_message.clear();
  m_loaded = new LoadedPictureBookStudio(*m_ref, **document.value, *spreads.value, *assets.value, m_tabId, m_editors, this);
  showPart(m_loaded);
}

void addPictureBookTabContent(WorkspaceTabContentBuilders& builders) {
  builders.set(WorkspaceTabKind::pictureBook, [](const WorkspaceTabContentContext& context, QWidget* parent) {
    return WorkspaceTabContent{new PictureBookStudio(*context.ref, context.targetId, context.tabId, context.editors, parent),
                               {}};
  });
}

}  // namespace qv

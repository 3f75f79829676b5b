/*
 * Shows the plot grid as one painted canvas in a scroll area and runs the edits started from it.
 * The view's build() reads the watched providers, chooses between a message, a spinner and the
 * grid, and hands the canvas its own copies of the lists. The canvas measures and paints them and
 * reports a click or key press as a row and column, which the view looks up in its lists, so both
 * must hold the same order. Each edit then runs as a coroutine that asks in a dialog, writes, and
 * asks again if a save failed.
 */
#include "studio/planning/plot_grid/plot_grid_view.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "platform/state/ref.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/components/word_wrap.h"
#include "studio/planning/plot_grid/plot_grid_dialogs.h"
#include "studio/planning/plot_grid/plot_thread_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "platform/text/font_size.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace plot_grid_view {
namespace {

constexpr int kPadding = 12;
constexpr int kBarWidth = 4;
// 170 - 24 - 4 - 8 leaves 134 pixels for a name. paintEvent cuts the same insets from the cell, so
// lines counted for this width also fit when painted; change both together.
constexpr int kNameWidth = plot_grid::kThreadColumnWidth - 2 * kPadding - kBarWidth - 8;
constexpr int kNoteWidth = plot_grid::kSceneColumnWidth - 2 * kPadding;
// Word widths are kept across rebuilds (a write changes a few words at most) until this many distinct
// words were measured; then the next build starts afresh.
constexpr std::size_t kWordCacheLimit = 40000;

QFont boldFont(QFont font) {
  font.setBold(true);
  return font;
}

QColor tinted(const QColor& color, double opacity) {
  QColor c = color;
  c.setAlphaF(float(c.alphaF() * opacity));
  return c;
}

}  // namespace
}  // namespace plot_grid_view

using namespace plot_grid_view;

// ---- canvas ----

PlotGridCanvas::PlotGridCanvas(state::Ref& ref, QWidget* parent) : QWidget(parent), m_ref(ref.shared_from_this()) {
  setObjectName(QStringLiteral("plotGridCanvas"));
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background before painting, so paintEvent has to cover the whole dirty
  // rectangle itself, which its first white fill does.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

PlotGridCanvas::~PlotGridCanvas() = default;

// Replaces everything the canvas shows. The lists are stored first, because the colours, the line
// counts and the row heights are worked out from the members, and the size at the end depends on
// those heights.
void PlotGridCanvas::setGrid(std::vector<_SceneCol> columns, std::vector<PlotThread> threads,
                             QHash<plot_grid::CellKey, PlotThreadCell> cells) {
  m_columns = std::move(columns);
  m_threads = std::move(threads);
  m_cells = std::move(cells);
  m_colors.clear();
  const QColor accent = themeOf(m_ref).accent;
  // One colour for each thread at the same index, with the theme's accent where the thread has no
  // readable colour.
  for (const PlotThread& thread : m_threads) m_colors.push_back(plot_grid::parseColor(thread.color).value_or(accent));
  const QFont noteFont = font();
  const QFont nameFont = boldFont(font());
  auto keep = [](std::unique_ptr<WordWrap>& wrap, const QFont& font) {
    // A kept wrap is valid for one font only, so a changed font replaces it just as a full word
    // cache does.
    if (!wrap || wrap->font() != font || wrap->wordCount() > kWordCacheLimit) wrap = std::make_unique<WordWrap>(font);
  };
  keep(m_noteWrap, noteFont);
  keep(m_nameWrap, nameFont);
  // Every name's and note's lines are counted in one go (the words not seen before measured together),
  // then each row takes its tallest cell's height. The lines themselves are built when a cell is painted.
  std::vector<QStringView> names;
  // These views point into the strings held by m_threads and m_cells, so neither may be changed
  // until the counts are taken and looked up below.
  std::vector<QStringView> notes;
  names.reserve(m_threads.size());
  notes.reserve(m_threads.size() * m_columns.size());
  for (const PlotThread& thread : m_threads) {
    names.push_back(thread.name);
    for (const _SceneCol& column : m_columns) {
      const auto found = m_cells.constFind(plot_grid::cellKey(thread.id, column.scene.id));
      if (found != m_cells.constEnd() && !found->note.isEmpty()) notes.push_back(found->note);
    }
  }
  const std::vector<int> nameLines = m_nameWrap->lineCounts(names, kNameWidth, plot_grid::kThreadNameMaxLines);
  const std::vector<int> noteLines = m_noteWrap->lineCounts(notes, kNoteWidth, plot_grid::kNoteMaxLines);
  // The counts by the text they were counted for (a string's characters, shared by its copies): the
  // heights below ask for the very same strings.
  QHash<const QChar*, int> nameLinesOf;
  QHash<const QChar*, int> noteLinesOf;
  nameLinesOf.reserve(qsizetype(names.size()));
  noteLinesOf.reserve(qsizetype(notes.size()));
  // names[i] and nameLines[i] belong together by position. Strings that share their characters
  // also share an entry, which does no harm because equal text at one width has one count.
  for (std::size_t i = 0; i < names.size(); ++i) nameLinesOf.insert(names[i].data(), nameLines[i]);
  for (std::size_t i = 0; i < notes.size(); ++i) noteLinesOf.insert(notes[i].data(), noteLines[i]);
  const int nameLine = QFontMetrics(nameFont).lineSpacing();
  const int noteLine = QFontMetrics(noteFont).lineSpacing();
  m_rowHeights = plot_grid::rowHeights(m_threads, m_columns, m_cells, [&](const QString& text, bool isName) {
    const QHash<const QChar*, int>& counts = isName ? nameLinesOf : noteLinesOf;
    const auto counted = counts.constFind(QStringView(text).data());
    // A text not found by its address is measured on its own, so the height does not depend on the
    // lookup succeeding.
    const int lines = counted != counts.constEnd()
                          ? *counted
                          : isName ? m_nameWrap->lineCount(text, kNameWidth, plot_grid::kThreadNameMaxLines)
                                   : m_noteWrap->lineCount(text, kNoteWidth, plot_grid::kNoteMaxLines);
    // With a line spacing of 17, five note lines need 85 + 24 = 109 pixels and set the row's
    // height, while two need 58 and leave it at the minimum of 74.
    return lines * (isName ? nameLine : noteLine) + 2 * kPadding;
  });
  // Focus on row 5 moves to row 2 and its name cell when three threads remain. With no threads the
  // row becomes 0, which is why users of m_focus check for an empty list first.
  if (m_focus.first >= int(m_threads.size())) m_focus = {std::max(0, int(m_threads.size()) - 1), -1};
  // Without columns this gives -1, the thread name's column.
  if (m_focus.second >= int(m_columns.size())) m_focus.second = int(m_columns.size()) - 1;
  updateGeometry();
  // The scroll area does not resize its widget, so the canvas must take its new size itself for
  // the scroll range to follow the content.
  resize(sizeHint());
  update();
}

// The full content size, not a wish: setGrid applies it directly. Three scenes give a width of 170
// + 3 * 190 = 740.
QSize PlotGridCanvas::sizeHint() const {
  int height = headerHeight();
  for (int h : m_rowHeights) height += h;
  return {plot_grid::kThreadColumnWidth + plot_grid::kSceneColumnWidth * int(m_columns.size()), height};
}

// Column -1 is the thread column at x 0; column 2 starts at 170 + 2 * 190 = 550.
int PlotGridCanvas::columnX(int column) const {
  return column < 0 ? 0 : plot_grid::kThreadColumnWidth + column * plot_grid::kSceneColumnWidth;
}

// Row -1 is the header and column -1 the thread column, so (-1, -1) is the corner. Rows differ in
// height, so the top is found by adding up the rows above; the row must be below the size of
// m_rowHeights.
QRect PlotGridCanvas::cellRect(int row, int column) const {
  int y = 0;
  int height = headerHeight();
  if (row >= 0) {
    y = headerHeight();
    for (int r = 0; r < row; ++r) y += m_rowHeights[std::size_t(r)];
    height = m_rowHeights[std::size_t(row)];
  }
  const int width = column < 0 ? plot_grid::kThreadColumnWidth : plot_grid::kSceneColumnWidth;
  return {columnX(column), y, width, height};
}

QColor PlotGridCanvas::threadColor(int row) const { return m_colors.at(std::size_t(row)); }

void PlotGridCanvas::paintEvent(QPaintEvent* event) {
  const Theme& theme = themeOf(m_ref);
  QPainter p(this);
  const QRect dirty = event->rect();
  p.fillRect(dirty, Qt::white);
  const QColor border = tinted(theme.softInk, 0.25);
  const QFont noteFont = font();
  const QFont nameFont = boldFont(font());
  QFont smallFont = font();
  smallFont = scaledFont(smallFont, 0.85);
  // Only the right and bottom edges are drawn, so neighbouring cells do not double the line
  // between them. It runs after a cell's fill, which would otherwise cover it.
  auto drawBorders = [&](const QRect& r) {
    p.setPen(border);
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
  };
  auto drawLines = [&](const QStringList& lines, const QFont& f, const QRect& area, const QColor& color) {
    p.setFont(f);
    p.setPen(color);
    const QFontMetrics metrics(f);
    const int total = int(lines.size()) * metrics.lineSpacing();
    // Centres the block of lines: two lines of 17 in a 74 pixel cell start (74 - 34) / 2 = 20
    // pixels down.
    int y = area.top() + (area.height() - total) / 2;
    for (const QString& line : lines) {
      p.drawText(QRect(area.left(), y, area.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += metrics.lineSpacing();
    }
  };
  // Only columns touching the dirty rectangle are painted. A left edge at 400 gives (400 - 170) /
  // 190 = 1; an edge inside the thread column gives 0.
  const int firstColumn = std::max(0, (dirty.left() - plot_grid::kThreadColumnWidth) / plot_grid::kSceneColumnWidth);
  // Without scenes this is -1, so the column loops do not run.
  const int lastColumn = std::min(int(m_columns.size()) - 1,
                                  (dirty.right() - plot_grid::kThreadColumnWidth) / plot_grid::kSceneColumnWidth);

  // Header.
  if (dirty.top() < headerHeight()) {
    const QRect corner = cellRect(-1, -1);
    drawLines({QStringLiteral("THREADS")}, boldFont(smallFont), corner.adjusted(kPadding, 0, -kPadding, 0),
              theme.softInk);
    drawBorders(corner);
    for (int c = firstColumn; c <= lastColumn; ++c) {
      const QRect r = cellRect(-1, c);
      const QRect text = r.adjusted(kPadding, 0, -kPadding, 0);
      const QString title = QFontMetrics(nameFont).elidedText(m_columns[std::size_t(c)].scene.title, Qt::ElideRight, text.width());
      const QString chapter =
          QFontMetrics(smallFont).elidedText(m_columns[std::size_t(c)].chapterTitle, Qt::ElideRight, text.width());
      const int line1 = QFontMetrics(nameFont).lineSpacing();
      const int line2 = QFontMetrics(smallFont).lineSpacing();
      // The title and the chapter line use different fonts, so their two spacings are added up to
      // centre them as a pair.
      const int top = r.top() + (r.height() - line1 - line2) / 2;
      p.setFont(nameFont);
      p.setPen(theme.ink);
      p.drawText(QRect(text.left(), top, text.width(), line1), Qt::AlignLeft | Qt::AlignVCenter, title);
      p.setFont(smallFont);
      p.setPen(theme.softInk);
      p.drawText(QRect(text.left(), top + line1, text.width(), line2), Qt::AlignLeft | Qt::AlignVCenter, chapter);
      drawBorders(r);
    }
  }

  // Rows.
  int y = headerHeight();
  const QPixmap plus = materialIconPixmap(QStringLiteral("add"), tinted(theme.softInk, 0.35), 18);
  for (int row = 0; row < int(m_threads.size()); ++row) {
    const int height = m_rowHeights[std::size_t(row)];
    // Rows run downwards, so once one starts below the dirty rectangle the rest do too.
    if (y > dirty.bottom()) break;
    // Rows wholly above the dirty rectangle are skipped, but their height must still be added to y
    // below.
    if (y + height >= dirty.top()) {
      const PlotThread& thread = m_threads[std::size_t(row)];
      const QColor color = m_colors[std::size_t(row)];
      const QRect own = cellRect(row, -1);
      p.fillRect(own, tinted(color, 0.08));
      p.fillRect(QRect(own.left() + kPadding, own.center().y() - 12, kBarWidth, 24), color);
      const QRect nameArea = own.adjusted(kPadding + kBarWidth + 8, 0, -kPadding, 0);
      // Lines are built here, for rows being painted, with the width and line limit that setGrid
      // counted with; other values would not match the row's height.
      drawLines(m_nameWrap->lines(thread.name, kNameWidth, plot_grid::kThreadNameMaxLines), nameFont, nameArea,
                theme.ink);
      drawBorders(own);
      for (int c = firstColumn; c <= lastColumn; ++c) {
        const QRect r(columnX(c), y, plot_grid::kSceneColumnWidth, height);
        const auto found = m_cells.constFind(plot_grid::cellKey(thread.id, m_columns[std::size_t(c)].scene.id));
        // An empty note is drawn like a missing cell, with the plus sign, just as it is left out
        // of the row heights.
        if (found != m_cells.constEnd() && !found->note.isEmpty()) {
          p.fillRect(r, tinted(color, 0.05));
          const QRect area = r.adjusted(kPadding, 0, -kPadding, 0);
          drawLines(m_noteWrap->lines(found->note, kNoteWidth, plot_grid::kNoteMaxLines), noteFont, area,
                    theme.ink);
        } else {
          // Half of the 18 pixel icon is taken off to centre it vertically.
          p.drawPixmap(r.left() + kPadding, r.center().y() - 9, plus);
        }
        drawBorders(r);
      }
    }
    y += height;
  }

  // The focused cell, while the grid has the keyboard.
  if (hasFocus() && !m_threads.empty()) {
    QPen pen(theme.accent, 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Drawn last so that no cell covers it. The inset keeps the two pixel stroke inside the cell,
    // clear of the border lines on its right and bottom.
    p.drawRect(cellRect(m_focus.first, m_focus.second).adjusted(1, 1, -2, -2));
  }
}

// Shared by mouse and keyboard. The focus moves before the signal goes out, so the cell is already
// marked when the view answers; column -1 asks for the thread, a scene column for its note.
void PlotGridCanvas::activate(int row, int column) {
  if (row < 0 || row >= int(m_threads.size())) return;
  m_focus = {row, column};
  update();
  if (column < 0) {
    emit threadRequested(row);
  } else if (column < int(m_columns.size())) {
    emit cellRequested(row, column);
  }
}

void PlotGridCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  // The header has no action, and a press on it leaves the focus where it was.
  if (at.y() < headerHeight()) return;
  int y = headerHeight();
  for (int row = 0; row < int(m_threads.size()); ++row) {
    const int height = m_rowHeights[std::size_t(row)];
    if (at.y() < y + height) {
      // The thread column needs its own test because integer division rounds towards zero: x 100
      // would give (100 - 170) / 190 = 0, the first scene. From there, x 359 is column 0 and x 360
      // is column 1.
      const int column =
          at.x() < plot_grid::kThreadColumnWidth ? -1 : (at.x() - plot_grid::kThreadColumnWidth) / plot_grid::kSceneColumnWidth;
      activate(row, column);
      return;
    }
    y += height;
  }
}

// Arrows move a copy of the focus, held at the grid's edges, and the end of the method stores it
// and repaints. Left stops at -1, the thread's name. Keys not used here go to the base class, so
// they are not swallowed.
void PlotGridCanvas::keyPressEvent(QKeyEvent* event) {
  if (m_threads.empty()) return QWidget::keyPressEvent(event);
  auto [row, column] = m_focus;
  switch (event->key()) {
    case Qt::Key_Up: row = std::max(0, row - 1); break;
    case Qt::Key_Down: row = std::min(int(m_threads.size()) - 1, row + 1); break;
    case Qt::Key_Left: column = std::max(-1, column - 1); break;
    case Qt::Key_Right: column = std::min(int(m_columns.size()) - 1, column + 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // activate() stores the focus and repaints itself, so this returns instead of falling to the
    // end.
    case Qt::Key_Space: activate(row, column); return;
    default: return QWidget::keyPressEvent(event);
  }
  m_focus = {row, column};
  update();
}

// ---- view ----

PlotGridView::PlotGridView(state::Ref& ref, Uuid draftId, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_draftId(draftId) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("plotGridView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* toolbar = new QWidget;
  auto* bar = new QHBoxLayout(toolbar);
  bar->setContentsMargins(16, 10, 16, 10);
  auto* title = new QLabel(QStringLiteral("Plot Grid"));
  QFont titleFont = title->font();
  titleFont.setBold(true);
  titleFont = scaledFont(titleFont, 1.2);
  title->setFont(titleFont);
  bar->addWidget(title, 1);
  m_add = new QPushButton(materialIcon(QStringLiteral("add"), Qt::white, 18), QStringLiteral("Add thread"));
  m_add->setObjectName(QStringLiteral("addThreadButton"));
  m_add->setProperty("actionKind", QStringLiteral("primary"));
  connect(m_add, &QPushButton::clicked, this, [this] { _addThread(); });
  bar->addWidget(m_add);
  layout->addWidget(toolbar);

  auto* divider = new QFrame;
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: rgba(0,0,0,30);"));
  layout->addWidget(divider);

  // The order in which pages are added is their meaning: 0 is the message, 1 the spinner, 2 the
  // grid. build() and body() use these numbers.
  m_stack = new QStackedWidget;
  m_message = new QLabel;
  m_message->setAlignment(Qt::AlignCenter);
  m_message->setWordWrap(true);
  m_message->setTextFormat(Qt::PlainText);
  m_stack->addWidget(m_message);
  auto* spinnerPage = new QWidget;
  auto* spinnerLayout = new QVBoxLayout(spinnerPage);
  spinnerLayout->addWidget(new BusyRing(theme.accent, 32, 3), 0, Qt::AlignCenter);
  m_stack->addWidget(spinnerPage);
  m_scroll = new QScrollArea;
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(false);
  m_canvas = new PlotGridCanvas(*m_ref);
  m_scroll->setWidget(m_canvas);
  m_stack->addWidget(m_scroll);
  layout->addWidget(m_stack, 1);
  connect(m_canvas, &PlotGridCanvas::threadRequested, this, [this](int row) { _editThread(row); });
  connect(m_canvas, &PlotGridCanvas::cellRequested, this, [this](int row, int column) { _editCell(row, column); });

  // The timer has the view as its context, so a queued rebuild is dropped if the view is destroyed
  // first.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] {
    // Several lists change together after a write: one rebuild after the current frame.
    if (m_buildQueued) return;
    m_buildQueued = true;
    QTimer::singleShot(0, this, [this] {
      // Cleared before build(), so a change reported while building can queue another one.
      m_buildQueued = false;
      build();
    });
  });
  // The first build also starts the watching, since the providers are watched inside build().
  build();
}

PlotGridView::~PlotGridView() = default;

// Reads without watching, for use at the moment of a click. There are two levels to test: the load
// may have no value yet, or a value that holds no project.
std::optional<Uuid> PlotGridView::projectId() const {
  const auto& load = m_ref->read(initialLoadProvider);
  if (!load.value || !*load.value) return std::nullopt;
  return (*load.value)->id;
}

// Decides the page from top to bottom, and the first case that applies ends it. The lists are
// replaced only once none of the three is loading; until then the members keep what the previous
// build gave them.
void PlotGridView::build() {
  const auto& load = m_watcher->watch(initialLoadProvider);
  if (!load.value || !*load.value) {
    m_add->setEnabled(false);
    m_message->setText(QStringLiteral("Open a project to plan its plot threads."));
    m_stack->setCurrentIndex(0);
    return;
  }
  m_add->setEnabled(true);
  const Uuid project = (*load.value)->id;
  const auto& chapters = m_watcher->watch(draftChaptersAndScenesProvider(std::optional<Uuid>(m_draftId)));
  const auto& threads = m_watcher->watch(plotThreadsProvider(std::optional<Uuid>(project)));
  const auto& cells = m_watcher->watch(plotThreadCellsProvider(std::optional<Uuid>(project)));
  // One list still loading holds back the whole grid, so cells are not shown as empty merely
  // because their notes have yet to arrive.
  if (chapters.isLoading() || threads.isLoading() || cells.isLoading()) {
    m_stack->setCurrentIndex(1);
    return;
  }
  // A list that failed to load counts as empty.
  const std::vector<Chapter> noChapters;
  m_columns = plot_grid::orderedScenes(chapters.hasError() || !chapters.value ? noChapters : *chapters.value);
  m_threads = threads.hasError() || !threads.value ? std::vector<PlotThread>{} : *threads.value;
  m_cells = plot_grid::cellsByKey(cells.hasError() || !cells.value ? std::vector<PlotThreadCell>{} : *cells.value);
  // Scenes are checked before threads, so a draft with neither asks for scenes first.
  if (m_columns.empty()) {
    m_message->setText(QStringLiteral("No scenes in this draft yet. Add scenes to plot across them."));
    m_stack->setCurrentIndex(0);
    return;
  }
  if (m_threads.empty()) {
    m_message->setText(QStringLiteral("No plot threads yet. Add a thread (e.g. \u201CA-plot\u201D, \u201CRomance\u201D) to begin."));
    m_stack->setCurrentIndex(0);
    return;
  }
  // The canvas gets copies in the same order, which lets the rows and columns it reports index
  // m_threads and m_columns.
  m_canvas->setGrid(m_columns, m_threads, m_cells);
  m_stack->setCurrentIndex(2);
}

PlotGridView::Body PlotGridView::body() const {
  switch (m_stack->currentIndex()) {
    case 1: return Body::loading;
    case 2: return Body::grid;
    default: return Body::message;
  }
}

QString PlotGridView::message() const { return m_message->text(); }

void PlotGridView::_addThread() {
  const auto project = projectId();
  if (!project) return;
  const auto& threads = m_ref->read(plotThreadsProvider(std::optional<Uuid>(*project)));
  // The count picks the colour: three threads give the palette's fourth. A list without a value
  // counts as 0 and gives the first.
  const int count = threads.value ? int(threads.value->size()) : 0;
  startUserAction(this, QStringLiteral("adding thread"),
                  addThreadFlow(this, m_ref, *project, plot_grid::nextThreadColor(count)));
}

void PlotGridView::_editThread(int row) {
  const auto project = projectId();
  if (!project || row < 0 || row >= int(m_threads.size())) return;
  // The flow takes the thread by value, because a rebuild may replace m_threads while the dialog
  // is open.
  startUserAction(this, QStringLiteral("editing thread"), editThreadFlow(this, m_ref, *project, m_threads[std::size_t(row)]));
}

void PlotGridView::_editCell(int row, int column) {
  const auto project = projectId();
  // The indexes come from the canvas through a signal, so they are checked against the view's own
  // lists before use.
  if (!project || row < 0 || row >= int(m_threads.size()) || column < 0 || column >= int(m_columns.size())) return;
  const PlotThread& thread = m_threads[std::size_t(row)];
  const _SceneCol& col = m_columns[std::size_t(column)];
  const auto found = m_cells.constFind(plot_grid::cellKey(thread.id, col.scene.id));
  // A cell that does not exist yet opens as an empty note, and saving then goes through the same
  // write as an existing one.
  const QString note = found == m_cells.constEnd() ? QString() : found->note;
  startUserAction(this, QStringLiteral("editing note"), editCellFlow(this, m_ref, *project, thread, col, note));
}

namespace plot_grid_view {
namespace {

// A write's failure, if any (a task cannot carry an exception_ptr as its value).
struct Outcome {
  // Null when the task succeeded.
  std::exception_ptr failure;
};

// Awaits the task and turns an exception into a value. The flows need this because C++ does not
// allow co_await inside a catch block, and a failed save has to open a dialog and await it.
template <class T>
QCoro::Task<Outcome> failureOf(QCoro::Task<T> task) {
  Outcome outcome;
  try {
    co_await std::move(task);
  } catch (...) {
    outcome.failure = std::current_exception();
  }
  co_return outcome;
}

void report(QWidget* view, const QString& prefix, const std::exception_ptr& error) {
  SnackBarHost::showMessage(view, userFailureText(prefix, error), SnackBarHost::kDefaultDuration,
                            QStringLiteral("error"));
}

}  // namespace
}  // namespace plot_grid_view

// A failed save reports and asks again with what the author typed.
QCoro::Task<void> PlotGridView::addThreadFlow(QPointer<PlotGridView> self, std::shared_ptr<state::Ref> ref,
                                              Uuid projectId, QString color) {
  QString typed;
  // self becomes null when the view is destroyed, which can happen during any co_await, so it is
  // tested again after each one before the view is used.
  while (self) {
    auto asked = _NameDialog::ask(themeOf(ref), self, typed);
    const std::optional<QString> text = co_await std::move(asked);
    // Cancel and a blank name both end the flow without a write.
    if (!self || !text || text->trimmed().isEmpty()) co_return;
    // Kept untrimmed for the next round: after "  Romance " fails to save, the field shows those
    // same characters, though the write was given "Romance".
    typed = *text;
    auto write = PlotThreadActions::create(*ref, projectId, text->trimmed(), color);
    auto failed = plot_grid_view::failureOf(std::move(write));
    const std::exception_ptr failure = (co_await std::move(failed)).failure;
    // Success ends the loop. So does a view that has gone, as there is nowhere left to show the
    // failure or ask again.
    if (!failure || !self) co_return;
    plot_grid_view::report(self, QStringLiteral("Could not save thread: "), failure);
  }
}

QCoro::Task<void> PlotGridView::editThreadFlow(QPointer<PlotGridView> self, std::shared_ptr<state::Ref> ref,
                                               Uuid projectId, PlotThread thread) {
  QString typed = thread.name;
  // Each round ends the flow or, after a failed rename, reports and opens the dialog again with
  // the typed name. An unchanged name is written like any other.
  while (self) {
    auto asked = _EditThreadDialog::ask(themeOf(ref), self, typed);
    const std::optional<_ThreadEditResult> result = co_await std::move(asked);
    if (!self || !result) co_return;
    if (result->remove) {
      // The question names the thread as it was loaded, not a name typed in an earlier round that
      // failed to save. Declining ends the flow and does not return to the edit dialog.
      auto confirm = ConfirmDeleteDialog::run(themeOf(ref), self, QStringLiteral("Delete plot thread?"),
                                              plot_grid::deleteThreadMessage(thread.name));
      const bool confirmed = co_await std::move(confirm);
      if (!confirmed || !self) co_return;
      auto write = PlotThreadActions::remove(*ref, projectId, thread.id);
      auto failed = plot_grid_view::failureOf(std::move(write));
      const std::exception_ptr failure = (co_await std::move(failed)).failure;
      // Unlike a failed save, a failed delete is reported once and the flow ends.
      if (failure && self) plot_grid_view::report(self, QStringLiteral("Could not delete thread: "), failure);
      co_return;
    }
    if (!result->name || result->name->isEmpty()) co_return;
    typed = *result->name;
    // The loaded thread stays as it is until the server has the new name.
    PlotThread renamed = thread;
    // The whole thread is sent with only its name changed, so its other fields keep the values
    // they had when the dialog opened.
    renamed.name = *result->name;
    auto write = PlotThreadActions::update(*ref, projectId, renamed);
    auto failed = plot_grid_view::failureOf(std::move(write));
    const std::exception_ptr failure = (co_await std::move(failed)).failure;
    if (!failure || !self) co_return;
    plot_grid_view::report(self, QStringLiteral("Could not save thread: "), failure);
  }
}

QCoro::Task<void> PlotGridView::editCellFlow(QPointer<PlotGridView> self, std::shared_ptr<state::Ref> ref,
                                             Uuid projectId, PlotThread thread, _SceneCol column, QString note) {
  const QString title = thread.name + QStringLiteral(" · ") + column.scene.title;
  QString typed = note;
  while (self) {
    auto asked = _EditCellDialog::ask(themeOf(ref), self, title, typed);
    const std::optional<QString> text = co_await std::move(asked);
    // Only Cancel stops here. Empty text goes on to the write, since that is how a note is
    // cleared, and it is not trimmed either.
    if (!self || !text) co_return;
    typed = *text;
    auto write = PlotThreadActions::setCell(*ref, projectId, thread.id, column.scene.id, *text);
    auto failed = plot_grid_view::failureOf(std::move(write));
    const std::exception_ptr failure = (co_await std::move(failed)).failure;
    // After a failure the loop opens the dialog with typed, not with the note the cell had at the
    // start.
    if (!failure || !self) co_return;
    plot_grid_view::report(self, QStringLiteral("Could not save note: "), failure);
  }
}

}  // namespace qv

/*
 * Searches the text of a whole manuscript and lists the hits. A coroutine started by the
 * constructor flattens the project into scene entries and loads their texts; a search then scans
 * those entries and stores matches that refer to them by position. The list model keeps no rows of
 * its own but reads the panel's matches, so a new search has to end in a model reset, while moving
 * between results only repaints the two rows concerned. For the scene open in the editor, the live
 * text takes precedence over the loaded one.
 */
#include "studio/manuscript/search_panel.h"

#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/state/ref.h"
#include "studio/components/busy_ring.h"
#include "studio/manuscript/document_editor_ref.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <nlohmann/json.hpp>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace search_panel {
namespace {

// Length of the excerpt kept on either side of a match, in QString characters.
constexpr int kContext = 45;
const QColor kIndigo = QColor::fromRgba(0xFF6366F1);
const QColor kAmber = QColor::fromRgba(0xFFFFD54F);

// Removing carriage returns shortens the text, so this may only run on pieces already cut out by
// match offsets, not on the text the offsets refer to.
QString flatten(QString text) {
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.remove(QLatin1Char('\r'));
  return text;
}

// Draws a result: the label above the text with the match bold and coloured, at most three lines.
class ResultDelegate : public QStyledItemDelegate {
 public:
  ResultDelegate(std::shared_ptr<state::Ref> ref, QObject* parent) : QStyledItemDelegate(parent), m_ref(std::move(ref)) {}

  // The manuscript pieces are escaped so that a "<" typed by the author shows as text instead of
  // starting a tag. Passing them to one arg call also matters: it substitutes in a single pass, so
  // a "%1" inside a title or excerpt is left alone.
  static QString html(const Theme& theme, const QModelIndex& index) {
    const bool current = index.data(SearchResultsModel::CurrentRole).toBool();
    const QString matchStyle = current ? QStringLiteral("color:%1;font-weight:bold;").arg(kIndigo.name())
                                       : QStringLiteral("color:%1;font-weight:bold;background:%2;")
                                             .arg(kAmber.name(), cssColor(kAmber, 0.15));
    return QStringLiteral("<div style=\"color:%1;font-size:small;\">%2</div><div>%3<span style=\"%4\">%5</span>%6</div>")
        .arg(current ? kIndigo.name() : cssColor(theme.mist, 0.7),
             index.data(SearchResultsModel::LabelRole).toString().toHtmlEscaped(),
             index.data(SearchResultsModel::BeforeRole).toString().toHtmlEscaped(), matchStyle,
             index.data(SearchResultsModel::MatchRole).toString().toHtmlEscaped(),
             index.data(SearchResultsModel::AfterRole).toString().toHtmlEscaped());
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const Theme& theme = themeOf(m_ref);
    const bool current = index.data(SearchResultsModel::CurrentRole).toBool();
    // Taking 3 pixels off the top and bottom leaves a gap of 6 between neighbouring cards.
    const QRect card = option.rect.adjusted(0, 3, -2, -3);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(current ? QPen(kIndigo, 1.5) : QPen(QColor(255, 255, 255, 20)));
    QColor fill = current ? kIndigo : theme.interfaceSecondary;
    if (current) fill.setAlphaF(0.12);
    painter->setBrush(fill);
    painter->drawRoundedRect(card, 10, 10);
    QTextDocument doc;
    doc.setDefaultFont(option.font);
    doc.setTextWidth(card.width() - 16);
    doc.setHtml(html(theme, index));
    // From here on, coordinates are relative to the card's padded corner; the clip below relies on
    // that, and the restore at the end undoes both for the next row.
    painter->translate(card.topLeft() + QPoint(8, 6));
    const QRect clip(0, 0, card.width() - 16, card.height() - 12);
    QAbstractTextDocumentLayout::PaintContext context;
    // Text without a colour in the HTML, which is the excerpt around the match, is drawn in this
    // palette colour.
    context.palette.setColor(QPalette::Text, theme.ink);
    context.clip = clip;
    painter->setClipRect(clip);
    doc.documentLayout()->draw(painter, context);
    painter->restore();
  }

  // The height depends on the font alone, as the list's uniform item sizes require. With a line
  // spacing of 16 a row is 84 high, its card 78 and the clipped text area 66: four lines of 16 and
  // 2 to spare. Longer text is cut off there.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const int line = option.fontMetrics.lineSpacing();
    return {200, line * 4 + 20};  // the label and at most three lines of text
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
};

}  // namespace
}  // namespace search_panel

// Joins the string inserts of a stored document; inserts that are not strings add nothing.
// Missing, unparsable or non-array content gives an empty text, so one bad scene does not stop the
// index.
QString _deltaToPlainText(const std::optional<QString>& content) {
  if (!content || content->isEmpty()) return {};
  Json doc;
  try {
    doc = parseJson(content->toUtf8());
  } catch (...) {
    return {};
  }
  if (!doc.is_array()) return {};
  QString text;
  for (const Json& op : doc) {
    if (!op.is_object()) continue;
    auto insert = op.find("insert");
    if (insert != op.end() && insert->is_string()) text += jsonToQString(insert->get<std::string>());
  }
  return text;
}

// Lists scenes in book, draft, chapter and scene order, which is also the order of the results.
// Levels without a value count as empty.
std::vector<SceneEntry> manuscriptSceneEntries(const Project& project) {
  std::vector<SceneEntry> entries;
  for (const Book& book : project.books.value_or(std::vector<Book>{}))
    for (const Draft& draft : book.drafts.value_or(std::vector<Draft>{}))
      for (const Chapter& chapter : draft.chapters.value_or(std::vector<Chapter>{}))
        for (const Scene& scene : chapter.scenes.value_or(std::vector<Scene>{}))
          entries.push_back({chapter.title, scene});
  return entries;
}

// Returns half-open ranges that do not overlap, since the search resumes after the end of a hit:
// "aa" in "aaaa" gives 0-2 and 2-4, but in "aaa" only 0-2. An empty query must return early,
// because it would match without moving forward and the loop would not end.
std::vector<std::pair<int, int>> findOccurrences(const QString& text, const QString& query, bool caseSensitive) {
  std::vector<std::pair<int, int>> found;
  if (query.isEmpty()) return found;
  const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const qsizetype length = query.size();
  qsizetype from = 0;
  while (true) {
    const qsizetype at = text.indexOf(query, from, cs);
    if (at < 0) break;
    found.emplace_back(int(at), int(at + length));
    from = at + length;
  }
  return found;
}

QString _resultLabel(const SceneEntry& entry) {
  const QString scene =
      entry.scene.title.isEmpty() ? QStringLiteral("Scene ") + QString::number(entry.scene.sceneNumber) : entry.scene.title;
  return entry.chapterTitle + QStringLiteral(" \u00B7 ") + scene;
}

// For a match at 100-105 in a text of 200, the excerpt runs from 55 to 150 with an ellipsis at
// both ends. For one at 10-15, `from` is clamped to 0, so all ten characters before it are shown
// with no leading ellipsis.
SearchResultRow searchResultRow(const ManuscriptMatch& m, const SceneEntry& entry) {
  using search_panel::kContext;
  const QString& text = m.text;
  const int from = std::max(0, m.start - kContext);
  const int to = std::min(int(text.size()), m.end + kContext);
  SearchResultRow row;
  row.before = search_panel::flatten((from > 0 ? QStringLiteral("\u2026") : QString()) + text.mid(from, m.start - from));
  row.match = search_panel::flatten(text.mid(m.start, m.end - m.start));
  row.after = search_panel::flatten(text.mid(m.end, to - m.end) + (to < text.size() ? QStringLiteral("\u2026") : QString()));
  row.label = _resultLabel(entry);
  return row;
}

// ---- panel ----

SearchPanel::SearchPanel(state::Ref& ref, std::shared_ptr<const DocumentEditorRef> editorRef,
                         std::optional<Uuid> sceneId, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_editorRef(std::move(editorRef)), m_sceneId(sceneId) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("searchPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 12, 12, 12);
  outer->setSpacing(8);

  m_query = new QLineEdit;
  m_query->setObjectName(QStringLiteral("searchQuery"));
  m_query->setPlaceholderText(QStringLiteral("Search manuscript..."));
  m_query->addAction(materialIcon(QStringLiteral("search"), theme.mist, 18, IconStyle::round),
                     QLineEdit::LeadingPosition);
  auto* fieldRow = new QHBoxLayout;
  fieldRow->setSpacing(2);
  fieldRow->addWidget(m_query, 1);
  m_clear = new QToolButton;
  m_clear->setObjectName(QStringLiteral("searchClear"));
  m_clear->setToolTip(QStringLiteral("Clear"));
  m_clear->setAutoRaise(true);
  m_clear->setIcon(materialIcon(QStringLiteral("clear"), theme.mist, 16, IconStyle::round));
  m_clear->hide();
  connect(m_clear, &QToolButton::clicked, this, [this] {
    m_query->clear();
    m_query->setFocus(Qt::OtherFocusReason);
  });
  fieldRow->addWidget(m_clear);
  outer->addLayout(fieldRow);

  auto* row = new QHBoxLayout;
  m_case = new QToolButton;
  m_case->setObjectName(QStringLiteral("searchCaseToggle"));
  m_case->setText(QStringLiteral("Aa"));
  m_case->setToolTip(QStringLiteral("Case sensitive"));
  m_case->setCheckable(true);
  m_case->setCursor(Qt::PointingHandCursor);
  connect(m_case, &QToolButton::toggled, this, [this](bool on) {
    const Theme& theme = themeOf(m_ref);
    m_caseSensitive = on;
    m_case->setStyleSheet(on ? QStringLiteral("color: %1; border: 1px solid %1; border-radius: 6px;").arg(cssColor(theme.accent))
                             : QStringLiteral("color: %1;").arg(cssColor(theme.mist, 0.6)));
    _runSearch();
  });
  // The toggled signal has not fired yet, so the initial "off" style is set by hand.
  m_case->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.mist, 0.6)));
  row->addWidget(m_case);
  row->addStretch(1);
  m_ring = new BusyRing(theme.accent, 16, 2.0);
  row->addWidget(m_ring);
  m_counter = plainLabel(QString(), nullptr, QStringLiteral("searchCounter"));
  row->addWidget(m_counter);
  auto navButton = [&theme](const QString& icon, const QString& tooltip) {
    auto* b = new QToolButton;
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setIcon(materialIcon(icon, theme.mist, 18, IconStyle::round));
    return b;
  };
  m_prev = navButton(QStringLiteral("keyboard_arrow_up"), QStringLiteral("Previous"));
  m_next = navButton(QStringLiteral("keyboard_arrow_down"), QStringLiteral("Next"));
  connect(m_prev, &QToolButton::clicked, this, &SearchPanel::_prev);
  connect(m_next, &QToolButton::clicked, this, &SearchPanel::_next);
  row->addWidget(m_prev);
  row->addWidget(m_next);
  outer->addLayout(row);

  m_message = plainLabel(QString(), nullptr, QStringLiteral("searchMessage"));
  m_message->setAlignment(Qt::AlignCenter);
  m_message->setWordWrap(true);
  outer->addWidget(m_message);
  m_model = new SearchResultsModel(*this, this);
  m_list = new QListView;
  m_list->setObjectName(QStringLiteral("searchResults"));
  m_list->setModel(m_model);
  m_list->setItemDelegate(new search_panel::ResultDelegate(m_ref, m_list));
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setUniformItemSizes(true);
  m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The highlighted result is the panel's own current match, drawn through CurrentRole, so the
  // view's selection is turned off.
  m_list->setSelectionMode(QAbstractItemView::NoSelection);
  m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  // Rows and matches share one numbering, so the row can be used directly as the match index.
  connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { _jumpTo(index.row()); });
  outer->addWidget(m_list, 1);
  outer->addStretch(0);

  // Connected only now because a search refreshes the counter, message, list and model, which must
  // all exist by then.
  connect(m_query, &QLineEdit::textChanged, this, [this] { _runSearch(); });
  refreshView();
  startBackground(QStringLiteral("indexing the manuscript"), _buildIndex(this));
}

SearchPanel::~SearchPanel() = default;

// Looked up anew on each call and may be null, so callers test it before use.
DocumentEditorState* SearchPanel::editor() const { return m_editorRef ? m_editorRef->currentState() : nullptr; }

// The results are not recomputed here; the new id counts from the next search or jump.
void SearchPanel::setSceneId(std::optional<Uuid> sceneId) { m_sceneId = sceneId; }

// The panel can be destroyed while this coroutine is suspended, hence the QPointer and the test of
// `self` before the panel is touched again after a wait.
QCoro::Task<void> SearchPanel::_buildIndex(QPointer<SearchPanel> self) {
  if (!self) co_return;
  self->m_indexing = true;
  self->refreshView();
  // A shared copy keeps the ref usable for the loads below even if the panel goes away meanwhile.
  std::shared_ptr<state::Ref> ref = self->m_ref;
  std::optional<Project> project;
  if (const auto& loaded = ref->read(initialLoadProvider); loaded.hasValue()) {
    project = *loaded.value;
  } else {
    // Opened before the project has loaded for the first time: the index waits for it.
    try {
      // On failure `project` stays empty and the index is finished with no scenes, so the busy
      // ring still stops.
      project = co_await ref->future(initialLoadProvider);
    } catch (...) {
    }
    if (!self) co_return;
  }
  std::vector<SceneEntry> entries;
  if (project) entries = manuscriptSceneEntries(*project);

  // Every text is asked for at once; each load runs while the others wait.
  std::vector<QCoro::Task<std::optional<QString>>> loads;
  // Texts of scenes open in the editor, captured here because this loop does not suspend and the
  // panel is known to exist. They later win over the stored text.
  std::vector<std::optional<QString>> live(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Uuid id = entries[i].scene.id;
    DocumentEditorState* state = self->editor();
    if (self->m_sceneId && *self->m_sceneId == id && state) {
      if (RichTextEditor* controller = state->controllerFor(id)) live[i] = plainText(controller->delta());
    }
    loads.push_back(ref->future(sceneContentProvider(std::optional<Uuid>(id))));
  }
  // Gathered in locals, so the loop below needs nothing from the panel and a search made meanwhile
  // does not see half an index.
  std::map<Uuid, QString> texts;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    QString text;
    try {
      const std::optional<QString> stored = co_await std::move(loads[i]);
      text = live[i] ? *live[i] : _deltaToPlainText(stored);
    } catch (...) {
      text = live[i].value_or(QString());  // a scene that cannot be loaded is indexed as empty
    }
    texts[entries[i].scene.id] = text;
  }
  if (!self) co_return;
  self->m_sceneTexts = std::move(texts);
  // Matches refer to entries by position, so they are rebuilt by the search below before anything
  // else can run.
  self->m_entries = std::move(entries);
  self->m_indexing = false;
  self->m_indexed = true;
  // The flags are set first because the refresh reads them. This run also brings up the results
  // for a query typed while indexing was going on.
  self->_runSearch();
}

// Reads the open scene from its editor, so edits made since indexing are found. Other scenes, or
// an open one without a controller, use the indexed text, and an unknown id gives an empty text.
QString SearchPanel::textFor(const SceneEntry& entry) const {
  const Uuid& id = entry.scene.id;
  if (m_sceneId && *m_sceneId == id) {
    if (DocumentEditorState* state = editor())
      if (RichTextEditor* controller = state->controllerFor(id)) return plainText(controller->delta());
  }
  auto it = m_sceneTexts.find(id);
  return it == m_sceneTexts.end() ? QString() : it->second;
}

void SearchPanel::_runSearch() {
  const QString query = m_query->text();  // as typed: a trailing blank is part of the query
  m_matches.clear();
  // The first result becomes current without a jump, so the editor stays where it is while the
  // author types.
  m_current = 0;
  if (!query.isEmpty()) {
    for (int i = 0; i < int(m_entries.size()); ++i) {
      const QString text = textFor(m_entries[std::size_t(i)]);
      // The match keeps the text it was found in, so its offsets still fit the excerpt after the
      // scene is edited.
      for (const auto& [start, end] : findOccurrences(text, query, m_caseSensitive))
        m_matches.push_back({i, start, end, text});
    }
  }
  refreshView();
}

// An index out of range is ignored, and without an editor the current result still moves in the
// list.
void SearchPanel::_jumpTo(int k) {
  if (m_matches.empty() || k < 0 || k >= int(m_matches.size())) return;
  const ManuscriptMatch& m = m_matches[std::size_t(k)];
  const Uuid sceneId = m_entries[std::size_t(m.entry)].scene.id;
  const int length = m.end - m.start;
  if (DocumentEditorState* state = editor()) {
    // The highlight is handed over for whichever scene holds the match; selecting and scrolling
    // happen right away only if that is the panel's current scene.
    state->setPendingHighlight(sceneId, m.start, length);
    if (m_sceneId && *m_sceneId == sceneId) state->selectAndScrollToAnchor(m.start, length, sceneId);
  }
  // The old index is kept so that both the row losing the highlight and the one gaining it are
  // repainted.
  const int previous = m_current;
  m_current = k;
  m_model->currentChanged(previous, m_current);
  m_counter->setText(counterText());
  m_list->scrollTo(m_model->index(m_current));
}

// Wraps at the end: with three matches, index 2 leads to 0. The first press after a search goes to
// the second match, since the first is already current.
void SearchPanel::_next() {
  if (m_matches.empty()) return;
  _jumpTo((m_current + 1) % int(m_matches.size()));
}

void SearchPanel::_prev() {
  if (m_matches.empty()) return;
  const int count = int(m_matches.size());
  // Adding `count` keeps the remainder from going negative: from index 0 of 3 this gives 2, where
  // a plain -1 would be rejected by _jumpTo.
  _jumpTo((m_current - 1 + count) % count);
}

// Counts from 1 for the reader, so index 0 of five matches reads "1 of 5".
QString SearchPanel::counterText() const {
  if (m_indexing || m_query->text().isEmpty()) return {};
  if (m_matches.empty()) return QStringLiteral("No results");
  return QString::number(m_current + 1) + QStringLiteral(" of ") + QString::number(m_matches.size());
}

// isHidden reflects the label's own state, so the message can be read even while the panel is not
// on screen.
QString SearchPanel::messageText() const { return m_message->isHidden() ? QString() : m_message->text(); }

std::vector<SearchResultRow> SearchPanel::rows() const {
  std::vector<SearchResultRow> out;
  for (const ManuscriptMatch& m : m_matches) out.push_back(searchResultRow(m, m_entries[std::size_t(m.entry)]));
  return out;
}

void SearchPanel::refreshView() {
  const bool hasQuery = !m_query->text().isEmpty();
  m_clear->setVisible(hasQuery);
  m_ring->setVisible(m_indexing);
  const bool showNav = !m_indexing && hasQuery;
  m_counter->setVisible(showNav);
  m_prev->setVisible(showNav);
  m_next->setVisible(showNav);
  m_prev->setEnabled(!m_matches.empty());
  m_next->setEnabled(!m_matches.empty());
  m_counter->setText(counterText());
  QString message;
  QFont font = m_message->font();
  // Italics are cleared first because the font is copied from the label and may still carry them
  // from the hint for an empty query.
  font.setItalic(false);
  if (!hasQuery) {
    message = QStringLiteral("Search across all scenes in your manuscript");
    // "No matches found" waits for m_indexed, since before that an empty result only means the
    // texts are not there yet.
    font.setItalic(true);
  } else if (m_matches.empty() && m_indexed) {
    message = QStringLiteral("No matches found");
  }
  m_message->setFont(font);
  m_message->setText(message);
  m_message->setVisible(!message.isEmpty());
  m_list->setVisible(hasQuery && !m_matches.empty());
  // Called on every refresh, because the matches may have been replaced and the model cannot
  // notice that itself.
  m_model->reset();
}

// ---- results ----

SearchResultsModel::SearchResultsModel(const SearchPanel& panel, QObject* parent)
    : QAbstractListModel(parent), m_panel(panel) {}

// A valid parent is a row of this flat list and has no children.
int SearchResultsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_panel.matches().size());
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
  // The panel replaces its matches before it resets the model, so a row from the earlier list may
  // no longer exist.
  if (!index.isValid() || index.row() >= int(m_panel.matches().size())) return {};
  const ManuscriptMatch& m = m_panel.matches()[std::size_t(index.row())];
  // Answered before the excerpt is built, as it needs none.
  if (role == CurrentRole) return index.row() == m_panel.current();
  // The excerpt is cut afresh for each request, so only rows the view asks about cost anything.
  const SearchResultRow row = searchResultRow(m, m_panel.entries()[std::size_t(m.entry)]);
  switch (role) {
    case LabelRole: return row.label;
    case BeforeRole: return row.before;
    case MatchRole: return row.match;
    case AfterRole: return row.after;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return row.label + QStringLiteral(": ") + row.before + row.match + row.after;
    default: return {};
  }
}

// The empty pair is enough: it makes the view drop what it knew and ask for the rows again.
void SearchResultsModel::reset() {
  beginResetModel();
  endResetModel();
}

// Only CurrentRole is announced, as the texts stay the same. Indexes outside the list are skipped.
void SearchResultsModel::currentChanged(int previous, int next) {
  for (int row : {previous, next})
    if (row >= 0 && row < rowCount()) emit dataChanged(index(row), index(row), {CurrentRole});
}

}  // namespace qv

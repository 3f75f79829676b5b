/*
 * Turns one analysis of the scene's text into a scrolling column of metric tiles, word pills and
 * long sentences, each pill or sentence leading back to its place in the editor. _analyze() reads
 * the text, stores the result in m_stats and calls rebuild(), which throws the old widgets away
 * and picks one of three faces: a spinner while there is no result, a message when no words were
 * counted, or the full report. A tap takes the other path: _jumpTo() looks the item up in the text
 * as it is at that moment and asks the editor to select it. The editor is looked up again for each
 * analysis and jump, so a new editor reference takes effect there and does not redraw anything by
 * itself.
 */
#include "studio/manuscript/style_panel.h"

#include "platform/state/ref.h"
#include "studio/components/busy_ring.h"
#include "studio/components/flow_layout.h"
#include "studio/manuscript/document_editor_ref.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace style_panel {
namespace {

const QColor kAmber = QColor::fromRgba(0xFFB88A3B);

QString rounded(double value) { return QString::number(std::llround(value)); }  // halves away from zero

// A warning changes the tint, border and value colour together; label and note keep the muted
// colour in both cases.
QFrame* tile(const Theme& theme, const StyleTile& t) {
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("styleTile"));
  frame->setAttribute(Qt::WA_StyledBackground, true);
  const QColor tint = t.warning ? kAmber : theme.interfaceSecondary;
  // The rule names the object because QLabel is itself a QFrame: a bare QFrame selector would draw
  // the border and background around the labels inside the tile too.
  frame->setStyleSheet(QStringLiteral("QFrame#styleTile { background: %1; border: 1px solid %2; border-radius: 12px; }")
                           .arg(cssColor(tint, t.warning ? 0.15 : 1.0), cssColor(t.warning ? kAmber : QColor(Qt::white), 0.2)));
  // The colours are already fixed in the style sheet above, so changing this property later does
  // not repaint the tile.
  frame->setProperty("warning", t.warning);
  frame->setMinimumWidth(130);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(10, 8, 10, 8);
  column->setSpacing(2);
  QLabel* label = plainLabel(t.label.toUpper(), nullptr);
  label->setStyleSheet(QStringLiteral("color: %1; font-size: small;").arg(cssColor(theme.mist, 0.7)));
  column->addWidget(label);
  auto* row = new QHBoxLayout;
  QLabel* value = plainLabel(t.value, nullptr, QStringLiteral("styleTileValue"));
  value->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(cssColor(t.warning ? kAmber : theme.ink)));
  row->addWidget(value);
  if (!t.note.isEmpty()) {
    QLabel* note = plainLabel(t.note, nullptr);
    note->setStyleSheet(QStringLiteral("color: %1; font-size: small;").arg(cssColor(theme.mist, 0.7)));
    row->addWidget(note);
  }
  row->addStretch(1);
  column->addLayout(row);
  return frame;
}

// Shares the object name "styleItem" with SentenceLabel; items() finds both kinds by that name, so
// the two must change together.
QPushButton* pill(const Theme& theme, const QString& text) {
  auto* b = new QPushButton(text);
  b->setObjectName(QStringLiteral("styleItem"));
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border-radius: 10px; padding: 2px 10px; }")
                       .arg(cssColor(theme.accent), cssColor(theme.accent, 0.15)));
  return b;
}

// A long sentence: italic, between curly quotes, tappable.
class SentenceLabel : public QLabel {
 public:
  // onTap must hold a callable, since the release handler calls it without a check.
  SentenceLabel(const QString& sentence, std::function<void()> onTap) : m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("styleItem"));
    // Set before the text, so that a sentence containing something like "<b>" is shown as typed
    // and not read as markup.
    setTextFormat(Qt::PlainText);
    setText(QStringLiteral("\u201C") + sentence + QStringLiteral("\u201D"));
    setWordWrap(true);
    QFont f = font();
    f.setItalic(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Accepting the press keeps it from travelling on to the parent widgets.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) m_onTap();
  }

 private:
  std::function<void()> m_onTap;
};

}  // namespace
}  // namespace style_panel

std::vector<StyleTile> styleTiles(const TextStats& s) {
  using style_panel::rounded;
  // The word count is tested first to avoid dividing by zero. The limit is strict: 4 adverbs in
  // 100 words give 0.04 and no warning, 5 give 0.05 and a warning.
  const bool adverbs = s.wordCount > 0 && double(s.adverbCount) / s.wordCount > 0.04;
  // Multiplying instead of dividing needs no guard for zero sentences. Also strict: with 20
  // sentences the limit is 5, so 5 passives pass and 6 warn.
  const bool passive = s.passiveCount > 0.25 * s.sentenceCount;
  // Each row fills label, value, note and warning in the order StyleTile declares them. A reading
  // ease of 63.5 becomes the note "64/100", while the band is chosen from the unrounded value.
  return {
      {QStringLiteral("Readability"), readabilityBand(s.readingEase), rounded(s.readingEase) + QStringLiteral("/100"), false},
      {QStringLiteral("Avg sentence"), rounded(s.avgSentenceLength) + QStringLiteral(" words"), QString(), false},
      {QStringLiteral("Adverbs"), QString::number(s.adverbCount), QString(), adverbs},
      {QStringLiteral("Passive"), QString::number(s.passiveCount), QString(), passive},
  };
}

std::optional<std::pair<int, int>> styleJumpRange(const QString& text, QString item) {
  // The ellipsis goes before the trim so that a space in front of it is trimmed as well: "went on
  // …" becomes "went on", which is found in "It went on for days." as the pair (3, 7), a start and
  // a length.
  item.remove(QStringLiteral("\u2026"));
  item = item.trimmed();
  // An empty needle would match at offset 0 and give a zero-length range, so it is turned away
  // here.
  if (item.isEmpty()) return std::nullopt;
  // Folding in place keeps the offsets those of the text itself.
  const qsizetype at = text.indexOf(item, 0, Qt::CaseInsensitive);
  if (at < 0) return std::nullopt;
  return std::make_pair(int(at), int(item.size()));
}

StylePanel::StylePanel(state::Ref& ref, std::shared_ptr<const DocumentEditorRef> editorRef, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_editorRef(std::move(editorRef)) {
  setObjectName(QStringLiteral("stylePanel"));
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(12, 12, 12, 12);
  rebuild();
  // The first analysis runs once the panel has shown its spinner for a frame.
  QTimer::singleShot(0, this, [this] { _analyze(); });
}

// No editor reference, no current editor and an editor that returns no text all read as an empty
// string, so callers need no checks of their own.
QString StylePanel::_text() const {
  DocumentEditorState* state = m_editorRef ? m_editorRef->currentState() : nullptr;
  return state ? state->getPlainText().value_or(QString()) : QString();
}

void StylePanel::_analyze() {
  m_stats = TextStats::analyze(_text());
  rebuild();
}

// Searches the current text, not the analysed one, so the offsets fit the editor even after
// typing. An item that has since been edited away is not found and the tap does nothing.
void StylePanel::_jumpTo(const QString& item) {
  const auto range = styleJumpRange(_text(), item);
  if (!range) return;
  if (DocumentEditorState* state = m_editorRef ? m_editorRef->currentState() : nullptr)
    state->selectAndScrollToAnchor(range->first, range->second);
}

QString StylePanel::message() const { return m_message ? m_message->text() : QString(); }

// Returns what the widgets show, including the count after a word and the quotes around a
// sentence, so these strings are not the ones handed to _jumpTo(). Empty while the spinner or the
// message is up.
QStringList StylePanel::items() const {
  QStringList out;
  if (!m_content) return out;
  for (QWidget* w : m_content->findChildren<QWidget*>(QStringLiteral("styleItem"))) {
    if (auto* b = qobject_cast<QPushButton*>(w)) out << b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
  }
  return out;
}

void StylePanel::rebuild() {
  const Theme& theme = themeOf(m_ref);
  // takeAt() hands the layout item to the caller but not its widget, so both are disposed of. The
  // faces put only widgets directly into m_layout; a nested layout added there would need its own
  // emptying.
  while (QLayoutItem* item = m_layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The old widgets live on until the event loop deletes them; clearing the pointers now stops the
  // accessors from returning them.
  m_message = nullptr;
  m_refresh = nullptr;
  m_content = nullptr;
  // Only the time before the first analysis ends here, as m_stats is replaced by later runs but
  // not cleared.
  if (!m_stats) {
    m_layout->addWidget(new BusyRing(theme.accent, 24, 2.5), 1, Qt::AlignCenter);
    return;
  }
  const TextStats& s = *m_stats;
  if (s.wordCount == 0) {
    m_message = plainLabel(QStringLiteral("Write something in this scene to see style stats."), nullptr,
                           QStringLiteral("styleMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_layout->addWidget(m_message, 1);
    return;
  }
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  m_content = new QWidget;
  auto* column = new QVBoxLayout(m_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  auto* top = new QHBoxLayout;
  QLabel* note = plainLabel(QStringLiteral("On-device \u2014 no AI, updates when you refresh."), nullptr);
  note->setWordWrap(true);
  top->addWidget(note, 1);
  m_refresh = new QToolButton;
  m_refresh->setObjectName(QStringLiteral("styleRefresh"));
  m_refresh->setToolTip(QStringLiteral("Re-analyze scene"));
  m_refresh->setAutoRaise(true);
  m_refresh->setIcon(materialIcon(QStringLiteral("refresh"), theme.accent, 20, IconStyle::round));
  connect(m_refresh, &QToolButton::clicked, this, [this] {
    // After the click has finished: the analysis replaces this button.
    QTimer::singleShot(0, this, [this] { _analyze(); });
  });
  top->addWidget(m_refresh);
  column->addLayout(top);

  auto* tiles = new QWidget;
  auto* tileFlow = new FlowLayout(tiles, 8);
  for (const StyleTile& t : styleTiles(s)) tileFlow->addWidget(style_panel::tile(theme, t));
  column->addWidget(tiles);

  // Adds a titled group of pills, or nothing, title included, for an empty list. With countAlways
  // off, a count of 1 is left out: "slowly" alone, but "slowly ×2".
  const auto pills = [&](const QString& title, const std::vector<WordFrequency>& list, bool countAlways) {
    if (list.empty()) return;
    column->addWidget(new SectionLabel(theme, title));
    auto* host = new QWidget;
    auto* flow = new FlowLayout(host, 6);
    for (const WordFrequency& w : list) {
      const QString text =
          countAlways || w.count != 1 ? w.word + QStringLiteral(" \u00D7") + QString::number(w.count) : w.word;
      QPushButton* b = style_panel::pill(theme, text);
      // The click handler needs its own copy, because the next analysis replaces the list. It
      // keeps the bare word, since the pill's text with its count would not be found in the scene.
      const QString word = w.word;
      connect(b, &QPushButton::clicked, this, [this, word] { _jumpTo(word); });
      flow->addWidget(b);
    }
    column->addWidget(host);
  };
  pills(QStringLiteral("Overused words"), s.overusedWords, true);
  pills(QStringLiteral("Adverbs"), s.topAdverbs, false);
  if (!s.longSentences.isEmpty()) {
    column->addWidget(new SectionLabel(
        theme, QStringLiteral("Long sentences (") + QString::number(s.longSentences.size()) + QLatin1Char(')')));
    // The closure carries the sentence without the curly quotes that the label adds, for the same
    // search reason.
    for (const QString& sentence : s.longSentences)
      column->addWidget(new style_panel::SentenceLabel(sentence, [this, sentence] { _jumpTo(sentence); }));
  }
  column->addStretch(1);
  // The scroll area takes ownership of m_content here, so deleting the scroll area in the next
  // rebuild removes the whole report.
  scroll->setWidget(m_content);
  m_layout->addWidget(scroll, 1);
}

}  // namespace qv

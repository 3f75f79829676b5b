/*
 * Shows one script element as an editable text field with a type label above it and a wrapping row
 * of name suggestions below. The owner holds the script: typing, type choices, clicks, submitted
 * headings and picked names go out through callbacks, and the resulting state comes back in
 * through setInputs, which touches the field where it differs. Text set by the widget itself runs
 * under m_applying, so it isn't reported as typing. The field has no scroll bars, so its height is
 * refitted whenever its document or width changes.
 */
#include "studio/screenplay/script_block_widget.h"

#include "export/screenplay/script_profile_rules.h"
#include "studio/providers/theme_provider.h"
#include "studio/screenplay/script_font.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace script_block_widget {
namespace {

constexpr int kChipSpacing = 6;

// Lays chips out left to right and wraps them onto further lines.
class ChipFlowLayout : public QLayout {
 public:
  explicit ChipFlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
  // Deletes the layout items but not the chips: a widget item doesn't own its widget, and the
  // chips are children of the widget this layout sits on.
  ~ChipFlowLayout() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }
  void addItem(QLayoutItem* item) override { m_items.push_back(item); }
  int count() const override { return int(m_items.size()); }
  QLayoutItem* itemAt(int index) const override {
    return index >= 0 && index < count() ? m_items[std::size_t(index)] : nullptr;
  }
  // Hands the item over to the caller. The null for an index out of range is what ends the loops
  // that call takeAt(0) until nothing is left.
  QLayoutItem* takeAt(int index) override {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = m_items[std::size_t(index)];
    m_items.erase(m_items.begin() + index);
    return item;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  // A dry run of arrange: it measures the wrapped height for this width without moving a chip.
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override { return minimumSize(); }
  // Large enough for the widest and the tallest chip, so the row can shrink until each line holds
  // a single chip.
  QSize minimumSize() const override {
    QSize size;
    for (QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
    return size;
  }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    arrange(rect, true);
  }

 private:
  // Returns the height used. With width 200 and chips 90, 90 and 60 wide and 24 high, the first
  // two start at x 0 and 96; the third would end at 192 + 60 = 252, so it wraps to y 30 and the
  // result is 54.
  int arrange(const QRect& rect, bool place) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
      const QSize hint = item->sizeHint();
      // The first chip of a line stays there even when it is too wide, since wrapping it would
      // just leave an empty line. QRect::right() is x + width - 1, hence the + 1.
      if (x > rect.x() && x + hint.width() > rect.right() + 1) {
        x = rect.x();
        y += lineHeight + kChipSpacing;
        lineHeight = 0;
      }
      if (place) item->setGeometry(QRect(QPoint(x, y), hint));
      x += hint.width() + kChipSpacing;
      lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
  }

  std::vector<QLayoutItem*> m_items;
};

Qt::Alignment qtAlignment(ScriptTextAlign align) {
  switch (align) {
    case ScriptTextAlign::center: return Qt::AlignHCenter;
    case ScriptTextAlign::right: return Qt::AlignRight;
    case ScriptTextAlign::left: break;
  }
  return Qt::AlignLeft;
}

}  // namespace
}  // namespace script_block_widget

// A type for which the rules give no layout falls back to no indent, left alignment and the text's
// own case.
ScriptElementLayout ScriptBlockWidget::layoutOf(ScriptElementType type, const ScriptProfileRules& rules) {
  return rules.layoutFor(type).value_or(ScriptElementLayout{0.0, ScriptTextAlign::left, false});
}

// Capitals are applied to the shown copy; the block passed in keeps its text.
QString ScriptBlockWidget::displayText(const ScriptBlock& block, const ScriptProfileRules& rules) {
  return layoutOf(block.type(), rules).uppercase ? block.text().toUpper() : block.text();
}

// Matches from the start of the name, ignoring case. Typing "ma" in a character cue with the names
// MARA and TOM gives MARA; once "mara" is complete, that name is dropped because it has nothing
// left to add. Blank text and other element types give an empty list.
QStringList ScriptBlockWidget::completions(ScriptElementType type, const QString& text,
                                           const QStringList& characterNames, const QStringList& locationNames) {
  const QString typed = text.trimmed().toLower();
  if (typed.isEmpty()) return {};
  const bool cue = type == ScriptElementType::character && !characterNames.isEmpty();
  const bool heading = type == ScriptElementType::sceneHeading && !locationNames.isEmpty();
  if (!cue && !heading) return {};
  QStringList kept;
  for (const QString& name : cue ? characterNames : locationNames) {
    if (name.toLower().startsWith(typed) && name.trimmed().toLower() != typed) kept << name;
  }
  return kept;
}

ScriptBlockWidget::ScriptBlockWidget(std::shared_ptr<state::Ref> ref, Inputs inputs, Callbacks callbacks,
                                     QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_inputs(std::move(inputs)), m_callbacks(std::move(callbacks)) {
  // The rules are dereferenced here and on later updates, so the caller must supply them; the
  // assertion checks this in debug builds.
  Q_ASSERT(m_inputs.rules);
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("scriptBlock"));
  auto* column = new QVBoxLayout(this);
  column->setSpacing(2);
  column->setAlignment(Qt::AlignTop);

  m_labelRow = new QWidget(this);
  auto* labelLayout = new QHBoxLayout(m_labelRow);
  labelLayout->setContentsMargins(0, 0, 0, 0);
  labelLayout->setSpacing(4);
  m_label = new QLabel(m_labelRow);
  m_label->setTextFormat(Qt::PlainText);
  QFont labelFont = m_label->font();
  labelFont.setPointSize(10);
  labelFont.setBold(true);
  m_label->setFont(labelFont);
  m_typeButton = new QToolButton(m_labelRow);
  m_typeButton->setObjectName(QStringLiteral("scriptBlockTypeMenu"));
  m_typeButton->setToolTip(QStringLiteral("Change element type"));
  m_typeButton->setAccessibleName(QStringLiteral("Change element type"));
  m_typeButton->setArrowType(Qt::DownArrow);
  m_typeButton->setAutoRaise(true);
  m_typeButton->setPopupMode(QToolButton::InstantPopup);
  auto* typeMenu = new QMenu(m_typeButton);
  typeMenu->setStyleSheet(QStringLiteral("QMenu::item { color: %1; }").arg(cssColor(theme.mist)));
  for (ScriptElementType type : kAllScriptElementTypes) {
    QAction* action = typeMenu->addAction(scriptElementTypeLabel(type));
    action->setData(int(type));
    // Reports the choice without changing the element here. The new type takes effect when the
    // owner passes it back through setInputs.
    connect(action, &QAction::triggered, this, [this, type] {
      if (m_callbacks.onTypeSelected) m_callbacks.onTypeSelected(type);
    });
  }
  m_typeButton->setMenu(typeMenu);
  labelLayout->addWidget(m_label);
  labelLayout->addWidget(m_typeButton);
  labelLayout->addStretch(1);
  column->addWidget(m_labelRow);

  m_text = new QTextEdit(this);
  m_text->setObjectName(QStringLiteral("scriptBlockText"));
  m_text->setAcceptRichText(false);
  m_text->setFrameShape(QFrame::NoFrame);
  m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_text->setLineWrapMode(QTextEdit::WidgetWidth);
  m_text->setTabChangesFocus(false);
  // The controller keeps the one history of the script.
  m_text->setUndoRedoEnabled(false);
  m_text->setFont(scriptFont());
  m_text->document()->setDefaultFont(scriptFont());
  m_text->document()->setDocumentMargin(2);
  m_text->setAccessibleName(scriptElementTypeLabel(m_inputs.block.type()));
  // Both objects need the filter: mouse presses arrive at the viewport, key presses at the text
  // edit itself.
  m_text->viewport()->installEventFilter(this);
  m_text->installEventFilter(this);
  column->addWidget(m_text);

  m_chips = new QWidget(this);
  m_chips->setObjectName(QStringLiteral("scriptBlockCompletions"));
  new script_block_widget::ChipFlowLayout(m_chips);
  column->addWidget(m_chips);

  connect(m_text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { _fitHeight(); });
  // Reports what the field shows, so in an upper-case element the callback can receive capitals.
  // Suggestions are refreshed first, from the typed text, without waiting for new inputs.
  connect(m_text, &QTextEdit::textChanged, this, [this] {
    if (m_applying) return;
    const QString text = m_text->toPlainText();
    _refreshCompletions();
    if (m_callbacks.onTextChanged) m_callbacks.onTextChanged(text);
  });

  _applyLayout();
  _applyText(displayText(m_inputs.block, *m_inputs.rules));
  _refreshLabelRow();
  _refreshCompletions();
  if (m_inputs.focused) _requestKeyboardFocus();
}

ScriptElementLayout ScriptBlockWidget::effectiveLayout() const { return layoutOf(m_inputs.block.type(), *m_inputs.rules); }

void ScriptBlockWidget::setInputs(Inputs inputs) {
  // The old focus, text and type must be compared before the move below overwrites them.
  const bool wasFocused = m_inputs.focused;
  const bool blockChanged =
      inputs.block.text() != m_inputs.block.text() || inputs.block.type() != m_inputs.block.type();
  const bool typeChanged = inputs.block.type() != m_inputs.block.type();
  m_inputs = std::move(inputs);
  if (typeChanged) m_text->setAccessibleName(scriptElementTypeLabel(m_inputs.block.type()));
  if (blockChanged) {
    const QString shown = displayText(m_inputs.block, *m_inputs.rules);
    // When the change came from typing here, the field usually holds this text already; setting it
    // again would disturb the caret for nothing.
    if (shown != m_text->toPlainText()) _applyText(shown);
  }
  // Formats are touched only when they change, so a rebuild leaves the caret and typing alone.
  if (typeChanged || wasFocused != m_inputs.focused) _applyLayout();
  _refreshLabelRow();
  _refreshCompletions();
  // Keyboard focus is requested on the change to focused, not on every update, so a rebuild
  // doesn't pull it back from another control.
  if (m_inputs.focused && !wasFocused) _requestKeyboardFocus();
}

void ScriptBlockWidget::_applyLayout() {
  const ScriptElementLayout placement = effectiveLayout();
  layout()->setContentsMargins(int(placement.indent * kPixelsPerInch), 2, 8, 2);
  const Theme& theme = themeOf(m_ref);

  QPalette palette = m_text->palette();
  QColor background = theme.accent;
  // A focused element gets a 16 % accent tint; otherwise the base is fully transparent and the
  // page shows through.
  background.setAlphaF(m_inputs.focused ? 0.16f : 0.0f);
  palette.setColor(QPalette::Base, background);
  // The page is the theme's editor background: the text takes the theme's light ink, made readable on
  // that page whatever palette the author chose.
  palette.setColor(QPalette::Text, textColor(theme));
  m_text->setPalette(palette);
  m_text->viewport()->setAutoFillBackground(true);

  // Alignment and line height belong to every paragraph; Enter copies them into new ones.
  const bool wasApplying = m_applying;
  // Merging a paragraph format also makes the field emit textChanged, which would be reported as
  // an edit. The earlier value is restored afterwards, so a call made while the guard is already
  // set doesn't lift it.
  m_applying = true;
  QTextCursor cursor(m_text->document());
  cursor.select(QTextCursor::Document);
  QTextBlockFormat format;
  format.setAlignment(script_block_widget::qtAlignment(placement.align));
  format.setLineHeight(kScriptLineHeightPercent, QTextBlockFormat::ProportionalHeight);
  cursor.mergeBlockFormat(format);
  m_applying = wasApplying;
}

void ScriptBlockWidget::_applyText(const QString& text) {
  // Read first, because setPlainText puts the caret back at the start. The new text may be
  // shorter: caret 7 in a text of length 4 becomes 4.
  const int caret = m_text->textCursor().position();
  m_applying = true;
  m_text->setPlainText(text);
  m_applying = false;
  // setPlainText replaces the paragraphs, so their alignment and line height have to be put on
  // again.
  _applyLayout();
  // Capitals replace what was typed one for one, so the caret stays at its offset.
  QTextCursor cursor = m_text->textCursor();
  cursor.setPosition(std::clamp(caret, 0, int(text.size())));
  m_text->setTextCursor(cursor);
  _fitHeight();
}

void ScriptBlockWidget::_refreshLabelRow() {
  const Theme& theme = themeOf(m_ref);
  const bool show = m_inputs.focused && m_inputs.showLabel;
  m_label->setText(scriptElementTypeLabel(m_inputs.block.type()));
  QPalette palette = m_label->palette();
  palette.setColor(QPalette::WindowText, theme.accent);
  m_label->setPalette(palette);
  m_labelRow->setVisible(show);
}

void ScriptBlockWidget::_refreshCompletions() {
  const QStringList names =
      completions(m_inputs.block.type(), m_text->toPlainText(), m_inputs.characterNames, m_inputs.locationNames);
  // Keeps the existing chips while the list is unchanged. isHidden asks whether the row itself was
  // hidden, so a hidden parent doesn't cause a rebuild.
  if (names == m_shownSuggestions && (names.isEmpty() || !m_chips->isHidden())) return;
  m_shownSuggestions = names;
  QLayout* flow = m_chips->layout();
  while (QLayoutItem* item = flow->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const QString& name : names) {
    auto* chip = new QPushButton(name, m_chips);
    chip->setObjectName(QStringLiteral("scriptCompletionChip"));
    chip->setFlat(true);
    connect(chip, &QPushButton::clicked, this, [this, name] {
      if (m_callbacks.onSuggestionPicked) m_callbacks.onSuggestionPicked(name);
    });
    flow->addWidget(chip);
  }
  m_chips->setVisible(!names.isEmpty());
}

void ScriptBlockWidget::_fitHeight() {
  // Rounded up so that the last line isn't cut off: a document height of 41.2 gives 42, plus the
  // frame at top and bottom.
  const int height = int(std::ceil(m_text->document()->size().height())) + m_text->frameWidth() * 2;
  // Setting the height triggers resizeEvent, which calls this method again; the comparison ends
  // that cycle once the height fits.
  if (m_text->height() != height) m_text->setFixedHeight(std::max(height, 1));
}

void ScriptBlockWidget::_requestKeyboardFocus() {
  // After the frame, and only if the field is still shown then.
  QMetaObject::invokeMethod(
      this,
      [self = QPointer<ScriptBlockWidget>(this)] {
        // The call runs later from the event loop, so the state is read anew: by then the widget
        // may be gone or another element may have the focus.
        if (self && self->isVisible() && self->m_inputs.focused) self->m_text->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
}

QColor ScriptBlockWidget::textColor(const Theme& theme) { return readableOn(theme.mist, theme.editorBackground); }

// A click is reported and then passed on, so it still places the caret. A submitting Enter is
// consumed, which keeps a line break out of the heading.
bool ScriptBlockWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_text->viewport() && event->type() == QEvent::MouseButtonPress && m_callbacks.onFocus) {
    m_callbacks.onFocus();
  }
  if (watched == m_text && event->type() == QEvent::KeyPress && _submitsAtEnd(static_cast<QKeyEvent*>(event))) {
    if (m_callbacks.onSubmitted) m_callbacks.onSubmitted(m_text->toPlainText());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool ScriptBlockWidget::_submitsAtEnd(const QKeyEvent* event) const {
  // A heading is one line: Enter at its end goes on to the next element instead of pulling the next
  // line into the heading. Anywhere else, and in other elements, Enter types a line break.
  const int key = event->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  // The Enter key of the number pad carries KeypadModifier, so that one is allowed. With Shift,
  // Ctrl or another modifier the key goes to the text edit as usual.
  if (event->modifiers() & ~(Qt::KeypadModifier)) return false;
  if (!opensScene(m_inputs.block.type())) return false;
  const QTextCursor cursor = m_text->textCursor();
  // With a selection, Enter replaces the selected text even if the caret is at the end.
  return !cursor.hasSelection() && cursor.atEnd();
}

// A new width wraps the lines differently, so the height needed changes with it.
void ScriptBlockWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _fitHeight();
}

}  // namespace qv

/*
 * Lists a script's scene openers as clickable rows, with buttons to move a scene up or down. The
 * constructor builds the fixed frame once: the empty label, the scroll area and the rows' layout.
 * The constructor and setDocument both end in rebuild(), which drops the old rows and makes new
 * ones from m_document and m_selected. Clicks and keys in a row go out through the host's
 * callbacks with the block id, and the panel's own state stays as it is until setDocument is
 * called.
 */
#include "studio/screenplay/script_outline.h"

#include "studio/components/elided_label.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "platform/text/font_size.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace script_outline {
namespace {

// The tooltip doubles as the accessible name, since the button shows an icon and no text. The
// caller passes enabled as false at the end of the list where the move has nowhere to go.
QToolButton* moveButton(const Theme& theme, const QString& icon, const QString& tooltip, bool enabled, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setAutoRaise(true);
  button->setIconSize(QSize(16, 16));
  button->setIcon(materialIcon(icon, theme.mist, 16, IconStyle::round));
  button->setEnabled(enabled);
  return button;
}

}  // namespace
}  // namespace script_outline

ScriptOutline::ScriptOutline(std::shared_ptr<state::Ref> ref, ScriptDocument document,
                             std::optional<QString> selectedBlockId, SelectCallback onSelect, MoveCallback onMove,
                             QWidget* parent)
    : QWidget(parent),
      m_ref(std::move(ref)),
      m_document(std::move(document)),
      m_selected(std::move(selectedBlockId)),
      m_onSelect(std::move(onSelect)),
      m_onMove(std::move(onMove)) {
  setObjectName(QStringLiteral("scriptOutline"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_empty = new QLabel(QStringLiteral("Scene headings appear here."), this);
  m_empty->setObjectName(QStringLiteral("outlineEmpty"));
  m_empty->setWordWrap(true);
  m_empty->setContentsMargins(12, 12, 12, 12);
  outer->addWidget(m_empty);
  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  // Made without a parent because setWidget() below hands it to the scroll area, which then owns
  // it.
  m_rowsBox = new QWidget;
  m_rows = new QVBoxLayout(m_rowsBox);
  m_rows->setContentsMargins(6, 6, 6, 6);
  m_rows->setSpacing(2);
  // The trailing stretch keeps a short list at the top. It stays the last item for good, as
  // rebuild() inserts rows in front of it.
  m_rows->addStretch(1);
  m_scroll->setWidget(m_rowsBox);
  outer->addWidget(m_scroll, 1);
  // Needs the label, the scroll area and the rows' layout, so it comes after all of them.
  rebuild();
}

void ScriptOutline::setDocument(ScriptDocument document, std::optional<QString> selectedBlockId) {
  m_document = std::move(document);
  m_selected = std::move(selectedBlockId);
  rebuild();
}

// Reads the rows back from the layout, so their order is the display order and no second list has
// to be kept in step. The stretch has no widget, so the cast gives null and it is skipped.
QList<OutlineSceneRow*> ScriptOutline::rows() const {
  QList<OutlineSceneRow*> found;
  for (int i = 0; i < m_rows->count(); ++i)
    if (auto* row = qobject_cast<OutlineSceneRow*>(m_rows->itemAt(i)->widget())) found << row;
  return found;
}

void ScriptOutline::rebuild() {
  const Theme& theme = themeOf(m_ref);
  // rows() returns a list of its own, so taking rows out of the layout does not disturb this loop.
  for (OutlineSceneRow* row : rows()) {
    // A row lives on until the event loop deletes it. Leaving the layout now keeps it out of
    // rows() and out of the insert positions below, and hiding it stops it from being painted over
    // the new rows.
    m_rows->removeWidget(row);
    row->hide();
    row->deleteLater();  // a row may be rebuilt from inside its own button's click
  }
  // Points into m_document's blocks, which stay unchanged for the rest of this call. The total
  // must be known before the first row is made, because a row needs it to tell whether it is the
  // last.
  std::vector<const ScriptBlock*> openers;
  for (const ScriptBlock& block : m_document.blocks())
    if (opensScene(block.type())) openers.push_back(&block);
  m_empty->setVisible(openers.empty());
  m_scroll->setVisible(!openers.empty());
  const int count = int(openers.size());
  for (int i = 0; i < count; ++i) {
    const ScriptBlock& block = *openers[std::size_t(i)];
    auto* row = new OutlineSceneRow(theme, block, i, count, m_selected && *m_selected == block.id(), m_onSelect,
                                    m_onMove, m_rowsBox);
    // Position i is always in front of the stretch, as i rows have been inserted by then.
    m_rows->insertWidget(i, row);
  }
}

// Copies what it needs from the block and the theme and keeps no reference to either, so a row can
// outlive the document it was built from while it waits for deletion.
OutlineSceneRow::OutlineSceneRow(const Theme& theme, const ScriptBlock& block, int index, int count, bool selected,
                                 ScriptOutline::SelectCallback onSelect, ScriptOutline::MoveCallback onMove,
                                 QWidget* parent)
    : QFrame(parent), m_blockId(block.id()), m_selected(selected), m_onSelect(std::move(onSelect)) {
  setObjectName(QStringLiteral("outlineRow"));
  setAttribute(Qt::WA_StyledBackground, true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The unfocused border is transparent rather than absent, so gaining focus colours it without
  // shifting the contents by a pixel. The #outlineRow selector keeps the rule off the labels and
  // buttons inside.
  setStyleSheet(QStringLiteral("QFrame#outlineRow { border-radius: 8px; background: %1; border: 1px solid transparent; }"
                               "QFrame#outlineRow:focus { border: 1px solid %2; }")
                    .arg(selected ? cssColor(theme.accent, 0.18) : QStringLiteral("transparent"),
                         cssColor(theme.accent)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 4, 4);
  row->setSpacing(8);

  m_number = new QLabel(QString::number(index + 1), this);
  QFont numberFont = m_number->font();
  numberFont = scaledFont(numberFont, 0.85);
  numberFont.setBold(true);
  m_number->setFont(numberFont);
  QPalette numberPalette = m_number->palette();
  numberPalette.setColor(QPalette::WindowText, selected ? theme.accent : theme.mist);
  m_number->setPalette(numberPalette);
  row->addWidget(m_number);

  // Shown as stored: a heading of blanks shows its blanks; only an empty one is "(untitled)".
  m_text = new ElidedLabel(block.text().isEmpty() ? QStringLiteral("(untitled)") : block.text(), 1, this);
  QFont textFont = m_text->font();
  textFont.setWeight(selected ? QFont::DemiBold : QFont::Normal);
  m_text->setFont(textFont);
  row->addWidget(m_text, 1);

  const QString id = block.id();
  m_up = script_outline::moveButton(theme, QStringLiteral("keyboard_arrow_up"), QStringLiteral("Move scene up"), index > 0,
                                    this);
  m_down = script_outline::moveButton(theme, QStringLiteral("keyboard_arrow_down"), QStringLiteral("Move scene down"),
                                      index < count - 1, this);
  // The target is a 0-based row while the label is 1-based: the row numbered 3 has index 2, so up
  // asks for 1 and down for 3. The disabled buttons at both ends keep the target within 0 to count
  // - 1.
  connect(m_up, &QToolButton::clicked, this, [onMove, id, index] {
    if (onMove) onMove(id, index - 1);
  });
  connect(m_down, &QToolButton::clicked, this, [onMove, id, index] {
    if (onMove) onMove(id, index + 1);
  });
  row->addWidget(m_up);
  row->addWidget(m_down);
}

// Selects on release, and just when the pointer is still over the row, so dragging off it cancels
// the click. The callback may rebuild the outline; deleteLater() keeps this row alive for the base
// call after it.
void OutlineSceneRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onSelect)
    m_onSelect(m_blockId);
  QFrame::mouseReleaseEvent(event);
}

// Gives keyboard users the same selection as a click. Handled keys return early and so stay
// accepted; others go to the base class, which lets them travel on to the parent.
void OutlineSceneRow::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && m_onSelect) {
    m_onSelect(m_blockId);
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace qv

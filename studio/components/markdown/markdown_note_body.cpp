/*
 * Shows a Markdown note as a rendered page, a plain editor or a placeholder, and switches between
 * them. The note body's m_text is the text in force: typing, bar commands and checkbox taps update
 * it and then report the whole text through onChanged, while setText() changes it without
 * reporting. m_applying marks the editor changes made by code, so that they are not taken for
 * typing. The form field wraps a body, starts editing on a tap and ends it when the editor loses
 * focus.
 */
#include "studio/components/markdown/markdown_note_body.h"

#include "studio/components/markdown/markdown_checklist.h"
#include "studio/services/url_opener.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

MarkdownRenderView::MarkdownRenderView(QWidget* parent)
    : QWidget(parent), m_document(new ResourceFreeTextDocument(this)) {
  m_document->setDocumentMargin(0);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Replaces the document, so a pointer taken from document() earlier is dangling after this call
// and has to be fetched again.
void MarkdownRenderView::setMarkdown(const QString& text) {
  m_text = text;
  // A fresh document for each text: new Markdown set into a document that was laid out before is laid
  // out again piece by piece as it goes in, which grows with the square of the note.
  auto* next = new ResourceFreeTextDocument(this);
  next->setDocumentMargin(0);
  // Font and style sheet go in before the text, because a default style sheet affects only content
  // inserted after it is set. They are read from the old document, which therefore has to live
  // until here.
  next->setDefaultFont(m_document->defaultFont());
  next->setDefaultStyleSheet(m_document->defaultStyleSheet());
  next->setOutsideMarkdown(text);
  delete m_document;
  m_document = next;
  updateGeometry();
  update();
}

void MarkdownRenderView::setStyle(QColor textColor, double fontSize) {
  m_color = textColor;
  m_fontSize = fontSize;
  QFont font = this->font();
  font.setPixelSize(int(std::lround(fontSize)));
  m_document->setDefaultFont(font);
  QColor paragraph = textColor;
  paragraph.setAlpha(200);
  m_document->setDefaultStyleSheet(QStringLiteral("body, p, li { color: %1; }").arg(paragraph.name(QColor::HexArgb)));
  // Content already in the document keeps its old look, so the text is set again; setMarkdown()
  // carries the font and style sheet just given over to the new document.
  setMarkdown(m_text);
}

QSize MarkdownRenderView::sizeHint() const { return QSize(200, heightForWidth(200)); }

// Although const, this lays the shared document out at the asked width and leaves it so. Painting
// and hit testing therefore set the real width again before they use the layout.
int MarkdownRenderView::heightForWidth(int width) const {
  m_document->setTextWidth(width);
  return int(std::ceil(m_document->size().height()));
}

void MarkdownRenderView::resizeEvent(QResizeEvent*) { m_document->setTextWidth(width()); }

void MarkdownRenderView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  m_document->setTextWidth(width());
  QAbstractTextDocumentLayout::PaintContext context;
  QColor paragraph = m_color;
  paragraph.setAlpha(200);
  // Text without a colour of its own is drawn from this palette, so it gets the same softened ink
  // as the style sheet gives paragraphs.
  context.palette.setColor(QPalette::Text, paragraph);
  m_document->documentLayout()->draw(&p, context);
}

std::vector<QRectF> MarkdownRenderView::checkboxRects() const {
  std::vector<QRectF> rects;
  m_document->setTextWidth(width());
  QAbstractTextDocumentLayout* layout = m_document->documentLayout();
  for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat::MarkerType marker = block.blockFormat().marker();
    if (marker == QTextBlockFormat::MarkerType::NoMarker) continue;
    // The box is a square of 12 to 20 pixels at the top of the item, plus 4 pixels of gap. An item
    // 18 high at left 40 gives side 18 and a rectangle from x = 18 to 40; a wrapped item 60 high
    // gives side 20, so its lower lines are not part of the target.
    const QRectF box = layout->blockBoundingRect(block);
    // The checkbox sits in the list's indent, left of the item's text.
    const double side = std::max(12.0, box.height() > 0 ? std::min(box.height(), 20.0) : 16.0);
    rects.emplace_back(std::max(0.0, box.left() - side - 4), box.top(), side + 4, side);
  }
  return rects;
}

QRectF MarkdownRenderView::checkboxRect(int k) const {
  const std::vector<QRectF> rects = checkboxRects();
  return k >= 0 && k < int(rects.size()) ? rects[std::size_t(k)] : QRectF();
}

// Tries checkboxes first, then links, then the general tap. The k-th rectangle is paired with the
// k-th mark found in the source, which relies on both lists being in document order; a rectangle
// without a matching mark swallows the tap.
void MarkdownRenderView::tapAt(const QPointF& point) {
  const std::vector<QRectF> rects = checkboxRects();
  for (std::size_t k = 0; k < rects.size(); ++k) {
    if (!rects[k].contains(point)) continue;
    // Each checkbox maps to its own task mark in the source, so quotes, numbered items and code
    // blocks do not shift the count.
    const std::vector<qsizetype> marks = markdownTaskMarks(m_text);
    // The handler may call setMarkdown() and so delete the document, which is why nothing below
    // may touch the layout after this call.
    if (k < marks.size() && onChanged) onChanged(toggleTaskMarkAt(m_text, marks[k]));
    return;
  }
  const QString anchor = m_document->documentLayout()->anchorAt(point);
  if (!anchor.isEmpty()) {
    const QUrl url(anchor);
    // An anchor that is not a web address falls through and counts as an ordinary tap.
    if (isWebUrl(url)) {
      if (onOpenLink) onOpenLink(url);
      return;
    }
  }
  if (onTap) onTap();
}

void MarkdownRenderView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  tapAt(event->position());
  event->accept();
}

// Builds the three pages of the stack and wires their callbacks. The callbacks look up onTap,
// onChanged and onOpenLink when they fire, so the host can set them after construction.
MarkdownNoteBody::MarkdownNoteBody(Style style, QWidget* parent) : QWidget(parent), m_style(std::move(style)) {
  m_stack = new QStackedLayout(this);
  m_stack->setContentsMargins(0, 0, 0, 0);

  m_editPage = new QWidget(this);
  auto* editLayout = new QVBoxLayout(m_editPage);
  editLayout->setContentsMargins(0, 0, 0, 0);
  editLayout->setSpacing(2);
  m_bar = new QWidget(m_editPage);
  m_bar->setObjectName(QStringLiteral("markdownFormatBar"));
  auto* barLayout = new QHBoxLayout(m_bar);
  barLayout->setContentsMargins(0, 0, 0, 0);
  barLayout->setSpacing(2);
  const QColor icon = [&] {
    QColor c = m_style.textColor;
    c.setAlpha(128);
    return c;
  }();
  const struct {
    const char* name;
    const char* label;
    const char* tip;
  } buttons[] = {{"bold", "B", "Bold"},
                 {"italic", "I", "Italic"},
                 {"heading", "H", "Heading"},
                 {"bullet", "•", "Bulleted list"},
                 {"checklist", "☑", "Checklist"}};
  for (const auto& b : buttons) {
    auto* button = new QToolButton(m_bar);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setText(QString::fromUtf8(b.label));
    button->setToolTip(QString::fromLatin1(b.tip));
    button->setAutoRaise(true);
    // The editor keeps the focus, so the note stays open while formatting.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 14px; }").arg(icon.name(QColor::HexArgb)));
    barLayout->addWidget(button);
  }
  barLayout->addStretch();
  // The buttons are found by object name, so these strings have to match the table above; a name
  // without a button yields null.
  connect(formatButton(QStringLiteral("bold")), &QToolButton::clicked, this, [this] { wrapSelection("**", "**"); });
  connect(formatButton(QStringLiteral("italic")), &QToolButton::clicked, this, [this] { wrapSelection("_", "_"); });
  connect(formatButton(QStringLiteral("heading")), &QToolButton::clicked, this, [this] { prefixLine("## "); });
  connect(formatButton(QStringLiteral("bullet")), &QToolButton::clicked, this, [this] { prefixLine("- "); });
  connect(formatButton(QStringLiteral("checklist")), &QToolButton::clicked, this, [this] { prefixLine("- [ ] "); });
  editLayout->addWidget(m_bar);
  m_editor = new QPlainTextEdit(m_editPage);
  m_editor->setObjectName(QStringLiteral("markdownEditor"));
  m_editor->setFrameShape(QFrame::NoFrame);
  m_editor->document()->setDocumentMargin(0);
  QFont font = m_editor->font();
  font.setPixelSize(int(std::lround(m_style.fontSize)));
  m_editor->setFont(font);
  m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                              .arg(m_style.textColor.name(QColor::HexArgb)));
  // Room for minLines lines at 1.6 times the font size, rounded up: one line at 14 pixels is 22.4,
  // so 23.
  m_editor->setMinimumHeight(int(std::ceil(m_style.minLines * m_style.fontSize * 1.6)));
  connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
    // setPlainText() emits textChanged at once. Without this check setText() would report the
    // host's own text back to it, and applyEdit() would report twice.
    if (m_applying) return;
    m_text = m_editor->toPlainText();
    if (onChanged) onChanged(m_text);
  });
  editLayout->addWidget(m_editor, 1);
  m_stack->addWidget(m_editPage);

  m_render = new MarkdownRenderView(this);
  m_render->setObjectName(QStringLiteral("markdownRendered"));
  m_render->setStyle(m_style.textColor, m_style.renderFontSize);
  m_render->onTap = [this] {
    if (onTap) onTap();
  };
  // Rerenders and reports, but leaves the editor as it was; the host brings it in line through
  // setText(), as MarkdownTextField does.
  m_render->onChanged = [this](const QString& text) {
    m_text = text;
    m_render->setMarkdown(text);
    if (onChanged) onChanged(text);
  };
  m_render->onOpenLink = [this](const QUrl& url) {
    if (onOpenLink) {
      onOpenLink(url);
    } else {
      DesktopUrlOpener().openUrl(url);
    }
  };
  m_stack->addWidget(m_render);

  m_placeholder = new QLabel(this);
  m_placeholder->setObjectName(QStringLiteral("markdownPlaceholder"));
  m_placeholder->setText(m_style.placeholder);
  // The hint is the body's own ink softened, so it reads on the light page and on dark cards alike.
  const QColor hint = m_style.textColor;
  m_placeholder->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, 0.7); font-size: 13px;")
                                   .arg(hint.red())
                                   .arg(hint.green())
                                   .arg(hint.blue()));
  m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A label has no click signal, so its mouse releases are caught in eventFilter().
  m_placeholder->installEventFilter(this);
  m_stack->addWidget(m_placeholder);
  showCurrent();
}

QToolButton* MarkdownNoteBody::formatButton(const QString& name) const { return m_bar->findChild<QToolButton*>(name); }

void MarkdownNoteBody::setText(const QString& text) {
  m_text = text;
  // setPlainText() moves the cursor to the start and clears the undo history, so text the editor
  // already holds is not set again.
  if (m_editor->toPlainText() != text) {
    m_applying = true;
    m_editor->setPlainText(text);
    m_applying = false;
  }
  m_render->setMarkdown(text);
  showCurrent();
}

void MarkdownNoteBody::setEditing(bool editing) {
  if (m_editing == editing) return;
  // Set before showCurrent(), which reads it. Hiding the editor can also send a focus-out to
  // MarkdownTextField, whose filter then finds editing already over and does not call back in.
  m_editing = editing;
  if (!editing) m_render->setMarkdown(m_text);  // what was typed, rendered once editing ends
  showCurrent();
  // Comes after the page switch, so that the editor is on the visible page when it takes the
  // focus.
  if (editing) m_editor->setFocus(Qt::OtherFocusReason);
}

void MarkdownNoteBody::showCurrent() {
  if (m_editing) {
    m_stack->setCurrentWidget(m_editPage);
  } else if (m_text.trimmed().isEmpty()) {
    m_stack->setCurrentWidget(m_placeholder);
  } else {
    m_stack->setCurrentWidget(m_render);
  }
}

bool MarkdownNoteBody::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_placeholder && event->type() == QEvent::MouseButtonRelease) {
    if (onTap) onTap();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Puts a finished edit into editor, m_text and rendered view, then reports it once. The cursor is
// placed after the text, since setPlainText() resets it, and is clamped to the text's length.
void MarkdownNoteBody::applyEdit(const QString& text, int cursor) {
  m_applying = true;
  m_editor->setPlainText(text);
  QTextCursor c = m_editor->textCursor();
  c.setPosition(std::clamp(cursor, 0, int(text.size())));
  m_editor->setTextCursor(c);
  m_applying = false;
  m_text = text;
  m_render->setMarkdown(text);
  if (onChanged) onChanged(text);
}

// With "note" selected, "**" on both sides gives "**note**" and cursor 8; with a bare cursor at 4
// it gives "note****" and cursor 6, between the markers.
void MarkdownNoteBody::wrapSelection(const QString& before, const QString& after) {
  const QTextCursor c = m_editor->textCursor();
  const MarkdownEdit edit =
      wrapMarkdownSelection(m_editor->toPlainText(), c.selectionStart(), c.selectionEnd(), before, after);
  applyEdit(edit.text, edit.cursor);
}

// Only the line where the selection starts gets the prefix. "buy milk" with the cursor at 3 and "-
// " becomes "- buy milk" with the cursor at 5.
void MarkdownNoteBody::prefixLine(const QString& prefix) {
  const QTextCursor c = m_editor->textCursor();
  const MarkdownEdit edit = prefixMarkdownLine(m_editor->toPlainText(), c.selectionStart(), c.selectionEnd(), prefix);
  applyEdit(edit.text, edit.cursor);
}

MarkdownTextField::MarkdownTextField(const QString& label, const QString& initialValue, QColor textColor,
                                     const QString& placeholder, QWidget* parent, double fontSize, int minLines)
    : QWidget(parent), m_markdown(initialValue), m_minimumBoxHeight(minLines * fontSize * 1.6) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(label, this);
  caption->setObjectName(QStringLiteral("markdownFieldLabel"));
  caption->setTextFormat(Qt::PlainText);  // labels come from the author's templates
  layout->addWidget(caption);
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("markdownFieldBox"));
  box->setMinimumHeight(int(std::ceil(m_minimumBoxHeight)));
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  m_body = new MarkdownNoteBody({textColor, fontSize, fontSize, placeholder, minLines}, box);
  boxLayout->addWidget(m_body, 0, Qt::AlignTop);
  boxLayout->addStretch();
  layout->addWidget(box);
  // The filter dereferences m_body, so it is installed only once the body exists.
  box->installEventFilter(this);
  m_body->setText(initialValue);
  m_body->onTap = [this] { startEditing(); };
  m_body->onChanged = [this](const QString& text) {
    // A checkbox flipped in the rendered view: the editor takes the text with the cursor at its end.
    if (m_body->editor()->toPlainText() != text) {
      m_body->setText(text);
      m_body->editor()->moveCursor(QTextCursor::End);
    }
    m_markdown = text;
    if (onChanged) onChanged(text);
  };
  m_body->editor()->installEventFilter(this);
}

void MarkdownTextField::startEditing() { m_body->setEditing(true); }

void MarkdownTextField::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_body->isEditing()) startEditing();
  QWidget::mouseReleaseEvent(event);
}

// Ends editing on the editor's focus-out and starts it on a release in the box around the body.
// The format buttons take no focus, so clicking them does not end editing. Both cases pass the
// event on, and the isEditing() checks keep a release that also reaches mouseReleaseEvent() from
// starting twice.
bool MarkdownTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_body->editor() && event->type() == QEvent::FocusOut && m_body->isEditing()) {
    m_body->setEditing(false);
  } else if (watched != m_body->editor() && event->type() == QEvent::MouseButtonRelease && !m_body->isEditing()) {
    startEditing();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv

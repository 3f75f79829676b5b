/*
 * Builds the form for a new post, checks what was typed and sends it. Submit leads to _submit,
 * which demands a title and a body, marks the button busy and hands copies of the input to the
 * coroutine _send. On success _send fires an event and closes the dialog with a result; on failure
 * it shows the message in the red box and frees the button for another try.
 */
#include "studio/social/discussions_tab_new_post.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "studio/events/collaboration_events.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/social/discussions_tab_parts.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace qv {

namespace {

// Not the same set as QChar::isSpace, which trimmed() uses: U+FEFF counts here and U+0085 does
// not.
bool isScriptWhiteSpace(QChar c) {
  // The white space of the pattern language's "\s": the line terminators, the usual blanks and the
  // Unicode space separators, and the byte-order mark.
  switch (c.unicode()) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
  }
}

QWidget* labelled(const QString& caption, QWidget* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* label = discussionText(caption, box);
  label->setProperty("textRole", "labelMedium");
  column->addWidget(label);
  field->setParent(box);
  field->setAccessibleName(caption);
  column->addWidget(field);
  return box;
}

}  // namespace

// Each separator closes the piece read so far, so "#Fantasy, World building,,fantasy" gives
// fantasy, world, building, fantasy. The text after the last separator is closed by the final
// finish call.
std::vector<QString> parseDiscussionTags(const QString& text) {
  std::vector<QString> tags;
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return tags;
  QString piece;
  // Every "#" goes, not just a leading one: "c#" becomes "c" and a lone "#" is dropped. The trim
  // here removes blanks such as U+0085 that the splitter leaves at the edge of a piece.
  const auto finish = [&] {
    QString tag = piece;
    tag.remove(QLatin1Char('#'));
    tag = tag.toLower().trimmed();
    if (!tag.isEmpty()) tags.push_back(tag);
    piece.clear();
  };
  for (QChar c : trimmed) {
    if (c == QLatin1Char(',') || isScriptWhiteSpace(c)) {
      finish();
    } else {
      piece += c;
    }
  }
  finish();
  return tags;
}

_NewPostDialog::Actions _NewPostDialog::makeActions() {
  return {QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
          new BusyPushButton(QStringLiteral("Submit for Review"))};
}

_NewPostDialog::_NewPostDialog(state::SharedRef ref, Uuid authorId, QWidget* parent)
    : _NewPostDialog(std::move(ref), authorId, makeActions(), parent) {}

// The base class is initialised before the members, so *ref is read before ref is moved into
// m_ref. The body must use m_ref, since ref has been moved from.
_NewPostDialog::_NewPostDialog(state::SharedRef ref, Uuid authorId, Actions actions, QWidget* parent)
    : QuorvantaDialog(*ref, QStringLiteral("New Post"), new QWidget, std::vector<QWidget*>{actions.cancel, actions.submit},
                      kWidth, parent),
      m_ref(std::move(ref)),
      m_authorId(authorId),
      m_cancel(actions.cancel),
      m_submit(actions.submit) {
  setObjectName(QStringLiteral("newPostDialog"));
  const Theme& theme = themeOf(m_ref);
  // Drops whatever actionButton connected, so a click runs closeWithoutResult and nothing else.
  m_cancel->disconnect();
  connect(m_cancel, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  connect(m_submit, &QPushButton::clicked, this, &_NewPostDialog::_submit);

  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  const QColor red = QColor::fromRgba(_VoteRow::kDownColor);
  m_error = discussionText(QString(), content(),
                           QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 10px;")
                               .arg(cssColor(red), cssColor(red, 0.08)));
  m_error->setObjectName(QStringLiteral("newPostError"));
  m_error->setWordWrap(true);
  m_error->hide();
  column->addWidget(m_error);
  auto* note = discussionText(QStringLiteral("Posts are reviewed before appearing publicly."), content(),
                              QStringLiteral("color: %1;").arg(cssColor(theme.softInk)));
  note->setWordWrap(true);
  column->addWidget(note);

  m_title = new QLineEdit;
  QuorvantaDialog::inputDecoration(*m_ref, m_title, QStringLiteral("Title"), QStringLiteral("What's your post about?"));
  column->addWidget(labelled(QStringLiteral("Title"), m_title, content()));

  m_body = new QPlainTextEdit;
  m_body->setPlaceholderText(QStringLiteral("Share your thoughts…"));
  m_body->setTabChangesFocus(true);
  const int lines = 7;
  // Seven lines of text plus the document margin and the frame, both at top and bottom. With 16
  // pixel lines, a margin of 4 and a frame of 1: 112 + 8 + 2 = 122.
  m_body->setFixedHeight(m_body->fontMetrics().lineSpacing() * lines + 2 * int(m_body->document()->documentMargin()) +
                         2 * m_body->frameWidth());
  column->addWidget(labelled(QStringLiteral("Body"), m_body, content()));

  m_tags = new QLineEdit;
  QuorvantaDialog::inputDecoration(*m_ref, m_tags, QStringLiteral("Tags"), QStringLiteral("fantasy, worldbuilding, writing-tips"),
                                   materialIcon(QStringLiteral("sell"), theme.softInk, 18, IconStyle::outlined));
  column->addWidget(labelled(QStringLiteral("Tags"), m_tags, content()));
  m_title->setFocus();
}

std::optional<QString> _NewPostDialog::errorText() const {
  // isHidden reads the box's own flag; isVisible would also be false while the dialog itself is
  // not yet shown.
  if (m_error->isHidden()) return std::nullopt;
  return m_error->text();
}

void _NewPostDialog::setError(const std::optional<QString>& text) {
  m_error->setText(text.value_or(QString()));
  m_error->setVisible(text.has_value());
}

void _NewPostDialog::setBusy(bool busy) { m_submit->setBusy(busy); }

void _NewPostDialog::fitTo(const QSize& window) {
  QuorvantaDialog::fitTo(window);
  // The fields scroll within a body of at most 460 pixels, however tall the window.
  if (bodyArea()->maximumHeight() <= kBodyHeightLimit) return;
  bodyArea()->setMaximumHeight(kBodyHeightLimit);
  // In Qt a minimum height above the maximum wins, so it has to come down too.
  bodyArea()->setMinimumHeight(qMin(bodyArea()->minimumHeight(), kBodyHeightLimit));
  if (bodyArea()->widget() && bodyArea()->widget()->sizeHint().height() > kBodyHeightLimit)
    bodyArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Lifts the dialog's height bounds and lets the layout take in the shorter body before sizeHint
  // is read. A hint of 620 in a window 500 high then gives 500.
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);
  layout()->activate();
  setFixedHeight(qMin(sizeHint().height(), window.height()));
}

void _NewPostDialog::_submit() {
  // The button is disabled while busy, but _submit can also be called directly; this stops the
  // same post from being sent twice.
  if (m_submit->isBusy()) return;
  const QString title = m_title->text().trimmed();
  const QString body = m_body->toPlainText().trimmed();
  if (title.isEmpty() || body.isEmpty()) {
    setError(QStringLiteral("Title and body are required."));
    return;
  }
  std::vector<QString> tags = parseDiscussionTags(m_tags->text());
  setBusy(true);
  setError(std::nullopt);
  startUserAction(this, QStringLiteral("submitting the post"),
                  _send(this, m_ref, m_authorId, title, body, std::move(tags)));
}

// Static and with arguments by value, so the coroutine owns its input while it waits. The dialog
// may be destroyed meanwhile; self then turns null and must be checked after the wait.
QCoro::Task<void> _NewPostDialog::_send(QPointer<_NewPostDialog> self, state::SharedRef ref, Uuid authorId,
                                        QString title, QString body, std::vector<QString> tags) {
  try {
    auto created = ref->read(serverClientProvider)->discussion.createPost(authorId, title, body, tags);
    co_await std::move(created);
    if (!self) co_return;
    AppEvent::fire(*ref, std::make_shared<const DiscussionPostCreatedEvent>(title));
    self->closeWith(QVariant(true));
  } catch (...) {
    // What went wrong shows in the dialog, which keeps what was typed.
    if (!self) co_return;
    self->setBusy(false);
    self->setError(describeException(std::current_exception()));
  }
}

}  // namespace qv

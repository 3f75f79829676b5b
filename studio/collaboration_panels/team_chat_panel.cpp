#include "studio/collaboration_panels/team_chat_panel.h"

#include "platform/state/provider_watcher.h"
#include "studio/collaboration_panels/shown_text.h"
#include "studio/collaboration_panels/team_chat_format.h"
#include "studio/components/busy_ring.h"
#include "studio/providers/chat_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

// The message field: one to three lines high; Enter sends, Shift+Enter starts a new line.
class ChatInputField : public QPlainTextEdit {
 public:
  ChatInputField(std::function<void()> onSend, QWidget* parent) : QPlainTextEdit(parent), m_onSend(std::move(onSend)) {
    setObjectName(QStringLiteral("chatInput"));
    setPlaceholderText(QStringLiteral("Message the team…"));
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fitLines(); });
    fitLines();
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
      m_onSend();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }

 private:
  void fitLines() {
    const int lines = qBound(1, document()->blockCount(), 3);
    const int margins = int(document()->documentMargin() * 2) + contentsMargins().top() + contentsMargins().bottom();
    setFixedHeight(fontMetrics().lineSpacing() * lines + margins);
  }
  std::function<void()> m_onSend;
};

namespace {

class Avatar : public QWidget {
 public:
  Avatar(QString letter, QColor color, QWidget* parent) : QWidget(parent), m_letter(std::move(letter)), m_color(color) {
    setFixedSize(24, 24);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    fill.setAlphaF(0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(rect());
    painter.setPen(m_color);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, m_letter);
  }

 private:
  QString m_letter;
  QColor m_color;
};

QWidget* strip(QWidget* parent, const QColor& background, QWidget* lead, const QString& text, const QColor& ink) {
  auto* bar = new QWidget(parent);
  bar->setAutoFillBackground(true);
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, background);
  bar->setPalette(palette);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 4, 12, 4);
  row->setSpacing(8);
  if (lead) row->addWidget(lead);
  auto* label = new QLabel(text, bar);
  label->setTextFormat(Qt::PlainText);
  QPalette labelPalette = label->palette();
  labelPalette.setColor(QPalette::WindowText, ink);
  label->setPalette(labelPalette);
  QFont font = label->font();
  font.setPixelSize(12);
  label->setFont(font);
  row->addWidget(label, 1);
  return bar;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);  // chat text and names come from other people
  label->setText(text);
  return label;
}

}  // namespace

TeamChatPanel::TeamChatPanel(state::Ref& ref, Uuid teamId, bool showMembers,
                             std::function<void(bool)> onMembersVisibility, QWidget* parent)
    : QWidget(parent),
      m_watcher(new state::ProviderWatcher(ref, this, [this] { render(); })),
      m_teamId(std::move(teamId)),
      m_showMembers(showMembers),
      m_onMembersVisibility(std::move(onMembersVisibility)),
      m_colors(CollaborationColors::of(themeOf(ref))) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_connectingStrip = strip(this, QColor(0xFFF7F7FC), new BusyRing(m_colors.softInk, 12, 1.5, this),
                            QStringLiteral("Connecting…"), m_colors.softInk);
  m_connectingStrip->setObjectName(QStringLiteral("connectingStrip"));
  m_errorStrip = strip(this, QColor(0xFFFDECEC), nullptr, QStringLiteral("Connection error"), QColor(0xFF9D4E45));
  m_errorStrip->setObjectName(QStringLiteral("errorStrip"));
  column->addWidget(m_connectingStrip);
  column->addWidget(m_errorStrip);

  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("chatMessages"));
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  auto* host = new QWidget(m_scroll);
  m_rows = new QVBoxLayout(host);
  m_rows->setContentsMargins(12, 8, 12, 8);
  m_rows->setSpacing(10);
  m_rows->addStretch(1);
  m_scroll->setWidget(host);
  column->addWidget(m_scroll, 1);

  m_empty = plainLabel(QStringLiteral("No messages yet.\nSay hello to your team!"), this);
  m_empty->setObjectName(QStringLiteral("emptyChat"));
  m_empty->setAlignment(Qt::AlignCenter);
  QPalette emptyPalette = m_empty->palette();
  emptyPalette.setColor(QPalette::WindowText, m_colors.softInk);
  m_empty->setPalette(emptyPalette);
  column->addWidget(m_empty, 1);

  auto* inputRow = new QHBoxLayout();
  inputRow->setContentsMargins(8, 6, 8, 8);
  inputRow->setSpacing(6);
  m_membersButton = new QToolButton(this);
  m_membersButton->setObjectName(QStringLiteral("membersButton"));
  m_membersButton->setCheckable(true);
  m_membersButton->setAutoRaise(true);
  m_membersButton->setIcon(materialIcon(QStringLiteral("people"), m_colors.softInk, 20));
  connect(m_membersButton, &QToolButton::clicked, this, [this] {
    // The host owns the column; keep showing the current state until it answers.
    m_membersButton->setChecked(m_showMembers);
    if (m_onMembersVisibility) m_onMembersVisibility(!m_showMembers);
  });
  m_input = new ChatInputField([this] { send(); }, this);
  m_sendButton = new QToolButton(this);
  m_sendButton->setObjectName(QStringLiteral("sendButton"));
  m_sendButton->setAutoRaise(true);
  m_sendButton->setToolTip(QStringLiteral("Send"));
  m_sendButton->setIcon(materialIcon(QStringLiteral("send"), m_colors.info, 20));
  connect(m_sendButton, &QToolButton::clicked, this, [this] { send(); });
  inputRow->addWidget(m_membersButton, 0, Qt::AlignBottom);
  inputRow->addWidget(m_input, 1);
  inputRow->addWidget(m_sendButton, 0, Qt::AlignBottom);
  column->addLayout(inputRow);

  setShowMembers(m_showMembers);
  render();
}

TeamChatPanel::~TeamChatPanel() = default;

void TeamChatPanel::setShowMembers(bool shown) {
  m_showMembers = shown;
  m_membersButton->setChecked(shown);
  m_membersButton->setToolTip(shown ? QStringLiteral("Hide members") : QStringLiteral("Show members"));
  m_membersButton->setIcon(materialIcon(QStringLiteral("people"), shown ? m_colors.info : m_colors.softInk, 20));
}

void TeamChatPanel::render() {
  const ChatState& chat = m_watcher->watch(chatProvider(m_teamId));
  const int count = int(chat.messages.size());
  m_connectingStrip->setVisible(!chat.connected && chat.messages.empty());
  m_errorStrip->setVisible(chat.error.has_value());
  m_scroll->setVisible(count > 0);
  m_empty->setVisible(count == 0);

  // A fresh notifier starts a new list; otherwise messages only ever arrive at the end.
  if (count < m_rowCount) {
    while (m_rows->count() > 1) {
      QLayoutItem* item = m_rows->takeAt(0);
      delete item->widget();
      delete item;
    }
    m_rowCount = 0;
  }
  for (int i = m_rowCount; i < count; ++i) m_rows->insertWidget(m_rows->count() - 1, messageRow(chat.messages[i]));
  m_rowCount = count;

  if (count != _lastCount) {
    _lastCount = count;
    scrollToEndAfterFrame();
  }
}

QWidget* TeamChatPanel::messageRow(const ChatMessage& message) {
  auto* row = new QWidget();
  row->setObjectName(QStringLiteral("chatMessage"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  const QString name = chatDisplayName(message);
  layout->addWidget(new Avatar(avatarLetter(name), m_colors.info, row), 0, Qt::AlignTop);

  auto* text = new QVBoxLayout();
  text->setSpacing(2);
  auto* header = new QHBoxLayout();
  header->setSpacing(6);
  QLabel* nameLabel = plainLabel(shownLine(name), row);
  nameLabel->setObjectName(QStringLiteral("chatAuthor"));
  QFont bold = nameLabel->font();
  bold.setBold(true);
  nameLabel->setFont(bold);
  QLabel* time = plainLabel(chatTimeText(message.sentAt), row);
  time->setObjectName(QStringLiteral("chatTime"));
  QPalette timePalette = time->palette();
  timePalette.setColor(QPalette::WindowText, m_colors.softInk);
  time->setPalette(timePalette);
  header->addWidget(nameLabel);
  header->addWidget(time);
  header->addStretch(1);
  // A bubble lays out a few screens of a message at most; a longer one ends in an ellipsis.
  QLabel* content = plainLabel(shownText(message.content), row);
  content->setObjectName(QStringLiteral("chatContent"));
  content->setWordWrap(true);
  content->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->addLayout(header);
  text->addWidget(content);
  layout->addLayout(text, 1);
  return row;
}

void TeamChatPanel::scrollToEndAfterFrame() {
  QTimer::singleShot(0, this, [this] {
    if (!m_scroll->isVisible()) return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    auto* slide = new QPropertyAnimation(bar, "value", this);
    slide->setDuration(200);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setEndValue(bar->maximum());
    slide->start(QAbstractAnimation::DeleteWhenStopped);
  });
}

void TeamChatPanel::send() {
  const QString text = m_input->toPlainText().trimmed();
  if (text.isEmpty()) return;
  // While the channel is closed nothing goes out; the text stays so the author can send it again.
  if (m_watcher->ref().notifier(chatProvider(m_teamId)).send(text)) m_input->clear();
}

}  // namespace qv

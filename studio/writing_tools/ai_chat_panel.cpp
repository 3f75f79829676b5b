/*
 * Runs a chat about one scene, with a general assistant or with a character as persona. A message
 * goes from send() to _send(), which stores it, shows the waiting state, asks either a local model
 * or the server, and stores the reply. Changes to messages, persona, error or waiting state are
 * followed by render(), which redraws the panel from those members. The number m_conversation
 * grows whenever the chat is cleared or the persona changes, so that a late reply can be
 * recognised and dropped. Without a scene the panel is just a note.
 */
#include "studio/writing_tools/ai_chat_panel.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/ai_chat_message.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/editor_right_toolbar/rail_animation.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/ai_prompts.h"
#include "studio/services/local_llm_service.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"
#include "studio/writing_tools/character_picker_sheet.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace ai_chat_panel {
namespace {

const QColor kError = QColor::fromRgba(0xFF8A4A4A);
const QString kToolKey = QStringLiteral("ai_chat");
const QString kMore = QStringLiteral("More\u2026");

// The chip has no parent until it is added to a layout. The "selected" property is stored besides
// the colours because selectedChip() reads it back.
QPushButton* chipButton(const Theme& theme, const QString& label, const QString& icon, bool selected) {
  auto* chip = new QPushButton(label);
  chip->setObjectName(QStringLiteral("aiChatChip"));
  chip->setCursor(Qt::PointingHandCursor);
  if (!icon.isEmpty()) chip->setIcon(materialIcon(icon, theme.mist, 14, IconStyle::round));
  chip->setProperty("selected", selected);
  chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; padding: 3px 10px; }")
                          .arg(selected ? cssColor(theme.accent, 0.25) : cssColor(theme.interfaceSecondary),
                               selected ? cssColor(theme.accent, 0.7) : cssColor(QColor(Qt::white), 0.08)));
  return chip;
}

// The composer: Enter sends, Shift+Enter breaks the line.
class ComposerField : public QPlainTextEdit {
 public:
  // The callback is called without a test, so it must not be empty.
  explicit ComposerField(std::function<void()> onSend) : m_onSend(std::move(onSend)) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Key_Return is the main key and Key_Enter the one on the keypad. Returning without calling
    // the base class keeps the line break out of the text.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier)) {
      m_onSend();
      return;
    }
    QPlainTextEdit::keyPressEvent(event);
  }

 private:
  std::function<void()> m_onSend;
};

}  // namespace
}  // namespace ai_chat_panel

// Builds the character profile for the local prompt and leaves out blank parts. A node named
// "Mira" with the notes " tall " and the fields Age "30" and Home " " gives the three lines "Name:
// Mira", "tall" and "Age: 30".
QString AiChatPanel::_personaFor(const WorldNode& node) {
  QString profile = QStringLiteral("Name: ") + node.name;
  const QString notes = node.notes.value_or(QString()).trimmed();
  if (!notes.isEmpty()) profile += QLatin1Char('\n') + notes;
  if (node.extraFields)
    for (const auto& [key, value] : *node.extraFields)
      if (!value.trimmed().isEmpty()) profile += QLatin1Char('\n') + key + QStringLiteral(": ") + value.trimmed();
  return profile;
}

// Holds a shared reference to the Ref, so it stays valid for the panel's whole life. The scene is
// fixed here.
AiChatPanel::AiChatPanel(state::Ref& ref, std::optional<Uuid> sceneId, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_calls(std::make_unique<CallGroup>()), m_sceneId(sceneId) {
  const Theme& theme = themeOf(m_ref);
  using namespace ai_chat_panel;
  setObjectName(QStringLiteral("aiChatPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(10, 10, 10, 10);
  outer->setSpacing(6);
  // Everything below, the watcher included, is built only when there is a scene; methods that can
  // run without one have to test for that first.
  if (!m_sceneId) {
    QLabel* none = plainLabel(QStringLiteral("Open a scene to chat with your story."), this, QStringLiteral("aiChatNoScene"));
    none->setAlignment(Qt::AlignCenter);
    outer->addWidget(none);
    return;
  }
  auto* header = new QHBoxLayout;
  auto* chipScroll = new QScrollArea;
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setWidgetResizable(true);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setFixedHeight(40);
  m_chips = new QWidget;
  auto* chipRow = new QHBoxLayout(m_chips);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(6);
  chipScroll->setWidget(m_chips);
  header->addWidget(chipScroll, 1);
  m_clear = new QToolButton;
  m_clear->setToolTip(QStringLiteral("Clear chat"));
  m_clear->setAutoRaise(true);
  m_clear->setIcon(materialIcon(QStringLiteral("delete_sweep"), theme.mist, 18, IconStyle::round));
  connect(m_clear, &QToolButton::clicked, this, &AiChatPanel::clearChat);
  header->addWidget(m_clear);
  outer->addLayout(header);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(QColor(Qt::white), 0.08)));
  outer->addWidget(divider);

  m_scroll = new QScrollArea;
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  auto* list = new QWidget;
  m_bubbles = new QVBoxLayout(list);
  m_bubbles->setContentsMargins(0, 0, 0, 0);
  m_bubbles->setSpacing(8);
  m_scroll->setWidget(list);
  outer->addWidget(m_scroll, 1);

  m_errorLabel = plainLabel(QString(), nullptr, QStringLiteral("aiChatError"));
  m_errorLabel->setWordWrap(true);
  m_errorLabel->setStyleSheet(QStringLiteral("color: %1; font-size: small;").arg(cssColor(kError)));
  outer->addWidget(m_errorLabel);

  auto* composer = new QHBoxLayout;
  m_input = new ComposerField([this] { send(); });
  m_input->setObjectName(QStringLiteral("aiChatInput"));
  m_input->setTabChangesFocus(true);
  const int line = QFontMetrics(m_input->font()).lineSpacing();
  m_input->setMinimumHeight(line + 12);
  // One to four lines plus 12 pixels: with a line spacing of 16 the field ranges from 28 to 76
  // pixels high.
  m_input->setMaximumHeight(line * 4 + 12);
  composer->addWidget(m_input, 1);
  m_send = new QPushButton;
  m_send->setObjectName(QStringLiteral("aiChatSend"));
  m_send->setToolTip(QStringLiteral("Send"));
  m_send->setFixedSize(36, 36);
  m_send->setIcon(materialIcon(QStringLiteral("send"), Qt::white, 18, IconStyle::round));
  m_send->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 18px; }").arg(cssColor(theme.accent)));
  connect(m_send, &QPushButton::clicked, this, &AiChatPanel::send);
  composer->addWidget(m_send);
  m_spinner = new BusyRing(theme.accent, 18, 2.0);
  composer->addWidget(m_spinner);
  outer->addLayout(composer);

  // A change in the watched nodes rebuilds just the chips, leaving the bubbles and their scroll
  // position alone. The watcher must exist before render(), because rebuildChips() uses it.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { rebuildChips(); });
  render();
}

AiChatPanel::~AiChatPanel() = default;

void AiChatPanel::rebuildChips() {
  using namespace ai_chat_panel;
  if (!m_chips) return;
  auto* row = static_cast<QHBoxLayout*>(m_chips->layout());
  // Taking the items out at once means chipLabels() and chip() no longer see the old chips. The
  // widgets themselves are deleted later, because a click on a chip can lead through
  // _selectPersona() to here while that chip is still emitting its signal.
  while (QLayoutItem* item = row->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const auto& linked = m_watcher->watch(linkedWorldNodesProvider(m_sceneId));
  std::vector<WorldNode> characters;
  // While the nodes are loading or could not be loaded, the row still gets its fixed chips and the
  // current persona.
  if (linked.hasValue())
    for (const WorldNode& node : *linked.value)
      if (node.type == WorldNodeType::character) characters.push_back(node);
  // A persona picked from the whole project need not be linked to this scene. It is put in front
  // so that the selection stays visible: with Ana and Ben linked and Cy chosen, the row reads
  // Assistant, Cy, Ana, Ben, More.
  if (m_persona && std::none_of(characters.begin(), characters.end(),
                                [&](const WorldNode& n) { return n.id == m_persona->id; }))
    characters.insert(characters.begin(), *m_persona);

  QPushButton* assistant = chipButton(themeOf(m_ref), QStringLiteral("Assistant"), QString(), !m_persona);
  connect(assistant, &QPushButton::clicked, this, [this] { _selectPersona(std::nullopt); });
  row->addWidget(assistant);
  for (const WorldNode& node : characters) {
    QPushButton* chip = chipButton(themeOf(m_ref), node.name, QStringLiteral("person"), m_persona && m_persona->id == node.id);
    // The node is captured by value, since the list it comes from ends with this method.
    connect(chip, &QPushButton::clicked, this, [this, node] { _selectPersona(node); });
    row->addWidget(chip);
  }
  QPushButton* more = chipButton(themeOf(m_ref), kMore, QStringLiteral("person_search"), false);
  connect(more, &QPushButton::clicked, this, &AiChatPanel::_pickProjectCharacter);
  row->addWidget(more);
  row->addStretch(1);
}

void AiChatPanel::rebuildMessages() {
  const Theme& theme = themeOf(m_ref);
  // Bubbles hold no buttons: they can go at once.
  while (QLayoutItem* item = m_bubbles->takeAt(0)) {
    // Stretch items have no widget; deleting the null pointer they give does nothing.
    delete item->widget();
    delete item;
  }
  // One name serves for all the replies shown, which holds because a change of persona empties
  // m_messages.
  const QString speaker = m_persona ? m_persona->name : QStringLiteral("Assistant");
  // The sending test matters after a clear during a request: there are no messages then, but the
  // waiting bubble has to show instead of the invitation.
  if (m_messages.empty() && !m_sending) {
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("aiChatEmpty"));
    auto* column = new QVBoxLayout(empty);
    auto* icon = new QLabel;
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(materialIcon(m_persona ? QStringLiteral("person") : QStringLiteral("forum"), theme.mist, 32,
                                 IconStyle::round)
                        .pixmap(32, 32));
    column->addWidget(icon);
    QLabel* text = plainLabel(m_persona ? QStringLiteral("Interview ") + m_persona->name + QStringLiteral(" \u2014 ask them anything.")
                                        : QStringLiteral("Ask about your plot, characters, or what to write next."),
                              nullptr, QStringLiteral("aiChatBubbleText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    m_bubbles->addStretch(1);
    m_bubbles->addWidget(empty);
    m_bubbles->addStretch(1);
    return;
  }
  // The stretch goes before the user's bubbles and after the others, which puts them on the right
  // and the left. Any role but "user" is drawn as the speaker's.
  auto bubble = [&](const QString& role, const QString& content) {
    const bool mine = role == QStringLiteral("user");
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("aiChatBubble"));
    frame->setMaximumWidth(250);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    frame->setStyleSheet(QStringLiteral("QFrame#aiChatBubble { background: %1; border-radius: 12px; }")
                             .arg(mine ? cssColor(themeOf(m_ref).accent, 0.25) : cssColor(themeOf(m_ref).interfaceSecondary)));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 6, 10, 8);
    QLabel* who = plainLabel((mine ? QStringLiteral("You") : speaker).toUpper(), nullptr);
    who->setStyleSheet(QStringLiteral("color: %1; font-size: small; font-weight: bold;").arg(cssColor(themeOf(m_ref).mist, 0.7)));
    column->addWidget(who);
    QLabel* text = plainLabel(content, nullptr, QStringLiteral("aiChatBubbleText"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    if (mine) line->addStretch(1);
    line->addWidget(frame);
    if (!mine) line->addStretch(1);
    m_bubbles->addWidget(row);
  };
  for (const ChatMsg& m : m_messages) bubble(m.role, m.content);
  // The waiting bubble is only drawn and never stored, so it cannot end up in the history sent
  // with a request.
  if (m_sending) bubble(QStringLiteral("assistant"), QStringLiteral("\u2026"));
  m_bubbles->addStretch(1);
}

// Brings the widgets in line with the members. It must be called after a change to them, as
// nothing else updates the error, the placeholder text or the send button.
void AiChatPanel::render() {
  if (!m_sceneId) return;
  rebuildChips();
  rebuildMessages();
  m_clear->setVisible(!m_messages.empty());
  m_errorLabel->setText(m_error.value_or(QString()));
  m_errorLabel->setVisible(m_error.has_value());
  m_input->setPlaceholderText(m_persona ? QStringLiteral("Ask ") + m_persona->name + QStringLiteral("\u2026")
                                        : QStringLiteral("Ask your story assistant\u2026"));
  m_send->setVisible(!m_sending);
  m_spinner->setVisible(m_sending);
}

QStringList AiChatPanel::chipLabels() const {
  QStringList out;
  if (!m_chips) return out;
  auto* row = m_chips->layout();
  for (int i = 0; i < row->count(); ++i)
    if (auto* b = qobject_cast<QPushButton*>(row->itemAt(i)->widget())) out << b->text();
  return out;
}

// Reads the chips on display rather than m_persona, so the answer is what the user sees.
QString AiChatPanel::selectedChip() const {
  if (!m_chips) return {};
  auto* row = m_chips->layout();
  for (int i = 0; i < row->count(); ++i)
    if (auto* b = qobject_cast<QPushButton*>(row->itemAt(i)->widget()); b && b->property("selected").toBool())
      return b->text();
  return {};
}

QPushButton* AiChatPanel::chip(const QString& label) const {
  if (!m_chips) return nullptr;
  auto* row = m_chips->layout();
  // The first match wins, so of two characters with the same name the one further left is found.
  for (int i = 0; i < row->count(); ++i)
    if (auto* b = qobject_cast<QPushButton*>(row->itemAt(i)->widget()); b && b->text() == label) return b;
  return nullptr;
}

QStringList AiChatPanel::shownTexts() const {
  QStringList out;
  if (!m_bubbles) return out;
  // The object name picks out message texts, the waiting dots and the invitation, but not the
  // speaker names above the bubbles. Old texts cannot turn up, because rebuildMessages() deletes
  // its widgets at once.
  for (QLabel* label : m_bubbles->parentWidget()->findChildren<QLabel*>(QStringLiteral("aiChatBubbleText")))
    out << label->text();
  return out;
}

void AiChatPanel::clearChat() {
  // Makes a running _send() drop its reply. The request itself is not stopped here and m_sending
  // stays set until it ends, so the next message has to wait for that.
  ++m_conversation;
  m_messages.clear();
  m_error.reset();
  render();
}

void AiChatPanel::_selectPersona(const std::optional<WorldNode>& node) {
  const std::optional<Uuid> current = m_persona ? std::optional<Uuid>(m_persona->id) : std::nullopt;
  const std::optional<Uuid> chosen = node ? std::optional<Uuid>(node->id) : std::nullopt;
  // Comparing ids means that a click on the chip already selected keeps the conversation. Two
  // empty values are equal as well, which covers Assistant.
  if (current == chosen) return;
  m_persona = node;
  ++m_conversation;  // each persona has its own conversation from the start
  m_messages.clear();
  m_error.reset();
  render();
}

void AiChatPanel::_pickProjectCharacter() { startUserAction(this, QStringLiteral("choosing a character"), _pick(this)); }

// Takes a guarded pointer because the panel may be destroyed while the picker is open; it is
// tested again after the await.
QCoro::Task<void> AiChatPanel::_pick(QPointer<AiChatPanel> self) {
  if (!self) co_return;
  const auto& loaded = self->m_ref->read(initialLoadProvider);
  if (!loaded.hasValue() || !*loaded.value) co_return;  // no project: nothing opens
  const Uuid projectId = (*loaded.value)->id;
  const std::optional<WorldNode> node = co_await CharacterPickerSheet::show(self, *self->m_ref, projectId);
  // Without a choice the persona and its conversation stay as they are.
  if (self && node) self->_selectPersona(node);
}

void AiChatPanel::send() {
  // The send button is hidden during a request, but Enter in the field still arrives here, so
  // m_sending has to be tested.
  if (!m_sceneId || m_sending) return;
  if (m_input->toPlainText().trimmed().isEmpty()) return;
  startUserAction(this, QStringLiteral("sending a message"), _send(this));
}

// Performs one exchange. The panel can go away during any await, so whatever the request needs is
// copied into locals first, and self is tested before it is used again.
QCoro::Task<void> AiChatPanel::_send(QPointer<AiChatPanel> self) {
  if (!self) co_return;
  const QString text = self->m_input->toPlainText().trimmed();
  if (text.isEmpty() || self->m_sending) co_return;
  // Stored before the history is copied below, so the request ends with the new message.
  self->m_messages.push_back({QStringLiteral("user"), text});
  self->m_input->clear();
  self->m_sending = true;
  self->m_error.reset();
  self->render();
  self->_scrollToEnd();

  // Sends at most the latest kHistoryLimit messages: if the limit were 20, 25 messages would give
  // a start of 5. Comparing before subtracting keeps the unsigned difference from wrapping around
  // for a short chat.
  const std::size_t from =
      self->m_messages.size() > std::size_t(kHistoryLimit) ? self->m_messages.size() - kHistoryLimit : 0;
  const std::vector<ChatMsg> history(self->m_messages.begin() + std::ptrdiff_t(from), self->m_messages.end());
  // The conversation number and the persona are those of the moment of sending; the user may
  // change both while the request runs.
  const std::uint64_t conversation = self->m_conversation;
  const std::optional<WorldNode> persona = self->m_persona;
  const Uuid sceneId = *self->m_sceneId;
  std::shared_ptr<state::Ref> ref = self->m_ref;
  std::optional<QString> reply;
  std::optional<QString> failure;
  try {
    const std::vector<UserApiKeyStatus> statuses = currentApiKeys(*ref);
    const ToolPlatformPrefs prefs = currentToolPlatformPrefs(*ref);
    const std::optional<AiPlatform> platform = effectivePlatformForTool(statuses, prefs, ai_chat_panel::kToolKey, false);
    // The branch reads through platform and status without a test, so this condition must hold
    // only for a platform that is set and has a status.
    if (isClientExecutedPlatform(statuses, platform)) {
      const std::optional<UserApiKeyStatus> status = statusForPlatform(statuses, *platform);
      // The chips show what is loaded so far, but the request waits for the linked nodes, since
      // the prompt is built from them.
      const std::vector<WorldNode> nodes = co_await ref->future(linkedWorldNodesProvider(std::optional<Uuid>(sceneId)));
      if (!self) co_return;  // closed meanwhile: nothing is asked
      std::vector<AiPromptMessage> messages;
      // The two message types take their fields in opposite order: content then role here, role
      // then content in the server branch.
      for (const ChatMsg& m : history) messages.push_back({m.content, m.role});
      const QString prompt = AiPrompts::buildChatPrompt(
          messages, AiPrompts::buildBibleBlock(nodes), persona ? std::optional<QString>(persona->name) : std::nullopt,
          persona ? std::optional<QString>(_personaFor(*persona)) : std::nullopt);
      reply = co_await LocalLlmService::generateText(status->baseUrl.value_or(QString()), kLocalMaxTokens,
                                                     status->model.value_or(QString()), prompt, ref->read(clockProvider),
                                                     self->m_calls.get());
    } else {
      std::vector<AiChatMessage> messages;
      for (const ChatMsg& m : history) messages.push_back({m.role, m.content});
      Client& client = *ref->read(serverClientProvider);
      // The call is started inside a lambda so that the scope ends before the await. It covers
      // just the start of the call and is not held on the client while this coroutine is
      // suspended.
      QCoro::Task<QString> call = [&] {
        Client::CallScope scope(client, *self->m_calls);
        return client.aiChat.chat(messages, sceneId, persona ? std::optional<Uuid>(persona->id) : std::nullopt, platform);
      }();
      reply = co_await std::move(call);
    }
  } catch (...) {
    // The text is kept for later rather than shown here, because the panel may be gone by now.
    failure = describeException(std::current_exception());
  }
  if (!self) co_return;
  // Reset even when the reply is dropped below; otherwise the panel would refuse every further
  // message.
  self->m_sending = false;
  // A reply to a conversation that was cleared or handed to another persona meanwhile is dropped.
  if (self->m_conversation == conversation) {
    if (reply) self->m_messages.push_back({QStringLiteral("assistant"), reply->trimmed()});
    if (failure) self->m_error = failure;  // the author's message stays for the next send
  }
  self->render();
  if (reply) self->_scrollToEnd();
}

void AiChatPanel::_scrollToEnd() {
  QPointer<AiChatPanel> self(this);
  // The zero timer lets the event loop run first, so that the new bubbles can be laid out and the
  // bar's maximum takes them into account.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->m_scroll || !self->m_scroll->isVisible()) return;
    QScrollBar* bar = self->m_scroll->verticalScrollBar();
    Clock* clock = self->m_ref->read(clockProvider);
    const int from = bar->value();
    // The target is fixed once, so the surplus still reaches the end if the list grows by up to
    // 120 pixels meanwhile. From 300 with a maximum of 500 the target is 620; at an eased progress
    // of 0.5 the bar is set to 460.
    const int target = bar->maximum() + 120;  // the bar stops at its end
    const std::int64_t start = clock->monotonicMillis();
    // The member holds one timer, so a new scroll takes the place of the one before. Progress
    // comes from elapsed time over 200 ms, not from counting ticks, so late ticks do not lengthen
    // the movement.
    self->m_scrollTimer = clock->repeating(std::chrono::milliseconds(16), [self, clock, from, target, start] {
      if (!self) return;
      const double t = double(clock->monotonicMillis() - start) / 200.0;
      QScrollBar* bar = self->m_scroll->verticalScrollBar();
      if (t >= 1.0) {
        bar->setValue(target);
        // This ends the repetition from within its own callback, and the captures may go with the
        // timer, so nothing may use them afterwards.
        self->m_scrollTimer.reset();
        return;
      }
      bar->setValue(from + int(std::lround((target - from) * easeOutCubic(t))));
    });
  });
}

// Registers the builder for this tool, replacing one that was already in the map. The update
// function is left empty, so the panel takes no new inputs and another scene needs a newly built
// panel.
void contributeAiChatPanel(WritingPanelBuilders& builders) {
  builders[WritingTool::aiChat] = [](state::Ref& ref, const WritingPanelInputs& in, QWidget* parent) {
    return WritingPanel{new AiChatPanel(ref, in.sceneId, parent), {}};
  };
}

}  // namespace qv

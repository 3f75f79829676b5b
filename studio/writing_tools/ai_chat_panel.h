#pragma once

// The AI Chat writing panel: a conversation about the scene beside the rail, with the story assistant
// or with one of the story's characters, whom the AI then plays. The conversation lives only in the
// panel; each message goes with the last 20 of it to the server's chat, or, for a local model server
// the server cannot reach, as one prompt to that server.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/world_node.h"
#endif
#include "platform/core/uuid.h"
#include "studio/writing_panels/writing_tool_sources.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qv {

class CallGroup;
class TimerHandle;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

struct ChatMsg {
  QString role;  // "user" or "assistant"
  QString content;
  bool operator==(const ChatMsg&) const = default;
};

class AiChatPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHistoryLimit = 20;
  static constexpr int kLocalMaxTokens = 1024;

  AiChatPanel(state::Ref& ref, std::optional<Uuid> sceneId, QWidget* parent = nullptr);
  ~AiChatPanel() override;

  // "Name: …", the trimmed notes and every filled extra field, one per line: the character's profile
  // for a local model.
  static QString _personaFor(const WorldNode& node);

  const std::vector<ChatMsg>& messages() const { return m_messages; }
  const std::optional<WorldNode>& persona() const { return m_persona; }
  bool isSending() const { return m_sending; }
  const std::optional<QString>& error() const { return m_error; }
  QPlainTextEdit* inputField() const { return m_input; }
  QPushButton* sendButton() const { return m_send; }
  QToolButton* clearButton() const { return m_clear; }
  // The chip labels in order, and the one shown selected.
  QStringList chipLabels() const;
  QString selectedChip() const;
  QPushButton* chip(const QString& label) const;
  // The bubbles' texts in order ("…" while a reply is awaited), or the empty state's text.
  QStringList shownTexts() const;
  QScrollArea* messageArea() const { return m_scroll; }

  void send();
  void clearChat();
  void _selectPersona(const std::optional<WorldNode>& node);
  void _pickProjectCharacter();

 private:
  void rebuildChips();
  void rebuildMessages();
  void render();
  void _scrollToEnd();
  static QCoro::Task<void> _send(QPointer<AiChatPanel> self);
  static QCoro::Task<void> _pick(QPointer<AiChatPanel> self);

  std::shared_ptr<state::Ref> m_ref;
  // The panel's server calls: dropped with it, so a closed panel leaves no model working for it.
  std::unique_ptr<CallGroup> m_calls;
  std::optional<Uuid> m_sceneId;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  std::vector<ChatMsg> m_messages;
  std::optional<WorldNode> m_persona;
  bool m_sending = false;
  std::optional<QString> m_error;
  // Raised by "Clear chat" and by a change of persona: a reply to an earlier conversation is dropped.
  std::uint64_t m_conversation = 0;

  QWidget* m_chips = nullptr;
  QToolButton* m_clear = nullptr;
  QScrollArea* m_scroll = nullptr;
  QVBoxLayout* m_bubbles = nullptr;
  QLabel* m_errorLabel = nullptr;
  QPlainTextEdit* m_input = nullptr;
  QPushButton* m_send = nullptr;
  QWidget* m_spinner = nullptr;
  std::unique_ptr<TimerHandle> m_scrollTimer;
};

// Adds the AI chat panel to the rail's panel builders.
void contributeAiChatPanel(WritingPanelBuilders& builders);

}  // namespace qv

#pragma once

// One team's conversation with its input row. The host decides where the member column goes; the
// panel only shows the members button and reports which visibility the user asked for.

#include "platform/core/uuid.h"
#include "studio/collaboration_panels/collaboration_colors.h"

#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class ChatInputField;
struct ChatMessage;

class TeamChatPanel : public QWidget {
  Q_OBJECT

 public:
  TeamChatPanel(state::Ref& ref, Uuid teamId, bool showMembers, std::function<void(bool)> onMembersVisibility,
                QWidget* parent = nullptr);
  ~TeamChatPanel() override;

  // The host calls this after it showed or hid the member column.
  void setShowMembers(bool shown);

 private:
  void render();
  void send();
  void scrollToEndAfterFrame();
  QWidget* messageRow(const ChatMessage& message);

  state::ProviderWatcher* m_watcher;
  Uuid m_teamId;
  bool m_showMembers;
  std::function<void(bool)> m_onMembersVisibility;
  CollaborationColors m_colors;
  QWidget* m_connectingStrip;
  QWidget* m_errorStrip;
  QScrollArea* m_scroll;
  QVBoxLayout* m_rows;
  QLabel* m_empty;
  QToolButton* m_membersButton;
  ChatInputField* m_input;
  QToolButton* m_sendButton;
  int _lastCount = 0;   // the message count the panel last saw
  int m_rowCount = 0;   // message rows currently built
};

}  // namespace qv

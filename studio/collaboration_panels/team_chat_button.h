#pragma once

// The button that opens one team's chat, with the number of unread messages as a badge. Opening
// marks the chat read; the host shows the panel when openRequested arrives.

#include "platform/core/uuid.h"
#include "studio/collaboration_panels/collaboration_colors.h"

#include <QToolButton>

class QLabel;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class TeamChatButton : public QToolButton {
  Q_OBJECT

 public:
  TeamChatButton(state::Ref& ref, Uuid teamId, QString teamName, QWidget* parent = nullptr);
  ~TeamChatButton() override;

 signals:
  void openRequested(const qv::Uuid& teamId);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void placeBadge();

  state::ProviderWatcher* m_watcher;
  Uuid m_teamId;
  QLabel* m_badge;
};

}  // namespace qv

#pragma once

// The slim strip under the title bar: offline, queued writes, replay, failed replay with Retry, or
// for 4 s "Back online."; it also reloads after a good replay and asks about sync conflicts.

#include "platform/core/uuid.h"
#include "studio/frame/banners/offline_banner_rows.h"

#include "studio/components/dialogs/quorvanta_dialog.h"
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace qv {

class BusyRing;
class Clock;
class StripSizeAnimation;
class WriteQueueView;
struct Project;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The scene's title in the loaded project: books, drafts, chapters, scenes in order.
std::optional<QString> _findSceneName(const std::optional<Project>& project, const Uuid& sceneId);
// The question of the "Sync Conflict" dialog.
QString syncConflictText(const std::optional<QString>& sceneName);

// Must be answered: neither a tap outside nor Escape closes it. Closes with true to keep the
// offline text, false to take the server's.
class SyncConflictDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  SyncConflictDialog(const Theme& theme, const QString& text, QWidget* parent = nullptr);
  QPushButton* useServerButton() const { return m_server; }
  QPushButton* keepMineButton() const { return m_keep; }

 private:
  QPushButton* m_server = nullptr;
  QPushButton* m_keep = nullptr;
};

// The changes the server refused for good, each with why, its text to copy and a way to let it go.
// Closing it keeps them; the strip shows them until each is dismissed.
class RefusedChangesDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  RefusedChangesDialog(const Theme& theme, WriteQueueView* queue, QWidget* parent = nullptr);
  // The Copy and Dismiss buttons of each shown change, in order (for tests).
  std::vector<QPushButton*> copyButtons() const;
  std::vector<QPushButton*> dismissButtons() const;

 private:
  QPointer<WriteQueueView> m_queue;
};

class OfflineBanner : public QWidget {
  Q_OBJECT
 public:
  // Without a queue it follows the connection alone.
  OfflineBanner(state::Ref& ref, Clock& clock, WriteQueueView* queue, QWidget* parent = nullptr);
  ~OfflineBanner() override;

  OfflineBannerRow row() const { return m_row; }
  // Grows and shrinks the strip when what it shows changes.
  StripSizeAnimation* sizeAnimation() const { return m_size; }
  QPushButton* retryButton() const { return m_retry; }
  QPushButton* showButton() const { return m_show; }
  // The open list of refused changes, if any.
  RefusedChangesDialog* refusedDialog() const { return m_refusedDialog; }
  // The open conflict dialog, if any (for tests and the home page's shortcuts).
  SyncConflictDialog* conflictDialog() const { return m_dialog; }

 private:
  void render();
  void queueChanged();
  void _retry();
  QCoro::Task<void> _showConflictDialog(Uuid sceneId);
  QCoro::Task<void> _showRefused();
  bool online() const;

  std::shared_ptr<state::Ref> m_ref;
  QPointer<WriteQueueView> m_queue;
  state::ProviderWatcher* m_watcher;
  std::unique_ptr<BackOnlineTracker> m_backOnline;
  std::optional<QueueSnapshot> m_lastQueue;
  OfflineBannerRow m_row;
  QLabel* m_icon;
  BusyRing* m_syncRing;
  QLabel* m_text;
  QPushButton* m_retry;
  QPushButton* m_show;
  QPointer<RefusedChangesDialog> m_refusedDialog;
  StripSizeAnimation* m_size;
  QPointer<SyncConflictDialog> m_dialog;
};

}  // namespace qv

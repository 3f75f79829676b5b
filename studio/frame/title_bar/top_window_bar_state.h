#pragma once

#include "platform/core/timestamp.h"
#include "platform/core/uuid.h"
#include "platform/state/provider.h"

#include <QObject>

#include <map>
#include <memory>
#include <optional>

namespace qv {

// The word count and last save the editors report, which the desktop title bar shows. The count is the
// project's saved total as last reported plus the words each open scene holds beyond its last save,
// so the bar moves while the author types and agrees with the editor's own count.
class TopWindowBarState : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The project's total of saved words (the server's figure, or the Projects section's).
  void setWordCount(int words);
  // A save the total could not be asked for (offline, or the call failed) moved it by this much.
  void addSavedWords(int words);
  // The words a scene's editor holds beyond the scene's last save; 0 once saved.
  void setUnsavedWords(const Uuid& sceneId, int words);
  void setLastSaved(Timestamp time);
  int wordCount() const;
  int savedWordCount() const { return m_words; }
  // A saved total was reported since the bar's state was made.
  bool hasSavedWordCount() const { return m_reported; }
  std::optional<Timestamp> lastSaved() const { return m_lastSaved; }

 signals:
  void changed();

 private:
  int m_words = 0;
  bool m_reported = false;
  std::map<Uuid, int> m_unsaved;
  std::optional<Timestamp> m_lastSaved;
};

// The container's one bar state: editors report to it and the desktop bar shows it. Each container
// (a second window's, a test's) has its own, and a change of account starts a fresh one.
extern const state::Provider<std::shared_ptr<TopWindowBarState>> topWindowBarStateProvider;

}  // namespace qv

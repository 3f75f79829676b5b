#pragma once

#include "platform/core/timestamp.h"
#include "platform/state/provider.h"

#include <QObject>

#include <memory>
#include <optional>

namespace qv {

// The word count and last save the editors report, which the desktop title bar shows.
class TopWindowBarState : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void setWordCount(int words);
  void setLastSaved(Timestamp time);
  int wordCount() const { return m_words; }
  std::optional<Timestamp> lastSaved() const { return m_lastSaved; }

 signals:
  void changed();

 private:
  int m_words = 0;
  std::optional<Timestamp> m_lastSaved;
};

// The container's one bar state: editors report to it and the desktop bar shows it. Each container
// (a second window's, a test's) has its own, and a change of account starts a fresh one.
extern const state::Provider<std::shared_ptr<TopWindowBarState>> topWindowBarStateProvider;

}  // namespace qv

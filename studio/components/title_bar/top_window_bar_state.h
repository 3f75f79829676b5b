#pragma once

#include "platform/core/timestamp.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace qv {

// The word count and last save the editors report; lives with the one desktop title bar.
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

// The global key through which editors reach the bar; currentState is null while no desktop bar
// exists, and callers then skip their report.
struct TopWindowBarKey {
  QPointer<TopWindowBarState> currentState;
};
extern TopWindowBarKey topWindowBarState;

}  // namespace qv

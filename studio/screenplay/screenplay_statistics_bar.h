#pragma once

#include "studio/screenplay/screenplay_statistics.h"

#include <QFrame>

class QLabel;

namespace qv {

struct Theme;

// One strip of counts under the progress card: scenes, characters, dialogue, estimated pages and
// words, wrapping onto more rows when narrow. Counted afresh from each script it is given.
class ScreenplayStatisticsBar : public QFrame {
  Q_OBJECT
 public:
  ScreenplayStatisticsBar(const Theme& theme, const ScriptDocument& document, QWidget* parent = nullptr);

  void setDocument(const ScriptDocument& document);
  const ScreenplayStatistics& statistics() const { return m_stats; }
  // "12 Scenes", "3 Characters", … in the order shown.
  QStringList texts() const;

 private:
  ScreenplayStatistics m_stats;
  QList<QLabel*> m_metrics;
};

}  // namespace qv

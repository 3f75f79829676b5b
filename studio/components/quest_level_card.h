#pragma once

// The author's quest level on a gradient panel: "Level L", the points against the next level, a gold
// bar of the progress inside the level and the points still to go. The dashboard and the quest
// board show the same card.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/quest_board.h"
#endif

#include <QFrame>

#include <memory>

class QLabel;

namespace qv {

namespace state {
class Ref;
}

class QuestProgressBar : public QWidget {
 public:
  QuestProgressBar(QColor fill, QColor track, int height, QWidget* parent = nullptr);
  void setFraction(double fraction);
  double fraction() const { return m_fraction; }
  void setFill(QColor fill);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_fill, m_track;
  double m_fraction = 0;
};

class QuestLevelCard : public QFrame {
  Q_OBJECT
 public:
  QuestLevelCard(std::shared_ptr<state::Ref> ref, const QuestBoard& board, QWidget* parent = nullptr);
  QString titleText() const;
  QString pointsText() const;
  QString remainingText() const;
  double barFraction() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<state::Ref> m_ref;
  QLabel* m_title;
  QLabel* m_points;
  QLabel* m_remaining;
  QuestProgressBar* m_bar;
};

}  // namespace qv

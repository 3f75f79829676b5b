#pragma once

#include <QColor>
#include <QToolButton>

class QVariantAnimation;

namespace qv {

// The feedback dialog's "New Feedback" button and its type chips: checked means marked. Marked, the
// button takes its colour as a light fill with a stronger border and a bold label; hovered, a faint
// dark fill; otherwise a grey outline and label. Changes glide over 120 ms while on screen.
class FeedbackChoiceButton : public QToolButton {
  Q_OBJECT
 public:
  FeedbackChoiceButton(const QString& iconName, const QString& text, const QColor& color, double markedFillAlpha,
                       QWidget* parent = nullptr);
  double markLook() const { return m_mark; }
  double hoverLook() const { return m_hover; }
  bool isAnimating() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void glide();

  QString m_iconName;
  QColor m_color;
  double m_fillAlpha;
  bool m_hovered = false;
  double m_mark = 0;
  double m_hover = 0;
  double m_markFrom = 0;
  double m_hoverFrom = 0;
  QVariantAnimation* m_animation;
};

}  // namespace qv

#pragma once

#include <QFont>
#include <QLabel>
#include <QStaticText>

#include <vector>

namespace qv {

// Plain text on at most `maxLines` lines, the last one cut with an ellipsis when the text does not
// fit, instead of widening its column. text() keeps the whole text.
class ElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ElidedLabel(const QString& text = {}, int maxLines = 1, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return m_maxLines > 1; }
  int heightForWidth(int width) const override;
  // The lines `text` takes in `font` at `width`, at most `maxLines` (at least one): what a label of that
  // font shows, worked out without one.
  static int linesFor(const QString& text, const QFont& font, int width, int maxLines);
  // Holds the label at the height of the lines its text takes at `narrowest`, the least width it is
  // given: at any wider width the text fits that height too.
  void fixHeightAt(int narrowest);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int linesAt(int width) const;
  int m_maxLines;
  // The lines last painted, laid out once for this text, font and width: a repaint (a scroll) only draws.
  struct Laid {
    QString text;
    QFont font;
    int width = -1;
    std::vector<QStaticText> lines;
  };
  Laid m_laid;
};

}  // namespace qv

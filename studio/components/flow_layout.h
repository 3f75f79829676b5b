#pragma once

#include <QLayout>

#include <vector>

namespace qv {

// Lays items out left to right at their preferred size and wraps them onto further rows; `spacing`
// apart along a row and `rowSpacing` between rows (the same as `spacing` unless given). Its height
// follows the width it is given.
class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int spacing = 0, int rowSpacing = -1);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool place) const;

  int m_gap;
  int m_rowGap;
  std::vector<QLayoutItem*> m_items;
};

}  // namespace qv

#pragma once

#include <QHash>
#include <QStyledItemDelegate>

#include <memory>

class QAbstractItemView;
class QVariantAnimation;

namespace qv {

namespace state {
class Ref;
}

// Draws a report in the feedback dialog's list: marked (the report on show) on a light fill of the
// primary colour, hovered on a faint dark one; the change glides over 100 ms. Each tile's look is
// kept by report id, so the list may be refilled without losing it.
class ReportTileDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int kReportIdRole = Qt::UserRole + 40;
  static constexpr int kMarkedRole = Qt::UserRole + 41;

  ReportTileDelegate(std::shared_ptr<state::Ref> ref, QAbstractItemView* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The drawn mark of a report (0 to 1); -1 while it has not been drawn.
  double markLook(const QString& reportId) const;
  bool isAnimating() const;

 private:
  struct TileLook {
    double mark = 0;
    double hover = 0;
    double fromMark = 0;
    double fromHover = 0;
    bool toMark = false;
    bool toHover = false;
    QVariantAnimation* animation = nullptr;
  };
  void glide(const QString& id) const;

  std::shared_ptr<state::Ref> m_ref;
  QAbstractItemView* m_view;
  mutable QHash<QString, TileLook> m_looks;
};

}  // namespace qv

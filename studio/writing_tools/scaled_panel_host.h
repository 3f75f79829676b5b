#pragma once

// Shows a panel laid out at a fixed logical width and magnified by the display scale: the content is
// laid out at 320 × (height / scale) and drawn scaled from its top left corner. At scale 1 the
// content sits in place without any scaling.

#include <QPointer>
#include <QWidget>

class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;

namespace qv {

// The window a panel's widget is shown in. Magnified content lives in a hidden top-level of its own
// inside the host's graphics view, so dialogs and snack bars must anchor on the view's window.
QWidget* panelAnchorWindow(QWidget* widget);

class ScaledPanelHost : public QWidget {
 public:
  explicit ScaledPanelHost(int logicalWidth, QWidget* parent = nullptr);
  ~ScaledPanelHost() override;

  // Takes the content (replacing and deleting the previous one).
  void setContent(QWidget* content);
  QWidget* content() const { return m_content; }
  // Takes the content out without deleting it; the caller owns it again.
  QWidget* takeContent();
  void setScale(double scale);
  double scale() const { return m_scale; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  void embed();
  void unembed();

  int m_logicalWidth;
  double m_scale = 1.0;
  QPointer<QWidget> m_content;
  QGraphicsView* m_view = nullptr;
  QGraphicsScene* m_scene = nullptr;
  QGraphicsProxyWidget* m_proxy = nullptr;
};

}  // namespace qv

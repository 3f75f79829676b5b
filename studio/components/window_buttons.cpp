#include "studio/components/window_buttons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace qv {

namespace {

enum class Glyph { minimize, maximize, restore, close };

QIcon glyphIcon(Glyph glyph, bool closeStyle) {
  QIcon icon;
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active}) {
    QPixmap pixmap(32, 32);  // drawn at twice the 16 px size for sharp edges on scaled screens
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QColor color = QColor::fromRgba(0xCCF7F7FC);  // 0xFFF7F7FC at 80 %
    if (closeStyle && mode == QIcon::Active) color = Qt::white;
    p.setPen(QPen(color, 1.2));
    switch (glyph) {
      case Glyph::minimize: p.drawLine(QPointF(3.5, 8.5), QPointF(12.5, 8.5)); break;
      case Glyph::maximize: p.drawRect(QRectF(3.5, 3.5, 9, 9)); break;
      case Glyph::restore:
        p.drawRect(QRectF(3.5, 5.5, 7, 7));
        p.drawPolyline(QPolygonF({QPointF(5.5, 5.5), QPointF(5.5, 3.5), QPointF(12.5, 3.5), QPointF(12.5, 10.5),
                                  QPointF(10.5, 10.5)}));
        break;
      case Glyph::close:
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    p.end();
    icon.addPixmap(pixmap, mode);
  }
  return icon;
}

}  // namespace

WindowButtons::WindowButtons(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("windowButtons"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_minimize = makeButton(false);
  m_maximize = makeButton(false);
  m_close = makeButton(true);
  m_minimize->setIcon(glyphIcon(Glyph::minimize, false));
  m_minimize->setToolTip(QStringLiteral("Minimize"));
  m_close->setIcon(glyphIcon(Glyph::close, true));
  m_close->setToolTip(QStringLiteral("Close"));
  row->addWidget(m_minimize);
  row->addWidget(m_maximize);
  row->addWidget(m_close);
  connect(m_minimize, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
  connect(m_maximize, &QToolButton::clicked, this, [this] {
    if (window()->isMaximized()) {
      window()->showNormal();
    } else {
      window()->showMaximized();
    }
  });
  connect(m_close, &QToolButton::clicked, this, [this] { window()->close(); });
  render();
}

QToolButton* WindowButtons::makeButton(bool closeStyle) {
  auto* button = new QToolButton(this);
  button->setProperty("windowButton", closeStyle ? "close" : "true");
  button->setFixedSize(36, 32);
  button->setIconSize(QSize(16, 16));
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

void WindowButtons::showEvent(QShowEvent* event) {
  QWidget* w = window();
  if (w != m_watchedWindow) {
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = w;
    w->installEventFilter(this);
  }
  render();
  QWidget::showEvent(event);
}

bool WindowButtons::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange) render();
  return QWidget::eventFilter(watched, event);
}

void WindowButtons::render() {
  m_maximized = window()->isMaximized();
  m_maximize->setIcon(glyphIcon(m_maximized ? Glyph::restore : Glyph::maximize, false));
  m_maximize->setToolTip(m_maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
}

}  // namespace qv

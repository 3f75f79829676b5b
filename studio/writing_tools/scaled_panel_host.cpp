/*
 * Holds one content widget and switches it between two ways of showing it: as a plain child at
 * scale 1, or inside a graphics scene and view that magnify it. setContent() and setScale() choose
 * between them, embed() and unembed() build and take down the scene, and place() sizes whatever is
 * current after each change or resize.
 */
#include "studio/writing_tools/scaled_panel_host.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>

#include <cmath>

namespace qv {

QWidget* panelAnchorWindow(QWidget* widget) {
  if (!widget) return nullptr;
  QWidget* top = widget->window();
  if (QGraphicsProxyWidget* proxy = top->graphicsProxyWidget()) {
    // Starts again from the scene's first view, so nested embeddings are climbed until a window
    // outside them is reached.
    if (proxy->scene() && !proxy->scene()->views().isEmpty()) return panelAnchorWindow(proxy->scene()->views().first());
  }
  return top;
}

ScaledPanelHost::ScaledPanelHost(int logicalWidth, QWidget* parent) : QWidget(parent), m_logicalWidth(logicalWidth) {
  setObjectName(QStringLiteral("scaledPanelHost"));
}

ScaledPanelHost::~ScaledPanelHost() {
  // Must run first, so that the content is out of the proxy before it is deleted.
  unembed();
  delete m_content.data();
}

void ScaledPanelHost::setContent(QWidget* content) {
  if (content == m_content) return;
  QWidget* old = takeContent();
  if (old) old->deleteLater();
  m_content = content;
  if (!content) return;
  if (std::abs(m_scale - 1.0) < 1e-9) {
    content->setParent(this);
    content->show();
  } else {
    embed();
  }
  place();
}

QWidget* ScaledPanelHost::takeContent() {
  QWidget* content = m_content;
  if (!content) return nullptr;
  unembed();
  content->hide();
  content->setParent(nullptr);
  m_content = nullptr;
  return content;
}

void ScaledPanelHost::setScale(double scale) {
  if (std::abs(scale - m_scale) < 1e-9) return;
  QWidget* content = m_content;
  if (content) unembed();
  m_scale = scale;
  if (content) {
    if (std::abs(m_scale - 1.0) < 1e-9) {
      content->setParent(this);
      content->show();
    } else {
      embed();
    }
  }
  place();
}

void ScaledPanelHost::embed() {
  if (!m_content) return;
  // A proxy accepts only a widget without a parent.
  m_content->setParent(nullptr);
  m_scene = new QGraphicsScene(this);
  m_view = new QGraphicsView(m_scene, this);
  m_view->setObjectName(QStringLiteral("scaledPanelView"));
  m_view->setFrameShape(QFrame::NoFrame);
  m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_view->setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; border: none; }"));
  m_view->setTransform(QTransform::fromScale(m_scale, m_scale));
  m_proxy = m_scene->addWidget(m_content);
  m_view->show();
}

void ScaledPanelHost::unembed() {
  // A proxy deletes the widget it holds, so the content is released before the scene goes.
  if (m_proxy && m_content) m_proxy->setWidget(nullptr);
  m_proxy = nullptr;
  delete m_view;
  m_view = nullptr;
  delete m_scene;
  m_scene = nullptr;
}

void ScaledPanelHost::resizeEvent(QResizeEvent*) { place(); }

void ScaledPanelHost::place() {
  if (!m_content) return;
  // A height of 901 at scale 1.25 gives floor(720.8) = 720 logical pixels.
  const int logicalHeight = int(std::floor(height() / m_scale));
  if (m_view) {
    m_view->setGeometry(rect());
    m_content->resize(m_logicalWidth, logicalHeight);
    m_scene->setSceneRect(0, 0, m_logicalWidth, logicalHeight);
  } else {
    m_content->setGeometry(0, 0, m_logicalWidth, height());
  }
}

}  // namespace qv

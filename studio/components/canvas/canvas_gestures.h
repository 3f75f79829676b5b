#pragma once

// The pointer, wheel and key handling every canvas shares, configured per canvas: the wheel and
// pinch zoom about the pointer (or the wheel pans and Ctrl+wheel zooms); a press on an item becomes a
// drag once it has moved past the threshold, a press on empty canvas pans or draws a rubber band
// (the canvas chooses which, and whether Shift picks the other); Ctrl or Meta with "=", "-" and "0" zoom in, out and fit; one cursor policy.
// A widget forwards its events and acts on the hooks; the class holds no widget.

#include "studio/components/canvas/canvas_view.h"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;
class QNativeGestureEvent;
class QWheelEvent;

namespace qv {

struct CanvasGestureConfig {
  CanvasLimits limits;
  double wheelNotchZoom = 1.1;   // the zoom factor of one wheel notch (120 units of angle)
  bool wheelPans = false;        // the wheel pans and Ctrl+wheel zooms
  double dragThreshold = 4;      // viewport pixels (Manhattan length) before a press becomes a drag
  double keyZoom = 1.25;         // the factor of Ctrl+"=" (its inverse for Ctrl+"-")
  bool emptyDragBands = false;   // a drag on empty canvas draws a rubber band, else it pans
  bool shiftSwapsEmptyDrag = false;  // with Shift, a drag on empty canvas does the other
};

enum class CanvasGesture { idle, pressed, panning, dragging, banding };

class CanvasGestures {
 public:
  struct Hooks {
    std::function<CanvasView()> view;
    std::function<void(const CanvasView&)> setView;  // a zoom or pan: the new view to take
    std::function<QSizeF()> viewportSize;
    std::function<void()> fit;  // Ctrl+"0"
    // Whether a press at this viewport point takes hold of an item (which is then dragged).
    std::function<bool(QPointF)> grabsItem;
    // For a canvas with its own rules: what a drag from this press does (dragging, panning or
    // banding), in place of grabsItem and the config's empty-canvas choice.
    std::function<CanvasGesture(QPointF, Qt::KeyboardModifiers)> dragKind;
    std::function<void(QPointF pressPoint)> dragStarted;
    std::function<void(QPointF canvasDelta)> dragged;  // since the last call
    std::function<void()> dragEnded;
    std::function<void(QPointF canvasStart)> bandStarted;  // where the band's first corner stays
    std::function<void(QRectF canvasBand)> banded;     // the band so far, in canvas units
    std::function<void(QRectF canvasBand)> bandEnded;
    std::function<void(QPointF viewportPoint, Qt::KeyboardModifiers)> clicked;  // a press that did not move
  };

  CanvasGestures(CanvasGestureConfig config, Hooks hooks);

  const CanvasGestureConfig& config() const { return m_config; }
  // A canvas whose modes change what a drag does (a box-select mode) changes its config between presses.
  CanvasGestureConfig& config() { return m_config; }
  CanvasGesture phase() const { return m_phase; }
  // The rubber band in viewport units while banding.
  std::optional<QRectF> band() const;
  // The pointer at the press and at the last event of the present gesture, in viewport units.
  QPointF pressPoint() const { return m_pressPoint; }
  QPointF lastPoint() const { return m_lastPoint; }
  // How far the pointer moved at the last move event, in viewport units.
  QPointF lastStep() const { return m_lastStep; }

  // Each returns whether it used the event.
  bool wheel(QWheelEvent* event);
  bool pinch(QNativeGestureEvent* event);
  bool press(QMouseEvent* event);
  bool move(QMouseEvent* event);
  bool release(QMouseEvent* event);
  bool key(QKeyEvent* event);
  // Forgets a press in progress (the widget lost the mouse), ending a drag or band.
  void cancel();

  // The zoom factor of a wheel turn of `angleDeltaY` units.
  static double wheelFactor(double angleDeltaY, double notchZoom);
  // The cursor: a closed hand while panning or dragging, an open hand over an item that can be
  // dragged, the arrow elsewhere.
  Qt::CursorShape cursor(bool overItem) const;

 private:
  void zoomAbout(QPointF anchor, double factor);

  CanvasGestureConfig m_config;
  Hooks m_hooks;
  CanvasGesture m_phase = CanvasGesture::idle;
  CanvasGesture m_afterThreshold = CanvasGesture::idle;
  QPointF m_pressPoint, m_lastPoint, m_lastStep;
  Qt::KeyboardModifiers m_pressModifiers;
};

}  // namespace qv

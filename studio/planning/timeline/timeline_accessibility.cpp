// What assistive technology sees of the timeline view: one button per event, named with its title,
// its place and its lane, and pressed to open the event.

#include "studio/planning/timeline/timeline_widget.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace qv {

namespace timeline_accessibility {
namespace {

// Presents each timeline event as an accessible child of the viewport, although no QObject stands
// behind an event. Once the factory is installed, Qt gets a ViewportNode for a timeline viewport,
// and its child() creates an EventNode the first time an index is requested. An EventNode stores
// only that index and reads the label and rectangle from the view's accessibleEvents() on each
// query. An index has meaning within one layout only, so child() discards the nodes when
// layoutCount() has changed.
class EventNode : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  EventNode(TimelineViewport* viewport, TimelineWidget* view, int index)
      : m_viewport(viewport), m_view(view), m_index(index) {}

  // Fails once the view is destroyed or the list has shrunk: index 4 is invalid when only 4 events
  // remain.
  bool isValid() const override { return m_view && m_index < int(m_view->accessibleEvents().size()); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_viewport ? m_viewport->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_viewport.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    return m_view->accessibleEvents()[std::size_t(m_index)].label;
  }
  void setText(QAccessible::Text, const QString&) override {}
  // Maps canvas coordinates through the view's transform to the viewport, then to the screen.
  // toAlignedRect() rounds outward, so a span from 10.4 to 20.2 covers 10 to 21.
  QRect rect() const override {
    if (!isValid() || !m_viewport) return {};
    const QRectF canvas = m_view->accessibleEvents()[std::size_t(m_index)].rect;
    const QRect local = m_view->transform().mapRect(canvas).toAlignedRect();
    return QRect(m_viewport->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.focusable = true;
    return s;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast must come before the conversion to void*, because the action base lies at a
    // different address than the object's start.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid()) m_view->activateAccessibleEvent(m_index);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<TimelineViewport> m_viewport;
  QPointer<TimelineWidget> m_view;
  int m_index;
};

// The viewport with one child per event. Children are made on demand and registered with Qt,
// which owns them; a new layout replaces them.
class ViewportNode : public QAccessibleWidget {
 public:
  explicit ViewportNode(TimelineViewport* viewport)
      : QAccessibleWidget(viewport, QAccessible::Client, QStringLiteral("Timeline")) {}
  ~ViewportNode() override { drop(); }

  int childCount() const override { return view() ? int(view()->accessibleEvents().size()) : 0; }
  QAccessibleInterface* child(int index) const override {
    if (!view() || index < 0 || index >= childCount()) return nullptr;
    // Must precede the lookup below, or an index could return a node made for the previous layout.
    // The initial -1 only drops an empty list.
    if (m_layoutCount != view()->layoutCount()) {
      drop();
      m_layoutCount = view()->layoutCount();
    }
    if (m_children.size() < std::size_t(childCount())) m_children.resize(std::size_t(childCount()), 0);
    QAccessible::Id& id = m_children[std::size_t(index)];
    // An id of 0 marks a node not yet created. Later requests return the same registered
    // interface, which indexOfChild() needs for its pointer comparison.
    if (!id) id = QAccessible::registerAccessibleInterface(new EventNode(viewport(), view(), index));
    return QAccessible::accessibleInterface(id);
  }
  // Finds only nodes that child() has already created; it creates none itself.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < m_children.size(); ++i)
      if (m_children[i] && QAccessible::accessibleInterface(m_children[i]) == child) return int(i);
    return -1;
  }

 private:
  TimelineViewport* viewport() const { return static_cast<TimelineViewport*>(widget()); }
  TimelineWidget* view() const { return qobject_cast<TimelineWidget*>(widget()->parentWidget()); }
  // Deletes the interfaces through Qt's registry, so pointers obtained earlier become invalid. It
  // is const because child() calls it.
  void drop() const {
    for (QAccessible::Id id : m_children)
      if (id) QAccessible::deleteAccessibleInterface(id);
    m_children.clear();
  }

  mutable std::vector<QAccessible::Id> m_children;
  mutable int m_layoutCount = -1;
};

// The accessibility factory for timeline viewports.
QAccessibleInterface* timelineAccessibleFactory(const QString&, QObject* object) {
  // Returning null for other objects lets Qt go on to its other factories.
  if (auto* viewport = qobject_cast<TimelineViewport*>(object)) return new ViewportNode(viewport);
  return nullptr;
}

}  // namespace
}  // namespace timeline_accessibility

void installTimelineAccessibility() {
  // The static's initializer runs once, so repeated calls do not register the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(timeline_accessibility::timelineAccessibleFactory);
    return true;
  }();
  Q_UNUSED(installed);
}

}  // namespace qv

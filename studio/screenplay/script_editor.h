#pragma once

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;

namespace qv {

namespace state {
class Ref;
}

class Clock;
class ScriptBlockWidget;
class ScriptEditorController;
class TimerHandle;
enum class ScriptElementType;

// The writing surface of one screenplay: a toolbar with the page estimate and the commands, and a page
// on which each visible element is a ScriptBlockWidget. Keys, buttons and menus become controller
// operations; after each change the editor refreshes itself and calls onChanged.
//
// The host (the screenplay workspace) owns the controller, which outlives the editor, and calls
// rebuild() after it changed the controller itself (inspector, outline).
class ScriptEditor : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<void()> onChanged{};
    std::function<void()> onSave{};
  };

  static constexpr int kCompactBelow = 520;
  static constexpr int kMaxPageWidth = 920;
  static constexpr int kScrollMillis = 180;
  // Typing recounts the pages once the author has paused this long, not at every keystroke.
  static constexpr int kEstimatePauseMillis = 400;
  static inline const QColor kFindingColor = QColor::fromRgba(0xFFB88A3B);

  ScriptEditor(std::shared_ptr<state::Ref> ref, ScriptEditorController& controller, Clock& clock, Callbacks callbacks,
               QWidget* parent = nullptr);
  ~ScriptEditor() override;

  void setShowElementLabels(bool show);
  void setCompletionNames(QStringList characterNames, QStringList locationNames);
  void rebuild();
  // Focuses the element and scrolls it into view (the outline and the beat board ask for this).
  void focusElement(const QString& id) { _focusElement(id); }

  // What the toolbar, menus and page show, for the host and for tests.
  QWidget* toolbar() const { return m_toolbar; }
  QWidget* page() const { return m_page; }
  QScrollArea* scrollArea() const { return m_scroll; }
  QLabel* pageEstimateLabel() const { return m_pageCount; }
  QLabel* emptyLabel() const { return m_emptyLabel; }
  QToolButton* commandMenuButton() const { return m_commandButton; }
  QMenu* commandMenu() const { return m_commandMenu; }
  QToolButton* addElementButton() const { return m_addButton; }
  QMenu* addElementMenu() const { return m_addMenu; }
  // By tooltip: "Find in script", "Check script", "Undo", "Redo", "Delete current element", …
  QToolButton* toolbarButton(const QString& name) const;
  QColor checkIconColor() const { return m_checkColor; }
  bool isCompact() const { return m_compact; }
  ScriptBlockWidget* fieldFor(const QString& blockId) const { return m_fields.value(blockId); }
  int builtFieldCount() const { return int(m_fields.size()); }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Row {
    int y = 0;
    int height = 0;
  };

  bool _handleKey(QKeyEvent* event);
  void _notify();
  void _rebuild();
  // `estimateNow` false leaves the page estimate to the pause timer (typing).
  void _refreshToolbar(bool estimateNow = true);
  void _showPageEstimate();
  void _layoutPage();
  void _scheduleLayout();
  int _estimatedHeight(int index) const;
  ScriptBlockWidget* _ensureField(int index);
  void _scrollIntoView(const QString& id, bool animated);
  void _animateScrollTo(int target);

  void _undo();
  void _redo();
  void _duplicateFocusedElement();
  void _moveFocusedElement(int delta);
  void _deleteFocusedElement();
  void _insertElement(ScriptElementType type);
  void _submitElement(const QString& id);
  void _focusElement(const QString& id);
  void _findInScript();
  void _checkScript();
  QCoro::Task<void> _confirmDelete(QString id);
  QCoro::Task<void> _runFind();
  QCoro::Task<void> _runCheck();

  std::shared_ptr<state::Ref> m_ref;
  ScriptEditorController& m_controller;
  Clock& m_clock;
  Callbacks m_callbacks;
  bool m_showLabels = true;
  QStringList m_characterNames;
  QStringList m_locationNames;

  QWidget* m_toolbar = nullptr;
  QLabel* m_pageIcon = nullptr;
  QLabel* m_pageCount = nullptr;
  QToolButton* m_commandButton = nullptr;
  QMenu* m_commandMenu = nullptr;
  QToolButton* m_addButton = nullptr;
  QMenu* m_addMenu = nullptr;
  std::vector<QToolButton*> m_wideButtons;
  QColor m_checkColor;
  bool m_compact = false;

  QScrollArea* m_scroll = nullptr;
  QWidget* m_canvas = nullptr;
  QWidget* m_page = nullptr;
  QLabel* m_emptyLabel = nullptr;
  QHash<QString, ScriptBlockWidget*> m_fields;
  QHash<QString, int> m_measured;
  std::vector<Row> m_rows;
  bool m_layoutQueued = false;
  bool m_laying = false;
  std::unique_ptr<TimerHandle> m_scrollTimer;
  std::unique_ptr<TimerHandle> m_estimateTimer;
};

}  // namespace qv

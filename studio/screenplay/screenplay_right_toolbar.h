#pragma once

// The tool strip at the right edge of a screenplay tab: a rail of one button per panel, the active
// panel in a slide-out area to its left, and a thin toggle that folds the whole strip away. The
// state lives only as long as the strip; nothing is stored.

#include "platform/state/ref.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qv {

class Clock;
class InnerShadow;
class RailWidthAnimator;
class TimerHandle;
namespace state {
class ProviderWatcher;
}

enum class ScreenplayToolbarPanel { inspector, goals, outline, beats, series, bible, review, document };

// "inspector", "goals", …
QString screenplayToolbarPanelName(ScreenplayToolbarPanel panel);
// The header text and tooltip: "Inspector", "Goals & Insights", …
QString screenplayToolbarPanelLabel(ScreenplayToolbarPanel panel);

class ScreenplayRightToolbar : public QWidget {
  Q_OBJECT
 public:
  using Panels = std::vector<std::pair<ScreenplayToolbarPanel, QPointer<QWidget>>>;

  static constexpr int kToggleWidth = 14;
  static constexpr int kNarrowToggleWidth = 28;
  static constexpr int kPanelWidth = 320;
  static constexpr int kRailWidth = 50;
  static constexpr int kHeaderHeight = 58;  // not scaled

  // Starts on `initialPanel` when `panels` has it, else on the first panel; open and expanded.
  ScreenplayRightToolbar(state::Ref& ref, Panels panels, ScreenplayToolbarPanel initialPanel,
                         QWidget* parent = nullptr);
  ~ScreenplayRightToolbar() override;

  // New views for the panels (the tab rebuilt them); the active panel and the open and folded states
  // stay. The strip parents the views; replaced ones are deleted.
  void setPanels(Panels panels);
  void setPanelView(ScreenplayToolbarPanel panel, QWidget* view);
  QWidget* panelView(ScreenplayToolbarPanel panel) const;

  ScreenplayToolbarPanel activePanel() const { return m_active; }
  bool panelOpen() const { return m_panelOpen; }
  bool collapsed() const { return m_collapsed; }

  void selectPanel(ScreenplayToolbarPanel panel);
  void closePanel();
  void toggleCollapsed();

  QWidget* toggle() const { return m_toggle; }
  QToolButton* railButton(ScreenplayToolbarPanel panel) const;
  QToolButton* closeButton() const { return m_close; }
  QLabel* titleLabel() const { return m_title; }
  QWidget* panelArea() const { return m_panelArea; }
  QWidget* railArea() const { return m_railArea; }
  int toggleWidth() const;
  int panelTargetWidth() const;
  int railTargetWidth() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Button {
    ScreenplayToolbarPanel panel;
    InnerShadow* frame = nullptr;
    QToolButton* button = nullptr;
  };

  void render();
  void rebuildButtons();
  void showActiveView(bool animate);

  std::shared_ptr<state::Ref> m_ref;
  Clock* m_clock = nullptr;
  state::ProviderWatcher* m_watcher = nullptr;
  Panels m_panels;
  ScreenplayToolbarPanel m_active;
  bool m_panelOpen = true;
  bool m_collapsed = false;
  double m_scale = 1.0;

  QWidget* m_toggle = nullptr;
  QWidget* m_panelArea = nullptr;
  QWidget* m_panelFrame = nullptr;
  QWidget* m_header = nullptr;
  QLabel* m_title = nullptr;
  QToolButton* m_close = nullptr;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_empty = nullptr;
  QWidget* m_railArea = nullptr;
  QVBoxLayout* m_buttons = nullptr;
  std::vector<Button> m_buttonList;
  RailWidthAnimator* m_panelWidth = nullptr;
  RailWidthAnimator* m_railWidth = nullptr;
  QPointer<QWidget> m_shown;
};

}  // namespace qv

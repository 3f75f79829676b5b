#pragma once

// The rail-and-panel frame of the visual studios: one rail button per panel the studio lists and the
// chosen panel's content in a slide-out panel on the dark panel look. Nothing is stored: every new
// frame starts on the first panel, open, with the rail expanded.

#include "platform/state/ref.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qv {

class RailWidthAnimator;
namespace state {
class ProviderWatcher;
}

struct EditorRightToolbarPanel {
  QString id;     // unique in the list; names the rail button "editor-toolbar-" + id
  QString title;  // panel header and rail tooltip
  QString icon;   // a material icon name
  QPointer<QWidget> child;  // built by the studio; the frame parents it and keeps it while it lives
};

class EditorRightToolbar : public QWidget {
  Q_OBJECT
 public:
  // `panels` holds at least one panel.
  EditorRightToolbar(state::Ref& ref, std::vector<EditorRightToolbarPanel> panels, QWidget* parent = nullptr);
  ~EditorRightToolbar() override;

  // A new list (the studio rebuilt its contents). A dropped active id shows the first panel and is
  // kept, so the panel returns with its id.
  void setPanels(std::vector<EditorRightToolbarPanel> panels);

  QString activePanelId() const { return m_activePanelId; }
  // The id of the panel on show (the first panel when the active id is not listed).
  QString shownPanelId() const;
  bool panelOpen() const { return m_panelOpen; }
  bool railCollapsed() const { return m_railCollapsed; }
  bool panelVisible() const { return m_panelOpen && !m_railCollapsed; }

  void selectPanel(const QString& id);
  void closePanel();
  void toggleRail();

  QWidget* panelArea() const { return m_panelArea; }
  QWidget* railArea() const { return m_railArea; }
  QWidget* collapseToggle() const { return m_toggle; }
  QToolButton* closeButton() const { return m_close; }
  int panelTargetWidth() const;
  int railTargetWidth() const;

 private:
  void render();
  void rebuildButtons();
  double scale() const { return m_scale; }

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher = nullptr;
  std::vector<EditorRightToolbarPanel> m_panels;
  QString m_activePanelId;
  bool m_panelOpen = true;
  bool m_railCollapsed = false;
  double m_scale = 1.0;

  QWidget* m_toggle = nullptr;
  QWidget* m_panelArea = nullptr;
  QWidget* m_panelFrame = nullptr;
  QWidget* m_header = nullptr;
  QLabel* m_title = nullptr;
  QToolButton* m_close = nullptr;
  QStackedWidget* m_stack = nullptr;
  QWidget* m_railArea = nullptr;
  QVBoxLayout* m_buttons = nullptr;
  std::vector<QToolButton*> m_buttonList;
  RailWidthAnimator* m_panelWidth = nullptr;
  RailWidthAnimator* m_railWidth = nullptr;
};

}  // namespace qv

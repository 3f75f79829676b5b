#pragma once

// The Tools section of the home page: a landing of four AI tool cards, and the open tool's screen in
// their place until its back arrow returns. The cards need the network: offline they say so and
// ignore taps, while a tool already open stays open.

#include "platform/state/shared_ref.h"
#include "studio/components/section_card.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;

namespace qv {

class HighlightFade;

namespace state {
class ProviderWatcher;
}

// A tool's card; flat and deaf to taps while offline.
using ToolCard = SectionCard;

class ToolsSection : public QWidget {
  Q_OBJECT
 public:
  // `helpButton` opens the help topic "tools"; the section places it in its header and owns it.
  ToolsSection(state::SharedRef ref, QWidget* helpButton, QWidget* parent = nullptr);
  ~ToolsSection() override;

  static const QStringList& toolTitles();

  const std::vector<ToolCard*>& cards() const { return m_cards; }
  std::optional<QString> activeTool() const { return _activeTool; }
  // The open tool's screen, or null on the landing.
  QWidget* activeScreen() const { return m_screen; }
  bool isOffline() const { return m_offline; }
  int hovered() const { return m_hovered; }
  HighlightFade* hoverFade() const { return m_fade; }
  int sideMargin() const;

  void _handleToolTap(const QString& title);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void closeTool();
  void setHovered(int index, bool on);
  QWidget* buildTool(const QString& title);

  state::SharedRef m_ref;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QStackedWidget* m_stack;
  QWidget* m_landing;
  QWidget* m_page;
  QWidget* m_screen = nullptr;
  std::vector<ToolCard*> m_cards;
  HighlightFade* m_fade;
  std::optional<QString> _activeTool;
  bool m_offline = false;
  int m_hovered = -1;
};

}  // namespace qv

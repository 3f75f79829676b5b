#pragma once

// The right-hand strip of the Workspace section: beside a scene or chapter tab the writing-tools
// rail, told which scene and chapter the tools act on and given a handle on the tab's editor; beside
// any other tab (or none) a narrow information rail.

#include "platform/state/ref.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace qv {

namespace state {
class ProviderWatcher;
}
class WritingToolRequests;
struct WritingRailConfig;
struct WorkspaceTab;

class ContextToolbar : public QWidget {
 public:
  ContextToolbar(state::Ref& ref, WritingToolRequests* requests, QWidget* parent = nullptr);
  ~ContextToolbar() override;

  // On narrow windows the rail starts collapsed.
  void setNarrow(bool narrow) { m_narrow = narrow; }

  // What the strip shows now: the information rail's text ("" for no tab) or the rail's inputs.
  bool showsWritingRail() const;
  QString infoText() const;
  const WritingRailConfig* railConfig() const;

 private:
  void render();
  void renderRail(const WorkspaceTab& tab);
  void followFocus(const QString& tabId);

  std::shared_ptr<state::Ref> m_ref;
  WritingToolRequests* m_requests;
  state::ProviderWatcher* m_watcher;
  QPointer<QWidget> m_current;
  QString m_infoText;
  bool m_narrow = false;
  bool m_rail = false;
  QString m_railTabId;
  std::unique_ptr<WritingRailConfig> m_config;
  std::function<void(const WritingRailConfig&)> m_railUpdate;
  QMetaObject::Connection m_focusConnection;
  QMetaObject::Connection m_registrationConnection;
};

}  // namespace qv

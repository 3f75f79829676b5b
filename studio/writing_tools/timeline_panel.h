#pragma once

// The timeline tool: the timeline events linked to the scene beside the rail, each with its place on
// its timeline.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/timeline_event.h"
#endif
#include "platform/core/uuid.h"

#include <QLocale>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace qv {

struct WritingToolSources;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The place of an event on its timeline: numeric "Year 12" or "1.5 – 3", dated "March 5, 2024"; none
// when the event lacks the values its timeline's mode needs or the timeline's range is unusable.
std::optional<QString> _sceneTimelineCoordinateLabel(const Timeline& timeline, const TimelineEvent& event,
                                                     const WritingToolSources& sources, const QLocale& dateLocale);

class TimelinePanel : public QWidget {
 public:
  TimelinePanel(state::Ref& ref, std::optional<Uuid> sceneId, QWidget* parent = nullptr);
  void setSceneId(std::optional<Uuid> sceneId);

  QString message() const;
  // Title and place label of each card ("" without a label), for hosts and tests.
  QList<QPair<QString, QString>> cards() const;

 private:
  void render();

  std::shared_ptr<state::Ref> m_ref;
  std::shared_ptr<const WritingToolSources> m_sources;
  std::optional<Uuid> m_sceneId;
  state::ProviderWatcher* m_watcher = nullptr;
  QVBoxLayout* m_column;
  QWidget* m_body = nullptr;
};

}  // namespace qv

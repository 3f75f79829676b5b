#pragma once

// The workspace tab of one timeline: a header (name, save indicator, image export, settings,
// delete), the lanes as chips, the events as cards and the interactive view. Every change is written
// at once through TimelineActions and then applied to the editor's own copy (the record's own
// settings and thumbnail through the timeline's save session); a reload of the project's timelines
// hands the editor the stored record again.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/timeline_event.h"
#include "client/protocol/definitions/timeline_lane.h"
#include "studio/planning/timeline/timeline_dialogs.h"
#include "studio/providers/timeline_scale.h"
#include "studio/theme/theme.h"
#endif
#include "platform/state/ref.h"
#include "studio/frame/workspace_tabs/workspace_editors.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qv {

class TimelineSaveSession;
class TimelineWidget;

// The dialogs and platform pieces the editor asks; the studio's own by default, fakes in tests.
struct TimelineEditorDialogs {
  std::function<QCoro::Task<std::optional<EditTimelineEventResult>>(QWidget*, state::Ref&, EditTimelineEventOptions)>
      editEvent;
  std::function<QCoro::Task<std::optional<TimelineLaneResult>>(QWidget*, state::Ref&, QString name,
                                                                 std::optional<QString> color, bool isNew)>
      editLane;
  std::function<QCoro::Task<std::optional<TimelineSettingsResult>>(QWidget*, state::Ref&, Timeline)> editSettings;
  // The delete question, in the editor's theme: true when confirmed.
  std::function<QCoro::Task<bool>(Theme theme, QWidget*, QString title, QString message)> confirm;
  // Where to save an export (title, suggested file name, extension); nothing when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString title, QString fileName, QString extension)>
      chooseExportPath;
  static TimelineEditorDialogs studio();
};

// The file name an image export suggests: the name without < > : " / \ | ? * and U+0000–U+001F,
// trimmed, or "timeline" when nothing is left; the extension goes after.
QString timelineExportBaseName(const QString& name);

class TimelineEditor : public QWidget, public WorkspaceDirtyAware {
  Q_OBJECT
 public:
  TimelineEditor(state::Ref& ref, Uuid projectId, Timeline timeline, std::function<void()> onClose, QString tabId,
                 WorkspaceEditorRegistry* registry, TimelineEditorDialogs dialogs = TimelineEditorDialogs::studio(),
                 QWidget* parent = nullptr);
  ~TimelineEditor() override;

  // A record from the workspace (a reload of the project's timelines): replaces the working copy.
  void recordHandedOver(const Timeline& timeline);
  const Timeline& timeline() const { return m_timeline; }

  // A settings save on its way.
  bool hasUnsavedChanges() const override;
  void flushPendingSaves() override;

  QCoro::Task<void> _addEvent(std::optional<Uuid> laneId = std::nullopt, std::optional<Timestamp> prefillDate = std::nullopt,
                              std::optional<double> prefillValue = std::nullopt);
  QCoro::Task<void> _editEvent(TimelineEvent event);
  QCoro::Task<void> _moveEvent(TimelineEvent event, TimelineCoordinate start);
  QCoro::Task<void> _deleteEvent(TimelineEvent event);
  QCoro::Task<void> _addLane();
  QCoro::Task<void> _editLane(TimelineLane lane);
  QCoro::Task<void> _deleteLane(TimelineLane lane);
  QCoro::Task<void> _editSettings();
  QCoro::Task<void> _deleteTimeline();
  QCoro::Task<void> _exportImage();

  // "Saving…" while a settings save is in flight, else "Saved".
  QString saveIndicatorText() const;
  QString headerName() const;
  // The texts of the event cards in order (title, range, lane), and of the lane chips.
  QStringList eventCardTexts() const;
  QStringList laneChipTexts() const;
  TimelineWidget* view() const { return m_view; }
  QString errorText() const { return m_errorText; }
  // The uploaded thumbnail's path: kept in the working copy and saved in the background, after a
  // settings save in flight.
  void thumbnailStored(QString path);

  // "12 – 20", "Mar 5, 2024 14:07", "Year 3 AE": an event's range as its card shows it.
  QString _formatEventRange(const TimelineEvent& event) const;

 private:
  void render();
  void renderHeader();
  QWidget* buildLanes();
  QWidget* buildEvents();
  QWidget* eventCard(const TimelineEvent& event);
  void _reportError(const std::exception_ptr& error, const QString& action);
  void notify(const QString& text);
  void _captureThumbnail();
  void _openScene(const Scene& scene);
  EditTimelineEventOptions dialogOptions() const;
  void _startSession();
  QCoro::Task<bool> _saveTimeline();

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_projectId;
  Timeline m_timeline;
  std::function<void()> m_onClose;
  QString m_tabId;
  WorkspaceEditorRegistry* m_registry;
  TimelineEditorDialogs m_dialogs;
  std::shared_ptr<TimelineSaveSession> m_session;
  QString m_errorText;

  QLabel* m_name = nullptr;
  QLabel* m_indicator = nullptr;
  QVBoxLayout* m_body = nullptr;
  QWidget* m_sections = nullptr;
  TimelineWidget* m_view = nullptr;
};

}  // namespace qv

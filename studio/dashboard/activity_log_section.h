#pragma once

// The author's whole activity log with a text search and a filter by component. The search text and
// the filter live as long as the page, so they survive a visit to another section.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/activity_log.h"
#include "client/protocol/definitions/event_component.h"
#endif

#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QStackedLayout;
class QToolButton;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The entries left after the component filter and then the query (lower-cased, not trimmed, found in
// the description or the sub-description), in the delivered order.
std::vector<ActivityLog> filterActivityLog(const std::vector<ActivityLog>& all, std::optional<EventComponent> component,
                                           const QString& query);
// "MMM d, yyyy · h:mm AP" from the timestamp's own fields; "—" without one.
QString activityLogTime(const std::optional<Timestamp>& timestamp);

// The rows of the list: one entry each, read by the row painter.
class ActivityLogModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  void setEntries(std::vector<ActivityLog> entries);
  const ActivityLog& entry(int row) const { return m_entries[std::size_t(row)]; }
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  std::vector<ActivityLog> m_entries;
};

class ActivityLogSection : public QWidget {
  Q_OBJECT
 public:
  // `helpButton` (may be null) is shown in the wide header.
  ActivityLogSection(state::Ref& ref, QWidget* helpButton, QWidget* parent = nullptr);
  ~ActivityLogSection() override;

  void setQuery(const QString& query);
  QString query() const { return m_query; }
  // Tapping a chip: "All" (none) removes the filter; the component of the filter removes it too.
  void tapChip(std::optional<EventComponent> component);
  std::optional<EventComponent> filter() const { return m_filter; }

  QString summaryText() const;
  // The centred text over an empty list, or empty while rows are shown.
  QString emptyText() const;
  // The label and count of a chip ("All" for none).
  QString chipText(std::optional<EventComponent> component) const;
  const ActivityLogModel& model() const { return *m_model; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onLogChanged();
  void _apply();
  void buildHeader();
  void styleChips();

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  QPointer<QWidget> m_helpButton;
  QString m_query;
  std::optional<EventComponent> m_filter;
  std::vector<ActivityLog> m_all;

  QWidget* m_header = nullptr;
  bool m_narrow = false;
  QStackedLayout* m_states = nullptr;
  QLabel* m_stateText = nullptr;
  QLineEdit* m_search = nullptr;
  std::map<int, QToolButton*> m_chips;  // -1 for "All"
  QLabel* m_summary = nullptr;
  QLabel* m_empty = nullptr;
  QListView* m_list = nullptr;
  ActivityLogModel* m_model = nullptr;
};

}  // namespace qv

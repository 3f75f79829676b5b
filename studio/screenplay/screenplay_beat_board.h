#pragma once

#include "studio/screenplay/screenplay_beats.h"

#include <QFrame>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv {

namespace state {
class Ref;
}
struct Theme;
class BeatCard;

// The script as beats grouped by status (Outline, Draft, Revised, Final), with a filter by status, by
// tag and for unplanned beats. Writes nothing: a tapped card, a chosen status and an edit request go
// to the host, which changes the opener's metadata and hands the board the new script. The filter
// stays while the board is given new scripts.
class ScreenplayBeatBoard : public QWidget {
  Q_OBJECT
 public:
  using SelectCallback = std::function<void(const QString& beatId)>;
  using StatusCallback = std::function<void(const QString& beatId, ScreenplayBeatStatus status)>;
  // Opens the host's editor of the beat's tag and summary; failures are reported as
  // "Error editing beat details: …".
  using EditCallback = std::function<QCoro::Task<void>(ScreenplayBeat beat)>;

  ScreenplayBeatBoard(std::shared_ptr<state::Ref> ref, ScriptDocument document, std::optional<QString> selectedBlockId,
                      SelectCallback onSelect, StatusCallback onStatusChanged, EditCallback onEdit,
                      QWidget* parent = nullptr);

  void setDocument(ScriptDocument document, std::optional<QString> selectedBlockId);
  const ScreenplayBeatFilter& filter() const { return m_filter; }
  void setFilter(ScreenplayBeatFilter filter);

  // "3 scenes" (the same word for one).
  QLabel* countLabel() const { return m_count; }
  QPushButton* unplannedChip() const { return m_unplanned; }
  QToolButton* tagButton() const { return m_tagButton; }
  QToolButton* statusButton() const { return m_statusButton; }
  // "Add scene headings to start outlining the story." when no beat passes the filter, else hidden.
  QLabel* emptyLabel() const { return m_empty; }
  // The four section headers ("Outline 2", …); hidden with the sections while the empty text shows.
  QList<QLabel*> sectionHeaders() const { return m_sectionHeaders; }
  QList<BeatCard*> cards() const;

 private:
  void rebuild();
  void fillTagMenu(const std::vector<ScreenplayBeat>& all);

  std::shared_ptr<state::Ref> m_ref;
  ScriptDocument m_document;
  std::optional<QString> m_selected;
  SelectCallback m_onSelect;
  StatusCallback m_onStatusChanged;
  EditCallback m_onEdit;
  ScreenplayBeatFilter m_filter;
  QLabel* m_count = nullptr;
  QPushButton* m_unplanned = nullptr;
  QToolButton* m_tagButton = nullptr;
  QMenu* m_tagMenu = nullptr;
  QToolButton* m_statusButton = nullptr;
  QLabel* m_empty = nullptr;
  QWidget* m_sections = nullptr;
  QVBoxLayout* m_sectionColumn = nullptr;
  QList<QLabel*> m_sectionHeaders;
};

// One beat: title, length, tag and summary, with the edit and status buttons.
class BeatCard : public QFrame {
  Q_OBJECT
 public:
  BeatCard(const Theme& theme, ScreenplayBeat beat, bool selected, QWidget* parent = nullptr);

  const ScreenplayBeat& beat() const { return m_beat; }
  bool isSelected() const { return m_selected; }
  QToolButton* editButton() const { return m_edit; }
  // Its menu lists the four statuses; the current one may be chosen again.
  QToolButton* statusButton() const { return m_status; }
  // The texts shown, top to bottom: title, length ("1 page", "3 pages"), then tag and summary when set.
  QStringList texts() const;

 signals:
  void selectRequested(const QString& beatId);
  void statusRequested(const QString& beatId, ScreenplayBeatStatus status);
  void editRequested(const ScreenplayBeat& beat);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ScreenplayBeat m_beat;
  bool m_selected;
  QToolButton* m_edit = nullptr;
  QToolButton* m_status = nullptr;
  QList<QLabel*> m_texts;
};

}  // namespace qv

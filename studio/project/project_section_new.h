#pragma once

// The Projects section of the home page: every project of the author as a card with its books and
// statistics, a search box that filters the cards, and the pinned projects. It never changes the
// current project; it only reports the current project's written words to the title bar.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/project.h"
#include "studio/project/projects_section_model.h"
#endif

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class AvatarImageLoader;
struct Theme;

// The 200 × 36 search field; the clear icon shows only while there is text.
class ProjectSearchBox : public QFrame {
  Q_OBJECT
 public:
  explicit ProjectSearchBox(const Theme& theme, QWidget* parent = nullptr);
  QLineEdit* field() const { return m_field; }
  QToolButton* clearButton() const { return m_clear; }

 signals:
  void searchTextChanged(const QString& text);

 private:
  QLineEdit* m_field;
  QToolButton* m_clear;
};

// One project's card. A click anywhere outside its buttons opens the project's details.
class ProjectCard : public QFrame {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void()> openDetails;
    std::function<void()> togglePin;
    std::function<void()> edit;
    std::function<void()> exportProject;
    std::function<void()> remove;
  };

  ProjectCard(const Theme& theme, Project project, ProjectCardStats stats, bool narrow, AvatarImageLoader* covers,
              Actions actions, QWidget* parent = nullptr);

  const Project& project() const { return m_project; }
  const ProjectCardStats& stats() const { return m_stats; }
  // "3 Books", "12 Chapters", "40 Scenes".
  QStringList statLabels() const;
  QString lastEditedText() const;
  QToolButton* pinButton() const { return m_pin; }
  QToolButton* menuButton() const { return m_menuButton; }
  QMenu* menu() const { return m_menu; }
  void openDetails();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Project m_project;
  ProjectCardStats m_stats;
  Actions m_actions;
  QStringList m_statLabels;
  QString m_lastEdited;
  QToolButton* m_pin;
  QToolButton* m_menuButton;
  QMenu* m_menu;
};

class ProjectSectionNew : public QWidget {
  Q_OBJECT
 public:
  // `helpButton` opens the help topic "projects"; the section places it in its header and owns it.
  ProjectSectionNew(state::Ref& ref, QWidget* helpButton, QWidget* parent = nullptr);
  ~ProjectSectionNew() override;

  ProjectSearchBox* searchBox() const { return m_search; }
  QPushButton* newProjectButton() const { return m_newProject; }
  QWidget* helpButton() const { return m_help; }
  const QString& query() const { return m_query; }
  // The cards shown, in order.
  std::vector<ProjectCard*> cards() const;
  // The no-match text while it shows, else empty.
  QString noMatchText() const;
  // The names of the pinned entries, in order; empty while the box shows its empty text.
  QStringList pinnedNames() const;
  // The pinned box's empty text while it shows, else empty.
  QString pinnedEmptyText() const;
  // The cover names of the pinned entries (empty text for none), in order.
  QStringList pinnedCoverNames() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setQuery(const QString& text);
  void renderCards();
  void renderPinned();
  void renderHeader();
  void reportCurrentWordsLater();
  ProjectCard::Actions cardActions(const Project& project, const ProjectCardStats& stats);
  ProjectCard* shownCardFor(const Uuid& projectId) const;
  QCoro::Task<void> _togglePin(Uuid projectId);
  QCoro::Task<void> _delete(Project project);
  QCoro::Task<void> _export(Project project);

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_cardsWatcher;
  state::ProviderWatcher* m_pinnedWatcher;
  QString m_query;
  bool m_narrow = false;
  bool m_started = false;  // the lists are watched from the first show on
  std::optional<std::int64_t> m_currentWords;  // the current project's words while its card shows
  QWidget* m_header;
  QLabel* m_title;
  QLabel* m_pinnedHint;
  QWidget* m_help;
  ProjectSearchBox* m_search;
  QPushButton* m_newProject;
  QVBoxLayout* m_cardsSlot;
  QWidget* m_cards = nullptr;
  QLabel* m_noMatch = nullptr;
  QVBoxLayout* m_pinnedSlot;
  QWidget* m_pinned = nullptr;
};

}  // namespace qv

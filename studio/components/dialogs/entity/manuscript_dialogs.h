#pragma once

// The dialogs that add a book, a draft, a part, a chapter or a scene to the manuscript. Each resolves
// to true after the record was created and to nothing when dismissed.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/project.h"
#endif

#include "studio/components/dialogs/entity/entity_dialog.h"

#include <QStringList>

class QComboBox;

namespace qv {

namespace state {
class ProviderWatcher;
}

// The genres a book can be filed under, in the order the book dialogs offer them.
const QStringList& bookGenres();

class NewBookDialog : public EntityDialog {
  Q_OBJECT
 public:
  NewBookDialog(state::Ref& ref, Project project, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Project project);

  EntityTextField* titleField() const { return m_title; }
  EntityTextField* subtitleField() const { return m_subtitle; }
  QComboBox* genreChoice() const { return m_genre; }

 protected:
  void onSubmit() override;

 private:
  Project m_project;
  EntityTextField* m_title;
  EntityTextField* m_subtitle;
  QComboBox* m_genre;
};

class NewDraftDialog : public EntityDialog {
  Q_OBJECT
 public:
  NewDraftDialog(state::Ref& ref, Uuid bookId, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Uuid bookId);

  EntityTextField* nameField() const { return m_name; }
  // Hidden while the book's drafts load, when they fail and when there are none.
  QComboBox* sourceChoice() const { return m_source; }
  QWidget* sourceBox() const { return m_sourceBox; }
  std::optional<Uuid> chosenSource() const { return m_sourceId; }

 protected:
  void onSubmit() override;

 private:
  void renderSources();

  Uuid m_bookId;
  std::optional<Uuid> m_sourceId;
  EntityTextField* m_name;
  QComboBox* m_source;
  QWidget* m_sourceBox;
  state::ProviderWatcher* m_watcher;
};

// New Part and New Chapter share their look: a line of explanation, one name, Cancel off while busy.
class NewPartDialog : public EntityDialog {
  Q_OBJECT
 public:
  NewPartDialog(state::Ref& ref, Uuid draftId, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Uuid draftId);
  EntityTextField* nameField() const { return m_name; }

 protected:
  void onSubmit() override;

 private:
  Uuid m_draftId;
  EntityTextField* m_name;
};

class NewChapterDialog : public EntityDialog {
  Q_OBJECT
 public:
  NewChapterDialog(state::Ref& ref, Uuid draftId, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Uuid draftId);
  EntityTextField* nameField() const { return m_name; }

 protected:
  void onSubmit() override;

 private:
  Uuid m_draftId;
  EntityTextField* m_name;
};

class NewSceneDialog : public EntityDialog {
  Q_OBJECT
 public:
  NewSceneDialog(state::Ref& ref, Uuid chapterId, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Uuid chapterId);
  EntityTextField* titleField() const { return m_title; }

 protected:
  void onSubmit() override;

 private:
  Uuid m_chapterId;
  EntityTextField* m_title;
};

// The dialogs' field icon: a Material icon in the muted ink, 20 pixels.
QIcon entityFieldIcon(const Theme& theme, const QString& name);

}  // namespace qv

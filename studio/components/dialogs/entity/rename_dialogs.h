#pragma once

// The dialogs that give a book, draft, part, chapter or scene a new name, and the one that files a
// chapter under a part of its draft. They resolve to true after the write, false when nothing was
// written (an unchanged name; Cancel in Rename Part and Move to Part) and nothing when dismissed. The
// record itself is never touched here: a new name reaches it only through a successful write.

#include "platform/core/uuid.h"
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/entity/entity_dialog.h"

class QButtonGroup;
class QLabel;
class QScrollArea;
class QRadioButton;

namespace qv {

namespace state {
class ProviderWatcher;
}

// The four renames of one field: Enter submits, an unchanged name closes with false.
class OneFieldRenameDialog : public EntityDialog {
  Q_OBJECT
 public:
  struct Texts {
    QString title;
    QString label;
    QString hint;
    QString icon;
    QString validation;
    QString errorPrefix;
  };
  using Write = QCoro::Task<void> (*)(state::SharedRef ref, Uuid id, QString text);

  OneFieldRenameDialog(state::Ref& ref, const Texts& texts, Write write, Uuid id, QString current,
                       QWidget* parent = nullptr);
  EntityTextField* nameField() const { return m_name; }

 protected:
  void onSubmit() override;

 private:
  static QCoro::Task<QVariant> _write(std::shared_ptr<state::Ref> ref, Write write, Uuid id, QString text);

  Write m_write;
  Uuid m_id;
  QString m_current;
  QString m_errorPrefix;
  EntityTextField* m_name;
};

class RenameBookDialog : public OneFieldRenameDialog {
  Q_OBJECT
 public:
  RenameBookDialog(state::Ref& ref, Uuid bookId, QString title, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Uuid bookId, QString title);
};

class RenameDraftDialog : public OneFieldRenameDialog {
  Q_OBJECT
 public:
  RenameDraftDialog(state::Ref& ref, Uuid draftId, QString name, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Uuid draftId, QString name);
};

class RenameChapterDialog : public OneFieldRenameDialog {
  Q_OBJECT
 public:
  RenameChapterDialog(state::Ref& ref, Uuid chapterId, QString title, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Uuid chapterId, QString title);
};

class RenameSceneDialog : public OneFieldRenameDialog {
  Q_OBJECT
 public:
  RenameSceneDialog(state::Ref& ref, Uuid sceneId, QString title, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Uuid sceneId, QString title);
};

// Title and subtitle of a part, both starting from what the part holds. Save always writes.
class RenamePartDialog : public EntityDialog {
  Q_OBJECT
 public:
  RenamePartDialog(state::Ref& ref, Uuid partId, QString title, std::optional<QString> subtitle,
                   QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Uuid partId, QString title,
                                               std::optional<QString> subtitle);
  EntityTextField* titleField() const { return m_title; }
  EntityTextField* subtitleField() const { return m_subtitle; }

 protected:
  void onSubmit() override;

 private:
  Uuid m_partId;
  EntityTextField* m_title;
  EntityTextField* m_subtitle;
};

// The parts of the chapter's draft, from the project as last loaded, by sort order.
class MoveToPartDialog : public EntityDialog {
  Q_OBJECT
 public:
  MoveToPartDialog(state::Ref& ref, Uuid chapterId, Uuid draftId, QWidget* parent = nullptr);
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Uuid chapterId, Uuid draftId);

  // The rows' labels in order ("None (ungrouped)" first); empty when the draft has no parts.
  QStringList choices() const;
  // Picks the row with this label.
  void choose(const QString& label);
  std::optional<Uuid> chosenPart() const { return m_chosen; }
  QLabel* emptyNote() const { return m_empty; }

 protected:
  void onSubmit() override;
  void renderBusy() override;

 private:
  void renderParts();

  Uuid m_chapterId;
  Uuid m_draftId;
  std::optional<Uuid> m_chosen;
  bool m_hasParts = false;
  QScrollArea* m_scroll;
  QWidget* m_list;
  QButtonGroup* m_group;
  QLabel* m_empty;
  state::ProviderWatcher* m_watcher;
};

}  // namespace qv

#pragma once

// The publishing data of one book: title, subtitle, genre, status, target, year, ISBN, description
// and the two cover images, with the book's deletion. Resolves to true after a save or a delete.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/book.h"
#include "studio/providers/project_actions.h"
#endif

#include "studio/components/dialogs/entity/entity_dialog.h"

#include <QStringList>

class QComboBox;
class QPlainTextEdit;

namespace qv {

class CoverUploadTile;

// The two cover paths of an Edit Book dialog and its running uploads; shared with the uploads and the
// save, which outlive the dialog's widgets when it is closed meanwhile.
class EditBookCovers : public QObject {
  Q_OBJECT
 public:
  std::optional<QString> front;
  std::optional<QString> back;
  bool uploadingFront = false;
  bool uploadingBack = false;
  bool uploading() const { return uploadingFront || uploadingBack; }
  void setUploading(bool front, bool on);

 signals:
  void changed();
};

// The book's statuses in the order the dialog offers them.
const QStringList& bookStatuses();

class EditBookDialog : public EntityDialog {
  Q_OBJECT
 public:
  // How a cover file is picked; nothing when the author picks none. The default opens the file dialog.
  using ImagePicker = std::function<QCoro::Task<std::optional<PickedFile>>(QWidget* parent)>;

  EditBookDialog(state::Ref& ref, Book book, bool narrow, ImagePicker picker = {}, QWidget* parent = nullptr);
  ~EditBookDialog() override;
  // The layout follows the window: narrow below 720 logical pixels.
  static QCoro::Task<std::optional<bool>> show(QWidget* anchor, state::SharedRef ref, Book book, ImagePicker picker = {});

  // A whole number as typed in the year and target fields: an optional sign and digits within the
  // integer range; nothing for anything else.
  static std::optional<std::int64_t> parseWholeNumber(const QString& text);
  // The book as it will be sent: the received record with the dialog's fields put in.
  Book bookToSave() const;

  EntityTextField* titleField() const { return m_title; }
  EntityTextField* subtitleField() const { return m_subtitle; }
  EntityTextField* targetField() const { return m_target; }
  EntityTextField* yearField() const { return m_year; }
  EntityTextField* isbnField() const { return m_isbn; }
  QPlainTextEdit* descriptionField() const { return m_description; }
  QComboBox* genreChoice() const { return m_genre; }
  QComboBox* statusChoice() const { return m_status; }
  QPushButton* deleteButton() const { return m_delete; }
  QPushButton* coverDesignerButton() const { return m_designer; }
  CoverUploadTile* frontTile() const { return m_frontTile; }
  CoverUploadTile* backTile() const { return m_backTile; }
  std::optional<QString> frontCoverPath() const;
  std::optional<QString> backCoverPath() const;
  bool isUploading() const;

  void pickCover(bool front);
  void deleteBook();
  void openCoverDesigner();

 protected:
  bool validateForm() override;
  void onSubmit() override;
  void renderBusy() override;

 private:
  using Covers = EditBookCovers;
  static QCoro::Task<void> _pickCover(QPointer<EditBookDialog> self, std::shared_ptr<state::Ref> ref,
                                      std::shared_ptr<Covers> covers, ImagePicker picker, Book book, bool front);
  static QCoro::Task<void> _delete(QPointer<EditBookDialog> self, Book book);
  static QCoro::Task<QVariant> _save(std::shared_ptr<state::Ref> ref, std::shared_ptr<Covers> covers, Book draft);
  static QCoro::Task<QVariant> _remove(std::shared_ptr<state::Ref> ref, Book book);
  void renderCovers();

  Book m_book;
  ImagePicker m_picker;
  std::shared_ptr<Covers> m_covers;
  EntityTextField* m_title;
  EntityTextField* m_subtitle;
  EntityTextField* m_target;
  EntityTextField* m_year;
  EntityTextField* m_isbn;
  QPlainTextEdit* m_description;
  QComboBox* m_genre;
  QComboBox* m_status;
  QPushButton* m_delete;
  QPushButton* m_designer = nullptr;
  CoverUploadTile* m_frontTile = nullptr;
  CoverUploadTile* m_backTile = nullptr;
};

// One cover tile of the Edit Book dialog: the caption above a 90 x 124 picture that uploads on a click.
class CoverUploadTile : public QWidget {
  Q_OBJECT
 public:
  CoverUploadTile(state::Ref& ref, const QString& caption, QWidget* parent = nullptr);
  void setState(std::optional<QString> address, bool uploading, bool clickable);
  // "upload", "change" or "uploading": what the tile offers now.
  QString face() const;
  QWidget* picture() const { return m_picture; }

 signals:
  void clicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::shared_ptr<state::Ref> m_ref;
  QWidget* m_picture;
  std::optional<QString> m_address;
  bool m_uploading = false;
  bool m_clickable = true;
};

}  // namespace qv

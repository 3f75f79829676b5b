#pragma once

// The dialogs that create a comic book and a picture book in a project: a title, a page size from
// presets or typed in inches, bleed and safe margin (and for a comic its reading direction). Sizes
// are typed in inches and stored in points. Each creates the book on the server and closes with it.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/picture_book_document.h"
#endif
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/entity/dimension_field.h"

#include <memory>
#include <optional>

class QComboBox;
class QLabel;

namespace qv {

// A dialog with a title field, the page-size fields and an error line under them.
class VisualBookDialog : public EntityDialog {
  Q_OBJECT
 public:
  EntityTextField* titleField() const { return m_title; }
  PageSizeFields& pageSize() { return *m_pageSize; }
  std::optional<QString> error() const { return m_error; }
  QLabel* errorLine() const { return m_errorLine; }

 protected:
  VisualBookDialog(state::Ref& ref, const QString& title, int width, std::vector<PageSizePreset> presets,
                   PageSizeTexts first, PageSizeFields::Format format);
  // Puts the error line under what the subclass added to the form, then the actions.
  void finishForm();
  void setError(std::optional<QString> error);
  void reportFailure(const QString& message) override;
  void renderBusy() override;

 private:
  EntityTextField* m_title;
  std::unique_ptr<PageSizeFields> m_pageSize;
  QLabel* m_errorLine = nullptr;
  std::optional<QString> m_error;
};

class NewComicBookDialog : public VisualBookDialog {
  Q_OBJECT
 public:
  NewComicBookDialog(state::Ref& ref, Uuid projectId);
  // The created comic book, or none when the dialog was cancelled or dismissed.
  static QCoro::Task<std::optional<ComicBookDocument>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId);

  QComboBox* readingDirection() const { return m_direction; }

 protected:
  bool validateForm() override;
  void onSubmit() override;
  void renderBusy() override;

 private:
  Uuid m_projectId;
  QComboBox* m_direction = nullptr;
  std::shared_ptr<std::optional<ComicBookDocument>> m_result;
};

class NewPictureBookDialog : public VisualBookDialog {
  Q_OBJECT
 public:
  NewPictureBookDialog(state::Ref& ref, Uuid projectId);
  // The created picture book, or none when the dialog was closed without creating.
  static QCoro::Task<std::optional<PictureBookDocument>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId);

  // A size in inches: whole numbers without decimals ("8"), others in their shortest form ("8.5").
  static QString _formatInches(double value);

 protected:
  bool validateForm() override;
  void onSubmit() override;

 private:
  Uuid m_projectId;
  std::shared_ptr<std::optional<PictureBookDocument>> m_result;
};

}  // namespace qv

#pragma once

// "Picture book settings": the title, the trim size, the bleed, the safe margin (in inches) and the
// background of new pages. Apply checks them all and closes with the changed document; anything it
// cannot take keeps the dialog open with one message.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/picture_book_document.h"
#endif
#include "studio/components/dialogs/quorvanta_dialog.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace qv {

class PictureBookSettingsDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 500;

  struct Fields {
    QString title;
    QString trimWidth;   // inches
    QString trimHeight;  // inches
    QString bleed;       // inches
    QString safeMargin;  // inches
    QString background;
  };

  PictureBookSettingsDialog(const Theme& theme, PictureBookDocument document, QWidget* parent = nullptr);

  // The document with the fields taken (sizes in points, texts trimmed, its version kept), or none
  // when a field cannot be taken: an empty title, a number that does not read or is not finite, a
  // size not above 0, a bleed or margin below 0, a margin not below half the smaller side, a
  // background other than "#" and six hexadecimal digits.
  static std::optional<PictureBookDocument> validated(const PictureBookDocument& document, const Fields& fields);
  // The fields as the dialog starts: the sizes in inches with three decimals.
  static Fields fieldsOf(const PictureBookDocument& document);

  // Opens over `anchor`'s window; the changed document, or none when cancelled or dismissed.
  static QCoro::Task<std::optional<PictureBookDocument>> show(QWidget* anchor, Theme theme,
                                                                     PictureBookDocument document);

  void apply();
  const std::optional<PictureBookDocument>& result() const { return m_result; }
  QLineEdit* field(const QString& label) const;
  QLabel* errorLabel() const { return m_error; }

  static inline const QString kInvalid = QStringLiteral("Enter valid dimensions, margins, and a six-digit hex color.");

 private:
  PictureBookDocument m_document;
  std::optional<PictureBookDocument> m_result;
  QLabel* m_error = nullptr;
};

}  // namespace qv

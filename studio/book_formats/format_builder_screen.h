#pragma once

// The theme editor: a page over the whole window where the author names a formatting theme and sets
// its fonts, paragraphs, chapter openings, scene breaks, page and numbering, then stores it.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book_format.h"
#endif

#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/overlay_dialog.h"

#include <QPointer>

#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv {

class FormatBuilderScreen : public OverlayDialog {
  Q_OBJECT
 public:
  FormatBuilderScreen(state::Ref& ref, std::optional<BookFormat> existing, QWidget* parent = nullptr);

  // Opens the editor over `anchor`'s window for a new theme (none) or an existing one.
  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref, std::optional<BookFormat> existing);

  void fitTo(const QSize& window) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 public:

  // The theme as the fields hold it; the id is the edited theme's, or a new one.
  BookFormat edited() const;
  bool isSaving() const { return m_saving; }

  QLineEdit* nameField() const { return m_name; }
  QLabel* nameError() const { return m_nameError; }
  QCheckBox* publicBox() const { return m_public; }
  QComboBox* bodyFontBox() const { return m_bodyFont; }
  QComboBox* trimSizeBox() const { return m_trimSize; }
  QCheckBox* dropCapBox() const { return m_dropCap; }
  QCheckBox* mirrorMarginsBox() const { return m_mirrorMargins; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* cancelButton() const { return m_cancel; }

  void _save();

 private:
  static QCoro::Task<void> runSave(QPointer<FormatBuilderScreen> self, state::SharedRef ref, BookFormat format);

  std::shared_ptr<state::Ref> m_ref;
  BookFormat m_base;
  bool m_saving = false;
  QLineEdit* m_name;
  QLabel* m_nameError;
  QCheckBox* m_public;
  QComboBox* m_bodyFont;
  QComboBox* m_headingFont;
  QDoubleSpinBox* m_fontSize;
  QDoubleSpinBox* m_lineHeight;
  QComboBox* m_textAlign;
  QCheckBox* m_firstLineIndent;
  QComboBox* m_headingStyle;
  QComboBox* m_headingAlign;
  QComboBox* m_numberFormat;
  QCheckBox* m_startsRecto;
  QCheckBox* m_dropCap;
  QSpinBox* m_dropCapLines;
  QComboBox* m_sceneBreak;
  QComboBox* m_trimSize;
  QDoubleSpinBox* m_marginTop;
  QDoubleSpinBox* m_marginBottom;
  QDoubleSpinBox* m_marginInside;
  QDoubleSpinBox* m_marginOutside;
  QCheckBox* m_mirrorMargins;
  QCheckBox* m_runningHeader;
  QCheckBox* m_pageNumbers;
  QPushButton* m_save;
  QPushButton* m_cancel;
};

}  // namespace qv

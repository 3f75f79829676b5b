#pragma once

// The colour scheme editor, which creates or changes one of the author's colour schemes with a live
// preview, and the preview itself: a miniature studio window painted in a palette.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/custom_color_scheme.h"
#endif
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/settings/appearance/quorvanta_palette.h"

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>

class QCheckBox;
class QComboBox;

namespace qv {

// Sidebar, editor area, header strip and text lines in seven of the palette's roles.
class ColorSchemePreview : public QWidget {
  Q_OBJECT
 public:
  ColorSchemePreview(QuorvantaPalette palette, int height, QWidget* parent = nullptr);
  void setPalette(QuorvantaPalette palette);
  const QuorvantaPalette& palette() const { return m_palette; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QuorvantaPalette m_palette;
};

// "#AARRGGBB" in upper case, alpha first: how the editor's rows show a colour.
QString schemeColorText(Argb color);

class ColorSchemeEditor : public QuorvantaDialog {
  Q_OBJECT
 public:
  // `existing` absent creates a new scheme. Completes when the dialog closes.
  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref, std::optional<CustomColorScheme> existing);

  ColorSchemeEditor(state::SharedRef ref, std::optional<CustomColorScheme> existing);

  QLineEdit* nameField() const { return m_name; }
  QComboBox* startFrom() const { return m_startFrom; }
  QCheckBox* shareSwitch() const { return m_share; }
  QPushButton* primaryButton() const { return m_primary; }
  QPushButton* cancelButton() const { return m_cancel; }
  ColorSchemePreview* preview() const { return m_preview; }
  const QuorvantaPalette& workingPalette() const { return m_palette; }
  // The swatch button and the colour text of a field, by its label ("Gunmetal overlay").
  QPushButton* swatchButton(const QString& label) const;
  QLabel* colorText(const QString& label) const;
  // Sets one field as the colour dialog's "Apply" does.
  void setFieldColor(const QString& label, Argb color);
  void save();

 private:
  static QCoro::Task<void> runSave(QPointer<ColorSchemeEditor> self, state::SharedRef ref, QuorvantaPalette palette,
                                   std::optional<Uuid> existingId, bool isPublic, QString name);
  void showPalette();
  void setSaving(bool saving);

  state::SharedRef m_ref;
  std::optional<CustomColorScheme> m_existing;
  QuorvantaPalette m_palette;
  bool m_saving = false;
  QLineEdit* m_name = nullptr;
  QComboBox* m_startFrom = nullptr;
  QCheckBox* m_share = nullptr;
  ColorSchemePreview* m_preview = nullptr;
  QPushButton* m_primary = nullptr;
  QPushButton* m_cancel = nullptr;
  std::map<QString, std::pair<QPushButton*, QLabel*>> m_rows;
};

}  // namespace qv

#pragma once

// The Cover Designer's panel for the selected layer: its text and typography or its artwork's fit,
// crop and alternative text, its frame, opacity and lock. Typing and sliding change the layer at once
// as one pending gesture that finishing the edit (or releasing the slider) makes an undo step; choices
// are undo steps at once. The text and alt-text buffers are made only when another layer becomes
// selected, so typing keeps its text and cursor while the same layer changes elsewhere.

#include "export/cover/cover_composition.h"
#include "studio/theme/theme.h"

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QToolButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QVBoxLayout;

namespace qv {

class CoverComposerController;
class CoverNumberField;

// A heading of the designer's rail: bold capitals, slightly spaced.
QLabel* coverSectionHeading(const QString& text);

// None for "#" and six hex digits, else "Use #RRGGBB.".
QString coverInspectorColorValidator(const QString& text);

class CoverElementInspector : public QWidget {
  Q_OBJECT
 public:
  // The artwork on offer changed (a picture was uploaded); shown from the next rebuild on.
  void setAssets(std::vector<IllustrationAsset> assets) { m_assets = std::move(assets); }
  CoverElementInspector(const Theme& theme, CoverComposerController* controller, std::vector<IllustrationAsset> assets,
                        QWidget* parent = nullptr);
  ~CoverElementInspector() override;

  // Shows the checks' messages; when one fails the text field takes the focus. True without a layer.
  bool validateAndFocus();
  const std::optional<QString>& boundId() const { return m_boundId; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Field;
  void controllerChanged();
  void bind();
  void buildForm(QVBoxLayout* form);
  void buildTextFields(QVBoxLayout* form, const CoverTextElement& text);
  void buildImageFields(QVBoxLayout* form, const CoverImageElement& image);
  Field* addTextField(QVBoxLayout* into, const QString& label, const QString& key, const QString& value,
                      std::function<QString(const QString&)> check,
                      std::function<CoverElement(const CoverElement&, const QString&)> apply);
  std::optional<CoverElement> bound() const;
  void refreshValues();

  CoverComposerController* m_controller;
  std::vector<IllustrationAsset> m_assets;
  Theme m_theme;
  std::optional<QString> m_boundId;
  QWidget* m_form = nullptr;
  QPlainTextEdit* m_text = nullptr;
  QLabel* m_textError = nullptr;
  std::vector<std::unique_ptr<Field>> m_fields;
  std::vector<CoverNumberField*> m_numbers;  // frame, typography and crop
  QComboBox* m_font = nullptr;
  QToolButton* m_bold = nullptr;
  QToolButton* m_italic = nullptr;
  QComboBox* m_fit = nullptr;
  QLabel* m_opacityLabel = nullptr;
  QSlider* m_opacity = nullptr;
  QCheckBox* m_lock = nullptr;
  bool m_refreshing = false;
};

}  // namespace qv

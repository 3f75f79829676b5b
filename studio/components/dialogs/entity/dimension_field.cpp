/*
 * Builds the page-size block of a form and turns its four texts into points. Choosing a preset
 * with a size writes its width and height into the fields and locks them; the custom one unlocks
 * them and keeps their text. setBusy decides the enabled state of all five controls, so choose
 * ends by calling it. points reads only the fields, whichever preset is chosen.
 */
#include "studio/components/dialogs/entity/dimension_field.h"

#include "platform/text/number_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

DimensionField::DimensionField(const Theme& theme, const QString& label, const QString& text, QWidget* parent)
    : EntityTextField(theme, label, QString(), QIcon(), text, parent) {
  edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
}

std::optional<double> DimensionField::value() const { return parse(text()); }

std::optional<double> DimensionField::parse(const QString& text) { return parseDecimalNumber(text); }

PageSizeFields::PageSizeFields(const Theme& theme, QWidget* parent, QVBoxLayout* form,
                               std::vector<PageSizePreset> presets, PageSizeTexts first, Format format)
    : m_presets(std::move(presets)), m_format(std::move(format)) {
  m_preset = new QComboBox(parent);
  m_preset->setObjectName(QStringLiteral("page-size"));
  for (const PageSizePreset& preset : m_presets) m_preset->addItem(preset.label);
  form->addWidget(labelledChoice(QStringLiteral("Page size"), m_preset, parent));

  auto pair = [&](DimensionField* left, DimensionField* right) {
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    form->addLayout(row);
  };
  m_width = new DimensionField(theme, QStringLiteral("Width (inches)"), first.width, parent);
  m_height = new DimensionField(theme, QStringLiteral("Height (inches)"), first.height, parent);
  m_bleed = new DimensionField(theme, QStringLiteral("Bleed (inches)"), first.bleed, parent);
  m_safeMargin = new DimensionField(theme, QStringLiteral("Safe margin (inches)"), first.safeMargin, parent);
  pair(m_width, m_height);
  pair(m_bleed, m_safeMargin);
  // activated fires for the user's choice, not for an index set in code, which therefore fills no
  // fields. This class is no QObject, so the combo box serves as context and ends the connection;
  // the lambda keeps `this`, so the object must stay at its address while the combo box can still
  // signal.
  QObject::connect(m_preset, &QComboBox::activated, m_preset, [this](int index) { choose(index); });
  // Sets the first locks. The combo box already stands on its first preset, but choose has not
  // run, so the fields keep the texts given in `first`.
  setBusy(false);
}

bool PageSizeFields::isCustom() const {
  const int index = m_preset->currentIndex();
  // Custom is recognised by its missing width, not by its place in the list. An empty list has
  // index -1 and is not custom.
  return index >= 0 && std::size_t(index) < m_presets.size() && !m_presets[std::size_t(index)].widthInches;
}

void PageSizeFields::choose(int index) {
  if (index < 0 || std::size_t(index) >= m_presets.size()) return;
  const PageSizePreset& preset = m_presets[std::size_t(index)];
  if (preset.widthInches && preset.heightInches) {
    m_width->edit()->setText(m_format(*preset.widthInches));
    m_height->edit()->setText(m_format(*preset.heightInches));
  }
  // The busy state stays the same; the call only applies the locks again for the newly chosen
  // preset.
  setBusy(m_busy);
}

void PageSizeFields::setBusy(bool busy) {
  m_busy = busy;
  m_preset->setEnabled(!busy);
  m_width->setEnabled(!busy && isCustom());
  m_height->setEnabled(!busy && isCustom());
  m_bleed->setEnabled(!busy);
  m_safeMargin->setEnabled(!busy);
}

std::optional<PageSizePoints> PageSizeFields::points() const {
  const auto width = m_width->value();
  const auto height = m_height->value();
  const auto bleed = m_bleed->value();
  const auto safe = m_safeMargin->value();
  if (!width || !height || !bleed || !safe) return std::nullopt;
  // Bleed and safe margin may be 0, the trim size may not.
  if (*width <= 0 || *height <= 0 || *bleed < 0 || *safe < 0) return std::nullopt;
  // 8.5 by 11 inches gives 612 by 792 points. A finite 1e307 inches passes the checks above but
  // becomes infinite when multiplied by 72, so the results are tested again.
  const PageSizePoints points{*width * 72, *height * 72, *bleed * 72, *safe * 72};
  // A size whose points overflow would be stored as null and spoil the record.
  for (double pt : {points.trimWidthPt, points.trimHeightPt, points.bleedPt, points.safeMarginPt})
    if (!std::isfinite(pt)) return std::nullopt;
  return points;
}

QLabel* dialogErrorLine(QWidget* parent) {
  auto* line = new QLabel(parent);
  line->setObjectName(QStringLiteral("dialogError"));
  line->setTextFormat(Qt::PlainText);  // server errors are shown as text
  line->setWordWrap(true);
  line->setStyleSheet(QStringLiteral("color: #B3261E;"));
  line->hide();
  return line;
}

// Pass no error to clear and hide the line; visibility follows whether there is an error, not
// whether its text is empty.
void showDialogError(QLabel* line, const std::optional<QString>& error) {
  line->setText(error.value_or(QString()));
  line->setVisible(error.has_value());
}

}  // namespace qv

/*
 * Edits the tag and summary of a beat in a two-field form. The static make builds the fields, and
 * the constructor passes their container and two buttons to the base dialog, then fills in the
 * current texts. Save closes with the tag first and the summary second, an order the reader of the
 * result depends on.
 */
#include "studio/screenplay/beat_details_dialog.h"
#include "studio/theme/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

BeatDetailsDialog::BeatDetailsDialog(const Theme& theme, const QString& tag, const QString& summary,
                                     QLineEdit* tagField, QPlainTextEdit* summaryField, QWidget* content)
    : QuorvantaDialog(theme, QStringLiteral("Edit beat details"), content,
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
                                            QuorvantaDialog::actionButton(QStringLiteral("Save"), [] {}, true)}),
      m_tag(tagField),
      m_summary(summaryField) {
  setObjectName(QStringLiteral("editBeatDetailsDialog"));
  m_tag->setText(tag);
  m_summary->setPlainText(summary);
  // The buttons are created as arguments of the base constructor with empty callbacks and get
  // their real work here, found by caption. A caption must therefore be changed in both places.
  for (QPushButton* b : findChildren<QPushButton*>()) {
    if (b->text() == u"Cancel") connect(b, &QPushButton::clicked, this, [this] { closeWithoutResult(); });
    if (b->text() == u"Save") {
      connect(b, &QPushButton::clicked, this, [this] {
        closeWith(QStringList{m_tag->text().trimmed(), m_summary->toPlainText().trimmed()});
      });
    }
  }
}

BeatDetailsDialog* BeatDetailsDialog::make(const Theme& theme, const QString& tag, const QString& summary) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  auto* tagField = new QLineEdit(content);
  tagField->setObjectName(QStringLiteral("beatTagField"));
  QuorvantaDialog::inputDecoration(theme, tagField, QStringLiteral("Beat tag"));
  column->addWidget(tagField);
  column->addWidget(new QLabel(QStringLiteral("Summary"), content));
  auto* summaryField = new QPlainTextEdit(content);
  summaryField->setObjectName(QStringLiteral("beatSummaryField"));
  const int line = summaryField->fontMetrics().lineSpacing();
  // The height runs from two to four text lines plus 12 px: a line spacing of 16 gives 44 to 76
  // px.
  summaryField->setMinimumHeight(line * 2 + 12);
  summaryField->setMaximumHeight(line * 4 + 12);
  column->addWidget(summaryField);
  return new BeatDetailsDialog(theme, tag, summary, tagField, summaryField, content);
}

}  // namespace qv

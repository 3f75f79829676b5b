/*
 * Asks the author for the title page in a form of five text fields and hands back the result
 * without storing it. show() opens the form and waits; save() packs edited() into a QVariant and
 * closes with it, and show() unpacks that value again. Entries without a field of their own are
 * put aside in the constructor and joined to the typed texts in edited(), so an edit does not lose
 * them.
 */
#include "studio/screenplay/screenplay_title_page_dialog.h"

#include "platform/richtext/document_text.h"
#include "studio/theme/theme.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace screenplay_title_page_dialog {
namespace {

// A missing value and an empty one look the same here, and edited() returns an empty text for
// both. The object name is the key by which field() finds the input. Adding the field to the
// column also gives it its parent.
QLineEdit* textField(const Theme& theme, QVBoxLayout* column, const QString& name, const QString& label,
                     const std::optional<QString>& value) {
  auto* field = new QLineEdit(value.value_or(QString()));
  field->setObjectName(name);
  QuorvantaDialog::inputDecoration(theme, field, label);
  column->addWidget(field);
  return field;
}

QString trimmed(const QLineEdit* field) { return trimForCounts(field->text()).toString(); }

}  // namespace
}  // namespace screenplay_title_page_dialog

using namespace screenplay_title_page_dialog;

// The buttons are made before the dialog exists, so they start with empty actions and get their
// real ones in the body.
ScreenplayTitlePageDialog::ScreenplayTitlePageDialog(const Theme& theme, const ScreenplayTitlePageData& initial,
                                                     QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("Title page"), new QWidget,
                      std::vector<QWidget*>{
                          QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
                          QuorvantaDialog::actionButton(QStringLiteral("Save"), [] {}, true),
                      },
                      440, parent) {
  setObjectName(QStringLiteral("screenplayTitlePageDialog"));
  m_otherFields = initial.otherFields;
  m_authors = initial.authors;
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  m_title = textField(theme, column, QStringLiteral("title-page-title"), QStringLiteral("Title"), initial.title);
  m_credit = textField(theme, column, QStringLiteral("title-page-credit"), QStringLiteral("Credit / author"), initial.credit);
  m_contact = textField(theme, column, QStringLiteral("title-page-contact"), QStringLiteral("Contact"), initial.contact);
  m_draftDate = textField(theme, column, QStringLiteral("title-page-date"), QStringLiteral("Draft date"), initial.draftDate);
  m_revisionLabel =
      textField(theme, column, QStringLiteral("title-page-revision"), QStringLiteral("Revision label"), initial.revisionLabel);
  // Buttons are told apart by their caption. A caption changed in the initialiser list must be
  // changed here too, or that button keeps its empty action.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    if (button->text() == u"Cancel") {
      connect(button, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
    } else if (button->text() == u"Save") {
      button->setObjectName(QStringLiteral("title-page-save"));
      connect(button, &QPushButton::clicked, this, &ScreenplayTitlePageDialog::save);
    }
  }
}

QLineEdit* ScreenplayTitlePageDialog::field(const QString& objectName) const {
  return findChild<QLineEdit*>(objectName);
}

// The five texts are given by position, in the member order of ScreenplayTitlePageData. With the
// title " Dawn " and four blank fields the result is "Dawn", four empty texts and the kept authors
// and other entries; with all five blank, those entries are dropped too.
ScreenplayTitlePageData ScreenplayTitlePageDialog::edited() const {
  ScreenplayTitlePageData page{trimmed(m_title), trimmed(m_credit), trimmed(m_contact), trimmed(m_draftDate),
                               trimmed(m_revisionLabel)};
  // The entries the dialog does not show (the authors and other keys of an imported file) stay as they
  // were, unless the author cleared the whole page.
  const bool cleared = page.title->isEmpty() && page.credit->isEmpty() && page.contact->isEmpty() &&
                       page.draftDate->isEmpty() && page.revisionLabel->isEmpty();
  if (!cleared) {
    page.authors = m_authors;
    page.otherFields = m_otherFields;
  }
  return page;
}

void ScreenplayTitlePageDialog::save() { closeWith(QVariant::fromValue(edited())); }

QCoro::Task<std::optional<ScreenplayTitlePageData>> ScreenplayTitlePageDialog::show(Theme theme, QWidget* anchor,
                                                                                    ScreenplayTitlePageData initial) {
  auto shown = showOverlayDialog(anchor, new ScreenplayTitlePageDialog(theme, initial));
  const std::optional<QVariant> answer = co_await std::move(shown);
  // Closing without a result gives no answer, which the caller sees as none. The type tested here
  // must stay the one save() wraps.
  if (!answer || !answer->canConvert<ScreenplayTitlePageData>()) co_return std::nullopt;
  co_return answer->value<ScreenplayTitlePageData>();
}

}  // namespace qv

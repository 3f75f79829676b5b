/*
 * Edits a picture book's title, sizes and background as text and turns the answers into a changed
 * copy of the document. The constructor fills the inputs from fieldsOf, which prints points as
 * inches; Apply reads them back by label and sends them through validated, which converts the
 * other way. A rejected set leaves the dialog open with its message, while an accepted one is kept
 * in m_result before the dialog closes. show wraps this in a coroutine that hands the kept
 * document to its caller.
 */
#include "studio/picture_book/picture_book_settings_dialog.h"

#include "export/fixed_layout/picture_book_element_data.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace picture_book_settings_dialog {
namespace {

std::optional<double> inches(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// 72 points make an inch, so 612 points show as "8.500" and 9 points as "0.125".
QString inchesText(double points) { return QString::number(points / 72, 'f', 3); }

}  // namespace
}  // namespace picture_book_settings_dialog

using namespace picture_book_settings_dialog;

PictureBookSettingsDialog::Fields PictureBookSettingsDialog::fieldsOf(const PictureBookDocument& d) {
  return {d.title, inchesText(d.trimWidthPt), inchesText(d.trimHeightPt), inchesText(d.bleedPt),
          inchesText(d.safeMarginPt), d.defaultBackground};
}

std::optional<PictureBookDocument> PictureBookSettingsDialog::validated(const PictureBookDocument& document,
                                                                        const Fields& fields) {
  const QString title = fields.title.trimmed();
  const QString background = fields.background.trimmed();
  const std::optional<double> width = inches(fields.trimWidth);
  const std::optional<double> height = inches(fields.trimHeight);
  const std::optional<double> bleed = inches(fields.bleed);
  const std::optional<double> margin = inches(fields.safeMargin);
  // This check has to come first: the comparisons below dereference all four numbers.
  if (title.isEmpty() || !width || !height || !bleed || !margin) return std::nullopt;
  if (*width <= 0 || *height <= 0 || *bleed < 0 || *margin < 0) return std::nullopt;
  // The margin comes off both sides, so at half the shorter side nothing would be left between
  // them. For 8 by 10 inches the limit is 4: 3.999 passes, 4 does not.
  if (*margin >= std::min(*width, *height) / 2) return std::nullopt;
  if (!isHexColor(background)) return std::nullopt;
  // Starting from a copy carries over what the dialog does not show, such as the project and the
  // publication values.
  PictureBookDocument changed = document;
  changed.title = title;
  changed.trimWidthPt = *width * 72;
  changed.trimHeightPt = *height * 72;
  changed.bleedPt = *bleed * 72;
  changed.safeMarginPt = *margin * 72;
  changed.defaultBackground = background;
  // The version stays the one the server last returned: a new time here would make the next save look
  // like an older copy overwriting a newer one.
  return changed;
}

PictureBookSettingsDialog::PictureBookSettingsDialog(const Theme& theme, PictureBookDocument document, QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("Picture book settings"), new QWidget(),
                      std::vector<QWidget*>{
                          QuorvantaDialog::actionButton(QStringLiteral("Cancel"), {}, false),
                          QuorvantaDialog::actionButton(QStringLiteral("Apply"), {}),
                      },
                      kWidth, parent),
      m_document(std::move(document)) {
  setObjectName(QStringLiteral("pictureBookSettingsDialog"));
  const Fields start = fieldsOf(m_document);
  auto* grid = new QGridLayout(content());
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  // The label doubles as the object name by which field finds the input. Changing a label here
  // means changing it in the hint loop below and in apply too, since both dereference what field
  // returns.
  auto make = [&](const QString& label, const QString& text, const QString& hint = {}) {
    auto* edit = new QLineEdit(text, content());
    edit->setObjectName(label);
    QuorvantaDialog::inputDecoration(theme, edit, label, hint);
    return edit;
  };
  QLineEdit* title = make(QStringLiteral("Title"), start.title);
  grid->addWidget(title, 0, 0, 1, 2);
  grid->addWidget(make(QStringLiteral("Trim width (inches)"), start.trimWidth), 1, 0);
  grid->addWidget(make(QStringLiteral("Trim height (inches)"), start.trimHeight), 1, 1);
  grid->addWidget(make(QStringLiteral("Bleed (inches)"), start.bleed), 2, 0);
  grid->addWidget(make(QStringLiteral("Safe margin (inches)"), start.safeMargin), 2, 1);
  grid->addWidget(make(QStringLiteral("Default background"), start.background, QStringLiteral("#FFFFFF")), 3, 0, 1, 2);
  // The hint merely suggests a keyboard; letters can still arrive, and validated is what turns
  // them down.
  for (const char* numeric : {"Trim width (inches)", "Trim height (inches)", "Bleed (inches)", "Safe margin (inches)"})
    field(QString::fromLatin1(numeric))->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  m_error = new QLabel(content());
  m_error->setObjectName(QStringLiteral("pictureBookSettingsError"));
  m_error->setTextFormat(Qt::PlainText);
  m_error->setWordWrap(true);
  m_error->setStyleSheet(QStringLiteral("color: #B3261E;"));
  m_error->hide();
  grid->addWidget(m_error, 4, 0, 1, 2);
  // The buttons were handed to the base class before this object could be captured, so they are
  // found again by their text and connected here.
  for (auto* button : findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Cancel")) {
      button->setEnabled(true);
      connect(button, &QPushButton::clicked, this, [this] { closeWithoutResult(); });
    } else if (button->text() == QStringLiteral("Apply")) {
      button->setEnabled(true);
      connect(button, &QPushButton::clicked, this, [this] { apply(); });
    }
  }
  // Focus waits for the next turn of the event loop, after construction. With the input as
  // context, the call is dropped if the input is destroyed first.
  QTimer::singleShot(0, title, [title] { title->setFocus(Qt::OtherFocusReason); });
}

QLineEdit* PictureBookSettingsDialog::field(const QString& label) const { return findChild<QLineEdit*>(label); }

void PictureBookSettingsDialog::apply() {
  const Fields fields{field(QStringLiteral("Title"))->text(),
                      field(QStringLiteral("Trim width (inches)"))->text(),
                      field(QStringLiteral("Trim height (inches)"))->text(),
                      field(QStringLiteral("Bleed (inches)"))->text(),
                      field(QStringLiteral("Safe margin (inches)"))->text(),
                      field(QStringLiteral("Default background"))->text()};
  // Stored before closing, because the finished handler in show reads it from the dialog. A
  // rejected attempt resets it to none.
  m_result = validated(m_document, fields);
  if (!m_result) {
    m_error->setText(kInvalid);
    m_error->show();
    return;
  }
  // The true only marks that there is an answer; the document itself travels in m_result.
  closeWith(QVariant(true));
}

QCoro::Task<std::optional<PictureBookDocument>> PictureBookSettingsDialog::show(QWidget* anchor, Theme theme,
                                                                                PictureBookDocument document) {
  auto* dialog = new PictureBookSettingsDialog(theme, std::move(document));
  const QPointer<PictureBookSettingsDialog> guard(dialog);
  // The answer is read from the dialog's own field before it goes.
  auto outcome = std::make_shared<std::optional<PictureBookDocument>>();
  // The shared outcome belongs to both this handler and the waiting coroutine, so it outlives the
  // dialog. A finish without a result leaves it empty.
  connect(dialog, &OverlayDialog::finished, dialog, [guard, outcome](std::optional<QVariant> result) {
    if (result && guard) *outcome = guard->result();
  });
  co_await showOverlayDialog(anchor, dialog);
  co_return *outcome;
}

}  // namespace qv

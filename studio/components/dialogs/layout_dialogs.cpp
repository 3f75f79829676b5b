/*
 * Asks four modal questions in dialogs drawn inside the window and turns the closing value into an
 * optional text or id. Each question creates an empty slot, gives the slot to its button handlers,
 * builds the dialog around those buttons, stores the dialog in the slot and then awaits it through
 * textAnswer. A click closes the dialog with a string or without a value, and the waiting
 * coroutine resumes with that. The slot must be filled before the dialog is shown, because a
 * handler that finds it empty does nothing.
 */
#include "studio/components/dialogs/layout_dialogs.h"

#include "studio/components/dialogs/quorvanta_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace qv {

namespace layout_dialogs {
namespace {

// Buttons are made before the dialog that holds them: they reach it through this slot.
using DialogSlot = std::shared_ptr<QPointer<QuorvantaDialog>>;

// The handler holds its own share of the slot, and the QPointer inside turns null once the dialog
// is destroyed, so a late click does nothing. No `value` means closing without a result, which is
// different from closing with an empty string.
std::function<void()> answer(const DialogSlot& slot, std::optional<QVariant> value) {
  return [slot, value] {
    QuorvantaDialog* shown = *slot;
    if (!shown) return;
    if (value)
      shown->closeWith(*value);
    else
      shown->closeWithoutResult();
  };
}

QLabel* plainText(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Keeps a dismissal apart from an empty answer: a dialog closed without a value gives none, while
// one closed with "" gives an empty string.
QCoro::Task<std::optional<QString>> textAnswer(QPointer<QWidget> anchor, QuorvantaDialog* dialog) {
  const std::optional<QVariant> result = co_await showOverlayDialog(anchor, dialog);
  if (!result) co_return std::nullopt;
  co_return result->toString();
}

}  // namespace
}  // namespace layout_dialogs

using namespace layout_dialogs;

QCoro::Task<std::optional<QString>> askLayoutConflict(Theme theme, QPointer<QWidget> anchor, QString message,
                                                      QString objectName) {
  // An anchor destroyed before the call reads as null here. Leaving before any widget is made
  // means no parentless button or label is left behind.
  if (!anchor) co_return std::nullopt;
  const auto slot = std::make_shared<QPointer<QuorvantaDialog>>();
  // The strings given to answer() are what the caller receives and compares, so they must stay the
  // same even when the visible button texts change.
  std::vector<QWidget*> actions{
      QuorvantaDialog::actionButton(QStringLiteral("Cancel"), answer(slot, std::nullopt), false),
      QuorvantaDialog::actionButton(QStringLiteral("Reload latest"), answer(slot, QStringLiteral("reload")), false),
      QuorvantaDialog::actionButton(QStringLiteral("Keep my changes"), answer(slot, QStringLiteral("overwrite")))};
  auto* dialog =
      new QuorvantaDialog(theme, QStringLiteral("Resolve editing conflict"), plainText(message), actions, 460);
  dialog->setObjectName(objectName);
  *slot = dialog;
  co_return co_await textAnswer(anchor, dialog);
}

QCoro::Task<std::optional<QString>> askIllustrationAltText(Theme theme, QPointer<QWidget> anchor,
                                                           IllustrationAsset asset) {
  if (!anchor) co_return std::nullopt;
  auto* field = new QPlainTextEdit();
  field->setObjectName(QStringLiteral("illustrationAltText"));
  // Missing alt text shows as an empty field, so saving it untouched returns an empty string, not
  // none.
  field->setPlainText(asset.altText.value_or(QString()));
  field->setPlaceholderText(QStringLiteral("Describe what the illustration shows."));
  field->setAccessibleName(QStringLiteral("Alt text"));
  // The height follows the font: with a line spacing of 20 the field may be from 3 * 20 + 16 = 76
  // to 7 * 20 + 16 = 156 pixels high.
  const int line = field->fontMetrics().lineSpacing();
  field->setMinimumHeight(3 * line + 16);
  field->setMaximumHeight(7 * line + 16);
  const auto slot = std::make_shared<QPointer<QuorvantaDialog>>();
  const QPointer<QPlainTextEdit> text(field);
  std::vector<QWidget*> actions{QuorvantaDialog::actionButton(QStringLiteral("Cancel"), answer(slot, std::nullopt), false),
                                QuorvantaDialog::actionButton(QStringLiteral("Save alt text"), [slot, text] {
                                  // Both the dialog and the field are checked, since the text is
                                  // read from the live widget at the moment of the click.
                                  if (*slot && text) (*slot)->closeWith(text->toPlainText());
                                })};
  auto* dialog = new QuorvantaDialog(theme, QStringLiteral("Illustration alt text"), field, actions, 460);
  dialog->setObjectName(QStringLiteral("illustrationAltTextDialog"));
  *slot = dialog;
  field->setFocus();
  co_return co_await textAnswer(anchor, dialog);
}

QString illustrationInUseText(int count, const QString& bookKind) {
  return QStringLiteral("This illustration appears %1 time%2 in this %3.")
      .arg(count)
      .arg(count == 1 ? QString() : QStringLiteral("s"))
      .arg(bookKind);
}

// The file name is inserted last, so a name such as "a%1.png" stays intact: both markers are
// already replaced by then.
QString illustrationPlacementsText(int count, const QString& fileName) {
  return QStringLiteral("%1 placement%2 in this book reference %3. Replace or remove those placements before deleting it.")
      .arg(count)
      .arg(count == 1 ? QString() : QStringLiteral("s"))
      .arg(fileName);
}

QCoro::Task<std::optional<QString>> askIllustrationInUse(Theme theme, QPointer<QWidget> anchor, QString message,
                                                         bool canReplace, IllustrationInUseButtons buttons) {
  if (!anchor) co_return std::nullopt;
  const auto slot = std::make_shared<QPointer<QuorvantaDialog>>();
  std::vector<QWidget*> actions{
      QuorvantaDialog::actionButton(QStringLiteral("Cancel"), answer(slot, std::nullopt), false),
      QuorvantaDialog::actionButton(buttons.remove, answer(slot, QStringLiteral("remove")), false)};
  // When no replacement is possible, the flag decides: set, the button is left out; not set, it is
  // added but disabled below. With a possible replacement it is present and enabled either way.
  if (canReplace || !buttons.hideReplaceWhenImpossible) {
    QPushButton* replace = QuorvantaDialog::actionButton(buttons.replace, answer(slot, QStringLiteral("replace")),
                                                         buttons.hideReplaceWhenImpossible);
    replace->setEnabled(canReplace);
    actions.push_back(replace);
  }
  auto* dialog = new QuorvantaDialog(theme, QStringLiteral("Illustration is in use"), plainText(message), actions, 520);
  dialog->setObjectName(QStringLiteral("illustrationInUseDialog"));
  *slot = dialog;
  co_return co_await textAnswer(anchor, dialog);
}

QCoro::Task<std::optional<Uuid>> chooseReplacementIllustration(Theme theme, QPointer<QWidget> anchor,
                                                               std::vector<IllustrationAsset> candidates,
                                                               bool withPixelSize) {
  if (!anchor) co_return std::nullopt;
  const auto slot = std::make_shared<QPointer<QuorvantaDialog>>();
  auto* list = new QWidget();
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  for (const IllustrationAsset& asset : candidates) {
    QString label = asset.originalFileName;
    if (withPixelSize) {
      label += QStringLiteral("\n%1 \u00d7 %2").arg(asset.pixelWidth).arg(asset.pixelHeight);
    }
    // The id travels as text because textAnswer() deals in strings; it is parsed back after the
    // await. With no candidates there are no options, so the only answer is none.
    QPushButton* option = QuorvantaDialog::actionButton(label, answer(slot, asset.id.toString()), false);
    option->setParent(list);
    column->addWidget(option);
  }
  auto* dialog = new QuorvantaDialog(theme, QStringLiteral("Choose replacement"), list, std::nullopt, 420);
  dialog->setObjectName(QStringLiteral("chooseReplacementDialog"));
  *slot = dialog;
  const std::optional<QString> chosen = co_await textAnswer(anchor, dialog);
  Uuid id;
  // A dismissal and a text that does not parse as an id both end as none.
  if (!chosen || !Uuid::tryParse(*chosen, id)) co_return std::nullopt;
  co_return id;
}

}  // namespace qv

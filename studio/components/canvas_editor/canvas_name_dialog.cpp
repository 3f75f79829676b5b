/*
 * Asks for a canvas record's name and carries it through a save that may outlast the dialog. Click
 * and Enter both lead to handleSubmit(), which checks the name, locks the controls, awaits the
 * subclass's save() and, if the dialog is still there, calls saved() and closes with true. The
 * rename subclass fills those two hooks with callbacks handed to it. The card for a new canvas's
 * starting point is built here as well.
 */
#include "studio/components/canvas_editor/canvas_name_dialog.h"

#include "platform/async/user_action.h"
#include "studio/components/elided_label.h"
#include "studio/components/snack_bar_host.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// The buttons are made for the base constructor's argument list, before there is a dialog to call
// back, so their callbacks are empty. The constructor connects the real handlers afterwards.
std::vector<QWidget*> actionPair(const QString& primary) {
  return {QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
          QuorvantaDialog::actionButton(primary, [] {}, true)};
}

// The base constructor received the buttons inside a vector, so they are found again among the
// dialog's children by their `actionKind` property; the first match is taken.
QPushButton* actionOfKind(QWidget* dialog, const char* kind) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->property("actionKind").toString() == QLatin1String(kind)) return button;
  }
  return nullptr;
}

}  // namespace

// The base is initialised before m_texts, so title, primary label and width are read from `texts`
// before it is moved away. The body must use m_texts, not `texts`.
CanvasNameDialog::CanvasNameDialog(const Theme& theme, Texts texts, QWidget* parent)
    : QuorvantaDialog(theme, texts.title, new QWidget, actionPair(texts.primary), texts.width, parent), m_texts(std::move(texts)) {
  m_layout = new QVBoxLayout(content());
  m_name = new QLineEdit(content());
  m_name->setObjectName(m_texts.fieldName);
  QuorvantaDialog::inputDecoration(theme, m_name, m_texts.fieldLabel, m_texts.fieldHint);
  if (m_texts.currentName) m_name->setText(m_texts.currentName());
  m_error = new QLabel(content());
  m_error->setObjectName(m_texts.errorName);
  m_error->setStyleSheet(QStringLiteral("color: #C62828;"));
  m_error->hide();
  m_layout->addWidget(m_name);
  m_layout->addWidget(m_error);

  m_cancel = actionOfKind(this, "secondary");
  m_primary = actionOfKind(this, "primary");
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    if (m_texts.currentName) closeWith(false);
    else closeWithoutResult();
  });
  connect(m_primary, &QPushButton::clicked, this, [this] { startUserAction(this, m_texts.action, handleSubmit()); });
  connect(m_name, &QLineEdit::returnPressed, this, [this] { startUserAction(this, m_texts.action, handleSubmit()); });
  m_name->setFocus();
}

void CanvasNameDialog::setBusy(bool busy) {
  m_busy = busy;
  m_name->setEnabled(!busy);
  m_primary->setEnabled(!busy);
  m_cancel->setEnabled(!busy);
}

QCoro::Task<void> CanvasNameDialog::handleSubmit() {
  // Disabled widgets stop clicks and Enter during a save, but this method is public: the flag also
  // turns away a direct call.
  if (m_busy) co_return;
  const QString name = m_name->text().trimmed();
  const bool blank = name.isEmpty();
  m_error->setText(blank ? QStringLiteral("Please enter a name") : QString());
  m_error->setVisible(blank);
  if (blank) co_return;
  // The current name is asked for again at each submit. If it is "Atlas", typing " Atlas " trims
  // to the same name and closes without a write.
  if (m_texts.currentName && name == m_texts.currentName()) {
    closeWith(false);
    co_return;
  }
  setBusy(true);
  // The dialog may be destroyed while save() is awaited. The pointer then turns null, and no
  // member may be touched after the await until it has been checked.
  QPointer<CanvasNameDialog> self(this);
  std::exception_ptr failure;
  try {
    auto write = save(name);
    co_await std::move(write);
  } catch (...) {
    // Held rather than shown at once, because the message needs the dialog: the check for `self`
    // has to come first.
    failure = std::current_exception();
  }
  if (!self) co_return;
  // Unlocked before the failure is looked at, so that the author can correct the name or try
  // again.
  setBusy(false);
  if (failure) {
    SnackBarHost::showMessage(this, userFailureText(m_texts.errorPrefix, failure));
    co_return;
  }
  saved(name);
  closeWith(true);
}

QPushButton* canvasStartCard(QWidget* parent, const std::function<QWidget*(QWidget* card)>& makePreview,
                             int previewStretch, const QString& name, const QString& description, int minWidth,
                             QLabel** nameLabel) {
  auto* card = new QPushButton(parent);
  card->setCheckable(true);
  card->setMinimumSize(minWidth, 120);
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->addWidget(makePreview(card), previewStretch);
  auto* title = new ElidedLabel(name, 1, card);
  title->setAlignment(Qt::AlignCenter);
  // Both labels let the mouse through, so a click on the text reaches the card and checks it.
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* about = new ElidedLabel(description, 3, card);
  about->setAlignment(Qt::AlignCenter);
  about->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont small = about->font();
  small.setPixelSize(10);
  about->setFont(small);
  // The card grows to hold its texts; they end in an ellipsis rather than run past its edge.
  cardLayout->setSizeConstraint(QLayout::SetMinimumSize);
  const QMargins margins = cardLayout->contentsMargins();
  constexpr int kCardFrame = 16;  // the card's own border and padding, inside its minimum width
  // The description's height is set for the narrowest text column. With a minimum width of 200 and
  // side margins of 9, that is 200 - 9 - 9 - 16 = 166 pixels.
  about->fixHeightAt(minWidth - margins.left() - margins.right() - kCardFrame);
  cardLayout->addWidget(title);
  cardLayout->addWidget(about);
  if (nameLabel) *nameLabel = title;
  return card;
}

CanvasRenameDialog::CanvasRenameDialog(const Theme& theme, Texts texts, Rename rename,
                                       std::function<void(const QString&)> onSaved, QWidget* parent)
    : CanvasNameDialog(theme, std::move(texts), parent), m_rename(std::move(rename)), m_onSaved(std::move(onSaved)) {}

QCoro::Task<void> CanvasRenameDialog::save(QString name) {
  // The call keeps what it needs: the dialog may be gone when it ends.
  return m_rename(std::move(name));
}

void CanvasRenameDialog::saved(const QString& name) {
  if (m_onSaved) m_onSaved(name);
}

QCoro::Task<std::optional<bool>> CanvasRenameDialog::showRename(QWidget* anchor, CanvasRenameDialog* dialog) {
  if (!anchor) {
    // This call takes over `dialog`: with no anchor to show it on, it is deleted here instead of
    // leaking.
    delete dialog;
    co_return std::nullopt;
  }
  auto shown = showOverlayDialog(anchor, dialog);
  const std::optional<QVariant> answer = co_await std::move(shown);
  if (!answer) co_return std::nullopt;
  co_return answer->toBool();
}

}  // namespace qv

/*
 * Lets an author pick the formatting theme of one book from a radio list that follows
 * bookFormatsProvider. The list is rebuilt whole by renderRows, while the choice lives in
 * m_selected, where an empty value means the built-in default, so it outlasts a rebuild. Toggling
 * a row changes only m_selected; the book is written when Assign runs, and on success the dialog
 * closes. Assigning and deleting are static coroutines that hold a QPointer to the dialog and test
 * it after each wait, since the dialog may be gone by then.
 */
#include "studio/book_formats/book_format_dialog.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/book_formats/format_builder_screen.h"
#include "studio/book_formats/shared_formats_gallery.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/book_formats_provider.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace qv {

// Lets the public constructor make these widgets first, so that the private one can both hand them
// to the base class and keep the two buttons.
struct BookFormatDialog::Parts {
  QWidget* content;
  QPushButton* cancel;
  QPushButton* assign;
};

namespace {

QToolButton* rowIcon(const Theme& theme, const QString& icon, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setIcon(materialIcon(icon, theme.softInk, 16));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

BookFormatDialog::BookFormatDialog(state::Ref& ref, Book book, QWidget* parent)
    : BookFormatDialog(ref, book,
                       Parts{new QWidget, QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
                             QuorvantaDialog::actionButton(QStringLiteral("Assign to book"), [] {})},
                       parent) {}

// The base class reads book.title before book is moved into m_book, and m_selected relies on
// m_book being declared ahead of it. The ref must be owned by a shared_ptr, or shared_from_this
// throws.
BookFormatDialog::BookFormatDialog(state::Ref& ref, Book book, Parts parts, QWidget* parent)
    : QuorvantaDialog(ref, QStringLiteral("Formatting Theme — ") + book.title, parts.content,
                      std::vector<QWidget*>{parts.cancel, parts.assign}, 520, parent),
      m_ref(ref.shared_from_this()),
      m_book(std::move(book)),
      m_selected(m_book.formatId),
      m_assign(parts.assign),
      m_cancel(parts.cancel) {
  setObjectName(QStringLiteral("bookFormatDialog"));
  m_cancel->setObjectName(QStringLiteral("bookFormatCancel"));
  m_assign->setObjectName(QStringLiteral("bookFormatAssign"));
  connect(m_cancel, &QPushButton::clicked, this, [this] { closeWithoutResult(); });
  connect(m_assign, &QPushButton::clicked, this, [this] { _assign(); });
  auto* column = new QVBoxLayout(parts.content);
  column->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QHBoxLayout;
  m_newTheme = QuorvantaDialog::actionButton(QStringLiteral("New theme…"), [] {}, false);
  m_browse = QuorvantaDialog::actionButton(QStringLiteral("Browse shared…"), [] {}, false);
  connect(m_newTheme, &QPushButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("opening the theme editor"), FormatBuilderScreen::show(this, m_ref, std::nullopt));
  });
  connect(m_browse, &QPushButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("opening the shared themes"), SharedFormatsGallery::show(this, m_ref));
  });
  buttons->addWidget(m_newTheme);
  buttons->addWidget(m_browse);
  buttons->addStretch(1);
  column->addLayout(buttons);
  auto* scroll = new QScrollArea(parts.content);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setMaximumHeight(320);
  m_rows = new QWidget;
  m_rowsLayout = new QVBoxLayout(m_rows);
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(2);
  scroll->setWidget(m_rows);
  column->addWidget(scroll);
  m_group = new QButtonGroup(this);
  // The row layout, the group and the watcher must all exist before the first renderRows, which
  // fills the first two and reads the themes through the third.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { renderRows(); });
  renderRows();
}

QRadioButton* BookFormatDialog::rowOf(const Uuid& formatId) const {
  // The default row has no formatId property and so reads as an empty string here; the cast holds
  // because renderRows puts only QRadioButtons in the group.
  for (QAbstractButton* button : m_group->buttons()) {
    if (button->property("formatId").toString() == formatId.toString()) return static_cast<QRadioButton*>(button);
  }
  return nullptr;
}

void BookFormatDialog::renderRows() {
  const std::vector<BookFormat>& formats = m_watcher->watch(bookFormatsProvider);
  // The old buttons leave the group at once, because deleteLater keeps them alive until control is
  // back in the event loop and rowOf would still find them. buttons() returns a copy, so removing
  // does not disturb the loop.
  for (QAbstractButton* button : m_group->buttons()) m_group->removeButton(button);
  while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  m_defaultRow = new QRadioButton(QStringLiteral("Default (built-in preset at export)"), m_rows);
  m_defaultRow->setObjectName(QStringLiteral("bookFormatDefaultRow"));
  m_group->addButton(m_defaultRow);
  // Only the row being switched on writes the selection; the one switched off reports false and is
  // ignored.
  connect(m_defaultRow, &QRadioButton::toggled, this, [this](bool on) {
    if (on) m_selected.reset();
  });
  m_rowsLayout->addWidget(m_defaultRow);
  for (const BookFormat& format : formats) {
    auto* row = new QWidget(m_rows);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* radio = new QRadioButton(format.name, row);
    radio->setProperty("formatId", format.id.toString());
    m_group->addButton(radio);
    const Uuid id = format.id;
    connect(radio, &QRadioButton::toggled, this, [this, id](bool on) {
      if (on) m_selected = id;
    });
    line->addWidget(radio, 1);
    auto* edit = rowIcon(themeOf(m_ref), QStringLiteral("edit"), QStringLiteral("Edit"), row);
    // Captures the whole theme by value, since the button outlives this pass over the provider's
    // list.
    connect(edit, &QToolButton::clicked, this, [this, format] { _edit(format); });
    line->addWidget(edit);
    auto* remove = rowIcon(themeOf(m_ref), QStringLiteral("delete_outline"), QStringLiteral("Delete"), row);
    connect(remove, &QToolButton::clicked, this, [this, format] { _delete(format); });
    line->addWidget(remove);
    m_rowsLayout->addWidget(row);
  }
  m_hint = nullptr;
  if (formats.empty()) {
    m_hint = new QLabel(QStringLiteral("No saved themes yet. Create one with \"New theme…\" or save a copy from the "
                                       "shared gallery."),
                        m_rows);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(cssColor(themeOf(m_ref).softInk)));
    m_rowsLayout->addWidget(m_hint);
  }
  m_rowsLayout->addStretch(1);
  // The selection as it stands; a theme that is not listed checks no row.
  QAbstractButton* chosen = m_selected ? rowOf(*m_selected) : m_defaultRow;
  // With theme A selected and only B listed, rowOf gives null and the else branch leaves all rows
  // unchecked while m_selected stays A. Exclusivity is lifted there because an exclusive group
  // does not let its checked button be unchecked.
  if (chosen) {
    chosen->setChecked(true);
  } else {
    m_group->setExclusive(false);
    for (QAbstractButton* button : m_group->buttons()) button->setChecked(false);
    m_group->setExclusive(true);
  }
  render();
}

void BookFormatDialog::render() {
  m_assign->setEnabled(!m_saving);
  m_cancel->setEnabled(!m_saving);
}

// m_saving blocks a second request and turns off both buttons; only a failure clears it, as
// success closes the dialog. The selection is passed by value, so a row toggled during the wait
// does not alter the request.
void BookFormatDialog::_assign() {
  if (m_saving) return;
  m_saving = true;
  render();
  startBackground(QStringLiteral("assigning a formatting theme"), runAssign(this, m_ref, m_book.id, m_selected));
}

QCoro::Task<void> BookFormatDialog::runAssign(QPointer<BookFormatDialog> self, state::SharedRef ref, Uuid bookId,
                                              std::optional<Uuid> formatId) {
  // Carries the failure out of the handler, so it is reported only once the dialog is known to
  // exist still.
  std::exception_ptr failure;
  try {
    co_await ProjectActions::assignBookFormat(ref, bookId, formatId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (!failure) {
    self->closeWithoutResult();
    co_return;
  }
  self->m_saving = false;
  self->render();
  SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Failed to assign: "), failure));
}

void BookFormatDialog::_delete(const BookFormat& format) {
  startBackground(QStringLiteral("deleting a formatting theme"), runDelete(this, m_ref, format));
}

QCoro::Task<void> BookFormatDialog::runDelete(QPointer<BookFormatDialog> self, state::SharedRef ref, BookFormat format) {
  const bool confirmed = co_await ConfirmDeleteDialog::run(themeOf(ref),
      self, QStringLiteral("Delete formatting theme?"),
      QStringLiteral("\"%1\" will be permanently removed.").arg(format.name), QStringLiteral("Delete"));
  if (!confirmed || !self) co_return;
  bool deleted = false;
  try {
    co_await ref->notifier(bookFormatsProvider).deleteFormat(format.id);
    deleted = true;
  } catch (...) {
    // The list and the selection stay as they were.
  }
  if (!self || !deleted) co_return;
  // If the list is redrawn before this point, the deleted theme is selected but unlisted and no
  // row is checked; the reset and rebuild then check the default row. A choice of another theme is
  // left alone.
  if (self->m_selected == format.id) {
    self->m_selected.reset();
    self->renderRows();
  }
}

void BookFormatDialog::_edit(const BookFormat& format) {
  startUserAction(this, QStringLiteral("opening the theme editor"), FormatBuilderScreen::show(this, m_ref, format));
}

QCoro::Task<void> BookFormatDialog::show(QWidget* anchor, state::SharedRef ref, Book book) {
  auto* dialog = new BookFormatDialog(*ref, std::move(book));
  co_await showOverlayDialog(anchor, dialog);
}

}  // namespace qv

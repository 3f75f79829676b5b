/*
 * Shows published themes in a dialog whose result area switches between a spinner, a message and a
 * grid of tiles. _search numbers each request through m_generation, and runSearch applies a reply
 * only if its number is still the latest, filling m_shown for renderTiles. _saveCopy puts the
 * theme's id in m_saving and redraws; runSaveCopy stores the copy, takes the id out and redraws
 * again. The tiles are thus rebuilt from m_shown and m_saving, and both coroutines check that the
 * dialog still exists after their await.
 */
#include "studio/book_formats/shared_formats_gallery.h"

#include "client/protocol/client.h"
#include "export/format/font_library.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "studio/components/busy_ring.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/app_session.h"
#include "studio/providers/book_formats_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {

// The values are the order in which the constructor adds the pages to m_results; reordering one
// without the other shows the wrong page and misleads isSearching().
enum Page { kSpinner = 0, kMessage = 1, kGrid = 2 };

// A QLabel otherwise guesses the format, and a theme named "<b>Serif</b>" would appear as bold
// text instead of as typed.
QLabel* plain(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// A pen name of spaces alone trims to nothing and also becomes "by Anonymous"; "  Ada " gives "by
// Ada".
QString sharedFormatByline(const BookFormat& format) {
  const AuthorProfile* author = format.author ? &*format.author : nullptr;
  const QString pen = author && author->penName ? author->penName->trimmed() : QString();
  return QStringLiteral("by ") + (pen.isEmpty() ? QStringLiteral("Anonymous") : pen);
}

// The font appears by its library label, but the trim size as the stored text, not through
// trimSizeLabel.
QString sharedFormatSummary(const BookFormat& format) {
  QStringList parts{FontLibrary::byKey(format.bodyFontKey).label, format.trimSize};
  if (format.dropCapEnabled) parts << QStringLiteral("drop cap");
  if (format.mirrorMargins) parts << QStringLiteral("gutter margins");
  return parts.join(QStringLiteral(" · "));
}

SharedFormatsGallery::SharedFormatsGallery(state::Ref& ref, QWidget* parent)
    : QuorvantaDialog(ref, QStringLiteral("Shared Formatting Themes"), new QWidget,
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Done"), [] {}, false)}, 680,
                      parent),
      m_ref(ref.shared_from_this()) {
  setObjectName(QStringLiteral("sharedFormatsGallery"));
  // The button is created in the base class's arguments with an empty action, and its closing is
  // wired here by finding it through its text. Changing the "Done" label in one place only would
  // leave it without effect.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    if (button->text() == QLatin1String("Done")) connect(button, &QPushButton::clicked, this, [this] { closeWithoutResult(); });
  }
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  auto* searchRow = new QHBoxLayout;
  m_search = new QLineEdit(content());
  m_search->setObjectName(QStringLiteral("sharedFormatsSearch"));
  QuorvantaDialog::inputDecoration(ref, m_search, QStringLiteral("Search"), QStringLiteral("Search by name"),
                                   materialIcon(QStringLiteral("search"), themeOf(m_ref).softInk, 18));
  connect(m_search, &QLineEdit::returnPressed, this, [this] { _search(); });
  searchRow->addWidget(m_search, 1);
  m_searchButton = QuorvantaDialog::actionButton(QStringLiteral("Search"), [this] { _search(); });
  searchRow->addWidget(m_searchButton);
  column->addLayout(searchRow);
  m_results = new QStackedWidget(content());
  m_results->setFixedHeight(420);
  auto* spinnerPage = new QWidget(m_results);
  auto* spinnerColumn = new QVBoxLayout(spinnerPage);
  spinnerColumn->addWidget(new BusyRing(themeOf(m_ref).accent, 24, 2.5, spinnerPage), 0, Qt::AlignCenter);
  m_results->addWidget(spinnerPage);
  m_message = plain(QString(), m_results);
  m_message->setAlignment(Qt::AlignCenter);
  m_message->setWordWrap(true);
  m_results->addWidget(m_message);
  auto* scroll = new QScrollArea(m_results);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  m_grid = new QWidget;
  m_gridLayout = new QGridLayout(m_grid);
  m_gridLayout->setContentsMargins(0, 0, 0, 0);
  m_gridLayout->setSpacing(12);
  m_gridLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  scroll->setWidget(m_grid);
  m_results->addWidget(scroll);
  column->addWidget(m_results);
  // Every published theme at once.
  _search();
}

// The visible page is the state: _search selects the spinner, and it stays until the latest
// runSearch selects another page.
bool SharedFormatsGallery::isSearching() const { return m_results->currentIndex() == kSpinner; }

void SharedFormatsGallery::_search() {
  const QString text = m_search->text().trimmed();
  const std::optional<QString> query = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
  // The spinner must be selected before the coroutine starts. Without a signed-in client runSearch
  // can reach its message page without suspending, and a later switch would cover that message.
  m_results->setCurrentIndex(kSpinner);
  // With search 1 still pending, a second search makes m_generation 2, so the late reply to 1 is
  // dropped.
  startBackground(QStringLiteral("searching shared formatting themes"), runSearch(this, m_ref, ++m_generation, query));
}

QCoro::Task<void> SharedFormatsGallery::runSearch(QPointer<SharedFormatsGallery> self, state::SharedRef ref,
                                                  int generation, std::optional<QString> query) {
  // The local shared pointer keeps the session alive across the await, even if the provider moves
  // on to another one.
  const std::shared_ptr<AppSession> session = ref->read(appSessionProvider);
  std::optional<std::vector<BookFormat>> found;
  std::exception_ptr failure;
  try {
    if (!session || !session->client) throw Error(QStringLiteral("Not signed in"));
    found = co_await session->client->bookFormat.getPublicFormats(query);
  } catch (...) {
    failure = std::current_exception();
  }
  // Only the latest search is shown.
  if (!self || generation != self->m_generation) co_return;
  if (failure) {
    // Clears the earlier results so that shown() does not report them beside an error, and resets
    // the soft colour that an empty result may have left on the label.
    self->m_shown.clear();
    self->m_message->setStyleSheet(QString());
    self->m_message->setText(userFailureText(QStringLiteral("Failed to load: "), failure));
    self->m_results->setCurrentIndex(kMessage);
    co_return;
  }
  self->m_shown = std::move(*found);
  if (self->m_shown.empty()) {
    self->m_message->setStyleSheet(QStringLiteral("color:%1;").arg(cssColor(themeOf(self->m_ref).softInk)));
    self->m_message->setText(QStringLiteral("No shared formats found."));
    self->m_results->setCurrentIndex(kMessage);
    co_return;
  }
  self->renderTiles();
  self->m_results->setCurrentIndex(kGrid);
}

// Matches the property that renderTiles sets on each button. Replaced tiles have already lost
// m_grid as their parent, so a button awaiting deletion is not found.
QPushButton* SharedFormatsGallery::saveButtonOf(const Uuid& formatId) const {
  for (QPushButton* button : m_grid->findChildren<QPushButton*>()) {
    if (button->property("formatId").toString() == formatId.toString()) return button;
  }
  return nullptr;
}

void SharedFormatsGallery::renderTiles() {
  const Theme& theme = themeOf(m_ref);
  // The old tiles leave the grid now (a press may still be running in one) and go once it is over.
  while (QLayoutItem* item = m_gridLayout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      // Deletion must wait: the pressed button's connection holds the format that _saveCopy
      // received by reference and still reads after this redraw. Deleting the tile at once would
      // destroy it.
      w->deleteLater();
    }
    delete item;
  }
  for (std::size_t i = 0; i < m_shown.size(); ++i) {
    const BookFormat& format = m_shown[i];
    auto* tile = new QFrame(m_grid);
    tile->setObjectName(QStringLiteral("sharedFormatTile"));
    tile->setStyleSheet(QStringLiteral("QFrame#sharedFormatTile { border:1px solid %1; border-radius:12px; }")
                            .arg(cssColor(theme.ink, 0.12)));
    tile->setMaximumWidth(320);
    tile->setFixedHeight(160);
    auto* column = new QVBoxLayout(tile);
    auto* name = plain(QString(), tile);
    name->setObjectName(QStringLiteral("sharedFormatName"));
    name->setStyleSheet(QStringLiteral("font-weight:700;"));
    name->setText(name->fontMetrics().elidedText(format.name, Qt::ElideRight, 280));
    name->setToolTip(format.name);
    column->addWidget(name);
    auto* byline = plain(sharedFormatByline(format), tile);
    byline->setObjectName(QStringLiteral("sharedFormatByline"));
    column->addWidget(byline);
    auto* summary = plain(sharedFormatSummary(format), tile);
    summary->setObjectName(QStringLiteral("sharedFormatSummary"));
    summary->setWordWrap(true);
    summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 2 + 2);
    summary->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(cssColor(theme.softInk)));
    column->addWidget(summary);
    column->addStretch(1);
    const bool saving = m_saving.contains(format.id.toString());
    auto* save = QuorvantaDialog::actionButton(QStringLiteral("Save a copy"), [] {}, true, saving);
    save->setProperty("formatId", format.id.toString());
    // The lambda copies format, because the reference points into m_shown, which a later search
    // replaces. A tile whose copy is being saved gets no connection, so pressing it starts
    // nothing.
    if (!saving) connect(save, &QPushButton::clicked, this, [this, format] { _saveCopy(format); });
    column->addWidget(save, 0, Qt::AlignRight);
    // Two tiles to a row: index 3 lands in row 1, column 1.
    m_gridLayout->addWidget(tile, int(i / 2), int(i % 2));
  }
}

void SharedFormatsGallery::_saveCopy(const BookFormat& format) {
  if (m_saving.contains(format.id.toString())) return;
  // Inserted before the redraw, so that the new button is already built in its saving state.
  m_saving.insert(format.id.toString());
  renderTiles();
  startBackground(QStringLiteral("saving a copy of a shared theme"), runSaveCopy(this, m_ref, format));
}

QCoro::Task<void> SharedFormatsGallery::runSaveCopy(QPointer<SharedFormatsGallery> self, state::SharedRef ref,
                                                    BookFormat format) {
  std::exception_ptr failure;
  try {
    co_await ref->notifier(bookFormatsProvider).saveCopy(format.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Failed to save copy: "), failure));
  } else {
    SnackBarHost::showMessage(self, QStringLiteral("Saved \"%1\" to your formats.").arg(format.name));
  }
  // Runs after success and failure alike, and before the redraw, so the button can be pressed
  // again. Since the ids are kept apart from the results, a search made during the save still
  // shows that theme as saving.
  self->m_saving.remove(format.id.toString());
  self->renderTiles();
}

QCoro::Task<void> SharedFormatsGallery::show(QWidget* anchor, state::SharedRef ref) {
  auto* gallery = new SharedFormatsGallery(*ref);
  co_await showOverlayDialog(anchor, gallery);
}

}  // namespace qv

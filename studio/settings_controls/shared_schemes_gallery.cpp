/*
 * Builds a dialog that looks up shared colour schemes on the server and lays them out as cards in
 * a grid. The constructor and search() each raise m_generation, show the spinner page and start
 * runSearch(), which ends in showMessage() or showResults(). A card's button goes through
 * saveCopy() to runCopy(), with the ids being copied kept in m_saving so that the state outlives
 * the cards. Both coroutines are static and hold the dialog through a QPointer, so they must test
 * it after each wait before touching a member.
 */
#include "studio/settings_controls/shared_schemes_gallery.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "studio/components/busy_ring.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings_controls/color_scheme_editor.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv {

namespace {
// Upper limit for a card's width; showResults() picks the number of columns so that the share of
// each stays under it.
constexpr int kCardMaxWidth = 300;
constexpr int kCardHeight = 190;
constexpr int kGap = 12;
constexpr int kAreaHeight = 420;
// Width the column count is worked out from, starting from the same 680 the constructor passes as
// the dialog's width.
constexpr int kGridWidth = 680 - 48;
}  // namespace

// Without an anchor no dialog is built and the task completes at once.
QCoro::Task<void> SharedSchemesGallery::show(QWidget* anchor, state::SharedRef ref) {
  if (!anchor) co_return;
  co_await showOverlayDialog(anchor, new SharedSchemesGallery(std::move(ref)));
}

// The base class is initialised before m_ref, so it can still read *ref; the move happens after
// that.
SharedSchemesGallery::SharedSchemesGallery(state::SharedRef ref)
    : QuorvantaDialog(*ref, QStringLiteral("Shared Color Schemes"), new QWidget, std::vector<QWidget*>{}, 680),
      m_ref(std::move(ref)) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("sharedSchemesGallery"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* row = new QHBoxLayout;
  m_search = new QLineEdit(content());
  m_search->setObjectName(QStringLiteral("schemeSearchField"));
  inputDecoration(*m_ref, m_search, QStringLiteral("Search"), QStringLiteral("Search by name"),
                  materialIcon(QStringLiteral("search"), theme.softInk, 18));
  row->addWidget(m_search, 1);
  m_searchButton = new QPushButton(QStringLiteral("Search"), content());
  m_searchButton->setProperty("actionKind", "secondary");
  row->addWidget(m_searchButton);
  column->addLayout(row);
  connect(m_search, &QLineEdit::returnPressed, this, &SharedSchemesGallery::search);
  connect(m_searchButton, &QPushButton::clicked, this, &SharedSchemesGallery::search);

  // Pages are addressed by the order in which they are added: 0 spinner, 1 message, 2 results. The
  // setCurrentIndex() calls below rely on it. The fixed height keeps the dialog from resizing when
  // the page changes.
  m_area = new QStackedWidget(content());
  m_area->setFixedHeight(kAreaHeight);
  auto* spinnerPage = new QWidget(m_area);
  auto* spinnerLayout = new QVBoxLayout(spinnerPage);
  auto* ring = new BusyRing(theme.info, 32, 3, spinnerPage);
  ring->setObjectName(QStringLiteral("gallerySpinner"));
  spinnerLayout->addWidget(ring, 0, Qt::AlignCenter);
  m_area->addWidget(spinnerPage);
  m_message = new QLabel(m_area);
  m_message->setObjectName(QStringLiteral("galleryMessage"));
  // Error descriptions end up here, so nothing in them may be read as markup.
  m_message->setTextFormat(Qt::PlainText);
  m_message->setAlignment(Qt::AlignCenter);
  m_message->setWordWrap(true);
  m_area->addWidget(m_message);
  auto* scroll = new QScrollArea(m_area);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_grid = new QWidget;
  m_grid->setObjectName(QStringLiteral("galleryGrid"));
  new QGridLayout(m_grid);
  m_grid->layout()->setContentsMargins(0, 0, 0, 0);
  static_cast<QGridLayout*>(m_grid->layout())->setSpacing(kGap);
  scroll->setWidget(m_grid);
  m_area->addWidget(scroll);
  column->addWidget(m_area);

  auto* done = actionButton(QStringLiteral("Done"), [this] { closeWithoutResult(); }, false);
  actionsRow()->layout()->addWidget(done);

  // The first search asks for every shared scheme.
  ++m_generation;
  m_area->setCurrentIndex(0);
  startUserAction(this, QStringLiteral("loading shared schemes"),
                  runSearch(QPointer<SharedSchemesGallery>(this), m_ref, std::nullopt, m_generation));
}

// Blank text becomes an absent query rather than an empty string, which asks for the whole list
// again. The new generation is taken before the task starts, so replies still on their way no
// longer match.
void SharedSchemesGallery::search() {
  const QString text = m_search->text().trimmed();
  std::optional<QString> query;
  if (!text.isEmpty()) query = text;
  ++m_generation;
  m_area->setCurrentIndex(0);
  startUserAction(this, QStringLiteral("searching shared schemes"),
                  runSearch(QPointer<SharedSchemesGallery>(this), m_ref, query, m_generation));
}

// The query and ref are taken by value because the coroutine may outlive the call, and even the
// dialog.
QCoro::Task<void> SharedSchemesGallery::runSearch(QPointer<SharedSchemesGallery> self, state::SharedRef ref,
                                                  std::optional<QString> query, int generation) {
  // The outcome is stored instead of handled in the catch block, so that success and failure both
  // pass the same check for a closed dialog or a newer search.
  std::vector<CustomColorScheme> found;
  std::exception_ptr failure;
  try {
    found = co_await ref->read(serverClientProvider)->colorScheme.getPublicSchemes(query);
  } catch (...) {
    failure = std::current_exception();
  }
  // Only the newest search shows: an older reply that arrives late is dropped.
  if (!self || generation != self->m_generation) co_return;
  // Tested before the empty list, since a failed request leaves `found` empty too and would read
  // as no matches.
  if (failure) {
    self->showMessage(QStringLiteral("Failed to load: ") + withoutCodeNames(describeException(failure)), false);
  } else if (found.empty()) {
    self->showMessage(QStringLiteral("No shared schemes found."), true);
  } else {
    self->showResults(found);
  }
}

void SharedSchemesGallery::showMessage(const QString& text, bool muted) {
  const Theme& theme = themeOf(m_ref);
  m_message->setText(text);
  // An empty style sheet removes the muted colour a former message may have left.
  m_message->setStyleSheet(muted ? QStringLiteral("color: %1;").arg(cssColor(theme.inkBlack, 0.6)) : QString());
  m_area->setCurrentIndex(1);
}

std::vector<QWidget*> SharedSchemesGallery::cards() const { return m_cards; }

// Gives null when the scheme has no card in the current results.
QPushButton* SharedSchemesGallery::copyButton(const Uuid& schemeId) const {
  const auto it = m_copyButtons.find(schemeId.toString());
  return it == m_copyButtons.end() ? nullptr : it->second;
}

void SharedSchemesGallery::showResults(const std::vector<CustomColorScheme>& schemes) {
  const Theme& theme = themeOf(m_ref);
  // The old cards die once control is back in the event loop. Clearing both containers now keeps
  // refreshCopyButton() from reaching a button that is about to go.
  for (QWidget* card : m_cards) card->deleteLater();
  m_cards.clear();
  m_copyButtons.clear();
  // takeAt() hands over the layout's items, not the widgets in them, so deleting an item does not
  // delete its card.
  auto* grid = static_cast<QGridLayout*>(m_grid->layout());
  while (QLayoutItem* item = grid->takeAt(0)) delete item;
  // Division rounded up, at least 1: (632 + 12) / (300 + 12) is 2 with 20 left over, which gives 3
  // columns. Rounding down would give 2, each wider than a card may be.
  const int columns = std::max(1, (kGridWidth + kGap) / (kCardMaxWidth + kGap) + ((kGridWidth + kGap) % (kCardMaxWidth + kGap) ? 1 : 0));
  int index = 0;
  for (const CustomColorScheme& scheme : schemes) {
    auto* card = new QFrame(m_grid);
    card->setObjectName(QStringLiteral("sharedSchemeCard"));
    card->setProperty("schemeId", scheme.id.toString());
    card->setFixedHeight(kCardHeight);
    card->setMaximumWidth(kCardMaxWidth);
    card->setStyleSheet(QStringLiteral("#sharedSchemeCard { background: rgba(255, 255, 255, 0.6); border: 1px solid %1;"
                                       " border-radius: 10px; }")
                            .arg(cssColor(theme.inkBlack, 0.08)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    column->addWidget(new ColorSchemePreview(paletteFromCustom(scheme), 74, card));
    auto* name = new QLabel(card);
    name->setObjectName(QStringLiteral("sharedSchemeName"));
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    name->setText(name->fontMetrics().elidedText(scheme.name, Qt::ElideRight, kCardMaxWidth - 30));
    // The label may be cut short, so the tooltip carries the full name.
    name->setToolTip(scheme.name);
    column->addWidget(name);
    // A missing author, a missing pen name and one of blanks alone all show as Anonymous.
    const bool named = scheme.author && scheme.author->penName && !scheme.author->penName->trimmed().isEmpty();
    auto* by = new QLabel(QStringLiteral("by ") + (named ? *scheme.author->penName : QStringLiteral("Anonymous")), card);
    by->setObjectName(QStringLiteral("sharedSchemeAuthor"));
    by->setTextFormat(Qt::PlainText);
    by->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.inkBlack, 0.5)).arg(theme.scaled(12)));
    column->addWidget(by);
    column->addStretch(1);
    // The scheme is captured by value, because `schemes` belongs to the search task and is gone
    // when the button is clicked.
    auto* copy = actionButton(QStringLiteral("Save a copy"), [this, scheme] { saveCopy(scheme); });
    copy->setParent(card);
    copy->setObjectName(QStringLiteral("saveCopyButton"));
    column->addWidget(copy, 0, Qt::AlignRight);
    m_copyButtons[scheme.id.toString()] = copy;
    // Fills row by row: with 3 columns, index 4 lands in row 1, column 1.
    grid->addWidget(card, index / columns, index % columns);
    m_cards.push_back(card);
    // A copy started from earlier results may still be running, so the new button has to show busy
    // from the start. The button must already be in m_copyButtons for this.
    refreshCopyButton(scheme.id.toString());
    ++index;
  }
  grid->setRowStretch(grid->rowCount(), 1);
  m_area->setCurrentIndex(2);
}

// Takes the busy state from m_saving. An id without a button is normal: a newer search may have
// replaced the cards while the copy ran.
void SharedSchemesGallery::refreshCopyButton(const QString& schemeId) {
  const auto it = m_copyButtons.find(schemeId);
  if (it == m_copyButtons.end()) return;
  showButtonBusy(it->second, QStringLiteral("Save a copy"), m_saving.count(schemeId) > 0, Qt::white, 16);
}

// The set refuses a second copy of the same scheme while one is running, yet different schemes can
// be copied side by side.
void SharedSchemesGallery::saveCopy(const CustomColorScheme& scheme) {
  const QString id = scheme.id.toString();
  if (m_saving.count(id)) return;
  m_saving.insert(id);
  refreshCopyButton(id);
  startUserAction(this, QStringLiteral("saving a copy"), runCopy(QPointer<SharedSchemesGallery>(this), m_ref, scheme));
}

// Holds its own copy of the scheme, needed for the id and the name after the wait.
QCoro::Task<void> SharedSchemesGallery::runCopy(QPointer<SharedSchemesGallery> self, state::SharedRef ref,
                                                CustomColorScheme scheme) {
  std::exception_ptr failure;
  try {
    co_await ref->notifier(customColorSchemesProvider).saveCopy(scheme.id);
  } catch (...) {
    failure = std::current_exception();
  }
  // With the gallery closed there is nowhere to report to; the request itself has already
  // finished.
  if (!self) co_return;
  if (failure)
    SnackBarHost::showMessage(self, QStringLiteral("Failed to save copy: ") + withoutCodeNames(describeException(failure)));
  else
    SnackBarHost::showMessage(self, QStringLiteral("Saved \"") + scheme.name + QStringLiteral("\" to your schemes."));
  // The id must leave the set before the refresh, or the button would stay busy.
  self->m_saving.erase(scheme.id.toString());
  self->refreshCopyButton(scheme.id.toString());
}

}  // namespace qv

/*
 * Shows generated illustrations and turns clicks on them into callbacks; what comes of a click
 * arrives later through setContent() or setState(). The candidate grid rebuilds its tiles only
 * when the list it is given differs from the one it holds, and places them by hand inside a scroll
 * area, again on each resize. The page row builds its widgets once and afterwards only shows,
 * hides, enables or fills them from the State it is handed. In both, a button's tooltip decides
 * which callback it runs and is also the key for looking the button up, so the wording must agree
 * in all those places.
 */
#include "studio/illustrations/illustration_candidate_views.h"

#include "studio/components/busy_ring.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/illustrations/illustration_picker_parts.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace illustration_candidate_views {
namespace {

const QColor kLowSurface = QColor::fromRgb(0xF1, 0xF2, 0xF8);
const QColor kHighestSurface = QColor::fromRgb(0xE1, 0xE3, 0xEE);
const QColor kErrorColor = QColor::fromRgb(0xB3, 0x26, 0x1E);
const QColor kPlacedGreen = QColor::fromRgb(0x1B, 0x5E, 0x20);
constexpr int kButtonRow = 40;

// The 16px radius is half the fixed 32px side, which makes the button a circle. The filled look
// sets an icon in the onPrimary colour on the primary one; the plain look stays transparent until
// hovered. The button has no text, so the tooltip doubles as its accessible name. The parent owns
// the button.
QToolButton* actionIcon(const Theme& served, const QString& icon, const QString& tooltip, bool filled, QWidget* parent) {
  const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(served);
  auto* button = new QToolButton(parent);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setFixedSize(32, 32);
  button->setIconSize(QSize(18, 18));
  button->setIcon(materialIcon(icon, filled ? theme.onPrimary : served.inkBlack, 18, IconStyle::round));
  button->setStyleSheet(filled ? QStringLiteral("QToolButton { background: %1; border: none; border-radius: 16px; }"
                                                "QToolButton:focus { border: 2px solid %2; }")
                                     .arg(theme.primary.name(), theme.ink.name())
                               : QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 16px; }"
                                                "QToolButton:hover { background: #E6E8F2; }"
                                                "QToolButton:focus { border: 2px solid %1; }")
                                     .arg(theme.primary.name()));
  return button;
}

}  // namespace
}  // namespace illustration_candidate_views

using namespace illustration_candidate_views;

// The candidate grid ------------------------------------------------------------------------------

CandidateGrid::CandidateGrid(std::shared_ptr<state::Ref> ref, IllustrationImages* images, Callbacks callbacks,
                             QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_images(images), m_callbacks(std::move(callbacks)) {
  setObjectName(QStringLiteral("candidateGrid"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_ring = new BusyRing(QuorvantaTheme::lightEditorial(themeOf(m_ref)).primary, 36, 3.5, this);
  layout->addWidget(m_ring, 1, Qt::AlignCenter);
  m_startOver = new QPushButton(QStringLiteral("Start a new generation"), this);
  m_startOver->setObjectName(QStringLiteral("candidateStartOver"));
  m_startOver->setFlat(true);
  connect(m_startOver, &QPushButton::clicked, this, [this] {
    if (m_callbacks.onStartOver) m_callbacks.onStartOver();
  });
  layout->addWidget(m_startOver, 1, Qt::AlignCenter);
  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  // The scroll area leaves the sheet's size alone; placeTiles() sets it from the rows it lays out,
  // and that height is what the vertical scrolling works from.
  m_scroll->setWidgetResizable(false);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Made without a parent because setWidget() takes ownership of it.
  m_sheet = new QWidget();
  m_scroll->setWidget(m_sheet);
  layout->addWidget(m_scroll, 1);
  // Comes last because it sets the visibility of the ring, the button and the scroll area. Empty
  // and not busy, the grid starts out showing the start-over button.
  setContent({}, false);
}

// Gives enough columns that no tile is wider than kMaxTileWidth. Adding one gap to the width lets
// each column count as a tile plus a gap, 232 together: a width of 452 gives 464 / 232 = 2
// columns, while 453 gives slightly more than 2 and so 3. The lower bound of 1 keeps the divisions
// by the column count valid even for a negative width.
int CandidateGrid::columnsFor(int width) {
  return std::max(1, int(std::ceil(double(width + kSpacing) / double(kMaxTileWidth + kSpacing))));
}

// Takes the gaps between the columns off the width and shares out the rest, rounding down so that
// a row does not overrun the grid. A width of 520 has 3 columns: (520 - 24) / 3 gives 165, and 165
// / 0.8 = 206.25 gives a height of 206.
QSize CandidateGrid::tileSizeFor(int width) {
  const int columns = columnsFor(width);
  const int tileWidth = std::max(1, (width - kSpacing * (columns - 1)) / columns);
  return {tileWidth, int(std::lround(tileWidth / kWidthToHeight))};
}

// Replaces the list and picks what shows. Callers may pass the same list again just to change
// `busy`: the tiles then stay, and with them the button whose click may still be being handled.
void CandidateGrid::setContent(std::vector<IllustrationAsset> candidates, bool busy) {
  // Must be worked out before the move below replaces m_candidates. Order counts, so the same
  // candidates in another order are a new list; a change in other fields alone does not rebuild
  // the tiles.
  const bool same = candidates.size() == m_candidates.size() &&
                    std::equal(candidates.begin(), candidates.end(), m_candidates.begin(),
                               [](const IllustrationAsset& a, const IllustrationAsset& b) {
                                 return a.id == b.id && a.storagePath == b.storagePath;
                               });
  m_candidates = std::move(candidates);
  if (!same) {
    const Theme& theme = themeOf(m_ref);
    // Deleting a tile also deletes its picture and buttons and ends their connections. The vector
    // is cleared straight after, so placeTiles() cannot meet a dangling pointer.
    for (QWidget* tile : m_tiles) delete tile;
    m_tiles.clear();
    for (const IllustrationAsset& candidate : m_candidates) {
      auto* tile = new QFrame(m_sheet);
      tile->setObjectName(QStringLiteral("candidateTile"));
      tile->setAccessibleName(candidate.originalFileName);
      // The object name in the selector keeps the rule to the tile itself. A bare QFrame rule
      // would also reach child widgets derived from QFrame, such as labels.
      tile->setStyleSheet(QStringLiteral("QFrame#candidateTile { background: %1; border-radius: 10px; }").arg(kLowSurface.name()));
      auto* column = new QVBoxLayout(tile);
      column->setContentsMargins(0, 0, 0, 4);
      column->setSpacing(4);
      auto* picture = new IllustrationThumbnail(m_ref, m_images, candidate.storagePath, 10, QStringLiteral("broken_image"),
                                                kHighestSurface, tile);
      column->addWidget(picture, 1);
      auto* buttons = new QHBoxLayout();
      buttons->setContentsMargins(4, 0, 4, 0);
      const std::pair<const char*, const char*> actions[] = {
          {"check", "Approve & place"}, {"refresh", "Regenerate variant"}, {"delete", "Reject"}};
      for (const auto& [icon, tooltip] : actions) {
        QToolButton* button = actionIcon(theme, QString::fromLatin1(icon), QString::fromLatin1(tooltip),
                                         QString::fromLatin1(tooltip) == QStringLiteral("Approve & place"), tile);
        const QString which = QString::fromLatin1(tooltip);
        // The candidate is captured by value, so the button keeps its own copy however
        // m_candidates changes afterwards.
        connect(button, &QToolButton::clicked, this, [this, which, candidate] {
          // The two named tooltips are matched and whatever is left runs onVariant, so a fourth
          // action needs its own case here. The reference binds to the stored callback without
          // copying it.
          const auto& run = which == QStringLiteral("Approve & place") ? m_callbacks.onApprove
                            : which == QStringLiteral("Reject")        ? m_callbacks.onReject
                                                                       : m_callbacks.onVariant;
          if (run) run(candidate);
        });
        buttons->addStretch(1);
        buttons->addWidget(button);
      }
      buttons->addStretch(1);
      column->addLayout(buttons);
      m_tiles.push_back(tile);
    }
  }
  // Exactly one of the three shows: the ring while busy, whatever the list holds; otherwise the
  // start-over button for an empty list, or the tiles.
  m_ring->setVisible(busy);
  m_startOver->setVisible(!busy && m_candidates.empty());
  m_scroll->setVisible(!busy && !m_candidates.empty());
  placeTiles();
}

void CandidateGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeTiles();
}

void CandidateGrid::placeTiles() {
  // The viewport's width leaves out the vertical scroll bar, so tiles are not laid out beneath it.
  const int width = std::max(1, m_scroll->viewport()->width());
  const QSize tile = tileSizeFor(width);
  const int columns = columnsFor(width);
  int i = 0;
  for (QWidget* t : m_tiles) {
    const int row = i / columns, col = i % columns;
    t->setGeometry(col * (tile.width() + kSpacing), row * (tile.height() + kSpacing), tile.width(), tile.height());
    // A child added to a parent that is already visible stays hidden until it is shown, which is
    // the case for tiles built after the grid appeared.
    t->show();
    ++i;
  }
  // Rounds up, so a part-filled last row counts: 4 tiles in 3 columns give (4 + 2) / 3 = 2 rows.
  // With tiles 206 high the sheet is 2 * 206 + 12 = 424 high. No tiles give 0 rows and a height of
  // 0.
  const int rows = (int(m_tiles.size()) + columns - 1) / columns;
  m_sheet->resize(width, std::max(0, rows * tile.height() + std::max(0, rows - 1) * kSpacing));
}

// Matches the tooltip exactly and returns null when no button has it. The tile must not be null.
QToolButton* CandidateGrid::tileButton(QWidget* tile, const QString& tooltip) {
  for (QToolButton* b : tile->findChildren<QToolButton*>())
    if (b->toolTip() == tooltip) return b;
  return nullptr;
}

IllustrationThumbnail* CandidateGrid::tilePicture(QWidget* tile) { return tile->findChild<IllustrationThumbnail*>(); }

// The batch page row -------------------------------------------------------------------------------

PageRow::PageRow(std::shared_ptr<state::Ref> ref, BatchIllustrationPage page, IllustrationImages* images,
                 Callbacks callbacks, QWidget* parent)
    : QFrame(parent), m_page(std::move(page)), m_callbacks(std::move(callbacks)) {
  setObjectName(QStringLiteral("batchPageRow"));
  // Labels are QFrames too, so the rule names this object to keep the card's background off them.
  setStyleSheet(QStringLiteral("QFrame#batchPageRow { background: %1; border-radius: 10px; }").arg(kLowSurface.name()));
  const Theme& served = themeOf(ref);
  const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(served);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  auto* header = new QHBoxLayout();
  auto* number = new QLabel(QStringLiteral("Page ") + QString::number(m_page.pageNumber), this);
  number->setObjectName(QStringLiteral("batchPageNumber"));
  QFont bold = number->font();
  bold.setBold(true);
  number->setFont(bold);
  header->addWidget(number);
  m_chip = new QLabel(m_page.aspectRatio, this);
  m_chip->setObjectName(QStringLiteral("batchPageAspect"));
  m_chip->setTextFormat(Qt::PlainText);
  m_chip->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px; font-size: 11px;")
                            .arg(primaryContainerColor(served).name()));
  header->addWidget(m_chip);
  header->addStretch(1);
  m_check = new QLabel(this);
  m_check->setObjectName(QStringLiteral("batchPagePlacedCheck"));
  m_check->setPixmap(materialIconPixmap(QStringLiteral("check_circle"), QColor::fromRgb(0x2E, 0x7D, 0x32), 20));
  m_check->setAccessibleName(QStringLiteral("Illustration placed"));
  header->addWidget(m_check);
  column->addLayout(header);

  auto* caption = new QLabel(QStringLiteral("Scene description"), this);
  caption->setStyleSheet(QStringLiteral("color: #5C5F6E; font-size: 11px;"));
  column->addWidget(caption);
  m_field = new QPlainTextEdit(this);
  m_field->setObjectName(QStringLiteral("batchPageDescription"));
  m_field->setAccessibleName(QStringLiteral("Scene description"));
  m_field->setPlaceholderText(QStringLiteral("Describe this page scene..."));
  m_field->setTabChangesFocus(true);
  styleTextArea(served, m_field, 2);
  // Fires for text set by code as well as for typing, so filling the field through field() also
  // reaches onChanged.
  connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
    if (m_callbacks.onChanged) m_callbacks.onChanged(m_field->toPlainText());
  });
  caption->setBuddy(m_field);
  column->addWidget(m_field);

  m_error = new QLabel(this);
  m_error->setObjectName(QStringLiteral("batchPageError"));
  m_error->setTextFormat(Qt::PlainText);
  m_error->setWordWrap(true);
  m_error->setStyleSheet(QStringLiteral("color: %1; margin-top: 6px;").arg(kErrorColor.name()));
  column->addWidget(m_error);

  m_ring = new BusyRing(theme.primary, 24, 3, this);
  column->addWidget(m_ring, 0, Qt::AlignHCenter);

  m_candidateRow = new QWidget(this);
  auto* candidate = new QHBoxLayout(m_candidateRow);
  candidate->setContentsMargins(0, 0, 0, 0);
  // Starts without a picture; setState() supplies the path once there is a candidate. As a child
  // of the candidate row it shows and hides with the row.
  m_thumbnail = new IllustrationThumbnail(ref, images, {}, 8, QStringLiteral("broken_image"), kHighestSurface, m_candidateRow);
  m_thumbnail->setFixedSize(kThumbnailSize);
  candidate->addWidget(m_thumbnail);
  const std::pair<const char*, const char*> actions[] = {
      {"check", "Approve and place"}, {"refresh", "Regenerate"}, {"delete", "Reject"}};
  for (const auto& [icon, tooltip] : actions) {
    const QString which = QString::fromLatin1(tooltip);
    QToolButton* button = actionIcon(served, QString::fromLatin1(icon), which, which == QStringLiteral("Approve and place"),
                                     m_candidateRow);
    connect(button, &QToolButton::clicked, this, [this, which] {
      // Regenerating falls through to onGenerate, which takes no candidate: this row's callbacks
      // act on the page as a whole.
      const auto& run = which == QStringLiteral("Approve and place") ? m_callbacks.onApprove
                        : which == QStringLiteral("Reject")          ? m_callbacks.onReject
                                                                     : m_callbacks.onGenerate;
      if (run) run();
    });
    candidate->addWidget(button);
  }
  candidate->addStretch(1);
  column->addWidget(m_candidateRow);

  m_placed = new QLabel(QStringLiteral("Illustration placed"), this);
  m_placed->setObjectName(QStringLiteral("batchPagePlaced"));
  m_placed->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(kPlacedGreen.name()));
  column->addWidget(m_placed);
  m_rejected = new QLabel(QStringLiteral("Candidate rejected"), this);
  m_rejected->setObjectName(QStringLiteral("batchPageRejected"));
  m_rejected->setStyleSheet(QStringLiteral("color: #5C5F6E;"));
  column->addWidget(m_rejected);
  // Needs all the widgets above. The default State hides the check, the error and the four outcome
  // widgets and leaves the field editable.
  setState({});
}

// Sets each widget afresh from `state`, so nothing carries over from the previous call and a
// caller must pass the full state each time.
void PageRow::setState(const State& state) {
  // The check and the field's lock follow `placed` by themselves, apart from the choice below: a
  // page that is placed and busy again shows the ring and still keeps its check.
  m_check->setVisible(state.placed.has_value());
  m_field->setEnabled(!state.busy && !state.placed);
  m_error->setVisible(state.error.has_value());
  m_error->setText(state.error.value_or(QString()));
  // Exactly one of these shows, in this order: the ring, the candidate, placed, rejected.
  const bool busy = state.busy;
  // Each case rules out the ones before it. With both a candidate and a placed illustration, the
  // candidate row shows and the placed label does not; with none of the four set, nothing shows.
  const bool candidate = !busy && state.candidate.has_value();
  const bool placed = !busy && !candidate && state.placed.has_value();
  const bool rejected = !busy && !candidate && !placed && state.rejected;
  m_ring->setVisible(busy);
  m_candidateRow->setVisible(candidate);
  // The path is read only when there is a candidate. Otherwise the thumbnail keeps its last
  // picture, hidden with its row.
  if (candidate) m_thumbnail->setUrl(state.candidate->storagePath);
  m_placed->setVisible(placed);
  m_rejected->setVisible(rejected);
}

// Reads the live text of the field; edits are not written back to m_page.
QString PageRow::description() const { return m_field->toPlainText(); }

// Searches only the candidate row and finds its buttons even while the row is hidden. Returns null
// when no tooltip matches.
QToolButton* PageRow::button(const QString& tooltip) const {
  for (QToolButton* b : m_candidateRow->findChildren<QToolButton*>())
    if (b->toolTip() == tooltip) return b;
  return nullptr;
}

}  // namespace qv

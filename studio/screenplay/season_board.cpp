/*
 * Shows a season's episodes as a scrolling column of cards, or a label when the list is empty. The
 * constructor and setEpisodes both store the episodes and the current id, then call rebuild(),
 * which replaces the cards. A card holds its own copy of its episode and passes that to the host's
 * callback on a click or a key press. Highlighting follows the current id from the host, so
 * activating a card does not move the highlight by itself.
 */
#include "studio/screenplay/season_board.h"

#include "platform/text/font_size.h"
#include "platform/text/optional_text.h"
#include "studio/components/elided_label.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"
#include "studio/writing_panels/writing_panel_looks.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace season_board {
namespace {

// True for a missing text as well as for one that optionalText() finds nothing in. It just decides
// whether a field gets a label; the label then shows the stored text itself.
bool isBlank(const std::optional<QString>& text) { return !optionalText(text); }

}  // namespace
}  // namespace season_board

using namespace season_board;

// The colours are opaque; the card derives both the chip's text and its faint background from the
// one returned here.
QColor SeasonBoard::statusColor(const QString& status) {
  if (status == u"locked") return QColor::fromRgba(0xFF5C8A64);
  if (status == u"rewriting") return QColor::fromRgba(0xFFB88A3B);
  return QColor::fromRgba(0xFF9698B4);
}

SeasonBoard::SeasonBoard(std::shared_ptr<state::Ref> ref, std::vector<ScreenplayEpisode> episodes,
                         std::optional<Uuid> currentEpisodeId, OpenCallback onOpen, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_episodes(std::move(episodes)), m_current(currentEpisodeId), m_onOpen(std::move(onOpen)) {
  setObjectName(QStringLiteral("seasonBoard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_empty = new QLabel(QStringLiteral("No episodes yet."), this);
  m_empty->setObjectName(QStringLiteral("seasonBoardEmpty"));
  m_empty->setAlignment(Qt::AlignCenter);
  outer->addWidget(m_empty, 1);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  m_list = new QVBoxLayout(body);
  m_list->setContentsMargins(12, 12, 12, 12);
  m_list->setSpacing(10);
  // Keeps the cards at the top when they do not fill the height. rebuild() inserts in front of it,
  // and cards() skips it because it has no widget.
  m_list->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);
  m_scroll = scroll;
  // Must stay last, as it uses the label, the scroll area and the list's layout created above.
  rebuild();
}

void SeasonBoard::setEpisodes(std::vector<ScreenplayEpisode> episodes, std::optional<Uuid> currentEpisodeId) {
  m_episodes = std::move(episodes);
  m_current = currentEpisodeId;
  rebuild();
}

QList<EpisodeCard*> SeasonBoard::cards() const {
  QList<EpisodeCard*> found;
  for (int i = 0; i < m_list->count(); ++i)
    if (auto* card = qobject_cast<EpisodeCard*>(m_list->itemAt(i)->widget())) found << card;
  return found;
}

// Exchanges all cards rather than updating them, so nothing about a card has to change after its
// constructor.
void SeasonBoard::rebuild() {
  const Theme& theme = themeOf(m_ref);
  for (EpisodeCard* card : cards()) {
    // Deletion is deferred, so the old card is taken out of the layout and hidden at once.
    // Otherwise cards() would still find it and it would shift the new cards' positions.
    m_list->removeWidget(card);
    card->hide();
    card->deleteLater();  // the host may hand new episodes from inside a card's tap
  }
  m_empty->setVisible(m_episodes.empty());
  m_scroll->setVisible(!m_episodes.empty());
  int at = 0;
  for (const ScreenplayEpisode& episode : m_episodes) {
    // With no current id the test is false for all episodes and no card is highlighted.
    auto* card = new EpisodeCard(theme, episode, m_current && *m_current == episode.id, m_onOpen, m_list->parentWidget());
    m_list->insertWidget(at++, card);
  }
}

EpisodeCard::EpisodeCard(const Theme& theme, ScreenplayEpisode episode, bool current, SeasonBoard::OpenCallback onOpen,
                         QWidget* parent)
    : QFrame(parent), m_episode(std::move(episode)), m_current(current), m_onOpen(std::move(onOpen)) {
  setObjectName(QStringLiteral("season-board-") + m_episode.code);
  setAttribute(Qt::WA_StyledBackground, true);
  setCursor(Qt::PointingHandCursor);
  // Object names differ from card to card, so the style rules select by a property the cards
  // share. The labels inside lack that property and are not matched, although QLabel is a QFrame
  // too.
  const QString selector = QStringLiteral("QFrame[episodeCard=\"true\"]");
  // Set before the style sheet, because Qt does not re-evaluate property selectors by itself when
  // a property changes later.
  setProperty("episodeCard", true);
  setFocusPolicy(Qt::StrongFocus);
  const QString focus = QStringLiteral("%1:focus { border: 2px solid %2; }").arg(selector, cssColor(theme.accent));
  // The current card has the accent's tint laid over the card's own surface (not over whatever the
  // panel behind the board is painted with), so its texts stay readable.
  const QColor surface = current ? blend(theme.surface2, theme.accent, 0.12) : theme.surface2;
  if (current) {
    setStyleSheet(QStringLiteral("%1 { border-radius: 12px; background: %2; border: 1.5px solid %3; }")
                      .arg(selector, cssColor(surface), cssColor(theme.accent, 0.55)) +
                  focus);
  } else {
    setStyleSheet(QStringLiteral("%1 { border-radius: 12px; background: %2; border: 1px solid %3; }")
                      .arg(selector, cssColor(theme.surface2), cssColor(theme.storm)) +
                  focus);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(6);

  auto* first = new QHBoxLayout;
  QLabel* code = plainLabel(m_episode.code, this);
  QFont bold = code->font();
  bold.setBold(true);
  code->setFont(bold);
  QPalette accent = code->palette();
  accent.setColor(QPalette::WindowText, theme.accent);
  code->setPalette(accent);
  first->addWidget(code);
  auto* title = new ElidedLabel(m_episode.title, 1, this);
  first->addWidget(title, 1);
  // An episode without a document counts as 0 pages and reads "0 pp".
  const std::int64_t pageCount = m_episode.document ? m_episode.document->pageCount : 0;
  QLabel* pages = plainLabel(QString::number(pageCount) + QStringLiteral(" pp"), this);
  first->addWidget(pages);
  column->addLayout(first);
  // texts() reports this list as it stands, so labels must be appended in the order in which they
  // appear on the card.
  m_texts << code << title << pages;

  if (!isBlank(m_episode.logline)) {
    QLabel* logline = plainLabel(*m_episode.logline, this);  // as stored, blanks and all
    logline->setWordWrap(true);
    column->addWidget(logline);
    m_texts << logline;
  }

  auto* statusRow = new QHBoxLayout;
  m_chip = plainLabel(m_episode.status, this);
  m_chip->setObjectName(QStringLiteral("episodeStatus"));
  const QColor color = SeasonBoard::statusColor(m_episode.status);
  QFont chipFont = m_chip->font();
  chipFont = scaledFont(chipFont, 0.85);
  chipFont.setWeight(QFont::DemiBold);
  m_chip->setFont(chipFont);
  // The chip's background is the status colour at 12% opacity, so what the eye sees is that tint
  // over the card's surface. The text colour is chosen against the same mix, computed here as a
  // solid colour. Both 0.12 values have to change together, and surface must be the colour the
  // card is really painted with.
  m_chip->setStyleSheet(QStringLiteral("QLabel#episodeStatus { color: %1; background: %2; border-radius: 9px; "
                                       "padding: 1px 8px; }")
                            .arg(cssColor(readableOn(color, blend(surface, color, 0.12))), cssColor(color, 0.12)));
  statusRow->addWidget(m_chip, 0, Qt::AlignTop);
  m_texts << m_chip;
  if (!isBlank(m_episode.storyNotes)) {
    auto* story = new ElidedLabel(*m_episode.storyNotes, 2, this);
    statusRow->addWidget(story, 1);
    m_texts << story;
  } else {
    // Takes the room the story notes would have, so the chip keeps its own width at the left.
    statusRow->addStretch(1);
  }
  column->addLayout(statusRow);
  if (!isBlank(m_episode.productionNotes)) {
    auto* production = new ElidedLabel(*m_episode.productionNotes, 2, this);
    column->addWidget(production);
    m_texts << production;
  }
}

// Fields left blank have no label and leave no gap, so positions vary: the status is at index 4
// when there is a logline and at index 3 when there is none.
QStringList EpisodeCard::texts() const {
  QStringList shown;
  for (QLabel* label : m_texts) shown << label->text();
  return shown;
}

// A release outside the card, after a drag, opens nothing. The host may replace the cards from
// within the callback; as deletion is deferred, m_episode and the base call below are still valid.
void EpisodeCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onOpen)
    m_onOpen(m_episode);
  QFrame::mouseReleaseEvent(event);
}

// Return, Enter and Space act like a click and are consumed. Without a callback they fall through
// to the base class like other keys.
void EpisodeCard::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && m_onOpen) {
    m_onOpen(m_episode);
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace qv

/*
 * Shows a landing page of tool cards and swaps in one tool screen at a time. A tap goes through
 * _handleToolTap, which builds the screen, puts it on the stack and records it; the back callback
 * given to that screen runs closeTool, which undoes all of this. m_screen and _activeTool are set
 * and cleared together, while the landing stays in the stack throughout. Connectivity comes in
 * through refresh, the watcher's callback. Hover is one index into m_cards, and the fade turns it
 * into a highlight strength for each card.
 */
#include "studio/tools/tools_section.h"

#include "platform/core/not_available.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/flow_layout.h"
#include "studio/components/highlight_fade.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/navigation_providers.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/tools/ai_editor_screen.h"
#include "studio/tools/cover_art_generator_screen.h"
#include "studio/tools/manuscript_analysis_screen.h"
#include "studio/tools/name_generator_screen.h"
#include "studio/tools/tool_screen_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qv {

namespace tools_section {
namespace {

constexpr int kCardWidth = 280;
constexpr int kGap = 20;
constexpr int kWideMargin = 48;
constexpr int kNarrowMargin = 16;
constexpr int kShadow = SectionCard::kShadow;
constexpr auto kHoverDuration = std::chrono::milliseconds(160);

// These titles are also keys: a card shows one, its tap passes it on, and buildTool compares
// against it. A tool whose title buildTool does not know would have a card that opens nothing.
const QString kNameGenerator = QStringLiteral("Name Generator");
const QString kCoverArt = QStringLiteral("Cover Art Generator");
const QString kAiEditor = QStringLiteral("AI Editor");
const QString kAnalysis = QStringLiteral("Manuscript Analysis");

}  // namespace
}  // namespace tools_section

const QStringList& ToolsSection::toolTitles() {
  using namespace tools_section;
  static const QStringList titles{kNameGenerator, kCoverArt, kAiEditor, kAnalysis};
  return titles;
}

ToolsSection::ToolsSection(state::SharedRef ref, QWidget* helpButton, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)) {
  const Theme& theme = themeOf(m_ref);
  using namespace tools_section;
  setObjectName(QStringLiteral("toolsSection"));
  m_fade = new HighlightFade(kHoverDuration, this);
  // Every change repaints the whole set, because one card may be fading out while another fades
  // in.
  connect(m_fade, &HighlightFade::changed, this, [this] {
    for (std::size_t i = 0; i < m_cards.size(); ++i) m_cards[i]->setHighlight(m_fade->strength(int(i)));
  });
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_stack = new QStackedWidget(this);
  outer->addWidget(m_stack);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("toolsLanding"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The second selector goes through the viewport to the page, so that both let the section's
  // background through.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  m_landing = scroll;
  m_stack->addWidget(m_landing);
  m_page = new QWidget;
  scroll->setWidget(m_page);
  auto* column = new QVBoxLayout(m_page);
  column->setSpacing(12);
  auto* header = new QHBoxLayout;
  QLabel* title = plainLabel(QStringLiteral("Tools"), m_page, false);
  QFont heading(headingFontFamily());
  heading.setBold(true);
  heading.setPixelSize(theme.scaled(32));
  title->setFont(heading);
  title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.ink)));
  header->addWidget(title, 1);
  if (helpButton) {
    helpButton->setParent(m_page);
    header->addWidget(helpButton, 0, Qt::AlignVCenter);
  }
  column->addLayout(header);
  QLabel* intro = plainLabel(QStringLiteral("AI-powered tools to accelerate your writing workflow."), m_page);
  intro->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(theme.softInk)).arg(theme.scaled(14)));
  column->addWidget(intro);
  column->addSpacing(12);
  auto* holder = new QWidget(m_page);
  // The shadow width is taken off once for each of two neighbours, so the shadows count towards
  // the 20 pixel gap instead of widening it.
  auto* flow = new FlowLayout(holder, kGap - 2 * kShadow, kGap - 2 * kShadow);
  column->addWidget(holder);
  column->addStretch(1);

  // Row order gives both the order on screen and the index used for hover, and it matches
  // toolTitles().
  const struct {
    const char* icon;
    QString title;
    QColor accent;
    const char* description;
  } tools[] = {
      {"badge", kNameGenerator, theme.info,
       "Generate compelling character names, place names, and titles tailored to your genre and setting."},
      {"image", kCoverArt, QColor::fromRgba(0xFF6366F1u),
       "Create stunning book cover concepts using AI \u2014 experiment with styles, moods, and compositions."},
      {"auto_fix_high", kAiEditor, QColor::fromRgba(0xFF5C8A64u),
       "Get intelligent suggestions for clarity, pacing, dialogue, and style \u2014 your always-on editorial assistant."},
      {"analytics", kAnalysis, QColor::fromRgba(0xFF4F46E5u),
       "Get a full developmental critique of a book \u2014 structure, pacing, character, dialogue, and next steps."},
  };
  for (const auto& t : tools) {
    // The tap handler keeps its own copy of the title, since this table is gone once the
    // constructor returns.
    const QString name = t.title;
    auto* card = new SectionCard(m_ref, QString::fromLatin1(t.icon), name, QString::fromUtf8(t.description), t.accent,
                                 QStringLiteral("Open tool"), [this, name] { _handleToolTap(name); },
                                 {.width = kCardWidth, .tileSize = 48, .iconSize = 26, .whiteWhenLifted = true}, holder);
    card->setObjectName(QStringLiteral("toolCard"));
    // Read before the push_back below, so the first card gets 0 and each index equals the card's
    // place in m_cards.
    const int index = int(m_cards.size());
    card->onHover = [this, index](bool on) { setHovered(index, on); };
    flow->addWidget(card);
    m_cards.push_back(card);
  }
  m_fade->setHighlightedRow(-1, int(m_cards.size()));

  // Comes after the cards because refresh walks m_cards and uses m_watcher. The direct call then
  // makes the first watch calls and applies the current connectivity.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { refresh(); });
  refresh();
  // Sets the page margins before any real resize event has arrived; the null event makes the
  // handler skip the base class.
  resizeEvent(nullptr);
}

ToolsSection::~ToolsSection() = default;

void ToolsSection::refresh() {
  // A connectivity not known yet counts as online.
  const auto& online = m_watcher->watch(connectivityProvider);
  const bool offline = online.hasValue() && !*online.value;
  // Requests to open the AI editor with a text are heard here; the section does nothing with them.
  m_watcher->watch(aiEditorRequestProvider);
  // m_offline starts false, so a first run while online changes nothing. Runs that leave
  // connectivity as it was, such as one for an editor request, also stop here.
  if (offline == m_offline) return;
  m_offline = offline;
  for (SectionCard* card : m_cards) card->setOffline(offline, QStringLiteral("Requires internet connection"));
  if (offline) {
    // Drops the highlight along with the connection; nothing here brings it back when the
    // connection returns, so it waits for the next hover.
    m_hovered = -1;
    m_fade->setHighlightedRow(-1, int(m_cards.size()));
  }
}

// A leave counts only for the card that is still current. Moving from card 0 to card 1, if the
// enter of 1 arrives first, the late leave of 0 finds m_hovered at 1 and does not clear it.
void ToolsSection::setHovered(int index, bool on) {
  if (on) m_hovered = index;
  else if (m_hovered == index) m_hovered = -1;
  m_fade->setHighlightedRow(m_hovered, int(m_cards.size()));
}

// Ignored while offline or while a tool is open, so a second tap cannot stack another screen. An
// unknown title returns before any state has changed.
void ToolsSection::_handleToolTap(const QString& title) {
  if (m_offline || _activeTool) return;
  QWidget* screen = buildTool(title);
  if (!screen) return;
  _activeTool = title;
  m_screen = screen;
  // The stack becomes the screen's parent here, and the screen must be in the stack before it can
  // be made current.
  m_stack->addWidget(screen);
  m_stack->setCurrentWidget(screen);
  m_hovered = -1;
  m_fade->setHighlightedRow(-1, int(m_cards.size()));
}

// Returns a screen without a parent, which the caller must hand to the stack, or null for an
// unknown title.
QWidget* ToolsSection::buildTool(const QString& title) {
  using namespace tools_section;
  const auto onBack = [this] { closeTool(); };
  if (title == kNameGenerator) return new NameGeneratorScreen(m_ref, onBack);
  if (title == kAiEditor) return new AiEditorScreen(m_ref, onBack);
  if (title == kAnalysis) return new ManuscriptAnalysisScreen(m_ref, onBack);
  if (title == kCoverArt) return new CoverArtGeneratorScreen(m_ref, onBack);
  return nullptr;
}

void ToolsSection::closeTool() {
  if (!m_screen) return;
  QWidget* screen = m_screen;
  // State is cleared before the screen is taken down, so a repeated back call returns at once and
  // activeScreen() never gives out a screen about to be deleted.
  m_screen = nullptr;
  _activeTool.reset();
  m_stack->setCurrentWidget(m_landing);
  // removeWidget neither deletes the screen nor changes its parent. Deletion is deferred because
  // this normally runs inside the screen's own back callback.
  m_stack->removeWidget(screen);
  screen->hide();
  screen->deleteLater();  // its work goes with it; late replies find it gone
}

// Goes by the section's own width, not the window's: 16 on a mobile width, otherwise 48.
int ToolsSection::sideMargin() const {
  using namespace tools_section;
  return isMobileWidth(width()) ? kNarrowMargin : kWideMargin;
}

void ToolsSection::resizeEvent(QResizeEvent* event) {
  if (event) QWidget::resizeEvent(event);
  const int side = sideMargin();
  m_page->layout()->setContentsMargins(side, 40, side, 40);
}

}  // namespace qv

#include "studio/tools/tools_section.h"

#include "platform/core/not_available.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/flow_layout.h"
#include "studio/components/highlight_fade.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/connectivity_provider.h"
#include "studio/providers/navigation_providers.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_colors.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/tools/ai_editor_screen.h"
#include "studio/tools/manuscript_analysis_screen.h"
#include "studio/tools/name_generator_screen.h"
#include "studio/tools/tool_screen_parts.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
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
constexpr int kShadow = 6;  // room around a card for its hover shadow
constexpr auto kHoverDuration = std::chrono::milliseconds(160);
const QColor kOfflineGrey = QColor::fromRgba(0xFF9698B4u);
const QColor kCardSurface = QColor::fromRgba(0xFFF7F7FCu);

const QString kNameGenerator = QStringLiteral("Name Generator");
const QString kCoverArt = QStringLiteral("Cover Art Generator");
const QString kAiEditor = QStringLiteral("AI Editor");
const QString kAnalysis = QStringLiteral("Manuscript Analysis");

}  // namespace
}  // namespace tools_section

ToolCard::ToolCard(const QString& icon, const QString& title, const QString& description, QColor accent,
                   std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), m_title(title), m_accent(accent), m_onTap(std::move(onTap)) {
  using namespace tools_section;
  setObjectName(QStringLiteral("toolCard"));
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(title);
  setFixedWidth(kCardWidth + 2 * kShadow);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kShadow + 20, kShadow + 20, kShadow + 20, kShadow + 18);
  column->setSpacing(10);
  auto* top = new QHBoxLayout;
  auto* tile = new QLabel(this);
  tile->setFixedSize(48, 48);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(materialIconPixmap(icon, accent, 26, IconStyle::outlined, devicePixelRatioF()));
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(cssColor(accent, 0.12)));
  top->addWidget(tile);
  top->addStretch(1);
  m_badge = new QWidget(this);
  m_badge->setObjectName(QStringLiteral("toolCardOfflineBadge"));
  auto* badgeRow = new QHBoxLayout(m_badge);
  badgeRow->setContentsMargins(8, 3, 8, 3);
  badgeRow->setSpacing(4);
  auto* wifi = new QLabel(m_badge);
  wifi->setPixmap(materialIconPixmap(QStringLiteral("wifi_off"), kOfflineGrey, 14, IconStyle::filled, devicePixelRatioF()));
  badgeRow->addWidget(wifi);
  QLabel* offline = plainLabel(QStringLiteral("Offline"), m_badge, false);
  offline->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 600;").arg(cssColor(kOfflineGrey)).arg(scaled(12)));
  badgeRow->addWidget(offline);
  m_badge->setStyleSheet(QStringLiteral("#toolCardOfflineBadge { background: %1; border-radius: 10px; }").arg(cssColor(kOfflineGrey, 0.12)));
  top->addWidget(m_badge, 0, Qt::AlignTop);
  column->addLayout(top);
  QLabel* name = plainLabel(title, this);
  name->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; color: %2;").arg(scaled(17)).arg(cssColor(QuorvantaColors::ink)));
  column->addWidget(name);
  QLabel* text = plainLabel(description, this);
  text->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;").arg(scaled(13)).arg(cssColor(QuorvantaColors::softInk)));
  column->addWidget(text);
  column->addStretch(1);
  m_footer = plainLabel(QString(), this, false);
  m_footer->setObjectName(QStringLiteral("toolCardFooter"));
  column->addWidget(m_footer);
  setOffline(false);
}

void ToolCard::setOffline(bool offline) {
  using namespace tools_section;
  m_offline = offline;
  m_badge->setVisible(offline);
  setCursor(offline ? Qt::ArrowCursor : Qt::PointingHandCursor);
  const QColor ink = offline ? kOfflineGrey : readableOn(m_accent, kCardSurface);
  m_footer->setText(offline ? QStringLiteral("Requires internet connection") : QStringLiteral("Open tool  \u2192"));
  m_footer->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; color: %2;").arg(scaled(13)).arg(cssColor(ink)));
  update();
}

QString ToolCard::footerText() const { return m_footer->text(); }
bool ToolCard::badgeShown() const { return !m_badge->isHidden(); }

void ToolCard::setHighlight(double strength) {
  if (qFuzzyCompare(1 + m_highlight, 1 + strength)) return;
  m_highlight = strength;
  update();
}

void ToolCard::tap() {
  if (!m_offline) m_onTap();
}

void ToolCard::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  if (onHover && !m_offline) onHover(true);
}

void ToolCard::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  if (onHover) onHover(false);
}

void ToolCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (rect().contains(event->position().toPoint())) tap();
}

void ToolCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    tap();
    return;
  }
  QFrame::keyPressEvent(event);
}

void ToolCard::paintEvent(QPaintEvent*) {
  using namespace tools_section;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double lift = m_offline ? 0.0 : m_highlight;
  const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow - 2 * lift, -kShadow, -kShadow - 2 * lift);
  p.setPen(Qt::NoPen);
  for (int i = kShadow; i >= 1 && lift > 0; --i) {
    QColor shadow = m_accent;
    shadow.setAlphaF(float(0.06 * lift * (kShadow - i + 1) / kShadow));
    p.setBrush(shadow);
    p.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), 14 + i, 14 + i);
  }
  const QColor face = QColor::fromRgbF(float(kCardSurface.redF() + (1 - kCardSurface.redF()) * lift),
                                       float(kCardSurface.greenF() + (1 - kCardSurface.greenF()) * lift),
                                       float(kCardSurface.blueF() + (1 - kCardSurface.blueF()) * lift));
  p.setBrush(face);
  QColor edge = QuorvantaColors::ink;
  edge.setAlphaF(float(0.10 + (0.5 - 0.10) * lift));
  if (lift > 0) {
    QColor accent = m_accent;
    accent.setAlphaF(float(0.2 + 0.5 * lift));
    edge = accent;
  }
  p.setPen(QPen(edge, 1));
  p.drawRoundedRect(card, 14, 14);
  if (hasFocus()) {
    p.setPen(QPen(activeAccentColor, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(-3, -3, 3, 3), 16, 16);
  }
}

const QStringList& ToolsSection::toolTitles() {
  using namespace tools_section;
  static const QStringList titles{kNameGenerator, kCoverArt, kAiEditor, kAnalysis};
  return titles;
}

ToolsSection::ToolsSection(state::SharedRef ref, QWidget* helpButton, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)) {
  using namespace tools_section;
  setObjectName(QStringLiteral("toolsSection"));
  m_fade = new HighlightFade(kHoverDuration, this);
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
  heading.setPixelSize(scaled(32));
  title->setFont(heading);
  title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(QuorvantaColors::ink)));
  header->addWidget(title, 1);
  if (helpButton) {
    helpButton->setParent(m_page);
    header->addWidget(helpButton, 0, Qt::AlignVCenter);
  }
  column->addLayout(header);
  QLabel* intro = plainLabel(QStringLiteral("AI-powered tools to accelerate your writing workflow."), m_page);
  intro->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(cssColor(QuorvantaColors::softInk)).arg(scaled(14)));
  column->addWidget(intro);
  column->addSpacing(12);
  auto* holder = new QWidget(m_page);
  auto* flow = new FlowLayout(holder, kGap - 2 * kShadow, kGap - 2 * kShadow);
  column->addWidget(holder);
  column->addStretch(1);

  const struct {
    const char* icon;
    QString title;
    QColor accent;
    const char* description;
  } tools[] = {
      {"badge", kNameGenerator, QuorvantaColors::info,
       "Generate compelling character names, place names, and titles tailored to your genre and setting."},
      {"image", kCoverArt, QColor::fromRgba(0xFF6366F1u),
       "Create stunning book cover concepts using AI \u2014 experiment with styles, moods, and compositions."},
      {"auto_fix_high", kAiEditor, QColor::fromRgba(0xFF5C8A64u),
       "Get intelligent suggestions for clarity, pacing, dialogue, and style \u2014 your always-on editorial assistant."},
      {"analytics", kAnalysis, QColor::fromRgba(0xFF4F46E5u),
       "Get a full developmental critique of a book \u2014 structure, pacing, character, dialogue, and next steps."},
  };
  for (const auto& t : tools) {
    const QString name = t.title;
    auto* card = new ToolCard(QString::fromLatin1(t.icon), name, QString::fromUtf8(t.description), t.accent,
                              [this, name] { _handleToolTap(name); }, holder);
    const int index = int(m_cards.size());
    card->onHover = [this, index](bool on) { setHovered(index, on); };
    flow->addWidget(card);
    m_cards.push_back(card);
  }
  m_fade->setHighlightedRow(-1, int(m_cards.size()));

  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { refresh(); });
  refresh();
  resizeEvent(nullptr);
}

ToolsSection::~ToolsSection() = default;

void ToolsSection::refresh() {
  // A connectivity not known yet counts as online.
  const auto& online = m_watcher->watch(connectivityProvider);
  const bool offline = online.hasValue() && !*online.value;
  // Requests to open the AI editor with a text are heard here; the section does nothing with them.
  m_watcher->watch(aiEditorRequestProvider);
  if (offline == m_offline) return;
  m_offline = offline;
  for (ToolCard* card : m_cards) card->setOffline(offline);
  if (offline) {
    m_hovered = -1;
    m_fade->setHighlightedRow(-1, int(m_cards.size()));
  }
}

void ToolsSection::setHovered(int index, bool on) {
  if (on) m_hovered = index;
  else if (m_hovered == index) m_hovered = -1;
  m_fade->setHighlightedRow(m_hovered, int(m_cards.size()));
}

void ToolsSection::_handleToolTap(const QString& title) {
  if (m_offline || _activeTool) return;
  QWidget* screen = buildTool(title);
  if (!screen) return;
  _activeTool = title;
  m_screen = screen;
  m_stack->addWidget(screen);
  m_stack->setCurrentWidget(screen);
  m_hovered = -1;
  m_fade->setHighlightedRow(-1, int(m_cards.size()));
}

QWidget* ToolsSection::buildTool(const QString& title) {
  using namespace tools_section;
  const auto onBack = [this] { closeTool(); };
  if (title == kNameGenerator) return new NameGeneratorScreen(m_ref, onBack);
  if (title == kAiEditor) return new AiEditorScreen(m_ref, onBack);
  if (title == kAnalysis) return new ManuscriptAnalysisScreen(m_ref, onBack);
  if (title == kCoverArt) SnackBarHost::showMessage(this, NotAvailableError::ofSingular(QStringLiteral("The cover art generator")).message());
  return nullptr;
}

void ToolsSection::closeTool() {
  if (!m_screen) return;
  QWidget* screen = m_screen;
  m_screen = nullptr;
  _activeTool.reset();
  m_stack->setCurrentWidget(m_landing);
  m_stack->removeWidget(screen);
  screen->hide();
  screen->deleteLater();  // its work goes with it; late replies find it gone
}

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

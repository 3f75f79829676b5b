#include "studio/import_export/import_export_section.h"

#include "studio/components/flow_layout.h"
#include "studio/components/highlight_fade.h"
#include "studio/import_export/docx_import_dialog.h"
#include "studio/import_export/export_dialogs.h"
#include "studio/import_export/import_export_looks.h"
#include "studio/import_export/markdown_import_dialog.h"
#include "studio/import_export/scrivener_import_dialog.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_colors.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace import_export_section {
namespace {

constexpr int kCardWidth = 300;
constexpr int kGap = 20;
constexpr int kWideMargin = 32;
constexpr int kNarrowMargin = 16;
constexpr int kShadow = 6;  // room around a card for its hover shadow
constexpr auto kHoverDuration = std::chrono::milliseconds(160);
const QColor kCardSurface = QColor::fromRgba(0xFFF7F7FCu);  // the card's face

const QColor kGreen = QColor::fromRgba(0xFF5C8A64u);
const QColor kIndigo = QColor::fromRgba(0xFF6366F1u);
const QColor kGold = QColor::fromRgba(0xFFB88A3Bu);

QLabel* wrapped(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace
}  // namespace import_export_section

ImportExportCard::ImportExportCard(const QString& icon, const QString& title, const QString& description, QColor accent,
                                   const QString& actionLabel, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), m_title(title), m_accent(accent), m_onTap(std::move(onTap)) {
  using namespace import_export_section;
  setObjectName(QStringLiteral("importExportCard"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(title);
  setFixedWidth(kCardWidth + 2 * kShadow);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kShadow + 20, kShadow + 20, kShadow + 20, kShadow + 18);
  column->setSpacing(10);
  auto* tile = new QLabel(this);
  tile->setFixedSize(44, 44);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(materialIconPixmap(icon, accent, 24, IconStyle::outlined, devicePixelRatioF()));
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(cssColor(accent, 0.12)));
  column->addWidget(tile);
  QLabel* name = wrapped(title, this);
  name->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; color: %2;").arg(scaled(17)).arg(cssColor(QuorvantaColors::ink)));
  column->addWidget(name);
  QLabel* text = wrapped(description, this);
  text->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;").arg(scaled(13)).arg(cssColor(QuorvantaColors::softInk)));
  column->addWidget(text);
  column->addStretch(1);
  auto* action = new QLabel(actionLabel + QStringLiteral("  →"), this);
  action->setObjectName(QStringLiteral("importExportCardAction"));
  // The accent as text is darkened where it would be too faint to read on the card.
  const QColor actionInk = readableOn(accent, kCardSurface);
  action->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; color: %2;").arg(scaled(13)).arg(cssColor(actionInk)));
  column->addWidget(action);
}

void ImportExportCard::setHighlight(double strength) {
  if (qFuzzyCompare(1 + m_highlight, 1 + strength)) return;
  m_highlight = strength;
  update();
}

void ImportExportCard::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  if (onHover) onHover(true);
}

void ImportExportCard::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  if (onHover) onHover(false);
}

void ImportExportCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (rect().contains(event->position().toPoint())) m_onTap();
}

void ImportExportCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    m_onTap();
    return;
  }
  QFrame::keyPressEvent(event);
}

void ImportExportCard::paintEvent(QPaintEvent*) {
  using namespace import_export_section;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
  // The soft shadow: a few widening rounded outlines, fading out, in the accent.
  for (int i = kShadow; i >= 1; --i) {
    QColor shadow = m_accent;
    shadow.setAlphaF(float(0.05 * m_highlight * (kShadow - i + 1) / kShadow));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawRoundedRect(card.adjusted(-i, -i + 2, i, i + 2), 14 + i, 14 + i);
  }
  p.setBrush(kCardSurface);
  QColor border = QuorvantaColors::ink;
  border.setAlphaF(0.10f);
  const QColor accent = m_accent;
  const auto mix = [&](double a, double b) { return a + (b - a) * m_highlight; };
  const QColor edge = QColor::fromRgbF(float(mix(border.redF(), accent.redF())), float(mix(border.greenF(), accent.greenF())),
                                       float(mix(border.blueF(), accent.blueF())), float(mix(border.alphaF(), 0.8)));
  p.setPen(QPen(edge, 1 + m_highlight * 0.5));
  p.drawRoundedRect(card, 14, 14);
  if (hasFocus()) {
    p.setPen(QPen(activeAccentColor, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(-3, -3, 3, 3), 16, 16);
  }
}

ImportExportSection::ImportExportSection(state::SharedRef ref, QWidget* helpButton, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)) {
  using namespace import_export_section;
  setObjectName(QStringLiteral("importExportSection"));
  m_fade = new HighlightFade(kHoverDuration, this);
  connect(m_fade, &HighlightFade::changed, this, [this] {
    for (std::size_t i = 0; i < m_cards.size(); ++i) m_cards[i]->setHighlight(m_fade->strength(int(i)));
  });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  outer->addWidget(scroll);
  m_page = new QWidget;
  scroll->setWidget(m_page);
  auto* column = new QVBoxLayout(m_page);
  column->setSpacing(14);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Import / Export"), m_page);
  title->setProperty("textRole", QStringLiteral("titleLarge"));
  header->addWidget(title, 1);
  if (helpButton) {
    helpButton->setParent(m_page);
    header->addWidget(helpButton, 0, Qt::AlignVCenter);
  }
  column->addLayout(header);
  QLabel* intro = wrapped(QStringLiteral("Bring your work in from other tools, or export your manuscript in the format you need."),
                          m_page);
  intro->setProperty("textRole", QStringLiteral("bodyMedium"));
  column->addWidget(intro);
  column->addSpacing(10);

  const QColor info = QuorvantaColors::info;
  const auto group = [&](const QString& label) {
    column->addWidget(new DialogSectionLabel(label, m_page));
    auto* holder = new QWidget(m_page);
    auto* flow = new FlowLayout(holder, kGap - 2 * kShadow, kGap - 2 * kShadow);
    column->addWidget(holder);
    return flow;
  };
  const state::SharedRef shared = m_ref;
  QLayout* imports = group(QStringLiteral("IMPORT"));
  addCard(imports, QStringLiteral("folder_zip"), QStringLiteral("Scrivener"),
          QStringLiteral("Import a Scrivener project (.scriv or .zip) and convert your manuscript, structure, and notes into Quorvanta."),
          info, QStringLiteral("Import"), [this, shared] { ScrivenerImportDialog::show(this, shared); });
  addCard(imports, QStringLiteral("description"), QStringLiteral("Markdown"),
          QStringLiteral("Import one or more .md files. Headings are detected as chapters and scenes — review and adjust before importing."),
          kGreen, QStringLiteral("Import"), [this, shared] { MarkdownImportDialog::show(this, shared); });
  addCard(imports, QStringLiteral("article"), QStringLiteral("Word (DOCX)"),
          QStringLiteral("Import a Microsoft Word document. Heading 1 paragraphs become chapters, Heading 2+ become scenes, with formatting preserved."),
          info, QStringLiteral("Import"), [this, shared] { DocxImportDialog::show(this, shared); });
  column->addSpacing(10);
  QLayout* exports = group(QStringLiteral("EXPORT"));
  addCard(exports, QStringLiteral("menu_book"), QStringLiteral("EPUB"),
          QStringLiteral("Export your manuscript as an EPUB file, ready for e-readers and self-publishing platforms."), kGreen,
          QStringLiteral("Export"), [this, shared] { showExportDialog(this, shared, ExportKind::epub); });
  addCard(exports, QStringLiteral("picture_as_pdf"), QStringLiteral("PDF"),
          QStringLiteral("Generate a print-ready PDF from your manuscript with customisable formatting and layout options."), kIndigo,
          QStringLiteral("Export"), [this, shared] { showExportDialog(this, shared, ExportKind::pdf); });
  addCard(exports, QStringLiteral("article"), QStringLiteral("DOCX"),
          QStringLiteral("Export to Microsoft Word format for sharing with editors, agents, or collaborators who use Word."), kGold,
          QStringLiteral("Export"), [this, shared] { showExportDialog(this, shared, ExportKind::docx); });
  addCard(exports, QStringLiteral("folder_zip"), QStringLiteral("Project Folder"),
          QStringLiteral("Export the whole project as a ZIP of folders and files — chapters and world/planning nodes as Markdown, diagrams as Mermaid."),
          info, QStringLiteral("Export"), [this, shared] { showExportDialog(this, shared, ExportKind::project); });
  column->addStretch(1);
  m_fade->setHighlightedRow(-1, int(m_cards.size()));
  resizeEvent(nullptr);
}

void ImportExportSection::addCard(QLayout* flow, const QString& icon, const QString& title, const QString& description,
                                  QColor accent, const QString& actionLabel, std::function<void()> onTap) {
  auto* card = new ImportExportCard(icon, title, description, accent, actionLabel, std::move(onTap), m_page);
  const int index = int(m_cards.size());
  card->onHover = [this, index](bool on) { setHovered(index, on); };
  flow->addWidget(card);
  m_cards.push_back(card);
}

void ImportExportSection::setHovered(int index, bool on) {
  if (on) m_hovered = index;
  else if (m_hovered == index) m_hovered = -1;
  m_fade->setHighlightedRow(m_hovered, int(m_cards.size()));
}

int ImportExportSection::sideMargin() const {
  using namespace import_export_section;
  return isMobileWidth(width()) ? kNarrowMargin : kWideMargin;
}

void ImportExportSection::resizeEvent(QResizeEvent* event) {
  if (event) QWidget::resizeEvent(event);
  const int side = sideMargin();
  m_page->layout()->setContentsMargins(side, 28, side, 28);
}

}  // namespace qv

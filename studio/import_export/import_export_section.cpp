/*
 * Builds a scrolling page of cards in an import and an export group, where a tap on a card opens
 * its dialog. The constructor lays out the page once, and the cards go through addCard, which
 * gives each one an index into m_cards. That index links the hover parts: a card reports to
 * setHovered, which moves the highlighted row of the shared fade, and the fade's changes come back
 * to the cards as strengths. Cards therefore have to keep their place in m_cards once added.
 * Resizing changes just the page margins, and the flow layouts wrap the cards to the width that is
 * left.
 */
#include "studio/import_export/import_export_section.h"

#include "studio/components/flow_layout.h"
#include "studio/components/highlight_fade.h"
#include "studio/import_export/docx_import_dialog.h"
#include "studio/import_export/export_dialogs.h"
#include "studio/import_export/import_export_looks.h"
#include "studio/import_export/markdown_import_dialog.h"
#include "studio/import_export/scrivener_import_dialog.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace import_export_section {
namespace {

constexpr int kCardWidth = 300;
constexpr int kGap = 20;
constexpr int kWideMargin = 32;
constexpr int kNarrowMargin = 16;
constexpr int kShadow = SectionCard::kShadow;
constexpr auto kHoverDuration = std::chrono::milliseconds(160);

const QColor kGreen = QColor::fromRgba(0xFF5C8A64u);
const QColor kIndigo = QColor::fromRgba(0xFF6366F1u);
const QColor kGold = QColor::fromRgba(0xFFB88A3Bu);

// Plain text keeps a description from being read as rich text, and word wrap lets it grow
// downwards in a narrow card column instead of forcing the page wider.
QLabel* wrapped(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

}  // namespace
}  // namespace import_export_section

ImportExportSection::ImportExportSection(state::SharedRef ref, QWidget* helpButton, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)) {
  const Theme& theme = themeOf(m_ref);
  using namespace import_export_section;
  setObjectName(QStringLiteral("importExportSection"));
  m_fade = new HighlightFade(kHoverDuration, this);
  // One fade serves the whole page, so a card losing the highlight and the card gaining it are
  // updated in the same pass. The position in m_cards doubles as the fade's row number.
  connect(m_fade, &HighlightFade::changed, this, [this] {
    for (std::size_t i = 0; i < m_cards.size(); ++i) m_cards[i]->setHighlight(m_fade->strength(int(i)));
  });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // With no horizontal bar and a resizable page, the content has to fit the viewport's width,
  // which is what makes the flow layouts wrap.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  outer->addWidget(scroll);
  // Created without a parent because setWidget hands it to the scroll area, which then owns it.
  m_page = new QWidget;
  scroll->setWidget(m_page);
  auto* column = new QVBoxLayout(m_page);
  column->setSpacing(14);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Import / Export"), m_page);
  title->setProperty("textRole", QStringLiteral("titleLarge"));
  header->addWidget(title, 1);
  // A null button is allowed and leaves the title alone in the header. Otherwise setParent moves
  // ownership to the page, so the caller must not delete the button.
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

  const QColor info = theme.info;
  // Adds a section label and an empty flow below it, and returns the flow for addCard to fill. The
  // spacing is kGap less two shadow widths, one for each of two neighbouring cards, so that the
  // visible gap comes to kGap: 20 - 2s between the cards plus s on both sides is 20.
  const auto group = [&](const QString& label) {
    column->addWidget(new DialogSectionLabel(theme, label, m_page));
    auto* holder = new QWidget(m_page);
    auto* flow = new FlowLayout(holder, kGap - 2 * kShadow, kGap - 2 * kShadow);
    column->addWidget(holder);
    return flow;
  };
  // The tap handlers copy this ref, so they don't depend on a local of the constructor, which has
  // long returned when a card is tapped.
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
  // Waits until the cards exist because the fade needs the final row count; -1 means that no card
  // is highlighted at the start.
  m_fade->setHighlightedRow(-1, int(m_cards.size()));
  // Sets the first margins without waiting for a real resize. The null event tells resizeEvent to
  // skip the base class.
  resizeEvent(nullptr);
}

void ImportExportSection::addCard(QLayout* flow, const QString& icon, const QString& title, const QString& description,
                                  QColor accent, const QString& actionLabel, std::function<void()> onTap) {
  auto* card = new SectionCard(m_ref, icon, title, description, accent, actionLabel, std::move(onTap), {.width = import_export_section::kCardWidth}, m_page);
  card->setObjectName(QStringLiteral("importExportCard"));
  // Taken before push_back, so it equals the position the card is about to get: the first import
  // card is 0 and the last export card is 6. The hover callback keeps this number for good.
  const int index = int(m_cards.size());
  card->onHover = [this, index](bool on) { setHovered(index, on); };
  flow->addWidget(card);
  m_cards.push_back(card);
}

void ImportExportSection::setHovered(int index, bool on) {
  // A leave counts only if it comes from the card that is still current. When the pointer goes
  // from card 1 to card 2 and the enter arrives first, m_hovered becomes 2, and the late leave
  // from card 1 doesn't clear it.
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
  // Uses the section's own width, not the page's, so a vertical scroll bar appearing can't switch
  // the margin. A section 500 pixels wide gets 16 on each side, one of 800 gets 32.
  const int side = sideMargin();
  m_page->layout()->setContentsMargins(side, 28, side, 28);
}

}  // namespace qv

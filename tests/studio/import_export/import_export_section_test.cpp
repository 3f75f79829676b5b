// The Import / Export section: its seven cards in order, the hover look moving from card to card, the
// narrow margins, and taps that open the dialogs without waiting for them.

#include "studio/import_export/import_export_section.h"

#include "studio/components/highlight_fade.h"
#include "studio/import_export/docx_import_dialog.h"
#include "studio/import_export/markdown_import_dialog.h"
#include "studio/import_export/scrivener_import_dialog.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::pumpUntil;

namespace {

struct SectionFixture : qvtest::EntityDialogFixture {
  ImportExportSection* section = nullptr;
  SectionFixture() {
    auto* help = new QWidget;
    help->setObjectName(QStringLiteral("helpButton"));
    section = new ImportExportSection(state::SharedRef(ref()), help, &window);
    section->resize(window.size());
    section->show();
  }
};

TEST(ImportExportSection, SevenCardsInOrderEachOpeningItsDialog) {
  SectionFixture f;
  QStringList titles;
  for (ImportExportCard* card : f.section->cards()) titles << card->title();
  EXPECT_EQ(titles, (QStringList{"Scrivener", "Markdown", "Word (DOCX)", "EPUB", "PDF", "DOCX", "Project Folder"}));
  EXPECT_TRUE(f.section->findChild<QWidget*>(QStringLiteral("helpButton")));

  // Each card's dialog, by class and (for the book exports sharing one class) by name.
  const std::vector<std::tuple<int, const char*, const char*>> dialogs{
      {0, "ScrivenerImportDialog", ""},     {1, "MarkdownImportDialog", ""},       {2, "DocxImportDialog", ""},
      {3, "BookExportDialog", "epubExportDialog"}, {4, "BookExportDialog", "pdfExportDialog"},
      {5, "BookExportDialog", "docxExportDialog"}, {6, "ProjectExportDialog", ""}};
  for (const auto& [index, className, name] : dialogs) {
    f.section->cards()[std::size_t(index)]->tap();
    OverlayDialog* top = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (top = f.top()) != nullptr; })) << className;
    EXPECT_STREQ(top->metaObject()->className(), (QByteArray("qv::") + className).constData());
    if (*name) {
      EXPECT_EQ(top->objectName(), QLatin1String(name));
    }
    top->closeWithoutResult();
    ASSERT_TRUE(pumpUntil([&] { return f.top() == nullptr; }));
  }
}

TEST(ImportExportSection, HoverMovesFromCardToCardAndNarrowWindowsGetNarrowMargins) {
  SectionFixture f;
  auto& cards = f.section->cards();
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(cards[0], &enter);
  EXPECT_EQ(f.section->hovered(), 0);
  // Straight from the first card onto the second: the second enters before the first hears it left.
  QCoreApplication::sendEvent(cards[1], &enter);
  QCoreApplication::sendEvent(cards[0], &leave);
  EXPECT_EQ(f.section->hovered(), 1);
  EXPECT_EQ(f.section->hoverFade()->animation()->duration(), 160);
  ASSERT_TRUE(pumpUntil([&] { return !f.section->hoverFade()->isRunning(); }));
  EXPECT_DOUBLE_EQ(f.section->hoverFade()->strength(0), 0.0);
  EXPECT_DOUBLE_EQ(f.section->hoverFade()->strength(1), 1.0);
  QCoreApplication::sendEvent(cards[1], &leave);
  EXPECT_EQ(f.section->hovered(), -1);

  const int wide = f.section->sideMargin();
  f.section->resize(560, 700);
  EXPECT_LT(f.section->sideMargin(), wide);
}

}  // namespace

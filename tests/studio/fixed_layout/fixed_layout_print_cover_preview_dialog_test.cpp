// The full-window print cover preview: its bar, the export button only when the flow exports, and
// the answers its buttons give.

#include "studio/fixed_layout/fixed_layout_print_cover_preview_dialog.h"

#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/pdf_pages_view.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test::print_cover_preview_test {
namespace {

// A one-page PDF with a word on it.
QByteArray onePagePdf() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner scope destroys the painter and then the writer before the bytes are returned. The
    // PDF is completed only when painting ends, so a return from inside it would hand back a
    // truncated file.
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(914, 666), QPageSize::Point));
    QPainter painter(&writer);
    painter.drawText(QPointF(200, 200), QStringLiteral("Lantern"));
  }
  return bytes;
}

TEST(PrintCoverPreview, ItsButtonsAnswerAndExportShowsOnlyWhenOffered) {
  struct Case {
    bool allowExport;
    bool pressExport;
    // What show() yields: false for the back button, true for export. An empty optional would be a
    // third outcome, which no case here expects.
    std::optional<bool> answer;
  };
  // The pair "no export offered, export pressed" is left out, because that preview has no button
  // to press.
  const Case cases[] = {{false, false, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.allowExport) + std::to_string(c.pressExport));
    QWidget window;
    window.resize(1100, 760);
    window.show();
    // The task is kept rather than awaited here. It runs up to its first suspension, so the dialog
    // is already open on the next line, and its answer is collected after a button was clicked.
    QCoro::Task<std::optional<bool>> shown =
        FixedLayoutPrintCoverPreviewDialog::show(&window, Theme::classic(), onePagePdf(), QStringLiteral("The Lantern Keeper-print-cover.pdf"),
                                                 c.allowExport);
    auto* dialog = qobject_cast<FixedLayoutPrintCoverPreviewDialog*>(DialogHost::of(&window)->topDialog());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title()->text(), "Print cover preview");
    EXPECT_EQ(dialog->backButton()->toolTip(), "Back to editor");
    EXPECT_LT(dialog->backButton()->x(), dialog->title()->x()) << "the close button leads";
    EXPECT_EQ(dialog->fileName(), "The Lantern Keeper-print-cover.pdf");
    EXPECT_EQ(dialog->pages()->pageCount(), 1);
    EXPECT_EQ(dialog->size(), window.size()) << "fills the window";
    EXPECT_EQ(dialog->exportButton() != nullptr, c.allowExport);
    // The back button is not a QPushButton, so this count covers the export button alone and is 0
    // when export is not offered.
    EXPECT_EQ(dialog->findChildren<QPushButton*>().size(), c.allowExport ? 1 : 0);
    if (dialog->exportButton()) {
      EXPECT_EQ(dialog->exportButton()->text(), "Export print cover");
    }
    if (c.pressExport) {
      dialog->exportButton()->click();
    } else {
      QTest::mouseClick(dialog->backButton(), Qt::LeftButton);
    }
    EXPECT_EQ(qvtest::await(std::move(shown)), c.answer);
  }
}

}  // namespace
}  // namespace qv::test::print_cover_preview_test

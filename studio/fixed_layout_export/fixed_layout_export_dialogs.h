#pragma once

// The dialogs of the fixed-layout export flows: the findings of a preflight before an export or a
// preview goes on, the full-window preview of the print PDF, and the full-window preview of the e-book,
// whose pages are painted from the export document (there is no web view to show its markup).

#include "export/cover/cover_preflight.h"
#include "export/fixed_layout/comic_book_export_document.h"
#include "export/fixed_layout/comic_book_preflight.h"
#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "export/fixed_layout/picture_book_preflight.h"
#endif
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/theme/theme.h"

#include <QByteArray>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <vector>

class QHBoxLayout;
class QPushButton;
class QToolButton;

namespace qv {

class FixedLayoutPagePainter;
class PdfPagesView;

// Asks about preflight findings. No findings: true at once, without a dialog. Otherwise the findings
// one per row (an error or warning icon, the message, and "Document" or "Page " and the page's number,
// its place among `pageIds`, the document's pages in order, counted from one);
// "Back to editor" answers false and, only when no finding is an error, "Export anyway" (or "Preview
// anyway") answers true. The title is "Export needs attention" ("Preview …") when any is an error,
// else "Preflight warnings". Dismissing it, or `anchor` going away, is false.
QCoro::Task<bool> confirmComicExportIssues(QWidget* anchor, Theme theme, std::vector<ComicBookIssue> issues,
                                           std::vector<QString> pageIds, bool allowExport);

// What the author answered about the print cover's findings: go on, or open the designer at a
// finding (a row was clicked); neither means stop.
struct PrintCoverIssuesAnswer {
  bool onward = false;
  std::optional<CoverCompositionIssue> opened{};
};

// The same dialog for the print cover's findings, each row naming its surface ("Front cover", "Back
// cover", "Spine" or "Document"), rows divided and each one a button that closes the dialog with it.
QCoro::Task<PrintCoverIssuesAnswer> askAboutPrintCoverIssues(QWidget* anchor, Theme theme,
                                                            std::vector<CoverCompositionIssue> issues, bool allowExport);

// What the author answered about a picture book's findings: go on, or go to a finding's page (a row
// was clicked); neither means stop.
struct PictureBookIssuesAnswer {
  bool onward = false;
  std::optional<PictureBookPreflightIssue> selected{};
};

// The same dialog for a picture book's print or e-book findings, 520 wide, rows divided: each names
// its place "Spread k · Page m" and is a button that closes the dialog with it. In the e-book's
// dialog (`epub`) a finding about the whole book reads "Document" and cannot be clicked.
QCoro::Task<PictureBookIssuesAnswer> askAboutPictureBookIssues(QWidget* anchor, Theme theme,
                                                              std::vector<PictureBookPreflightIssue> issues,
                                                              bool allowExport, bool epub);

// "Accessibility audit": "All meaningful artwork has alternative text." when nothing is missing,
// else how many descriptions are missing and one row per finding ("Cover" or "Spread k · Page m");
// "Done" closes it.
QCoro::Task<void> showPictureBookAccessibilityAudit(QWidget* anchor, Theme theme,
                                                    PictureBookAccessibilityAuditResult result);

// The painter of the pictures the e-book of `document` packages, decoded here (slow for a large
// book: call it off the UI thread).
std::shared_ptr<const FixedLayoutPagePainter> epubPagePainter(std::shared_ptr<const ComicBookExportDocument> document);

// The e-book's cover and pages one below the other on a dark ground, each at its size in points.
class FixedLayoutPagesView : public QScrollArea {
  Q_OBJECT
 public:
  explicit FixedLayoutPagesView(std::shared_ptr<const FixedLayoutPagePainter> painter, QWidget* parent = nullptr);
  ~FixedLayoutPagesView() override;
  // The cover (when there is one) and the pages, in order.
  int frameCount() const;

 private:
  std::shared_ptr<const FixedLayoutPagePainter> m_painter;
  int m_frames = 0;
};

// A full-window preview with a "Back to editor" close button (false), a title and, when export is
// allowed, a filled "Export …" button (true) in its top bar.
class FixedLayoutPreviewDialog : public OverlayDialog {
  Q_OBJECT
 public:
  FixedLayoutPreviewDialog(const Theme& theme, const QString& title, const QString& exportLabel, bool allowExport,
                           QWidget* body, QWidget* parent = nullptr);

  QToolButton* backButton() const { return m_back; }
  QPushButton* exportButton() const { return m_export; }  // null when export is not allowed
  QWidget* body() const { return m_body; }
  void fitTo(const QSize& window) override;
  // Puts a control into the top bar, before the export button.
  void addToBar(QWidget* widget);

  // Shows it over `anchor`'s window; true only when the author chose to export.
  static QCoro::Task<bool> show(QWidget* anchor, FixedLayoutPreviewDialog* dialog);

 private:
  QToolButton* m_back;
  QPushButton* m_export = nullptr;
  QWidget* m_body;
  QHBoxLayout* m_bar = nullptr;
};

// Renders the print PDF again, with or without crop marks.
using PrintPdfRender = std::function<QCoro::Task<QByteArray>(bool cropMarks)>;

// A "Crop marks" switch (objectName "previewCropMarks", off) in the top bar of a print PDF's preview,
// whose body is the PDF's pages: switching renders the PDF again off the UI thread and shows it,
// with the switch and the export resting meanwhile; `shown` holds the bytes on screen, the bytes an
// export writes. A render that fails leaves the pages and the switch as they were.
void offerCropMarks(FixedLayoutPreviewDialog* dialog, PrintPdfRender render, std::shared_ptr<QByteArray> shown);

// "Comic print preview": the pages of the PDF, nothing to print or share; "Export PDF".
FixedLayoutPreviewDialog* comicBookPdfPreviewDialog(const Theme& theme, const QByteArray& pdf, bool allowExport);
// "Fixed-layout EPUB preview": the painted pages; "Export EPUB".
FixedLayoutPreviewDialog* comicBookEpubPreviewDialog(const Theme& theme,
                                                     std::shared_ptr<const FixedLayoutPagePainter> painter,
                                                     bool allowExport);

// "Print preview" of a picture book's PDF: its pages, nothing to print or share; "Export PDF".
class PictureBookPdfPreviewDialog : public FixedLayoutPreviewDialog {
  Q_OBJECT
 public:
  PictureBookPdfPreviewDialog(const Theme& theme, const QByteArray& pdf, bool allowExport, QWidget* parent = nullptr);
};

// "Picture-book EPUB preview": the pages painted from the export document the EPUB is written from
// (there is no web view to show the preview markup); "Export EPUB".
class PictureBookEpubPreviewDialog : public FixedLayoutPreviewDialog {
  Q_OBJECT
 public:
  PictureBookEpubPreviewDialog(const Theme& theme, std::shared_ptr<const FixedLayoutPagePainter> painter,
                               bool allowExport, QWidget* parent = nullptr);
};

}  // namespace qv

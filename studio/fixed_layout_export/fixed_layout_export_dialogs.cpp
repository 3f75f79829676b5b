/*
 * Shows preflight findings and page previews over the studio and hands back what the author
 * decided. Issues of different kinds become the same finding rows, which one shared dialog lists;
 * its answer travels as a QVariant, a bool from the buttons or an int from a clicked row, and an
 * empty optional counts as a refusal. The previews share a frame with a close button, an optional
 * export button and a body of PDF pages or directly painted pages. Coroutines here take their data
 * by value because they resume after the dialog closes, when the caller's own objects may be gone.
 */
#include "studio/fixed_layout_export/fixed_layout_export_dialogs.h"

#include "export/fixed_layout/comic_book_epub_generator.h"
#include "export/fixed_layout/fixed_layout_page_painter.h"
#include "platform/async/user_action.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/icon_tool_button.h"
#include "studio/components/pdf_pages_view.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <QSignalBlocker>

#include <algorithm>
#include <exception>
#include <optional>

namespace qv {

namespace fixed_layout_dialogs {
namespace {

// One painted page (or the cover) at its size in points, one logical pixel a point.
class PaintedPage : public QWidget {
 public:
  // The page is a zero-based index into the document's pages, and a negative one stands for the
  // cover. The shared painter keeps the document alive as long as a page widget needs it.
  PaintedPage(std::shared_ptr<const FixedLayoutPagePainter> painter, int page, QWidget* parent)
      : QWidget(parent), m_painter(std::move(painter)), m_page(page) {
    const ComicBookExportDocument& document = m_painter->document();
    // Rounding up keeps the last fraction of a point visible: a trim width of 595.28 gives 596
    // pixels.
    setFixedSize(int(std::ceil(document.trimWidthPt)), int(std::ceil(document.trimHeightPt)));
    setAccessibleName(page < 0 ? QStringLiteral("Digital cover") : QStringLiteral("Page %1").arg(page + 1));
  }

 protected:
  // Nothing is cached here: every repaint draws the page again through the shared painter. The
  // index is not checked, so it must lie within the document's pages unless it is negative.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_page < 0) m_painter->paintCover(painter);
    else m_painter->paintPage(painter, m_painter->document().pages[std::size_t(m_page)]);
  }

 private:
  std::shared_ptr<const FixedLayoutPagePainter> m_painter;
  int m_page;
};

// One finding as the list shows it, whatever kind of issue it came from. Giving only the first
// three fields makes a plain row: clickable stays false, and the empty icon lets the error flag
// choose the sign.
struct FindingRow {
  bool error = false;
  QString message;
  QString where;
  bool clickable = false;
  // Another icon than the error or warning sign, in the theme's primary colour.
  QString icon{};
};

// The row's icon, message and place; a flat button when it can be clicked.
QWidget* findingRow(const Theme& theme, const FindingRow& finding, bool divided, QWidget* parent) {
  const bool clickable = finding.clickable;
  // A clickable row is a real button, so it also works from the keyboard. The casts to QPushButton
  // here and in findingList tell the two kinds apart.
  QWidget* row = clickable ? static_cast<QWidget*>(new QPushButton(parent)) : new QWidget(parent);
  row->setObjectName(QStringLiteral("exportIssue"));
  if (auto* button = qobject_cast<QPushButton*>(row)) {
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, only labels inside it, so its accessible name is put
    // together from both.
    button->setAccessibleName(finding.message + QStringLiteral(", ") + finding.where);
    button->setMinimumHeight(52);
  }
  auto* line = new QHBoxLayout(row);
  // In a divided list every row lines up with the clickable ones.
  const int inset = clickable || divided ? 8 : 0;
  line->setContentsMargins(inset, 6, inset, 6);
  auto* icon = new QLabel(row);
  if (!finding.icon.isEmpty()) {
    icon->setPixmap(materialIconPixmap(finding.icon, theme.accent, 20));
  } else {
    icon->setPixmap(materialIconPixmap(finding.error ? QStringLiteral("error") : QStringLiteral("warning"),
                                       finding.error ? QuorvantaTheme().error : QColor(0xB2, 0x7A, 0x12), 20));
    icon->setAccessibleName(finding.error ? QStringLiteral("Error") : QStringLiteral("Warning"));
  }
  // The labels let mouse events through, so a click on the sign or the text reaches the button
  // beneath them.
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  line->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* message = new QLabel(finding.message, row);
  message->setObjectName(QStringLiteral("exportIssueMessage"));
  message->setWordWrap(true);
  message->setAttribute(Qt::WA_TransparentForMouseEvents);
  texts->addWidget(message);
  auto* where = new QLabel(finding.where, row);
  where->setObjectName(QStringLiteral("exportIssueWhere"));
  where->setProperty("textRole", QStringLiteral("bodySmall"));
  where->setAttribute(Qt::WA_TransparentForMouseEvents);
  texts->addWidget(where);
  line->addLayout(texts, 1);
  return row;
}

// The rows one below the other, divided when told; a clickable row closes the dialog through
// `closeWith` with its index as an int.
QWidget* findingList(const Theme& theme, const std::vector<FindingRow>& rows, bool divided,
                     const std::function<std::function<void()>(QVariant)>& closeWith) {
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(divided ? 0 : 4);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Dividers go only between rows, so three rows get two of them.
    if (divided && i > 0) {
      auto* divider = new QFrame(list);
      divider->setFrameShape(QFrame::HLine);
      divider->setObjectName(QStringLiteral("exportIssueDivider"));
      column->addWidget(divider);
    }
    QWidget* row = findingRow(theme, rows[i], divided, list);
    if (auto* button = qobject_cast<QPushButton*>(row)) {
      // The index is sent as an int on purpose, because the callers tell a clicked row from a
      // button by the QVariant's type. It counts all rows, including those that cannot be clicked,
      // and so matches the position in the caller's issue list.
      QObject::connect(button, &QPushButton::clicked, button, closeWith(QVariant(int(i))));
    }
    column->addWidget(row);
  }
  // The stretch takes up spare height, which keeps a short list at the top.
  column->addStretch(1);
  return list;
}

// The findings dialog: closes with false ("Back to editor"), true (the way onward, offered only
// without errors) or, for a clickable row, its index as an int.
QCoro::Task<std::optional<QVariant>> showFindings(QWidget* anchor, const Theme& theme, std::vector<FindingRow> rows,
                                                 bool allowExport, bool divided, int width) {
  // A single error is enough to block: two warnings and one error give the "needs attention" title
  // and only the way back, while two warnings alone give "Preflight warnings" and both buttons.
  const bool blocking = std::any_of(rows.begin(), rows.end(), [](const FindingRow& row) { return row.error; });
  // The buttons exist before the frame that takes them: they reach it through this pointer.
  auto frame = std::make_shared<QPointer<QuorvantaDialog>>();
  // Makes a callback that closes the dialog with the given answer. It looks the dialog up at the
  // click, not when the callback is made, so the pointer may be filled in later. The QPointer does
  // not own the dialog and turns null when it is destroyed, after which the callback does nothing.
  const auto closeWith = [frame](QVariant answer) {
    return [frame, answer] {
      if (*frame) (*frame)->closeWith(answer);
    };
  };
  QWidget* list = findingList(theme, rows, divided, closeWith);
  const QString title = blocking ? (allowExport ? QStringLiteral("Export") : QStringLiteral("Preview")) +
                                       QStringLiteral(" needs attention")
                                 : QStringLiteral("Preflight warnings");
  std::vector<QWidget*> actions;
  QPushButton* back = QuorvantaDialog::actionButton(QStringLiteral("Back to editor"), closeWith(QVariant(false)), false);
  back->setObjectName(QStringLiteral("exportIssuesBack"));
  actions.push_back(back);
  if (!blocking) {
    QPushButton* onward = QuorvantaDialog::actionButton(
        allowExport ? QStringLiteral("Export anyway") : QStringLiteral("Preview anyway"), closeWith(QVariant(true)),
        true);
    onward->setObjectName(QStringLiteral("exportIssuesOnward"));
    actions.push_back(onward);
  }
  auto* dialog = new QuorvantaDialog(theme, title, list, actions, width);
  dialog->setObjectName(QStringLiteral("exportIssuesDialog"));
  *frame = dialog;
  return showOverlayDialog(anchor, dialog);
}

QString surfaceName(const std::optional<CoverSurface>& surface) {
  // A finding without a surface concerns the cover as a whole. The return after the switch covers
  // a value outside the three cases.
  if (!surface) return QStringLiteral("Document");
  switch (*surface) {
    case CoverSurface::front: return QStringLiteral("Front cover");
    case CoverSurface::back: return QStringLiteral("Back cover");
    case CoverSurface::spine: return QStringLiteral("Spine");
  }
  return QStringLiteral("Document");
}

// "Spread k · Page m", both counted from one.
QString pictureBookPlace(const PictureBookPreflightIssue& issue) {
  // The issue's indexes start at zero: spreadIndex 1 with pageIndex 3 reads "Spread 2 · Page 4".
  return QStringLiteral("Spread %1 · Page %2").arg(issue.spreadIndex + 1).arg(issue.pageIndex + 1);
}

}  // namespace
}  // namespace fixed_layout_dialogs

// Asks whether to go on despite the findings. The rows cannot be clicked here, so the outcome is a
// plain yes or no.
QCoro::Task<bool> confirmComicExportIssues(QWidget* anchor, Theme theme, std::vector<ComicBookIssue> issues,
                                           std::vector<QString> pageIds, bool allowExport) {
  using namespace fixed_layout_dialogs;
  // The order of these two checks matters: a book without findings goes on even when there is no
  // widget to show a dialog on, but findings that cannot be shown count as a refusal.
  if (issues.empty()) co_return true;
  if (!anchor) co_return false;
  // The author knows a page by its number, never by the record's id.
  const auto place = [&](const std::optional<QString>& pageId) {
    // An issue without a page id, or with an id that is not in the list, is placed at "Document".
    // With the ids a, b and c, an issue on b reads "Page 2".
    const auto at = pageId ? std::find(pageIds.begin(), pageIds.end(), *pageId) : pageIds.end();
    return at == pageIds.end() ? QStringLiteral("Document")
                               : QStringLiteral("Page %1").arg(std::distance(pageIds.begin(), at) + 1);
  };
  std::vector<FindingRow> rows;
  for (const ComicBookIssue& issue : issues) {
    rows.push_back({issue.severity == ComicBookIssueSeverity::error, issue.message, place(issue.pageId)});
  }
  QCoro::Task<std::optional<QVariant>> showing = showFindings(anchor, theme, std::move(rows), allowExport, false, 540);
  const std::optional<QVariant> answer = co_await std::move(showing);
  co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

// Asks about the print cover's findings. Every row can be clicked, and a click returns that issue
// with a refusal to go on, so the caller can take the author to it.
QCoro::Task<PrintCoverIssuesAnswer> askAboutPrintCoverIssues(QWidget* anchor, Theme theme,
                                                            std::vector<CoverCompositionIssue> issues, bool allowExport) {
  using namespace fixed_layout_dialogs;
  if (issues.empty()) co_return PrintCoverIssuesAnswer{true, std::nullopt};
  if (!anchor) co_return PrintCoverIssuesAnswer{};
  std::vector<FindingRow> rows;
  for (const CoverCompositionIssue& issue : issues) {
    rows.push_back({issue.severity == PrintCoverIssueSeverity::error, issue.message, surfaceName(issue.surface), true});
  }
  QCoro::Task<std::optional<QVariant>> showing = showFindings(anchor, theme, std::move(rows), allowExport, true, 540);
  const std::optional<QVariant> answer = co_await std::move(showing);
  // The type has to be tested before toBool is used: the second row answers with the int 1, which
  // toBool would turn into true and so into consent to export.
  if (answer && answer->typeId() == QMetaType::Int) {
    co_return PrintCoverIssuesAnswer{false, issues.at(std::size_t(answer->toInt()))};
  }
  co_return PrintCoverIssuesAnswer{answer && answer->toBool(), std::nullopt};
}

// Works like the print cover's question, but a row can be clicked only when its issue has a place
// in the book. The epub flag says which check the issues came from, since only then is a negative
// spread index read as a finding about the whole book.
QCoro::Task<PictureBookIssuesAnswer> askAboutPictureBookIssues(QWidget* anchor, Theme theme,
                                                              std::vector<PictureBookPreflightIssue> issues,
                                                              bool allowExport, bool epub) {
  using namespace fixed_layout_dialogs;
  if (issues.empty()) co_return PictureBookIssuesAnswer{true, std::nullopt};
  if (!anchor) co_return PictureBookIssuesAnswer{};
  std::vector<FindingRow> rows;
  for (const PictureBookPreflightIssue& issue : issues) {
    // Only the e-book check has findings about the whole book; they have no page to go to.
    const bool placed = !epub || issue.spreadIndex >= 0;
    // An e-book finding with spreadIndex -1 becomes a plain "Document" row. It still takes up an
    // index, so a click on the third row means issues[2] whatever the rows before it are.
    rows.push_back({issue.blocking, issue.message, placed ? pictureBookPlace(issue) : QStringLiteral("Document"), placed});
  }
  QCoro::Task<std::optional<QVariant>> showing = showFindings(anchor, theme, std::move(rows), allowExport, true, 520);
  const std::optional<QVariant> answer = co_await std::move(showing);
  if (answer && answer->typeId() == QMetaType::Int) {
    // The issues are the coroutine's own copy and rows were added one for each of them in order,
    // so the index is in range even though the dialog is gone.
    co_return PictureBookIssuesAnswer{false, issues.at(std::size_t(answer->toInt()))};
  }
  co_return PictureBookIssuesAnswer{answer && answer->toBool(), std::nullopt};
}

// Reports the missing descriptions and waits until the dialog is closed. The answer is dropped,
// since there is nothing to decide.
QCoro::Task<void> showPictureBookAccessibilityAudit(QWidget* anchor, Theme theme,
                                                    PictureBookAccessibilityAuditResult result) {
  using namespace fixed_layout_dialogs;
  if (!anchor) co_return;
  // The Done button is made before its dialog, so it too finds the dialog through a pointer that
  // is filled in further down.
  auto frame = std::make_shared<QPointer<QuorvantaDialog>>();
  QPushButton* done = QuorvantaDialog::actionButton(QStringLiteral("Done"), [frame] {
    if (*frame) (*frame)->closeWith(QVariant(true));
  });
  done->setObjectName(QStringLiteral("auditDone"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  int width = 450;
  if (result.issues.empty()) {
    auto* text = new QLabel(QStringLiteral("All meaningful artwork has alternative text."), body);
    text->setObjectName(QStringLiteral("auditSummary"));
    text->setWordWrap(true);
    column->addWidget(text);
  } else {
    width = 520;
    // Page artwork and cover are counted together: two missing on pages and one on the cover read
    // "3 descriptions missing.", and a single one drops the plural s.
    const int missing = result.missingAltTextCount() + result.missingCoverAltTextCount();
    auto* count = new QLabel(QString::number(missing) + QStringLiteral(" description") +
                                 (missing == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" missing."),
                             body);
    count->setObjectName(QStringLiteral("auditSummary"));
    column->addWidget(count);
    column->addSpacing(12);
    std::vector<FindingRow> rows;
    for (const PictureBookPreflightIssue& issue : result.issues) {
      // A negative spread index means the cover in this list, not the whole document. The rows
      // carry their own icon, so the error flag has no effect on them.
      rows.push_back({false, issue.message, issue.spreadIndex < 0 ? QStringLiteral("Cover") : pictureBookPlace(issue),
                      false, QStringLiteral("accessibility")});
    }
    // No row here can be clicked, so findingList never asks for a callback and the empty function
    // is never connected.
    column->addWidget(findingList(theme, rows, false, [](QVariant) { return std::function<void()>(); }));
  }
  auto* dialog =
      new QuorvantaDialog(theme, QStringLiteral("Accessibility audit"), body, std::vector<QWidget*>{done}, width);
  dialog->setObjectName(QStringLiteral("accessibilityAuditDialog"));
  *frame = dialog;
  QCoro::Task<std::optional<QVariant>> showing = showOverlayDialog(anchor, dialog);
  co_await std::move(showing);
}

std::shared_ptr<const FixedLayoutPagePainter> epubPagePainter(std::shared_ptr<const ComicBookExportDocument> document) {
  // The preview's pictures go through the EPUB generator's own preparation. This must happen
  // before the next statement, which moves the document away.
  const ComicBookEpubAssets images = ComicBookEpubGenerator::_prepareAssets(document->assets);
  return std::make_shared<const FixedLayoutPagePainter>(std::move(document), images);
}

FixedLayoutPagesView::FixedLayoutPagesView(std::shared_ptr<const FixedLayoutPagePainter> painter, QWidget* parent)
    : QScrollArea(parent), m_painter(std::move(painter)) {
  setObjectName(QStringLiteral("fixedLayoutPages"));
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("fixedLayoutPagesColumn"));
  // Without the automatic fill the column would not paint the dark window colour set in its
  // palette.
  column->setAutoFillBackground(true);
  QPalette dark = column->palette();
  dark.setColor(QPalette::Window, QColor(0x20, 0x21, 0x24));
  column->setPalette(dark);
  auto* pages = new QVBoxLayout(column);
  pages->setContentsMargins(16, 16, 16, 16);
  pages->setSpacing(32);
  // Adds one frame under the last one and counts it. The index -1 asks PaintedPage for the cover,
  // so a book of 24 pages with a cover ends up with 25 frames.
  const auto add = [&](int page) {
    pages->addWidget(new fixed_layout_dialogs::PaintedPage(m_painter, page, column), 0, Qt::AlignHCenter);
    ++m_frames;
  };
  if (m_painter->hasCover()) add(-1);
  for (int i = 0; i < int(m_painter->document().pages.size()); ++i) add(i);
  setWidget(column);
  // The column grows with the viewport, which lets the fixed-size pages stay centred in a wide
  // window.
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
}

FixedLayoutPagesView::~FixedLayoutPagesView() = default;

int FixedLayoutPagesView::frameCount() const { return m_frames; }

// Lays out the bar above the body. The body is taken over as a child, so the caller must not
// delete it. Without allowExport no export button is made, and code that uses the button has to
// test for it.
FixedLayoutPreviewDialog::FixedLayoutPreviewDialog(const Theme& theme, const QString& title, const QString& exportLabel,
                                                   bool allowExport, QWidget* body, QWidget* parent)
    : OverlayDialog(parent), m_body(body) {
  setObjectName(QStringLiteral("fixedLayoutPreview"));
  // Qt paints a style sheet background on a plain widget subclass only with this attribute. The
  // selector writes the namespace separator as two hyphens and also matches the classes derived
  // from this one.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("qv--FixedLayoutPreviewDialog { background: %1; }")
                    .arg(QuorvantaTheme().pageBackground.name()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QHBoxLayout;
  m_bar = bar;
  bar->setContentsMargins(12, 8, 12, 8);
  m_back = iconToolButton(theme, QStringLiteral("close"), QStringLiteral("Back to editor"), 22, this);
  m_back->setObjectName(QStringLiteral("previewBack"));
  connect(m_back, &QToolButton::clicked, this, [this] { closeWith(QVariant(false)); });
  bar->addWidget(m_back);
  auto* heading = new QLabel(title, this);
  heading->setObjectName(QStringLiteral("previewTitle"));
  heading->setProperty("textRole", QStringLiteral("titleLarge"));
  // The title takes all the spare width and so pushes what follows it to the right edge.
  bar->addWidget(heading, 1);
  if (allowExport) {
    m_export = QuorvantaDialog::actionButton(exportLabel, [this] { closeWith(QVariant(true)); }, true);
    m_export->setObjectName(QStringLiteral("previewExport"));
    m_export->setIcon(materialIcon(QStringLiteral("download"), Qt::white, 18));
    m_export->setParent(this);
    bar->addWidget(m_export);
  }
  column->addLayout(bar);
  body->setParent(this);
  column->addWidget(body, 1);
}

// The preview covers the whole area it is given and has no size of its own.
void FixedLayoutPreviewDialog::fitTo(const QSize& window) { resize(window); }

void FixedLayoutPreviewDialog::addToBar(QWidget* widget) {
  widget->setParent(this);
  // Added widgets stand before the export button. With the close button, title and export button
  // at 0, 1 and 2, the widget goes to 2 and the gap to 3, which moves the button to 4. Without an
  // export button the widget goes to the end.
  const int at = m_export ? m_bar->indexOf(m_export) : m_bar->count();
  m_bar->insertWidget(at, widget);
  if (m_export) m_bar->insertSpacing(at + 1, 12);
}

namespace fixed_layout_dialogs {
namespace {

// Renders the PDF again with or without crop marks and swaps it into the open preview. The dialog
// and the box are held by QPointer because the author may close the preview while the rendering
// runs.
QCoro::Task<void> renderWithMarks(QPointer<FixedLayoutPreviewDialog> dialog, QPointer<QCheckBox> marks,
                                  PrintPdfRender render, std::shared_ptr<QByteArray> shown, bool wanted) {
  // While resting, the box cannot start a second rendering and the export button cannot accept
  // bytes that no longer match the box.
  const auto rest = [dialog, marks](bool resting) {
    if (marks) marks->setEnabled(!resting);
    if (dialog && dialog->exportButton()) dialog->exportButton()->setEnabled(!resting);
  };
  rest(true);
  std::optional<QByteArray> rendered;
  try {
    QCoro::Task<QByteArray> rendering = render(wanted);
    rendered = co_await std::move(rendering);
  } catch (const std::exception&) {
    rendered.reset();
  }
  // The preview was closed during the wait, so there is nothing left to update and the shared
  // bytes stay as they were.
  if (!dialog || !marks) co_return;
  rest(false);
  if (!rendered) {
    // Putting the box back would emit toggled and start another rendering, so its signals are held
    // for this change. If turning the marks on failed, the box is clear again and still agrees
    // with the pages shown.
    const QSignalBlocker quiet(marks.data());
    marks->setChecked(!wanted);
    co_return;
  }
  *shown = *rendered;
  // The shared bytes were replaced just before, so whoever else holds them gets the same PDF as
  // the view. A body of another type is left as it is.
  if (auto* pages = qobject_cast<PdfPagesView*>(dialog->body())) pages->setPdf(*shown, QStringLiteral("print.pdf"));
}

}  // namespace
}  // namespace fixed_layout_dialogs

// Adds the crop marks box to a print preview. The shared bytes stand for the PDF on show and are
// replaced after each successful rendering, so a caller can read them once the dialog has closed.
void offerCropMarks(FixedLayoutPreviewDialog* dialog, PrintPdfRender render, std::shared_ptr<QByteArray> shown) {
  auto* marks = new QCheckBox(QStringLiteral("Crop marks"));
  marks->setObjectName(QStringLiteral("previewCropMarks"));
  marks->setToolTip(QStringLiteral("Most printers want interior files without crop marks."));
  // The box starts clear, which agrees with the view only when the caller's first PDF was rendered
  // without marks.
  marks->setChecked(false);
  dialog->addToBar(marks);
  QPointer<FixedLayoutPreviewDialog> guarded(dialog);
  QPointer<QCheckBox> box(marks);
  // The dialog is the connection's context, so the connection ends with it. The renderer is moved
  // into the lambda and handed on by value to each rendering.
  QObject::connect(marks, &QCheckBox::toggled, dialog, [guarded, box, render = std::move(render), shown](bool on) {
    startUserAction(guarded.data(), QStringLiteral("rendering the preview"),
                    fixed_layout_dialogs::renderWithMarks(guarded, box, render, shown, on));
  });
}

// Shows the preview and returns true only when the author chose to export. It takes over the
// dialog: without an anchor it deletes it at once, so the caller must not use the pointer
// afterwards.
QCoro::Task<bool> FixedLayoutPreviewDialog::show(QWidget* anchor, FixedLayoutPreviewDialog* dialog) {
  if (!anchor) {
    delete dialog;
    co_return false;
  }
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, dialog);
  const std::optional<QVariant> answer = co_await std::move(shown);
  co_return answer && answer->toBool();
}

// The view is made without a parent, and the dialog's constructor adopts it.
FixedLayoutPreviewDialog* comicBookPdfPreviewDialog(const Theme& theme, const QByteArray& pdf, bool allowExport) {
  auto* pages = new PdfPagesView;
  pages->setPdf(pdf, QStringLiteral("comic.pdf"));
  return new FixedLayoutPreviewDialog(theme, QStringLiteral("Comic print preview"), QStringLiteral("Export PDF"), allowExport,
                                      pages);
}

// The pages are drawn straight from the export document by the painter, so no EPUB file has to be
// written and opened for the preview.
FixedLayoutPreviewDialog* comicBookEpubPreviewDialog(const Theme& theme,
                                                     std::shared_ptr<const FixedLayoutPagePainter> painter,
                                                     bool allowExport) {
  return new FixedLayoutPreviewDialog(theme, QStringLiteral("Fixed-layout EPUB preview"), QStringLiteral("Export EPUB"),
                                      allowExport, new FixedLayoutPagesView(std::move(painter)));
}

}  // namespace qv

namespace qv {

// The base class needs its body while it is being constructed, so an empty view is passed up and
// filled afterwards. The static_cast holds because the body is the PdfPagesView made in this same
// initializer.
PictureBookPdfPreviewDialog::PictureBookPdfPreviewDialog(const Theme& theme, const QByteArray& pdf, bool allowExport,
                                                         QWidget* parent)
    : FixedLayoutPreviewDialog(theme, QStringLiteral("Print preview"), QStringLiteral("Export PDF"), allowExport,
                               new PdfPagesView, parent) {
  static_cast<PdfPagesView*>(body())->setPdf(pdf, QStringLiteral("picture-book.pdf"));
}

// Nothing is left to do after the base class is built, because the pages view adds all its frames
// in its own constructor.
PictureBookEpubPreviewDialog::PictureBookEpubPreviewDialog(const Theme& theme,
                                                           std::shared_ptr<const FixedLayoutPagePainter> painter,
                                                           bool allowExport, QWidget* parent)
    : FixedLayoutPreviewDialog(theme, QStringLiteral("Picture-book EPUB preview"), QStringLiteral("Export EPUB"), allowExport,
                               new FixedLayoutPagesView(std::move(painter)), parent) {}

}  // namespace qv

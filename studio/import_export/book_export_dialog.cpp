/*
 * Lets the author pick a book, draft, target, theme and front-matter pages, then generates one
 * PDF, DOCX or EPUB and saves it where the author says. Each choice is kept in a member and
 * followed by render(), which redraws the controls from those members and the watched providers.
 * Choosing a book starts _loadPages; Export copies the choices and starts _export, which loads the
 * scenes, builds the format, generates the bytes and asks for a path. Both are coroutines that can
 * outlive the dialog, so they hold it through a QPointer and test it again after waiting. While
 * m_exporting is set, the form gives way to the progress view.
 */
#include "studio/import_export/book_export_dialog.h"

#include "client/protocol/client.h"
#include "export/docx/docx_generator.h"
#include "export/epub/epub_cover.h"
#include "export/epub/epub_generator.h"
#include "export/format/book_matter_pages.h"
#include "export/format/theme_choices.h"
#include "export/pdf/pdf_font.h"
#include "export/pdf/pdf_font_cache.h"
#include "export/pdf/pdf_generator.h"
#include "export/image_bytes.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/core/not_available.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/cover_image_url.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/file_pick.h"
#include "studio/components/snack_bar_host.h"
#include "studio/events/app_event.h"
#include "studio/events/tool_events.h"
#include "studio/import_export/import_export_looks.h"
#include "studio/import_export/pdf_preview_pages.h"
#include "studio/import_export/prose_print_files.h"
#include "studio/providers/book_formats_provider.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/http_get_service.h"
#include "studio/services/root_bundle_font_loader.h"
#include "studio/theme/assets_directory.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace qv {

namespace book_export_dialog {
namespace {

// The width goes to the base dialog as it stands; the body height is used only in fitTo, where the
// room for the rest of the card is added to it.
constexpr int kWidth = 520;
constexpr int kMaxBodyHeight = 500;

// The order here is the order of the dropdown: the constructor adds the items from this array, the
// handler turns an index back into a target through it, and render looks up the index in it. A new
// target belongs here as well as in the two switches over PublishingTarget below.
const std::array<PublishingTarget, 3> kTargets{PublishingTarget::submission, PublishingTarget::print,
                                               PublishingTarget::selfPublishing};

// The wording that differs by kind of file. The extension serves twice in _export: for the
// suggested file name and as the file type handed to the save picker.
struct KindTexts {
  QString title, primary, generating, extension, saveTitle;
};

// Only PDF looks at the output. The package is a ZIP, so its button, extension and save title
// differ, while interior and cover share the plain PDF wording: package gives "Export package" and
// "zip", cover gives "Export PDF" and "pdf". The constructor calls this with the default output,
// and render corrects the button once an output is chosen.
KindTexts textsFor(BookExportKind kind, ProsePdfOutput output = ProsePdfOutput::standard) {
  if (kind == BookExportKind::pdf) {
    const bool package = output == ProsePdfOutput::package;
    return {QStringLiteral("Export to PDF"), package ? QStringLiteral("Export package") : QStringLiteral("Export PDF"),
            output == ProsePdfOutput::standard ? QStringLiteral("Generating manuscript PDF…")
                                               : QStringLiteral("Generating interior and cover…"),
            package ? QStringLiteral("zip") : QStringLiteral("pdf"), package ? QStringLiteral("Save ZIP") : QStringLiteral("Save PDF")};
  }
  if (kind == BookExportKind::docx)
    return {QStringLiteral("Export to DOCX"), QStringLiteral("Export DOCX"), QStringLiteral("Generating DOCX…"),
            QStringLiteral("docx"), QStringLiteral("Save DOCX")};
  return {QStringLiteral("Export to EPUB"), QStringLiteral("Export EPUB"), QStringLiteral("Generating EPUB…"),
          QStringLiteral("epub"), QStringLiteral("Save EPUB")};
}

// The switch has no default case, so a compiler that warns about unhandled enum values can point
// out a new page type; until it gets a case, such a page falls through to the generic
// "description" icon.
QString pageIcon(FrontMatterPageType type) {
  switch (type) {
    case FrontMatterPageType::titlePage: return QStringLiteral("title");
    case FrontMatterPageType::copyright: return QStringLiteral("copyright");
    case FrontMatterPageType::dedication: return QStringLiteral("favorite_border");
    case FrontMatterPageType::epigraph: return QStringLiteral("format_quote");
    case FrontMatterPageType::tableOfContents: return QStringLiteral("list");
    case FrontMatterPageType::foreword: return QStringLiteral("text_snippet");
    case FrontMatterPageType::preface: return QStringLiteral("notes");
    case FrontMatterPageType::acknowledgements: return QStringLiteral("groups");
    case FrontMatterPageType::introduction: return QStringLiteral("menu_book");
    case FrontMatterPageType::prologue: return QStringLiteral("start");
    case FrontMatterPageType::epilogue: return QStringLiteral("last_page");
    case FrontMatterPageType::afterword: return QStringLiteral("chat_bubble_outline");
    case FrontMatterPageType::aboutAuthor: return QStringLiteral("person_outline");
    case FrontMatterPageType::blank: return QStringLiteral("crop_portrait");
    case FrontMatterPageType::custom: return QStringLiteral("edit_note");
  }
  return QStringLiteral("description");
}

// An empty title counts as no title, so a row never shows a blank name for it but falls back to
// the label of the page's type.
QString pageTitle(const FrontMatterPage& page) {
  return page.title && !page.title->isEmpty() ? *page.title : frontMatterPageTypeLabel(page.pageType);
}

QComboBox* dropdown(const Theme& theme, const QString& name, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setStyleSheet(QStringLiteral("QComboBox { background: rgba(255, 255, 255, 0.5); border: 1px solid rgba(0, 0, 0, 0.08);"
                                    " border-radius: 8px; padding: 8px 16px; color: %1; }"
                                    "QComboBox QAbstractItemView { background: #EDEEF8; }")
                         .arg(cssColor(theme.inkBlack)));
  return box;
}

// A column of widgets filling `holder`, without margins.
QVBoxLayout* columnIn(QWidget* holder, int spacing) {
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

// The box is usually created under another parent; adding it to the column moves it under
// `holder`, so the label and its dropdown are shown, hidden and deleted together.
QWidget* selector(const Theme& theme, const QString& label, QComboBox* box, QWidget* parent) {
  auto* holder = new QWidget(parent);
  QVBoxLayout* column = columnIn(holder, 6);
  column->addWidget(dialogFieldLabel(theme, label, holder));
  column->addWidget(box);
  return holder;
}

// Reads the formats once without subscribing to them, for callers outside render. render watches
// the same provider instead, so that a changed list redraws the theme dropdown.
std::vector<BookFormat> savedFormats(state::Ref& ref) { return ref.read(bookFormatsProvider); }

// Throws when the asset cannot be opened. digitalCover calls it outside its own try, so that error
// travels on to the catch in _export and ends the export with a message.
QByteArray defaultCoverBytes() {
  QFile file(assetsDirectory() + QStringLiteral("/images/default_cover_front.png"));
  if (!file.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("The default cover is missing from the assets"));
  return file.readAll();
}

// The book's front cover as a picture the e-book can carry; throws with the reason it could not be
// had (a status that is no success, no answer, bytes that are no picture).
QCoro::Task<QByteArray> downloadCover(std::shared_ptr<HttpGetService> http, QString url) {
  QCoro::Task<HttpGetReply> getting = http->get(QUrl(url));
  const HttpGetReply reply = co_await std::move(getting);
  // The text becomes the reason shown in brackets by _export: a reply with status 404 reads "HTTP
  // 404" there.
  if (!reply.ok()) throw Error(QStringLiteral("HTTP %1").arg(reply.status));
  // Judged by its content, never by the content type it was served with.
  if (sniffImageBytes(reply.body) != ImageBytesKind::other) co_return reply.body;
  // Content of a kind the sniffing does not recognise gets a second chance by conversion to PNG;
  // only when that gives nothing is the download treated as failed.
  const std::optional<QByteArray> png = imageBytesAsPng(reply.body);
  if (!png) throw Error(QStringLiteral("the file is not a picture"));
  co_return *png;
}


// Both the items of the PDF trim dropdown and the sizes followThemeTrim may take over from a
// theme. The two must agree, since render finds the current row by searching this array for
// m_pageSize.
const std::array<TrimSize, 5> kTrimSizes{TrimSize::s5x8, TrimSize::s55x85, TrimSize::s6x9, TrimSize::letter, TrimSize::a4};

// The outputs the PDF dialog offers for a target: the manuscript only for submissions.
std::vector<ProsePdfOutput> outputsFor(PublishingTarget target) {
  // The same row means different things for different targets: row 0 is the manuscript for
  // submissions but the interior for print. The dropdown's handler and render therefore both ask
  // this function with the current m_target instead of keeping a fixed list.
  if (target == PublishingTarget::submission)
    return {ProsePdfOutput::standard, ProsePdfOutput::interior, ProsePdfOutput::cover, ProsePdfOutput::package};
  return {ProsePdfOutput::interior, ProsePdfOutput::cover, ProsePdfOutput::package};
}

// The default case also takes in the standard output, but _export never asks with it: the
// manuscript goes through PdfGenerator directly and not through the print exporter.
ProsePrintTarget printTargetOf(ProsePdfOutput output) {
  switch (output) {
    case ProsePdfOutput::cover: return ProsePrintTarget::coverPdf;
    case ProsePdfOutput::package: return ProsePrintTarget::completePackage;
    default: return ProsePrintTarget::interiorPdf;
  }
}

// The layout of a printed book, whatever the theme says: gutter margins mirrored on facing pages,
// running headers, page numbers at the outer foot and roman numerals in the front matter.
FormatSpecChanges printBookLayout() {
  // The margins are in points, 72 to the inch: 90 inside is 1.25 inches for the binding side, 54
  // outside is 0.75 inch, and 72 at top and bottom is one inch. Only the fields set here replace
  // the theme's, so the trim size and line height chosen before stay as they are.
  FormatSpecChanges changes;
  changes.mirrorMargins = true;
  changes.marginInsidePt = 90;
  changes.marginOutsidePt = 54;
  changes.marginTopPt = 72;
  changes.marginBottomPt = 72;
  changes.runningHeaderEnabled = true;
  changes.runningHeaderContent = RunningHeaderContent::authorTitle;
  changes.pageNumberPosition = PageNumberPosition::footerOuter;
  changes.frontMatterRomanNumerals = true;
  return changes;
}

// The manuscript's digital cover: the book's front cover when it downloads as a picture, else the
// default cover, without a word to the author either way.
QCoro::Task<QByteArray> digitalCover(std::shared_ptr<HttpGetService> http, Book book) {
  // The default is returned after the try block and not inside the catch, so a book without a
  // usable cover address and a download that failed end on the same line.
  if (const std::optional<QString> url = coverImageUrl(book.frontCoverPath)) {
    try {
      QCoro::Task<QByteArray> downloading = downloadCover(http, *url);
      co_return co_await std::move(downloading);
    } catch (...) {
    }
  }
  co_return defaultCoverBytes();
}

// A compact line with a checkbox in front: no icon, the text as given.
CheckRow* switchLine(const Theme& theme, const QString& name, const QString& title, const QString& subtitle, QWidget* parent) {
  auto* row = new CheckRow(theme, QString(), title, subtitle, parent);
  row->setObjectName(name);
  row->iconLabel()->hide();
  row->box()->setChecked(false);
  return row;
}

// What a generator hands back to _export. The worker fills either `bytes` or `error`, because it
// reports a failure as text instead of letting the exception out; the PDF branches fill `bytes`
// and `notes` and let exceptions pass.
struct Generated {
  std::optional<QByteArray> bytes;
  QString error;
  QStringList notes{};  // told to the author with the success
};

}  // namespace
}  // namespace book_export_dialog

QString publishingTargetLabel(PublishingTarget target) {
  switch (target) {
    case PublishingTarget::submission: return QStringLiteral("Submission");
    case PublishingTarget::print: return QStringLiteral("Print");
    case PublishingTarget::selfPublishing: return QStringLiteral("Self-Publishing");
  }
  return {};
}

// Gives the picture for a custom scene break, or nothing when the style is another one, no address
// can be made, the status is no success or the request throws. The export then goes on without the
// picture. The service and the format are taken by value, so the coroutine's own frame keeps them
// alive while it waits.
QCoro::Task<std::optional<QByteArray>> sceneBreakOrnament(std::shared_ptr<HttpGetService> http, FormatSpec format) {
  if (format.sceneBreakStyle != SceneBreakStyle::custom) co_return std::nullopt;
  const std::optional<QString> url = coverImageUrl(format.sceneBreakCustomImagePath);
  if (!url) co_return std::nullopt;
  try {
    QCoro::Task<HttpGetReply> getting = http->get(QUrl(*url));
    const HttpGetReply reply = co_await std::move(getting);
    if (reply.ok()) co_return reply.body;
  } catch (...) {
  }
  co_return std::nullopt;
}

QString prosePdfOutputLabel(ProsePdfOutput output) {
  switch (output) {
    case ProsePdfOutput::standard: return QStringLiteral("Manuscript PDF");
    case ProsePdfOutput::interior: return QStringLiteral("Interior PDF");
    case ProsePdfOutput::cover: return QStringLiteral("Cover PDF");
    case ProsePdfOutput::package: return QStringLiteral("Complete print package");
  }
  return {};
}

// Replaces the line height of the chosen theme in every export. A submission gets double spacing
// at 2.0, a self-published book the tightest setting at 1.15.
double publishingTargetLineHeight(PublishingTarget target) {
  switch (target) {
    case PublishingTarget::submission: return 2.0;
    case PublishingTarget::print: return 1.25;
    case PublishingTarget::selfPublishing: return 1.15;
  }
  return 2.0;
}

// The base constructor takes the buttons in its action list, while this class needs the same two
// pointers in its members. They are therefore made before either is initialised and passed on as a
// pair. Their callbacks are empty because the constructor connects the real ones.
BookExportDialog::Actions BookExportDialog::makeActions(BookExportKind kind) {
  return {QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
          QuorvantaDialog::actionButton(book_export_dialog::textsFor(kind).primary, [] {}, true)};
}

// Delegating makes makeActions run exactly once, so the buttons in the base's action list and
// those in m_cancel and m_export are the same objects.
BookExportDialog::BookExportDialog(state::SharedRef ref, BookExportKind kind, QWidget* parent)
    : BookExportDialog(std::move(ref), kind, makeActions(kind), parent) {}

// The base is initialised before the members, so `*ref` is still valid there and is moved into
// m_ref only afterwards. The body must use m_ref, since `ref` is empty by then.
BookExportDialog::BookExportDialog(state::SharedRef ref, BookExportKind kind, Actions actions, QWidget* parent)
    : QuorvantaDialog(*ref, book_export_dialog::textsFor(kind).title, new QWidget,
                      std::vector<QWidget*>{actions.cancel, actions.primary}, book_export_dialog::kWidth, parent),
      m_ref(std::move(ref)),
      m_kind(kind),
      m_cancel(actions.cancel),
      m_export(actions.primary) {
  const Theme& theme = themeOf(m_ref);
  using namespace book_export_dialog;
  setObjectName(kind == BookExportKind::docx   ? QStringLiteral("docxExportDialog")
                : kind == BookExportKind::epub ? QStringLiteral("epubExportDialog")
                                               : QStringLiteral("pdfExportDialog"));
  setDismissible(false);
  // disconnect() without arguments drops every connection on the button's signals, also those the
  // base may have made for its actions. Without this, a click on Export could do more than start
  // the export, while the dialog has to stay open to show the progress. It must come before the
  // connects below, or it would remove them too.
  m_cancel->disconnect();
  m_export->disconnect();
  m_cancel->setObjectName(QStringLiteral("exportCancel"));
  m_export->setObjectName(QStringLiteral("exportConfirm"));
  connect(m_cancel, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  connect(m_export, &QPushButton::clicked, this, &BookExportDialog::startExport);

  // The form and the progress view sit in this one column, and render shows exactly one of them,
  // so the dialog keeps its place while it switches between settings and export.
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_form = new QWidget(content());
  auto* form = new QVBoxLayout(m_form);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(14);
  column->addWidget(m_form);

  m_bookChoice = dropdown(theme, QStringLiteral("exportBook"), m_form);
  // activated is sent only when the user picks a row, not when code changes the index. render can
  // therefore clear and refill this box without choosing a book by accident; the same holds for
  // the other dropdowns. The index is valid for m_books because render fills both together.
  connect(m_bookChoice, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < int(m_books.size())) chooseBook(m_books[std::size_t(index)]);
  });
  form->addWidget(selector(theme, QStringLiteral("Book"), m_bookChoice, m_form));
  m_draftChoice = dropdown(theme, QStringLiteral("exportDraft"), m_form);
  connect(m_draftChoice, &QComboBox::activated, this, [this](int index) {
    // The rows were filled from the drafts of m_book in this order, so the index can be used
    // directly; a missing draft list becomes an empty one and the range check turns the pick away.
    const std::vector<Draft> drafts = m_book && m_book->drafts ? *m_book->drafts : std::vector<Draft>{};
    if (index >= 0 && index < int(drafts.size())) m_draft = drafts[std::size_t(index)];
    render();
  });
  form->addWidget(selector(theme, QStringLiteral("Draft"), m_draftChoice, m_form));
  m_targetChoice = dropdown(theme, QStringLiteral("exportTarget"), m_form);
  m_targetChoice->setPlaceholderText(QStringLiteral("Select publishing target"));
  for (PublishingTarget t : kTargets) m_targetChoice->addItem(publishingTargetLabel(t));
  connect(m_targetChoice, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < int(kTargets.size())) chooseTarget(kTargets[std::size_t(index)]);
  });
  form->addWidget(selector(theme, QStringLiteral("Publishing Target"), m_targetChoice, m_form));
  if (kind == BookExportKind::pdf) {
    // A switch line's checkbox sets its flag; a cleared box counts as off.
    const auto bindSwitch = [this](CheckRow* row, bool BookExportDialog::*flag) {
      connect(row->box(), &QCheckBox::toggled, this, [this, flag](bool on) {
        // toggled also fires when code sets the box. If the flag already has that value, nothing
        // has changed and a full redraw is skipped.
        if (this->*flag == on) return;
        this->*flag = on;
        render();
      });
    };
    auto* outputs = new QWidget(m_form);
    QVBoxLayout* outputColumn = columnIn(outputs, 8);
    m_outputChoice = dropdown(theme, QStringLiteral("prose-pdf-output"), outputs);
    m_outputChoice->setPlaceholderText(QStringLiteral("Select PDF output"));
    connect(m_outputChoice, &QComboBox::activated, this, [this](int index) {
      const std::vector<ProsePdfOutput> offered = outputsFor(m_target);
      if (index >= 0 && index < int(offered.size())) m_output = offered[std::size_t(index)];
      render();
    });
    outputColumn->addWidget(selector(theme, QStringLiteral("Output"), m_outputChoice, outputs));
    m_digitalCoverRow = switchLine(theme, QStringLiteral("include-digital-cover"), QStringLiteral("Include digital cover page"),
                                   QStringLiteral("Off by default; enable only when the recipient requests it."), outputs);
    bindSwitch(m_digitalCoverRow, &BookExportDialog::m_digitalCover);
    outputColumn->addWidget(m_digitalCoverRow);
    form->addWidget(outputs);

    auto* trim = new QWidget(m_form);
    QVBoxLayout* trimColumn = columnIn(trim, 10);
    m_pageSizeChoice = dropdown(theme, QStringLiteral("exportTrimSize"), trim);
    m_pageSizeChoice->setPlaceholderText(QStringLiteral("Select trim size"));
    for (TrimSize size : kTrimSizes) m_pageSizeChoice->addItem(trimSizeLabel(size));
    connect(m_pageSizeChoice, &QComboBox::activated, this, [this](int index) {
      if (index >= 0 && index < int(kTrimSizes.size())) m_pageSize = kTrimSizes[std::size_t(index)];
      render();
    });
    trimColumn->addWidget(selector(theme, QStringLiteral("Trim Size"), m_pageSizeChoice, trim));
    m_printLayoutRow = switchLine(theme, QStringLiteral("print-layout"),
                                  QStringLiteral("Print-book layout (gutter margins, running headers, outer page numbers, "
                                                 "roman front matter)"),
                                  QString(), trim);
    m_printLayoutRow->label()->setWordWrap(true);
    m_printLayoutRow->label()->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 400; color: %2;")
                                                 .arg(theme.scaled(12))
                                                 .arg(cssColor(theme.inkBlack, 0.8)));
    bindSwitch(m_printLayoutRow, &BookExportDialog::m_printLayout);
    trimColumn->addWidget(m_printLayoutRow);
    form->addWidget(trim);
  }
  if (kind == BookExportKind::docx) {
    m_pageSizeChoice = dropdown(theme, QStringLiteral("exportPageSize"), m_form);
    m_pageSizeChoice->setPlaceholderText(QStringLiteral("Select page size"));
    m_pageSizeChoice->addItem(QStringLiteral("US Letter"));
    m_pageSizeChoice->addItem(QStringLiteral("A4"));
    connect(m_pageSizeChoice, &QComboBox::activated, this, [this](int index) {
      // Row 1 is A4 and anything else counts as US Letter, the same mapping render uses in the
      // other direction.
      m_pageSize = index == 1 ? TrimSize::a4 : TrimSize::letter;
      render();
    });
    form->addWidget(selector(theme, QStringLiteral("Page Size"), m_pageSizeChoice, m_form));
  }
  m_themeChoice = dropdown(theme, QStringLiteral("exportTheme"), m_form);
  m_themeChoice->setPlaceholderText(QStringLiteral("Select a formatting theme"));
  connect(m_themeChoice, &QComboBox::activated, this, [this](int index) {
    // The key is stored with the row, so the shown label, with or without " (saved)", plays no
    // part in finding the theme. A row without data leaves the stored key alone. followThemeTrim
    // then puts the trim size back to the theme's, which replaces a size picked by hand earlier.
    const QVariant key = m_themeChoice->itemData(index);
    if (key.isValid()) m_themeKey = key.toString();
    followThemeTrim();
    render();
  });
  form->addWidget(selector(theme, QStringLiteral("Formatting Theme"), m_themeChoice, m_form));

  m_matter = new QWidget(m_form);
  auto* matter = new QVBoxLayout(m_matter);
  matter->setContentsMargins(0, 6, 0, 0);
  matter->setSpacing(4);
  matter->addWidget(new DialogSectionLabel(theme, QStringLiteral("FRONT MATTER"), m_matter));
  m_pagesRing = new BusyRing(theme.accent, 18, 2, m_matter);
  matter->addWidget(m_pagesRing, 0, Qt::AlignLeft);
  m_noPages = new QLabel(QStringLiteral("No front matter pages configured for this book."), m_matter);
  m_noPages->setProperty("textRole", QStringLiteral("bodyMedium"));
  matter->addWidget(m_noPages);
  // Starts empty; renderPages fills it with one row per page and replaces the rows at each redraw,
  // while the ring and the empty text above it stay and are only shown or hidden.
  m_pageColumn = new QVBoxLayout;
  m_pageColumn->setSpacing(0);
  matter->addLayout(m_pageColumn);
  form->addWidget(m_matter);

  if (kind == BookExportKind::epub) {
    m_note = new QFrame(m_form);
    m_note->setObjectName(QStringLiteral("pageNumberNote"));
    m_note->setAttribute(Qt::WA_StyledBackground, true);
    m_note->setStyleSheet(QStringLiteral("QFrame#pageNumberNote { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                         "QFrame#pageNumberNote QLabel { background: transparent; border: none; }")
                              .arg(cssColor(theme.info, 0.08), cssColor(theme.info, 0.25)));
    auto* row = new QHBoxLayout(m_note);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto* icon = new QLabel(m_note);
    icon->setPixmap(materialIconPixmap(QStringLiteral("info"), theme.info, 18, IconStyle::outlined,
                                       devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(QStringLiteral("Page numbers are not included in EPUB files. E-readers calculate pages "
                                           "automatically based on the reader's chosen font size and screen dimensions."),
                            m_note);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    form->addWidget(m_note);
  }

  m_progress = new ImportProgressView(theme, content(), QStringLiteral("Exporting…"));
  m_progress->hide();
  column->addWidget(m_progress);

  // The watcher has to exist before the first render, because render reads the project and the
  // saved formats through it and so subscribes to them. A later change in either runs render
  // again.
  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { render(); });
  render();
  // After the first frame, the first book is chosen as if the author had picked it.
  QTimer::singleShot(0, this, [this] { chooseFirstBook(); });
}

// Does nothing when the project has not loaded, has no books, or a book has been chosen already.
// In the first case render still fills the dropdown when the project arrives, and the author picks
// from it.
void BookExportDialog::chooseFirstBook() {
  const auto& loaded = m_ref->read(initialLoadProvider);
  const std::optional<Project> project = loaded.hasValue() ? *loaded.value : std::nullopt;
  if (!m_book && project && project->books && !project->books->empty()) chooseBook(project->books->front());
}

void BookExportDialog::followThemeTrim() {
  using namespace book_export_dialog;
  // A print file is made at the size the book is designed for, its cover too: the trim starts at the
  // theme's own, and the author can still pick another. The Word file offers only its two page sizes.
  if (m_kind == BookExportKind::docx) return;
  const TrimSize trim = resolveThemeSpec(m_themeKey, book_export_dialog::savedFormats(*m_ref)).trimSize;
  // A theme may name a trim size the dialog does not offer. Then m_pageSize keeps its earlier
  // value, so that the dropdown always has a row for it. For EPUB the value has no effect, since
  // _export sets a trim size only for the other two kinds.
  if (std::find(kTrimSizes.begin(), kTrimSizes.end(), trim) != kTrimSizes.end()) m_pageSize = trim;
}

// Clears everything that belonged to the former book before loading starts: the draft, the pages
// and the ticks. With no draft, Export is disabled. The theme goes to the book's default and the
// trim follows it, while target and output stay as chosen. During an export the call is ignored.
void BookExportDialog::chooseBook(const Book& book) {
  if (m_exporting) return;
  m_book = book;
  m_draft.reset();
  m_themeKey = defaultThemeKey(book, book_export_dialog::savedFormats(*m_ref));
  followThemeTrim();
  m_pages.clear();
  m_included.clear();
  m_loadingPages = true;
  render();
  // Nobody waits for this coroutine: it runs to its first wait, then returns here and finishes
  // later from the event loop. The state above must be complete by now, since the reply is
  // compared with m_book.
  _loadPages(this, m_ref, book);
}

QCoro::Task<void> BookExportDialog::_loadPages(QPointer<BookExportDialog> self, state::SharedRef ref, Book book) {
  // The first active draft wins, else the first in the list: with A, B (active) and C (active) it
  // is B, with none active it is A. A book without drafts leaves this empty.
  std::optional<Draft> preselected;
  if (book.drafts) {
    for (const Draft& d : *book.drafts)
      if (d.isActive && !preselected) preselected = d;
    if (!preselected && !book.drafts->empty()) preselected = book.drafts->front();
  }
  std::optional<std::vector<FrontMatterPage>> pages;
  try {
    QCoro::Task<std::vector<FrontMatterPage>> loading = ref->read(serverClientProvider)->frontMatter.getPagesForBook(book.id);
    pages = co_await std::move(loading);
  } catch (...) {
  }
  // A reply for a book no longer chosen is dropped: its draft and pages belong to another book.
  if (!self || self->isFinished() || !self->m_book || self->m_book->id != book.id) co_return;
  self->m_loadingPages = false;
  if (pages) {
    // A stable sort keeps pages with equal sortOrder in the order the server sent them, so their
    // rows do not swap places between loads. This order also becomes the page order in the
    // exported file.
    std::stable_sort(pages->begin(), pages->end(),
                     [](const FrontMatterPage& a, const FrontMatterPage& b) { return a.sortOrder < b.sortOrder; });
    // The preselected draft is applied only together with the pages. Until then Export stays
    // disabled unless the author picks a draft by hand.
    self->m_draft = preselected;
    // The ticks start from each page's own enabled flag and live in m_included from here on;
    // changing them affects this export only. The ids have to be collected before the list is
    // moved away below.
    for (const FrontMatterPage& page : *pages)
      if (page.isEnabled) self->m_included.insert(page.id.toString());
    self->m_pages = std::move(*pages);
  }
  self->render();
}

// A target other than submissions has no manuscript: its digital cover goes and the manuscript output
// becomes the interior. Back at submissions the output stays as it is.
void BookExportDialog::chooseTarget(PublishingTarget target) {
  m_target = target;
  if (m_kind == BookExportKind::pdf && target != PublishingTarget::submission) {
    m_digitalCover = false;
    if (m_output == ProsePdfOutput::standard) m_output = ProsePdfOutput::interior;
  }
  render();
}

void BookExportDialog::setIncluded(const QString& pageId, bool included) {
  if (included) m_included.insert(pageId);
  else m_included.erase(pageId);
  render();
}

// Redraws every control from the members and the watched providers, and may be called at any time
// and repeatedly. Handlers only change a member and call this, so no widget holds a choice of its
// own. It ends with refit, because hiding or showing parts changes the height of the card.
void BookExportDialog::render() {
  using namespace book_export_dialog;
  const auto& loaded = m_watcher->watch(initialLoadProvider);
  const std::optional<Project> project = loaded.hasValue() ? *loaded.value : std::nullopt;
  m_books = project && project->books ? *project->books : std::vector<Book>{};
  const std::vector<BookFormat>& formats = m_watcher->watch(bookFormatsProvider);

  m_bookChoice->clear();
  m_bookChoice->setPlaceholderText(m_books.empty() ? QStringLiteral("No books in this project") : QStringLiteral("Select a book"));
  // An index of -1 means no selection, and the box then shows its placeholder. It stays so when no
  // book is chosen or when the chosen one is no longer in the project; m_book itself is not
  // cleared.
  int bookIndex = -1;
  for (const Book& b : m_books) {
    m_bookChoice->addItem(b.title);
    if (m_book && b.id == m_book->id) bookIndex = m_bookChoice->count() - 1;
  }
  m_bookChoice->setCurrentIndex(bookIndex);
  m_bookChoice->setEnabled(!m_books.empty());

  m_draftChoice->clear();
  m_draftChoice->setPlaceholderText(m_book ? QStringLiteral("Select a draft") : QStringLiteral("Select a book first"));
  int draftIndex = -1;
  if (m_book && m_book->drafts) {
    for (const Draft& d : *m_book->drafts) {
      m_draftChoice->addItem(d.isActive ? d.name + QStringLiteral(" (Active)") : d.name);
      if (m_draft && d.id == m_draft->id) draftIndex = m_draftChoice->count() - 1;
    }
  }
  m_draftChoice->setCurrentIndex(draftIndex);
  m_draftChoice->setEnabled(m_book.has_value());

  // The distance from the start of the array is the row: self-publishing is third in kTargets and
  // gives 2.
  m_targetChoice->setCurrentIndex(int(std::find(kTargets.begin(), kTargets.end(), m_target) - kTargets.begin()));
  if (m_kind == BookExportKind::docx) m_pageSizeChoice->setCurrentIndex(m_pageSize == TrimSize::a4 ? 1 : 0);
  if (m_kind == BookExportKind::pdf) {
    m_pageSizeChoice->setCurrentIndex(int(std::find(kTrimSizes.begin(), kTrimSizes.end(), m_pageSize) - kTrimSizes.begin()));
    const std::vector<ProsePdfOutput> offered = outputsFor(m_target);
    m_outputChoice->clear();
    for (ProsePdfOutput o : offered) m_outputChoice->addItem(prosePdfOutputLabel(o));
    m_outputChoice->setCurrentIndex(int(std::find(offered.begin(), offered.end(), m_output) - offered.begin()));
    // The digital cover is offered only for a manuscript going out as a submission. Switching to
    // another output hides the line but keeps the tick for a return; _export reads the flag only
    // in its manuscript branch, so a hidden tick has no effect.
    m_digitalCoverRow->setVisible(m_target == PublishingTarget::submission && m_output == ProsePdfOutput::standard);
    // Setting a box from code sends toggled, which would run the handler from bindSwitch in the
    // middle of a redraw. The blocker holds that signal back until the end of this block, and the
    // second one does the same for the layout line.
    const QSignalBlocker quiet(m_digitalCoverRow->box());
    m_digitalCoverRow->box()->setChecked(m_digitalCover);
    const QSignalBlocker quietLayout(m_printLayoutRow->box());
    m_printLayoutRow->box()->setChecked(m_printLayout);
    m_export->setText(textsFor(m_kind, m_output).primary);
  }

  // A stored key no longer offered (a deleted saved theme) shows the first choice and stays stored.
  m_themeChoice->clear();
  int themeIndex = 0;
  for (const ThemeChoice& choice : themeChoices(formats)) {
    m_themeChoice->addItem(choice.isSaved ? choice.label + QStringLiteral(" (saved)") : choice.label, choice.key);
    if (choice.key == m_themeKey) themeIndex = m_themeChoice->count() - 1;
  }
  m_themeChoice->setCurrentIndex(themeIndex);

  m_form->setVisible(!m_exporting);
  m_progress->setVisible(m_exporting);
  m_cancel->setVisible(!m_exporting);
  m_export->setVisible(!m_exporting);
  // A book alone is not enough: chooseBook clears the draft, so the button goes grey at each
  // change of book until a draft is set again.
  m_export->setEnabled(m_book && m_draft && !m_exporting);
  m_matter->setVisible(m_book.has_value());
  if (m_note) m_note->setVisible(m_book.has_value());
  renderPages();
  refit();
}

// Rebuilds the rows from m_pages and m_included instead of updating them, since a tick also
// changes the colours of its icon and label. While the pages load only the ring is shown, and the
// empty text waits until loading is over.
void BookExportDialog::renderPages() {
  const Theme& theme = themeOf(m_ref);
  using namespace book_export_dialog;
  m_pagesRing->setVisible(m_loadingPages);
  m_noPages->setVisible(!m_loadingPages && m_pages.empty());
  // This can run inside the toggled signal of one of these rows, by way of setIncluded and render.
  // Deleting that row at once would destroy the sender during its own signal, so deletion is left
  // to the event loop.
  for (CheckRow* row : m_pageRows) row->deleteLater();
  m_pageRows.clear();
  if (m_loadingPages) return;
  for (const FrontMatterPage& page : m_pages) {
    const QString id = page.id.toString();
    const bool on = m_included.count(id) > 0;
    auto* row = new CheckRow(theme, pageIcon(page.pageType), pageTitle(page), QString(), m_matter);
    // Set before the signal is connected below. In the other order, each ticked row would call
    // setIncluded and render again while the rows are still being built.
    row->box()->setChecked(on);
    QColor iconColor = theme.softInk;
    iconColor.setAlphaF(on ? 0.6f : 0.3f);
    row->iconLabel()->setPixmap(materialIconPixmap(pageIcon(page.pageType), iconColor, 15, IconStyle::outlined,
                                                   devicePixelRatioF()));
    row->label()->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 400; color: %2;")
                                    .arg(theme.scaled(13))
                                    .arg(on ? cssColor(theme.inkBlack, 0.85) : cssColor(theme.softInk, 0.4)));
    // The id is captured by value and not as a reference to the page, because m_pages is replaced
    // when another book is chosen.
    connect(row->box(), &QCheckBox::toggled, this, [this, id](bool checked) { setIncluded(id, checked); });
    m_pageColumn->addWidget(row);
    m_pageRows.push_back(row);
  }
}

// The card follows its content as the views change.
void BookExportDialog::refit() {
  // The cast gives null when the parent is missing or is no DialogHost, as can happen during the
  // render in the constructor, and then nothing is done. Only the top dialog asks for a new
  // layout.
  if (auto* host = qobject_cast<DialogHost*>(parentWidget()); host && host->topDialog() == this) host->relayout();
}

void BookExportDialog::fitTo(const QSize& window) {
  // Tells the base that the window is at most 650 high, 500 for the body and 150 for the rest. In
  // a window 1080 high the base sees 650, in one 600 high it sees 600.
  QuorvantaDialog::fitTo(QSize(window.width(), qMin(window.height(), book_export_dialog::kMaxBodyHeight + 150)));
}

// The flag is set before the coroutine starts, so a second click returns at the guard. The status
// text goes in before render, so the progress view never appears with an old line.
void BookExportDialog::startExport() {
  if (!m_book || !m_draft || m_exporting) return;
  m_exporting = true;
  m_progress->setStatus(QStringLiteral("Loading chapters…"));
  render();
  _export(this, m_ref);
}

// Does the whole export, from loading chapters to the saved file. It leaves in one of three ways:
// the dialog was closed and it stops silently, the file was written and the dialog closes, or the
// form comes back with all choices kept. Each of the last paths must clear m_exporting, or the
// form would stay hidden.
QCoro::Task<void> BookExportDialog::_export(QPointer<BookExportDialog> self, state::SharedRef ref) {
  using namespace book_export_dialog;
  // All choices are copied before the first wait. The dialog may be gone after any co_await, and
  // reading its members then would be invalid; the copies also keep the export consistent from
  // start to end.
  const BookExportKind kind = self->m_kind;
  const ProsePdfOutput output = self->m_output;
  const bool withDigitalCover = self->m_digitalCover;
  const bool printLayout = self->m_printLayout;
  const KindTexts texts = textsFor(kind, output);
  const Book book = *self->m_book;
  const Draft draft = *self->m_draft;
  const QString themeKey = self->m_themeKey;
  const PublishingTarget target = self->m_target;
  const TrimSize pageSize = self->m_pageSize;
  // Goes through m_pages and not through m_included, since the set says only which pages are
  // wanted while the list carries their sorted order.
  std::vector<FrontMatterPage> includedPages;
  for (const FrontMatterPage& page : self->m_pages)
    if (self->m_included.count(page.id.toString())) includedPages.push_back(page);
  // Taken while the dialog is surely alive. The success message appears after the dialog has
  // closed and needs a widget that outlasts it.
  const QPointer<QWidget> window = self->window();
  // Holds its own QPointer, so it can be handed to the print exporter and called late: once the
  // dialog is gone or finished, a call does nothing.
  const auto progress = [self](const QString& text) {
    if (self && !self->isFinished()) self->m_progress->setStatus(text);
  };
  const auto open = [self] { return self && !self->isFinished(); };
  try {
    Client* client = ref->read(serverClientProvider);
    QCoro::Task<std::vector<Chapter>> loading = client->projects.getChaptersAndScenesForDraft(draft.id);
    const std::vector<Chapter> chapters = co_await std::move(loading);
    if (!open()) co_return;
    // Counted up front so the status can show a fixed total. Chapters with 3 scenes, no scene list
    // and 2 scenes give 5, and the text runs from 0 / 5 to 5 / 5.
    int total = 0;
    for (const Chapter& c : chapters) total += c.scenes ? int(c.scenes->size()) : 0;
    progress(QStringLiteral("Loading scene content (0 / %1)…").arg(total));
    DocxGenerator::SceneDeltas contents;
    int count = 0;
    for (const Chapter& c : chapters) {
      if (!c.scenes) continue;
      for (const Scene& scene : *c.scenes) {
        QCoro::Task<std::optional<QString>> reading = client->projects.getSceneContent(scene.id);
        // The scenes are fetched one after the other. A scene without content still gets an entry,
        // holding no text, and still counts towards the progress.
        contents[scene.id] = co_await std::move(reading);
        ++count;
        progress(QStringLiteral("Loading scene content (%1 / %2)…").arg(count).arg(total));
      }
    }
    if (!open()) co_return;

    const std::shared_ptr<HttpGetService> http = ref->read(httpGetServiceProvider);
    QByteArray cover;
    bool madeCover = false;  // no cover of the author's: the studio's own, with the title and author on it
    if (kind == BookExportKind::epub) {
      progress(QStringLiteral("Preparing cover…"));
      if (const std::optional<QString> url = coverImageUrl(book.frontCoverPath)) {
        try {
          QCoro::Task<QByteArray> downloading = downloadCover(http, *url);
          cover = co_await std::move(downloading);
        } catch (...) {
          if (self && !self->isFinished())
            SnackBarHost::showMessage(self, QStringLiteral("Cover image could not be downloaded (") + describeException(std::current_exception()) +
                                                QStringLiteral(") — using the default cover."));
        }
      }
      // An empty cover means that the book has none or that the download failed; only the second
      // case has told the author. Both lead to a cover made from title and author further down.
      madeCover = cover.isEmpty();
      if (!open()) co_return;
    }

    // An EPUB keeps the theme's trim size, while PDF and DOCX take the size from the dialog.
    FormatSpecChanges changes;
    changes.lineHeight = publishingTargetLineHeight(target);
    if (kind != BookExportKind::epub) changes.trimSize = pageSize;
    // The format is built in layers, where a later one wins: first the theme, then line height and
    // page size, then the print layout if it is switched on. The ornament is fetched after that,
    // because it depends on the finished format.
    FormatSpec format = resolveThemeSpec(themeKey, savedFormats(*ref)).copyWith(changes);
    if (kind == BookExportKind::pdf && printLayout) format = format.copyWith(printBookLayout());
    QCoro::Task<std::optional<QByteArray>> fetching = sceneBreakOrnament(http, format);
    const std::optional<QByteArray> ornamentBytes = co_await std::move(fetching);
    if (!open()) co_return;

    const std::optional<AuthorProfile> author = appContextAuthor(*ref);
    const std::optional<QString> authorName = author ? std::optional<QString>(author->penName) : std::nullopt;
    const std::vector<BookPart> parts = draft.parts ? *draft.parts : std::vector<BookPart>{};
    QString safeTitle = fileNameSafeTitle(book.title);
    if (safeTitle.isEmpty()) safeTitle = QStringLiteral("book");  // never the hidden ".docx"
    QString fileName = safeTitle + u'.' + texts.extension;
    // The made cover's title in the book's heading font, its author in the body font; Qt's own font
    // when those cannot be loaded (the cover still names the book).
    std::optional<std::pair<QFont, QFont>> coverFonts;
    if (madeCover) {
      // The pair starts with default fonts and is filled one by one. If the heading font loads and
      // the body font does not, the cover keeps the first and uses the default for the author.
      // Only Error is swallowed here; other exceptions end the export.
      std::pair<QFont, QFont> fonts{QFont(), QFont()};
      try {
        QCoro::Task<std::shared_ptr<const PdfFont>> heading =
            PdfFontCache::font(RootBundleFontLoader::shared(), format.headingFont.boldFile);
        fonts.first = (co_await std::move(heading))->qtFont(12);
        QCoro::Task<std::shared_ptr<const PdfFont>> body =
            PdfFontCache::font(RootBundleFontLoader::shared(), format.bodyFont.italicFile);
        fonts.second = (co_await std::move(body))->qtFont(12);
      } catch (const Error&) {
      }
      if (!open()) co_return;
      coverFonts = fonts;
    }
    Generated generated;
    // From here the three ways part: the manuscript comes from PdfGenerator, the other PDF outputs
    // go through the print exporter and a preview, and DOCX and EPUB are made on a worker. The
    // first two let exceptions reach the outer catch directly.
    if (kind == BookExportKind::pdf && output == ProsePdfOutput::standard) {
      progress(texts.generating);
      std::optional<QByteArray> coverImage;
      if (withDigitalCover) {
        QCoro::Task<QByteArray> downloading = digitalCover(http, book);
        coverImage = co_await std::move(downloading);
        if (!open()) co_return;
      }
      // The fonts load here; the layout and the writing run on a worker.
      QCoro::Task<ProsePdfResult> writing =
          PdfGenerator::generateResult(RootBundleFontLoader::shared(), authorName, book, chapters, format, includedPages,
                                       withDigitalCover, parts, ornamentBytes, contents, coverImage);
      ProsePdfResult written = co_await std::move(writing);
      generated.bytes = std::move(written.bytes);
      generated.notes = std::move(written.notes);
    } else if (kind == BookExportKind::pdf) {
      ProseInteriorInput input{book,  draft, chapters,      contents,  includedPages,
                               parts, format, ornamentBytes, authorName};
      const std::shared_ptr<PrintFilesExporter> exporter = ref->read(printFilesExporterProvider);
      QCoro::Task<PrintFiles> making = exporter->generate(ref, std::move(input), printTargetOf(output), progress);
      const PrintFiles files = co_await std::move(making);
      if (!open()) co_return;
      // The files are finished before the author sees them, and the export waits here for the
      // answer. Saying no skips the save picker altogether.
      QCoro::Task<bool> previewing = ProsePrintPreviewDialog::show(themeOf(ref), self, files, printTargetOf(output));
      const bool save = co_await std::move(previewing);
      if (!open()) co_return;
      if (!save) {
        // Back to the settings with everything kept; nothing saved, nothing said.
        self->m_exporting = false;
        self->m_progress->setStatus(std::nullopt);
        self->render();
        co_return;
      }
      switch (output) {
        case ProsePdfOutput::cover:
          // The file names get a suffix per output, so that for the title "book" the cover becomes
          // book-cover.pdf and the interior book-interior.pdf and neither replaces the other. The
          // cover goes without notes; interior and package pass theirs on to the success message.
          generated.bytes = files.coverPdf;
          fileName = safeTitle + QStringLiteral("-cover.pdf");
          break;
        case ProsePdfOutput::package:
          generated.bytes = files.packageZip;
          generated.notes = files.notes;
          fileName = safeTitle + QStringLiteral("-print-package.zip");
          break;
        default:
          generated.bytes = files.interiorPdf;
          generated.notes = files.notes;
          fileName = safeTitle + QStringLiteral("-interior.pdf");
      }
    } else {
      progress(texts.generating);
      // Fetched here because the worker must not touch `ref`. The lambda captures its values by
      // copy and has no need of the dialog, so it can finish even if the dialog closes meanwhile.
      const Clock* clock = ref->read(clockProvider);
      // Generated on a worker: a long book never holds up the window.
      QFuture<Generated> generating = QtConcurrent::run([=]() -> Generated {
        // No exception leaves the worker: it is turned into text, and the line after the wait
        // throws it again as an Error on the dialog's side.
        try {
          if (kind == BookExportKind::docx)
            return {DocxGenerator::generate(authorName, book, chapters, format, includedPages, parts, ornamentBytes, contents), {}};
          // coverFonts is set exactly when madeCover was true, so this chooses between a cover
          // drawn from title and author and the downloaded bytes.
          const QByteArray coverBytes =
              coverFonts ? titledCoverPng(QImage(), book.title, authorName, coverFonts->first, coverFonts->second) : cover;
          return {EpubGenerator::generate(authorName, book, chapters, coverBytes, format, includedPages, parts,
                                          ornamentBytes, contents, *clock),
                  {}};
        } catch (...) {
          return {std::nullopt, describeException(std::current_exception())};
        }
      });
      // Waiting on the future gives the event loop back its turn, so the progress view stays alive
      // while the worker writes; the code below then continues on the dialog's thread.
      generated = co_await generating;
      if (!generated.bytes) throw Error(generated.error);
    }
    if (!open()) co_return;

    const std::shared_ptr<FilePicker> picker = ref->read(filePickerProvider);
    QCoro::Task<QString> saving = picker->saveFile(self, texts.saveTitle, fileName, texts.extension);
    const QString path = co_await std::move(saving);
    // An empty path means the author left the save picker without a file. That is not an error:
    // control falls out of the try to the last lines, which bring the form back without a message.
    if (!path.isEmpty()) {
      writeWholeFile(path, *generated.bytes);
      if (!open()) co_return;
      // The event is sent only after the file has been written, and before the dialog closes, so a
      // cancelled or failed export announces nothing.
      if (kind == BookExportKind::docx) AppEvent::fire(*ref, std::make_shared<DocxExportedEvent>(book.title, draft.name));
      else if (kind == BookExportKind::epub) AppEvent::fire(*ref, std::make_shared<EpubExportedEvent>(book.title, draft.name));
      else AppEvent::fire(*ref, std::make_shared<PdfExportedEvent>(book.title, draft.name));
      self->closeWith(QVariant(true));
      if (window) {
        // What the file lacks is said with the success, and shown long enough to be read.
        QString message = QStringLiteral("Exported \"%1\" successfully.").arg(QFileInfo(path).fileName());
        for (const QString& note : generated.notes) message += u' ' + note;
        SnackBarHost::showMessage(window, message,
                                  generated.notes.isEmpty() ? SnackBarHost::kDefaultDuration : std::chrono::seconds(8));
      }
      co_return;
    }
  } catch (...) {
    // A failure after the dialog was closed is not reported at all. Otherwise the form returns
    // first, with the choices intact for another try, and the message follows on top of it.
    if (!open()) co_return;
    self->m_exporting = false;
    self->m_progress->setStatus(std::nullopt);
    self->render();
    try {
      // Throws the exception being handled once more, only to sort it by type: NotAvailableError
      // shows its own message plainly, everything else gets the "Export failed: " wording and the
      // error style.
      throw;
    } catch (const NotAvailableError& missing) {
      SnackBarHost::showMessage(self, missing.message());  // what this version lacks, not a failure
    } catch (...) {
      SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Export failed: "), std::current_exception()),
                                SnackBarHost::kDefaultDuration, QStringLiteral("error"));
    }
    co_return;
  }
  // Reached only when the save picker gave no path, since the other ways out return earlier.
  if (!open()) co_return;
  self->m_exporting = false;
  self->m_progress->setStatus(std::nullopt);
  self->render();
}

// Finishes when the dialog closes, not when it opens, so a caller can wait for the end. The result
// is dropped: callers do not learn whether a file was saved. Without an anchor no dialog is made.
QCoro::Task<void> BookExportDialog::show(QWidget* anchor, state::SharedRef ref, BookExportKind kind) {
  if (!anchor) co_return;
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, new BookExportDialog(std::move(ref), kind));
  co_await std::move(shown);
}

}  // namespace qv

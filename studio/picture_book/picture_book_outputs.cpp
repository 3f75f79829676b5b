/*
 * Runs the picture book's PDF and EPUB outputs and its accessibility audit as coroutines, and
 * holds the menus and the object that start them. An output saves the book first, downloads the
 * pictures in use, checks the book on a worker thread, asks about the findings, generates the file
 * and then hands it to the preview and saving step; a preview takes the same path with
 * `allowExport` false. The studio can close during any wait, so the flows reach it through an
 * adapter with weak pointers and ask again whether it is open. What they gather is a shared,
 * constant snapshot, which worker threads can read while the studio goes on.
 */
#include "studio/picture_book/picture_book_outputs.h"

#include "export/fixed_layout/fixed_layout_page_painter.h"
#include "export/fixed_layout/picture_book_epub_generator.h"
#include "export/fixed_layout/picture_book_pdf_generator.h"
#include "export/worker_task.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/snack_bar_host.h"
#include "studio/fixed_layout_export/fixed_layout_export_dialogs.h"
#include "studio/fixed_layout_export/fixed_layout_studio_answers.h"
#include "studio/fixed_layout_export/print_cover_flows.h"
#include "studio/picture_book/picture_book_studio_state.h"
#include "studio/providers/app_context_author.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QMenu>
#include <QWidget>

namespace qv {

namespace picture_book_outputs {
namespace {

// The open studio as the flows see it; once the state or the frame is gone it is closed.
class StudioForOutputs : public PictureBookOutputStudio {
 public:
  StudioForOutputs(PictureBookStudioState* state, QWidget* anchor, QPointer<AvatarImageLoader> pictures,
                   std::shared_ptr<FilePicker> files)
      : m_state(state), m_anchor(anchor), m_pictures(std::move(pictures)), m_files(std::move(files)) {}
  // Both the state and the anchor must be alive: the flows read the book from one and open their
  // dialogs on the other.
  bool isOpen() const override { return m_state && m_anchor; }
  QWidget* anchor() const override { return m_anchor; }
  bool isDirty() const override { return m_state && m_state->dirty(); }
  QCoro::Task<void> save() override {
    // A closed studio still has to return a task that can be awaited. The lambda captures nothing,
    // so its coroutine does not depend on the temporary lambda object.
    if (!m_state) return []() -> QCoro::Task<void> { co_return; }();
    return m_state->_save();
  }
  void setExporting(bool exporting) override {
    if (m_state) m_state->setExporting(exporting);
  }
  void setStatus(std::optional<QString> status) override {
    if (m_state) m_state->setStatus(std::move(status));
  }
  void showMessage(const QString& text) override {
    if (m_anchor) SnackBarHost::showMessage(m_anchor, text);
  }
  // With the state gone this is an empty book and not an error, so a flow has to check isOpen()
  // after a wait before it trusts what it reads here.
  PictureBookDocument document() const override { return m_state ? m_state->document() : PictureBookDocument{}; }
  std::vector<PictureBookSpread> spreads() const override { return m_state ? m_state->spreads() : PictureBookSpreads{}; }
  void changeDocument(PictureBookDocument document) override {
    if (m_state) m_state->applyDocumentSettings(std::move(document));
  }
  std::vector<IllustrationAsset> assets() const override {
    return m_state ? m_state->assets() : std::vector<IllustrationAsset>{};
  }
  void selectPreflightIssue(const PictureBookPreflightIssue& issue) override {
    if (m_state) m_state->_selectPreflightIssue(issue);
  }
  AvatarImageLoader* pictureLoader() const override { return m_pictures; }
  // The fallback lets a caller build a dialog's theme even when the state has gone.
  Theme theme() const override { return m_state ? themeOf(m_state->ref()) : Theme::classic(); }
  // The illustration panel's upload: the picture joins the project's illustrations on the server.
  ArtworkUpload artworkUpload() const override { return fixed_layout_flow::artworkUploadOf(m_state); }
  std::shared_ptr<FilePicker> artworkPicker() const override { return m_files; }
  std::optional<QString> authorName() const override { return fixed_layout_flow::authorNameOf(m_state); }
  std::shared_ptr<void> followChanges(std::function<void()> changed) override {
    return fixed_layout_flow::followChangesOf(m_state, std::move(changed));
  }

 private:
  // A QPointer becomes null when its object is destroyed. That is what lets this adapter, kept
  // alive by a running flow, outlast the studio it speaks for.
  QPointer<PictureBookStudioState> m_state;
  QPointer<QWidget> m_anchor;
  QPointer<AvatarImageLoader> m_pictures;
  std::shared_ptr<FilePicker> m_files;
};

// The studio's book with the bytes of the pictures it shows; every illustration of the project is
// there by its id (a later one with the same id replacing an earlier), the others without bytes.
// None when the studio closed during the downloads.
QCoro::Task<std::optional<PictureBookOutputSources>> outputSources(std::shared_ptr<PictureBookOutputStudio> studio,
                                                                   std::shared_ptr<HttpGetService> http) {
  // Held as a local copy across the wait, so the ids fetched and the records stored below come
  // from the same list even if the studio's illustrations change meanwhile.
  const std::vector<IllustrationAsset> assets = studio->assets();
  // Drafts and rejected candidates stay unfetched: the writer packages every picture that has bytes.
  QCoro::Task<QHash<QString, QByteArray>> fetching =
      downloadIllustrationBytes(std::move(http), assets, pictureBookShownAssetIds(studio->document(), studio->spreads()));
  QHash<QString, QByteArray> bytes = co_await std::move(fetching);
  // Without this check a studio closed during the downloads would yield an empty book, which would
  // then be checked and exported as if it were real.
  if (!studio->isOpen()) co_return std::nullopt;
  PictureBookOutputSources sources;
  sources.assetBytes = std::move(bytes);
  for (const IllustrationAsset& asset : assets) sources.assets.insert(asset.id.toString(), asset);
  sources.document = studio->document();
  // The credited creator is written into the snapshot only; the studio's own document keeps its
  // field as it is. The file name, the checks and the generators all work from this snapshot.
  sources.document.creator = fixed_layout_flow::creditedCreator(sources.document.creator, *studio);
  sources.spreads = studio->spreads();
  co_return sources;
}

// Asks about the findings (none: go on). A clicked finding takes the studio to it and stops.
QCoro::Task<bool> confirmIssues(std::shared_ptr<PictureBookOutputStudio> studio,
                                std::vector<PictureBookPreflightIssue> issues, bool allowExport, bool epub) {
  // No findings means no dialog, so this answer comes before the check for an open studio; the
  // steps that follow have to look at the studio themselves.
  if (issues.empty()) co_return true;
  if (!studio->isOpen()) co_return false;
  QCoro::Task<PictureBookIssuesAnswer> asking =
      askAboutPictureBookIssues(studio->anchor(), studio->theme(), std::move(issues), allowExport, epub);
  const PictureBookIssuesAnswer answer = co_await std::move(asking);
  // Choosing a finding counts as not going on, whatever `onward` says. The studio may have closed
  // while the dialog was up, so it is asked again before the selection moves.
  if (answer.selected) {
    if (studio->isOpen()) studio->selectPreflightIssue(*answer.selected);
    co_return false;
  }
  co_return answer.onward;
}

// The book fetched and checked, the print checks or (`epub`) the e-book's, off the UI thread (they
// decode every placed picture); none when the studio closed or the author did not go on.
QCoro::Task<std::shared_ptr<const PictureBookOutputSources>> checkedSources(
    std::shared_ptr<PictureBookOutputStudio> studio, std::shared_ptr<HttpGetService> http, bool allowExport, bool epub) {
  QCoro::Task<std::optional<PictureBookOutputSources>> gathering = outputSources(studio, std::move(http));
  std::optional<PictureBookOutputSources> gathered = co_await std::move(gathering);
  // A null pointer is the one sign for every early end here: a studio closed during the downloads,
  // a finding chosen, or an author who stopped. Callers then leave without a message.
  if (!gathered) co_return std::shared_ptr<const PictureBookOutputSources>();
  // From here on the sources are constant and shared. The worker's lambda holds its own reference,
  // so they stay alive on that thread however the coroutine ends.
  auto sources = std::make_shared<const PictureBookOutputSources>(std::move(*gathered));
  QCoro::Task<std::vector<PictureBookPreflightIssue>> checking = onWorkerThread([sources, epub] {
    return epub ? PictureBookEpubGenerator::preflight(*sources) : PictureBookPdfGenerator::preflight(*sources);
  });
  std::vector<PictureBookPreflightIssue> issues = co_await std::move(checking);
  QCoro::Task<bool> asking = confirmIssues(studio, std::move(issues), allowExport, epub);
  if (!co_await std::move(asking)) co_return std::shared_ptr<const PictureBookOutputSources>();
  co_return sources;
}

// The extension comes with its dot, since it is simply appended: ".pdf" or ".epub".
QString fileNameFor(const PictureBookDocument& document, const QString& extension) {
  return suggestedOutputFileName(document.title, QStringLiteral("picture-book")) + extension;
}

}  // namespace
}  // namespace picture_book_outputs

// Walks every image element of every spread and collects the ids in a set, so a picture placed on
// several pages is listed, and downloaded, once. Pages and spreads are not filtered, and the cover
// is added at the end.
QSet<QString> pictureBookShownAssetIds(const PictureBookDocument& document,
                                       const std::vector<PictureBookSpread>& spreads) {
  QSet<QString> ids;
  // Read as the checks read a placement, so that every placed picture the checks look for is fetched.
  for (const PictureBookSpread& spread : spreads) {
    // value_or returns a vector by value, which the range-for keeps alive for the whole loop; a
    // spread without pages simply gives no rounds. The elements below are read the same way.
    for (const PictureBookPage& page : spread.pages.value_or(std::vector<PictureBookPage>{})) {
      for (const PictureBookPageElement& element : page.elements.value_or(std::vector<PictureBookPageElement>{})) {
        if (element.type != QLatin1String("image")) continue;
        const Json payload = picture_book_output::payloadOf(element.payloadJson);
        const auto id = payload.find("assetId");
        // An element with no picture chosen has no usable id here; it is passed over and is left
        // for the checks to judge.
        if (id != payload.end() && id->is_string()) ids.insert(QString::fromStdString(id->get<std::string>()));
      }
    }
  }
  // The cover may stand on no page at all, so it has to be added separately or its bytes would be
  // missing.
  if (document.coverAssetId) ids.insert(document.coverAssetId->toString());
  return ids;
}

// Each stage can end the run: an unsuccessful save, no sources from the checks, or an exception,
// which is reported to the author. `allowExport` does not shorten the path; it goes to the dialogs
// and the saving step and picks the wording of a failure.
QCoro::Task<void> exportPictureBookPdf(std::shared_ptr<PictureBookOutputStudio> studio,
                                       FixedLayoutOutputServices services, bool allowExport) {
  using namespace fixed_layout_flow;
  using namespace picture_book_outputs;
  QCoro::Task<bool> saving = savedFirst(studio);
  if (!co_await std::move(saving)) co_return;
  // Made only after the save went through, and outside the try block, so it lasts until the
  // coroutine ends by any route and is still there while a failure is reported.
  ExportingMark mark(studio);
  try {
    QCoro::Task<std::shared_ptr<const PictureBookOutputSources>> checking =
        checkedSources(studio, services.http, allowExport, false);
    const std::shared_ptr<const PictureBookOutputSources> sources = co_await std::move(checking);
    if (!sources) co_return;
    const QString fileName = fileNameFor(sources->document, QStringLiteral(".pdf"));
    // Printers turn away interiors with crop marks: the PDF has none unless the author switches them
    // on in the preview, which renders it again.
    PrintPdfRender render = [sources, fonts = services.fonts](bool cropMarks) {
      return PictureBookPdfGenerator::generate(*sources, fonts, cropMarks);
    };
    QCoro::Task<QByteArray> generating = render(false);
    // One byte array is shared by the crop-mark option and the saving step. A new rendering put
    // into it at the preview is therefore what gets saved, so it must not be replaced by a private
    // copy.
    auto pdf = std::make_shared<QByteArray>(co_await std::move(generating));
    // The theme is captured now, while the bytes are read through the pointer only when the dialog
    // is built.
    auto preview = [pdf, render, allowExport, theme = studio->theme()](QWidget* anchor) {
      auto* dialog = new PictureBookPdfPreviewDialog(theme, *pdf, allowExport);
      offerCropMarks(dialog, render, pdf);
      return FixedLayoutPreviewDialog::show(anchor, dialog);
    };
    QCoro::Task<void> finishing =
        previewAndSave(studio, services.files, preview, allowExport,
                       OutputSaving{QStringLiteral("Save picture book PDF"), fileName, QStringLiteral("pdf"),
                                    QStringLiteral("Picture book PDF exported.")},
                       std::shared_ptr<const QByteArray>(pdf));
    co_await std::move(finishing);
  } catch (const std::exception& failure) {
    reportFailure(studio, allowExport ? QStringLiteral("Export failed: ") : QStringLiteral("Preview failed: "), failure);
  }
}

// Takes the same stages as the PDF, with the e-book's checks in place of the print ones. The
// preview offers no second rendering, so the finished bytes are passed on as a constant and need
// no shared array.
QCoro::Task<void> exportPictureBookEpub(std::shared_ptr<PictureBookOutputStudio> studio,
                                        FixedLayoutOutputServices services, bool allowExport) {
  using namespace fixed_layout_flow;
  using namespace picture_book_outputs;
  QCoro::Task<bool> saving = savedFirst(studio);
  if (!co_await std::move(saving)) co_return;
  ExportingMark mark(studio);
  try {
    QCoro::Task<std::shared_ptr<const PictureBookOutputSources>> checking =
        checkedSources(studio, services.http, allowExport, true);
    const std::shared_ptr<const PictureBookOutputSources> sources = co_await std::move(checking);
    if (!sources) co_return;
    // Both are made before the preview, in a preview too: the preview shows what would be written.
    QCoro::Task<QByteArray> generating = PictureBookEpubGenerator::generate(*sources, services.fonts, services.now());
    const QByteArray epub = co_await std::move(generating);
    // Preparing the preview also happens off the UI thread. The lambda shares ownership of the
    // sources, and the painter gets an export document of its own, with the creator that
    // outputSources() put into the snapshot.
    QCoro::Task<std::shared_ptr<const FixedLayoutPagePainter>> preparing = onWorkerThread([sources] {
      PictureBookEpubGenerator::previewHtml(*sources);
      // The pages are painted from the export document the EPUB was written from.
      return epubPagePainter(std::make_shared<const ComicBookExportDocument>(PictureBookEpubGenerator::_toExportDocument(
          *sources, sources->document.creator, sources->document.language)));
    });
    std::shared_ptr<const FixedLayoutPagePainter> painter = co_await std::move(preparing);
    const QString fileName = fileNameFor(sources->document, QStringLiteral(".epub"));
    // The painter is shared, so the dialog can go on painting pages with it independently of this
    // coroutine's local variable.
    auto preview = [painter, allowExport, theme = studio->theme()](QWidget* anchor) {
      return FixedLayoutPreviewDialog::show(anchor, new PictureBookEpubPreviewDialog(theme, painter, allowExport));
    };
    QCoro::Task<void> finishing =
        previewAndSave(studio, services.files, preview, allowExport,
                       OutputSaving{QStringLiteral("Save fixed-layout picture-book EPUB"), fileName,
                                    QStringLiteral("epub"), QStringLiteral("Picture-book EPUB exported.")},
                       epub);
    co_await std::move(finishing);
  } catch (const std::exception& failure) {
    reportFailure(studio, allowExport ? QStringLiteral("EPUB export failed: ") : QStringLiteral("EPUB preview failed: "),
                  failure);
  }
}

// Unlike the exports, the audit neither saves first nor sets the exporting mark, so it looks at
// the book as it stands in the studio, unsaved edits included. It catches nothing: an exception
// goes to whoever awaits the task.
QCoro::Task<void> showPictureBookAudit(std::shared_ptr<PictureBookOutputStudio> studio,
                                       FixedLayoutOutputServices services) {
  using namespace picture_book_outputs;
  QCoro::Task<std::optional<PictureBookOutputSources>> gathering = outputSources(studio, services.http);
  std::optional<PictureBookOutputSources> gathered = co_await std::move(gathering);
  if (!gathered) co_return;
  auto sources = std::make_shared<const PictureBookOutputSources>(std::move(*gathered));
  QCoro::Task<PictureBookAccessibilityAuditResult> auditing =
      onWorkerThread([sources] { return PictureBookAccessibilityAudit::run(*sources); });
  PictureBookAccessibilityAuditResult result = co_await std::move(auditing);
  // The audit ran on another thread while the studio stayed usable, so it may have closed since;
  // the dialog needs its anchor and theme.
  if (!studio->isOpen()) co_return;
  QCoro::Task<void> showing = showPictureBookAccessibilityAudit(studio->anchor(), studio->theme(), std::move(result));
  co_await std::move(showing);
}

// The menus ------------------------------------------------------------------------------------------

PictureBookOutputMenu::PictureBookOutputMenu(const Theme& theme, const QString& tooltip, const QString& icon,
                                             bool ringWhenBusy, const QStringList& labels, QWidget* parent)
    : FixedLayoutOutputMenu(theme, tooltip, icon, ringWhenBusy, labels, 18, parent) {
  setFixedSize(34, 34);
  setIconSize(QSize(18, 18));
  // Entries 48 high, their icons in the primary colour.
  outputs()->setStyleSheet(QStringLiteral("QMenu::item { padding: 15px 16px; }"));
  const QList<QAction*> entries = outputs()->actions();
  // These icons are matched to the entries by position, so the order has to follow the labels the
  // derived menus pass in. The loop stops at the shorter list, and an entry beyond the third gets
  // no icon.
  const QStringList icons{QStringLiteral("picture_as_pdf"), QStringLiteral("menu_book"), QStringLiteral("book")};
  for (int i = 0; i < entries.size() && i < icons.size(); ++i)
    entries[i]->setIcon(materialIcon(icons[i], theme.accent, 18));
  // The entry's index is cast straight to the format. Labels, icons and the enumeration must keep
  // one order: the second entry has index 1, and that value has to be the EPUB. A reordered label
  // would start the wrong output.
  connect(this, &FixedLayoutOutputMenu::picked, this,
          [this](int entry) { emit chosen(PictureBookOutputFormat(entry)); });
}

PictureBookPreviewMenu::PictureBookPreviewMenu(const Theme& theme, QWidget* parent)
    : PictureBookOutputMenu(theme, QStringLiteral("Preview picture book"), QStringLiteral("preview"), false,
                            {QStringLiteral("Preview PDF"), QStringLiteral("Preview EPUB"),
                             QStringLiteral("Preview print cover PDF")},
                            parent) {
  setObjectName(QStringLiteral("pictureBookPreviewMenu"));
}

PictureBookExportMenu::PictureBookExportMenu(const Theme& theme, QWidget* parent)
    : PictureBookOutputMenu(theme, QStringLiteral("Export picture book"), QStringLiteral("share"), true,
                            {QStringLiteral("Print PDF"), QStringLiteral("Fixed-layout EPUB"),
                             QStringLiteral("Print cover PDF")},
                            parent) {
  setObjectName(QStringLiteral("pictureBookExportMenu"));
}

// The operations ------------------------------------------------------------------------------------

PictureBookOutputs::PictureBookOutputs(PictureBookStudioState* state, QWidget* anchor,
                                       FixedLayoutOutputServices services, QObject* parent)
    : QObject(parent),
      m_state(state),
      m_studio(std::make_shared<picture_book_outputs::StudioForOutputs>(state, anchor, services.pictures, services.files)),
      m_services(std::move(services)) {}

// The flow takes the studio adapter and the services by value, so a running task holds its own
// copies and does not reach back into this object after the call. The EPUB and audit calls work
// the same way.
QCoro::Task<void> PictureBookOutputs::_exportPdf(bool allowExport) {
  return exportPictureBookPdf(m_studio, m_services, allowExport);
}

QCoro::Task<void> PictureBookOutputs::_exportEpub(bool allowExport) {
  return exportPictureBookEpub(m_studio, m_services, allowExport);
}

QCoro::Task<void> PictureBookOutputs::_exportPrintCover(bool allowExport) {
  // The illustrations are read at the moment of the call, so the cover flow is given the list as
  // it stood when the command was chosen.
  return exportFixedLayoutPrintCover<PictureBookDocument, PictureBookSpread>(m_studio, m_studio->assets(), m_services,
                                                                              allowExport);
}

QCoro::Task<void> PictureBookOutputs::_editPrintCover(std::optional<CoverCompositionIssue> initialIssue) {
  return editFixedLayoutPrintCover<PictureBookDocument, PictureBookSpread>(m_studio, m_studio->assets(),
                                                                            std::move(initialIssue));
}

QCoro::Task<bool> PictureBookOutputs::_confirmPrintCoverIssues(std::vector<CoverCompositionIssue> issues,
                                                               bool allowExport) {
  return confirmFixedLayoutPrintCoverIssues<PictureBookDocument, PictureBookSpread>(m_studio, m_studio->assets(),
                                                                                     std::move(issues), allowExport);
}

QCoro::Task<void> PictureBookOutputs::_showAccessibilityAudit() { return showPictureBookAudit(m_studio, m_services); }

// The adapter drops the text silently when the anchor widget has gone.
void PictureBookOutputs::_showMessage(const QString& text) { m_studio->showMessage(text); }

// Starts an output and returns at once; the task is handed to startUserAction together with a
// phrase saying what was being done. A closed studio or an output already running makes the call
// do nothing, without a message.
void PictureBookOutputs::start(PictureBookOutputFormat format, bool allowExport) {
  // A second output never starts while one runs: the menus rest then, and so does this.
  if (!m_state || m_state->exporting()) return;
  const QString doing = allowExport ? QStringLiteral("exporting the picture book")
                                    : QStringLiteral("previewing the picture book");
  // The switch has no default, so a format added to the enumeration needs its own case here, as
  // well as a label and an icon in the menus.
  switch (format) {
    case PictureBookOutputFormat::pdf: startUserAction(m_state, doing, _exportPdf(allowExport)); break;
    case PictureBookOutputFormat::epub: startUserAction(m_state, doing, _exportEpub(allowExport)); break;
    case PictureBookOutputFormat::printCoverPdf: startUserAction(m_state, doing, _exportPrintCover(allowExport)); break;
  }
}

}  // namespace qv

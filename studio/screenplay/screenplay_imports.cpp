/*
 * Brings a picked file into a project as a screenplay and writes export payloads to disk. An
 * import runs from the file picker through importPicked, which either hands the text to the
 * installed review or decodes the script here and creates the screenplay through
 * ScreenplayActions; the result then opens in a tab. Exceptions from that step are caught in
 * importScreenplayFile and become a message, while saveScreenplayExport lets its own reach the
 * caller. Widgets are held by QPointer and tested again after a wait, since the user may close
 * them meanwhile.
 */
#include "studio/screenplay/screenplay_imports.h"

#include "export/screenplay/docx_screenplay_codec.h"
#include "export/screenplay/fountain_codec.h"
#include "export/screenplay/markdown_screenplay_codec.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/text/utf8_text.h"
#include "studio/components/file_pick.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/workspace_tabs/workspace_tab_opener.h"
#include "studio/providers/theme_provider.h"
#include "studio/screenplay/screenplay_actions.h"

#include <QDebug>
#include <QSaveFile>
#include <QStringDecoder>

namespace qv {

// The default is an empty function, which tests as false; importPicked relies on that to tell that
// no review is installed.
const state::Provider<ScreenplayFdxReview> screenplayFdxReviewProvider(
    [](state::Ref&) { return ScreenplayFdxReview(); }, {.name = QStringLiteral("screenplayFdxReviewProvider")});

// The formats are function-local statics, so the returned reference stays valid for the rest of
// the run. importScreenplayFile depends on this when it holds one across a co_await.
const ScreenplayImportFormat& screenplayImportFormat(ScreenplayImportKind kind) {
  static const ScreenplayImportFormat docx{QStringLiteral("Select Word screenplay"), {QStringLiteral("docx")},
                                           QStringLiteral("Imported Word Script")};
  static const ScreenplayImportFormat markdown{QStringLiteral("Select Markdown screenplay"),
                                               {QStringLiteral("md"), QStringLiteral("markdown")},
                                               QStringLiteral("Imported Markdown Script")};
  static const ScreenplayImportFormat fountain{QStringLiteral("Select Fountain file"),
                                               {QStringLiteral("fountain"), QStringLiteral("txt")},
                                               QStringLiteral("Imported Fountain Script")};
  static const ScreenplayImportFormat fdx{QStringLiteral("Select Final Draft file"), {QStringLiteral("fdx")}, {}};
  switch (kind) {
    case ScreenplayImportKind::docx: return docx;
    case ScreenplayImportKind::markdown: return markdown;
    case ScreenplayImportKind::fountain: return fountain;
    case ScreenplayImportKind::fdx: return fdx;
  }
  return fdx;
}

QString screenplayImportTitle(ScreenplayImportKind kind, const QString& fileName) {
  const ScreenplayImportFormat& format = screenplayImportFormat(kind);
  QString name = fileName;
  // The dot is part of the comparison, and the loop stops after one match. "Pilot.md.markdown"
  // becomes "Pilot.md", and ".docx" becomes an empty name, which gives "Imported Word Script".
  for (const QString& extension : format.extensions) {
    const QString ending = QLatin1Char('.') + extension;
    if (name.endsWith(ending, Qt::CaseInsensitive)) {
      name.chop(ending.size());
      break;
    }
  }
  // Trimming only decides whether the name is blank; a name that is kept retains its outer spaces.
  return name.trimmed().isEmpty() ? format.fallbackTitle : name;
}

ScriptDocument decodeScreenplayFile(ScreenplayImportKind kind, const QByteArray& bytes) {
  switch (kind) {
    case ScreenplayImportKind::docx: return DocxScreenplayCodec::decode(bytes);
    case ScreenplayImportKind::markdown: return MarkdownScreenplayCodec::decode(decodeUtf8Strictly(bytes));
    case ScreenplayImportKind::fountain: return FountainCodec::decode(decodeUtf8Strictly(bytes));
    case ScreenplayImportKind::fdx: break;
  }
  // Final Draft leaves the switch by its break and ends here. importPicked branches off for that
  // kind before it would call this function.
  throw ArgumentError(QStringLiteral("Final Draft files are reviewed before they are imported."));
}

namespace screenplay_imports {
namespace {

// The parameters are taken by value because the coroutine outlives the call expression and needs
// its own copies. `picked.bytes` is dereferenced without a test, so the caller must have checked
// that it is set.
QCoro::Task<std::optional<ScreenplayDocument>> importPicked(std::shared_ptr<state::Ref> ref, QPointer<QWidget> view,
                                                            Uuid projectId, ScreenplayImportKind kind,
                                                            PickedFileContent picked) {
  if (kind == ScreenplayImportKind::fdx) {
    const QString xml = decodeUtf8Strictly(*picked.bytes);
    const ScreenplayFdxReview review = ref->read(screenplayFdxReviewProvider);
    if (!review) throw Error(QStringLiteral("Final Draft import is not available in this version."));
    // The callback holds the ref weakly, so a copy kept by the review does not keep it alive; a
    // call made after the ref is gone throws.
    std::weak_ptr<state::Ref> weak = ref;
    ScreenplayFdxImport onImport = [weak, projectId](QString text, std::map<QString, QString> resolutions) {
      auto r = weak.lock();
      if (!r) throw Error(QStringLiteral("The studio is closing."));
      return ScreenplayActions::importFdx(*r, projectId, std::move(resolutions), std::move(text));
    };
    // An empty result from the review is passed on unchanged, and importScreenplayFile then opens
    // no tab.
    co_return co_await review(themeOf(ref), view, std::move(onImport), xml);
  }
  ScriptDocument script = decodeScreenplayFile(kind, *picked.bytes);
  QString title = screenplayImportTitle(kind, picked.name);
  // A Fountain file's title page comes along, and its title names the screenplay before the file does.
  ScreenplayTitlePageData page;
  // The bytes are decoded a second time because decodeScreenplayFile returns only the script. For
  // the other formats `page` stays as constructed.
  if (kind == ScreenplayImportKind::fountain) page = FountainCodec::decodeTitlePage(decodeUtf8Strictly(*picked.bytes));
  // A title may span lines, while a tab title is one line: "The Long", a line break and "Night"
  // become "The Long Night".
  if (page.title) title = page.title->split(u'\n').join(u' ').simplified();
  ScreenplayDocument created = co_await ScreenplayActions::importFountain(*ref, projectId, std::move(script), title);
  // Saving the title page needs the new screenplay's id, so it follows the import. Its result
  // replaces `created`, so the caller gets the document as last saved.
  if (const auto json = page.toJsonText()) {
    created = co_await ScreenplayActions::saveTitlePage(*ref, created.id, *json);
  }
  co_return created;
}

}  // namespace
}  // namespace screenplay_imports

QCoro::Task<void> importScreenplayFile(std::shared_ptr<state::Ref> ref, QPointer<QWidget> view, Uuid projectId,
                                       ScreenplayImportKind kind) {
  const ScreenplayImportFormat& format = screenplayImportFormat(kind);
  const std::shared_ptr<FilePicker> picker = ref->read(filePickerProvider);
  if (!picker || !view) co_return;
  const std::optional<PickedFileContent> picked = co_await picker->openFile(view, format.dialogTitle, format.extensions);
  // The view is tested again because it can be destroyed while the file dialog is open. The test
  // of `bytes` is what importPicked relies on.
  if (!picked || !view || !picked->bytes) co_return;
  // The view is remembered for the message, which outlives a view that closes meanwhile.
  QPointer<QWidget> window = view->window();
  std::optional<ScreenplayDocument> created;
  QString failure;
  try {
    created = co_await screenplay_imports::importPicked(ref, view, projectId, kind, *picked);
  } catch (...) {
    failure = describeException(std::current_exception());
  }
  if (!failure.isEmpty()) {
    const QString message = QStringLiteral("Import failed: ") + withoutCodeNames(failure);
    // The message goes to the view, else to the window it was in, and to the debug log when both
    // are gone.
    QWidget* where = view ? view.data() : window.data();
    if (where) {
      SnackBarHost::showMessage(where, message, SnackBarHost::kDefaultDuration, QStringLiteral("error"));
    } else {
      qDebug().noquote() << message;
    }
    co_return;
  }
  // If the view closed during the import, the screenplay stays in the project and just no tab is
  // opened.
  if (!created || !view) co_return;
  if (const auto opener = ref->read(workspaceTabOpenerProvider))
    opener->openTab(WorkspaceTab{WorkspaceTabKind::screenplayDocument, created->id, created->title, {}});
}

QByteArray screenplayExportBytes(const QString& payload, const QString& extension) {
  // The extension is compared exactly, so only lower-case "pdf" and "docx" are treated as Base64.
  if (extension != u"pdf" && extension != u"docx") return payload.toUtf8();
  // Has to run before toLatin1, whose result is undefined for characters outside Latin-1.
  for (const QChar c : payload) {
    if (c.unicode() > 0x7f) throw FormatError(QStringLiteral("The exported file is not valid Base64."));
  }
  // Without the abort flag Qt skips illegal characters and would return bytes for a damaged
  // payload.
  const auto decoded =
      QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
    throw FormatError(QStringLiteral("The exported file is not valid Base64."));
  return decoded.decoded;
}

QCoro::Task<void> saveScreenplayExport(std::shared_ptr<state::Ref> ref, QPointer<QWidget> anchor, QString title,
                                       QString payload, QString extension) {
  const QString defaultName = title + QLatin1Char('.') + extension;
  const std::shared_ptr<FilePicker> picker = ref->read(filePickerProvider);
  if (!picker || !anchor) co_return;
  const QString path =
      co_await picker->saveFile(anchor, QStringLiteral("Save screenplay export"), defaultName, extension);
  if (path.isEmpty()) co_return;
  // Decoded before the file is opened, so a bad payload throws without touching the chosen path.
  const QByteArray bytes = screenplayExportBytes(payload, extension);
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces the target only in commit(). A failed open,
  // a short write or a failed commit therefore leaves an existing file as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw Error(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

}  // namespace qv

/*
 * Carries finished output bytes from a preview to a file, and holds the small steps the export
 * flows put around that. A flow saves the studio's edits, marks it as exporting, collects its
 * pictures one by one, then hands bytes and a preview callback to previewAndSave. Everything works
 * on a shared studio that may close during a wait, so openness is tested again before the studio
 * is touched. Failures travel as exceptions to the flow, which turns them into a status line with
 * reportFailure.
 */
#include "studio/fixed_layout_export/fixed_layout_output_flow.h"

#include "platform/async/clock.h"
#include "platform/core/errors.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/file_pick.h"
#include "studio/fixed_layout/fixed_layout_print_cover_preview_dialog.h"
#include "studio/services/http_get_service.h"
#include "studio/services/root_bundle_font_loader.h"

#include <QRegularExpression>
#include <QUrl>

namespace qv {

namespace fixed_layout_flow {
namespace {

QCoro::Task<bool> printCoverPreview(QWidget* anchor, Theme theme, QByteArray pdf, QString fileName, bool allowExport) {
  QCoro::Task<std::optional<bool>> showing =
      FixedLayoutPrintCoverPreviewDialog::show(anchor, theme, std::move(pdf), std::move(fileName), allowExport);
  const std::optional<bool> answer = co_await std::move(showing);
  // A preview closed without an answer counts as a no, so nothing is exported by dismissing it.
  co_return answer.value_or(false);
}

}  // namespace

// The book's own creator comes back exactly as typed, outer blanks included, while the studio
// author's name is trimmed. A creator of three blanks falls through to the author.
std::optional<QString> creditedCreator(const std::optional<QString>& creator, const FixedLayoutOutputStudio& studio) {
  if (creator && !creator->trimmed().isEmpty()) return creator;
  const std::optional<QString> author = studio.authorName();
  if (author && !author->trimmed().isEmpty()) return author->trimmed();
  return std::nullopt;
}

QString errorText(const std::exception& failure) {
  if (const auto* error = dynamic_cast<const Error*>(&failure)) return error->message();
  return QString::fromUtf8(failure.what());
}

ExportingMark::ExportingMark(std::shared_ptr<FixedLayoutOutputStudio> studio) : m_studio(std::move(studio)) {
  m_studio->setExporting(true);
  m_studio->setStatus(std::nullopt);
}

// As a local of a coroutine this runs on an early co_return and on an exception alike, possibly
// after the studio has closed, hence the test.
ExportingMark::~ExportingMark() {
  if (m_studio->isOpen()) m_studio->setExporting(false);
}

QCoro::Task<bool> savedFirst(std::shared_ptr<FixedLayoutOutputStudio> studio) {
  if (!studio->isDirty()) co_return true;
  co_await studio->save();
  // Openness is tested first, so a studio that closed during the save is not asked for its state
  // and the flow stops.
  co_return studio->isOpen() && !studio->isDirty();
}

void reportFailure(const std::shared_ptr<FixedLayoutOutputStudio>& studio, const QString& prefix,
                   const std::exception& failure) {
  if (studio->isOpen()) studio->setStatus(prefix + errorText(failure));
}

QCoro::Task<void> previewAndSave(std::shared_ptr<FixedLayoutOutputStudio> studio, std::shared_ptr<FilePicker> files,
                                 std::function<QCoro::Task<bool>(QWidget* anchor)> preview, bool allowExport,
                                 OutputSaving saving, QByteArray bytes) {
  // Wrapping the bytes in a shared pointer selects the other overload, which does the work.
  QCoro::Task<void> finishing = previewAndSave(std::move(studio), std::move(files), std::move(preview), allowExport,
                                               std::move(saving), std::make_shared<const QByteArray>(std::move(bytes)));
  co_await std::move(finishing);
}

QCoro::Task<void> previewAndSave(std::shared_ptr<FixedLayoutOutputStudio> studio, std::shared_ptr<FilePicker> files,
                                 std::function<QCoro::Task<bool>(QWidget* anchor)> preview, bool allowExport,
                                 OutputSaving saving, std::shared_ptr<const QByteArray> bytes) {
  if (!studio->isOpen()) co_return;
  QCoro::Task<bool> previewing = preview(studio->anchor());
  // The preview is awaited before allowExport is looked at, so a view-only run still shows it and
  // then ends here.
  if (!co_await std::move(previewing) || !allowExport || !studio->isOpen()) co_return;
  QCoro::Task<QString> picking =
      files->saveFile(studio->anchor(), saving.dialogTitle, saving.fileName, saving.extension);
  const QString path = co_await std::move(picking);
  // The bytes are read after both waits, so a render swapped in by the preview is what gets
  // written. A write that throws skips the confirmation and reaches the caller.
  if (path.isEmpty()) co_return;
  // Written whole or not at all: a failed write leaves any earlier file as it was.
  writeWholeFile(path, *bytes);
  if (saving.message && studio->isOpen()) studio->showMessage(*saving.message);
}

}  // namespace fixed_layout_flow

FixedLayoutOutputServices defaultFixedLayoutOutputServices() {
  auto clock = std::make_shared<QtClock>();
  // The values are matched to the fields by position, so their order must follow the struct. The
  // lambda shares ownership of the clock, which therefore lives as long as any copy of it.
  return FixedLayoutOutputServices{
      std::make_shared<HttpGetService>(),
      std::make_shared<FilePicker>(),
      RootBundleFontLoader::shared(),
      [clock] { return clock->now(); },
      fixed_layout_flow::printCoverPreview,
      nullptr,  // the studio hands in its picture loader
  };
}

QString suggestedOutputFileName(const QString& title, const QString& fallback) {
  static const QRegularExpression unsafe(QStringLiteral("[<>:\"/\\\\|?*\\x{0000}-\\x{001F}]"));
  QString name = title;
  name.remove(unsafe);
  name = name.trimmed();
  return name.isEmpty() ? fallback : name;
}

QCoro::Task<QHash<QString, QByteArray>> downloadIllustrationBytes(std::shared_ptr<HttpGetService> http,
                                                                  std::vector<IllustrationAsset> assets,
                                                                  std::optional<QSet<QString>> only) {
  QHash<QString, QByteArray> bytes;
  for (const IllustrationAsset& asset : assets) {
    const QString id = asset.id.toString();
    // No set means every asset is wanted, whereas an empty set means none is.
    if (only && !only->contains(id)) continue;
    // The service fetches only web addresses, capped in size and time; anything else is no picture.
    QCoro::Task<std::optional<QByteArray>> fetching = downloadedBody(http, QUrl(asset.storagePath));
    std::optional<QByteArray> body = co_await std::move(fetching);
    if (body) bytes.insert(id, std::move(*body));
  }
  co_return bytes;
}

}  // namespace qv

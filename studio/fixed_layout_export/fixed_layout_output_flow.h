#pragma once

// What every output flow of the fixed-layout books (comics and picture books) shares: the studio as
// the flows see it, the services they use, the suggested file name, the sequential picture downloads,
// and the steps around the writer (save first, the exporting mark, the preview, the save dialog, the
// confirmation and the failure text).

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif
#include "platform/core/timestamp.h"
#include "studio/theme/theme.h"

#include <QByteArray>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qv {

class AvatarImageLoader;
class FilePicker;
class FontBytesLoader;
class HttpGetService;

// What the flows need of an open studio. A flow keeps it while it runs and asks isOpen() after every
// wait; once the studio is gone the flow ends without touching it.
class FixedLayoutOutputStudio {
 public:
  virtual ~FixedLayoutOutputStudio() = default;
  virtual bool isOpen() const = 0;
  // The widget whose window the dialogs open over.
  virtual QWidget* anchor() const = 0;
  virtual bool isDirty() const = 0;
  // The studio's save; isDirty() tells afterwards whether it went through.
  virtual QCoro::Task<void> save() = 0;
  virtual void setExporting(bool exporting) = 0;
  virtual void setStatus(std::optional<QString> status) = 0;
  // A short confirmation once a file was written; studios that confirm nothing keep this one.
  virtual void showMessage(const QString&) {}
  // Where the print cover designer's canvas downloads the artwork from; none: it draws placeholders.
  virtual AvatarImageLoader* pictureLoader() const { return nullptr; }
  // The look the flows' dialogs are drawn in: the theme the studio is shown in.
  virtual Theme theme() const = 0;
  // Stores a picture as a new illustration of the book's project, for "Add artwork" in the print
  // cover designer; none where the studio offers no upload there.
  using ArtworkUpload = std::function<QCoro::Task<IllustrationAsset>(QByteArray bytes, QString fileName)>;
  virtual ArtworkUpload artworkUpload() const { return {}; }
  // The open-file dialog that upload asks for the picture; none: the system's.
  virtual std::shared_ptr<FilePicker> artworkPicker() const { return nullptr; }
  // Calls `changed` after every change of the book while the returned handle lives (the print cover
  // designer follows the trim and the page count through it); none where nothing is followed.
  virtual std::shared_ptr<void> followChanges(std::function<void()> changed) { return nullptr; }
  // The signed-in author's pen name, credited where the book names no creator of its own.
  virtual std::optional<QString> authorName() const { return std::nullopt; }
};

// The same with the book it edits.
template <class Document, class Spread>
class FixedLayoutBookStudio : public FixedLayoutOutputStudio {
 public:
  virtual Document document() const = 0;
  virtual std::vector<Spread> spreads() const = 0;
  // Replaces the working document and marks it changed (the autosave stores it).
  virtual void changeDocument(Document document) = 0;
};

// The services and the dialogs of other parts the flows use; tests put their own in.
struct FixedLayoutOutputServices {
  std::shared_ptr<HttpGetService> http;
  std::shared_ptr<FilePicker> files;
  std::shared_ptr<FontBytesLoader> fonts;
  std::function<Timestamp()> now;
  // The print cover's full-window preview: true when the author chose to export.
  std::function<QCoro::Task<bool>(QWidget* anchor, Theme theme, QByteArray pdf, QString fileName, bool allowExport)>
      previewPrintCover;
  // The studio's picture loader, for the artwork in the print cover designer; none in tests that do not draw it.
  QPointer<AvatarImageLoader> pictures;
};

// The network, the system's file dialogs, the studio's bundled fonts, the system clock and the print
// cover's preview.
FixedLayoutOutputServices defaultFixedLayoutOutputServices();

// The title without the characters file names cannot hold (< > : " / \ | ? * and U+0000 to U+001F),
// trimmed; `fallback` when nothing is left.
QString suggestedOutputFileName(const QString& title, const QString& fallback);

// The pictures' bytes by asset id, fetched one after the other in list order (only the ids in `only`,
// when given) and only from web addresses, each capped in size; a picture that cannot be fetched is
// left out without a word.
QCoro::Task<QHash<QString, QByteArray>> downloadIllustrationBytes(std::shared_ptr<HttpGetService> http,
                                                                  std::vector<IllustrationAsset> assets,
                                                                  std::optional<QSet<QString>> only = std::nullopt);

namespace fixed_layout_flow {

// The failure's text as the author reads it.
QString errorText(const std::exception& failure);

// Who the outputs credit: the book's own creator, else the studio's author; none when neither is
// more than blanks.
std::optional<QString> creditedCreator(const std::optional<QString>& creator, const FixedLayoutOutputStudio& studio);

// Marks the studio as exporting (and clears its status) while it lives; cleared on every way out of
// a flow, when the studio is still open.
class ExportingMark {
 public:
  explicit ExportingMark(std::shared_ptr<FixedLayoutOutputStudio> studio);
  ~ExportingMark();
  ExportingMark(const ExportingMark&) = delete;
  ExportingMark& operator=(const ExportingMark&) = delete;

 private:
  std::shared_ptr<FixedLayoutOutputStudio> m_studio;
};

// Saves unsaved edits; false when they are still unsaved afterwards (the save showed why).
QCoro::Task<bool> savedFirst(std::shared_ptr<FixedLayoutOutputStudio> studio);

// The studio's status becomes `prefix` and the failure's text, when it is still open.
void reportFailure(const std::shared_ptr<FixedLayoutOutputStudio>& studio, const QString& prefix,
                   const std::exception& failure);

// Where the bytes go once the author chose to export from the preview.
struct OutputSaving {
  QString dialogTitle;
  QString fileName;
  QString extension;
  // Shown once the file was written; none for no confirmation.
  std::optional<QString> message{};
};

// The end every flow shares: when the studio is still open, the preview; after an accepted export
// preview the save dialog and the bytes written whole to the chosen path (nothing on a cancel), then
// the confirmation. A preview without export ends when the dialog closes.
QCoro::Task<void> previewAndSave(std::shared_ptr<FixedLayoutOutputStudio> studio, std::shared_ptr<FilePicker> files,
                                 std::function<QCoro::Task<bool>(QWidget* anchor)> preview, bool allowExport,
                                 OutputSaving saving, QByteArray bytes);
// The same where the preview may render the bytes again (a print PDF with or without crop marks):
// what `bytes` holds when the preview closes is written.
QCoro::Task<void> previewAndSave(std::shared_ptr<FixedLayoutOutputStudio> studio, std::shared_ptr<FilePicker> files,
                                 std::function<QCoro::Task<bool>(QWidget* anchor)> preview, bool allowExport,
                                 OutputSaving saving, std::shared_ptr<const QByteArray> bytes);

}  // namespace fixed_layout_flow

}  // namespace qv

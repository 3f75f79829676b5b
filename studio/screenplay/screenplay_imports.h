#pragma once

// Importing a screenplay file into a project (Word, Markdown, Fountain, Final Draft) and writing an
// exported screenplay to a file. The screenplay tab and the project's start page share them.

#include "client/protocol/definitions/screenplay_document.h"
#include "export/screenplay/script_document.h"
#include "platform/state/provider.h"
#include "platform/state/ref.h"
#include "studio/theme/theme.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace qv {

enum class ScreenplayImportKind { docx, markdown, fountain, fdx };

// The review of a Final Draft file before the server imports it: shows the file over `anchor` in `theme`, calls
// `onImport` with the text and the author's choices (block id -> element type name) and completes with
// the imported screenplay, or none when the author cancels. The start-up installs the review dialog;
// without it a Final Draft import fails as not available.
using ScreenplayFdxImport = std::function<QCoro::Task<ScreenplayDocument>(QString xml,
                                                                          std::map<QString, QString> resolutions)>;
using ScreenplayFdxReview = std::function<QCoro::Task<std::optional<ScreenplayDocument>>(
    Theme theme, QWidget* anchor, ScreenplayFdxImport onImport, QString xml)>;
extern const state::Provider<ScreenplayFdxReview> screenplayFdxReviewProvider;

struct ScreenplayImportFormat {
  QString dialogTitle;
  QStringList extensions;
  QString fallbackTitle;  // empty for Final Draft, whose title comes from the server
};
const ScreenplayImportFormat& screenplayImportFormat(ScreenplayImportKind kind);

// The title a picked file gives: its name without one final allowed ending (any letter case), as it
// stands, or the format's fallback when nothing but white space is left.
QString screenplayImportTitle(ScreenplayImportKind kind, const QString& fileName);

// The script of a Word, Markdown or Fountain file. Throws when it cannot be read.
ScriptDocument decodeScreenplayFile(ScreenplayImportKind kind, const QByteArray& bytes);

// Picks a file, imports it into the project and opens the new screenplay in a tab while `view` is
// still on screen. A failure shows "Import failed: <error>" and opens nothing.
QCoro::Task<void> importScreenplayFile(std::shared_ptr<state::Ref> ref, QPointer<QWidget> view, Uuid projectId,
                                       ScreenplayImportKind kind);

// The bytes an export of that extension is written as: Base64-decoded (strictly) for "pdf" and "docx",
// UTF-8 otherwise. Throws on a payload that is not Base64.
QByteArray screenplayExportBytes(const QString& payload, const QString& extension);
// Asks where to save (proposing `title` + "." + extension) and writes the export there atomically.
// Nothing is written when the author cancels; a failure is thrown to the export dialog.
QCoro::Task<void> saveScreenplayExport(std::shared_ptr<state::Ref> ref, QPointer<QWidget> anchor, QString title,
                                       QString payload, QString extension);

}  // namespace qv

/*
 * Turns picked paths into parsed sections or a Scrivener project, with failures delivered as text
 * in the result instead of as exceptions. A load reads its input, passes the parsing to onWorker
 * and awaits it, so the event loop keeps running meanwhile. Exceptions from reading and from
 * parsing end in the same catch block, where failure() builds the message. Picked files are read
 * in the lambda captures, before the worker starts, while a Scrivener folder is read by its parser
 * on the worker.
 */
#include "studio/import_export/import_loading.h"

#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/text/utf8_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

namespace qv {

namespace import_loading {
namespace {

// What a worker hands back: its value, or the text of what it threw (a QFuture carries no exception
// of ours across threads).
template <class T>
struct WorkerOutcome {
  // Empty means that the work threw. For Scrivener, T is itself an optional, so a set outer value
  // with an empty inner one means that parsing finished but found no project.
  std::optional<T> value;
  QString error;
};

template <class T, class Work>
QCoro::Task<T> onWorker(Work work) {
  QFuture<WorkerOutcome<T>> running = QtConcurrent::run([work = std::move(work)]() -> WorkerOutcome<T> {
    try {
      return {work(), {}};
    } catch (...) {
      return {std::nullopt, describeException(std::current_exception())};
    }
  });
  WorkerOutcome<T> outcome = co_await running;
  // Thrown again on the awaiting side, so callers handle a worker failure just like a failed read.
  if (!outcome.value) throw Error(outcome.error);
  co_return std::move(*outcome.value);
}

// "/books/a.md" gives "a.md", and a path without a slash comes back whole.
QString lastSegment(const QString& path) { return path.section(u'/', -1); }

// Call it only inside a catch block, because it takes its details from the exception being
// handled.
QString failure(const char* prefix) { return userFailureText(QString::fromUtf8(prefix), std::current_exception()); }

// Findings are kept even when there are no sections, so the error and the list of what was left
// out can arrive together.
MarkdownLoad applied(MarkdownImport read) {
  MarkdownLoad load;
  if (read.sections.empty()) load.error = QStringLiteral("No content found in the selected file(s).");
  load.sections = std::move(read.sections);
  load.findings = std::move(read.findings);
  return load;
}

// Keeps the order of the paths. An exception from one file ends the whole batch, so a partial list
// never reaches the parser.
std::vector<MarkdownFile> readMarkdownFiles(const QStringList& paths) {
  std::vector<MarkdownFile> files;
  for (const QString& path : paths) files.push_back({lastSegment(path), decodeUtf8Strictly(readImportFile(path))});
  return files;
}

}  // namespace
}  // namespace import_loading

QByteArray readImportFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw Error(file.errorString());
  if (file.size() > kMaxImportFileBytes) throw Error(QStringLiteral("The file is larger than 1 GB."));
  // Asking for one byte over the limit catches a file that grew after the size check. Exactly
  // 1073741824 bytes pass; one more is refused.
  QByteArray bytes = file.read(kMaxImportFileBytes + 1);
  if (bytes.size() > kMaxImportFileBytes) throw Error(QStringLiteral("The file is larger than 1 GB."));
  // A failed read can still return some bytes, so the error state is checked before they count as
  // the whole file.
  if (file.error() != QFileDevice::NoError) throw Error(file.errorString());
  return bytes;
}

QCoro::Task<DocxLoad> loadDocx(QString path) {
  using namespace import_loading;
  DocxLoad load;
  QString title = lastSegment(path);
  // "Draft.DOCX" becomes "Draft", while a file called just ".docx" leaves nothing and falls back
  // to "My Book". This happens before the try block, so the title is set even when loading fails.
  if (title.endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive)) title.chop(5);
  title = title.trimmed();
  load.bookTitle = title.isEmpty() ? QStringLiteral("My Book") : title;
  try {
    // Each worker task is named before it is awaited: a lambda made inside the awaited expression
    // would be destroyed twice by this compiler.
    QCoro::Task<DocxImport> parsing =
        onWorker<DocxImport>([bytes = readImportFile(path)] { return DocxParser::read(bytes); });
    DocxImport read = co_await std::move(parsing);
    load.sections = std::move(read.sections);
    load.findings = std::move(read.findings);
    if (load.sections.empty()) load.error = QStringLiteral("No content found in the selected file.");
  } catch (...) {
    load.error = failure("Failed to read file: ");
  }
  co_return load;
}

QCoro::Task<MarkdownLoad> loadMarkdownFiles(QStringList paths) {
  using namespace import_loading;
  // An empty selection is not an error: the result has neither sections nor a message.
  if (paths.isEmpty()) co_return MarkdownLoad{};
  if (paths.size() == 1) {
    try {
      const QString name = lastSegment(paths.first());
      const QString text = decodeUtf8Strictly(readImportFile(paths.first()));
      QCoro::Task<MarkdownImport> parsing =
          onWorker<MarkdownImport>([text, name] { return MarkdownParser::readFile(text, name); });
      co_return applied(co_await std::move(parsing));
    } catch (...) {
      co_return MarkdownLoad{{}, failure("Failed to read file: "), {}};
    }
  }
  try {
    QCoro::Task<MarkdownImport> parsing = onWorker<MarkdownImport>(
        [files = readMarkdownFiles(paths)] { return MarkdownParser::readFiles(files); });
    co_return applied(co_await std::move(parsing));
  } catch (...) {
    co_return MarkdownLoad{{}, failure("Failed to read files: "), {}};
  }
}

QStringList markdownFilesIn(const QString& folder) {
  QStringList paths;
  const QDir dir(folder);
  if (!dir.exists()) throw Error(QStringLiteral("The folder cannot be read."));
  // Hidden files are included and subfolders are not entered. Lowercasing the path for the test
  // lets "Notes.MD" match.
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::NoSort))
    if (entry.filePath().toLower().endsWith(u".md")) paths << entry.filePath();
  std::sort(paths.begin(), paths.end());  // code-unit order: capitals first, "10" before "2"
  return paths;
}

QCoro::Task<MarkdownLoad> loadMarkdownFolder(QString folder) {
  using namespace import_loading;
  try {
    const QStringList paths = markdownFilesIn(folder);
    if (paths.isEmpty()) co_return MarkdownLoad{{}, QStringLiteral("No .md files found in the selected folder."), {}};
    QCoro::Task<MarkdownImport> parsing = onWorker<MarkdownImport>(
        [files = readMarkdownFiles(paths)] { return MarkdownParser::readFiles(files); });
    co_return applied(co_await std::move(parsing));
  } catch (...) {
    co_return MarkdownLoad{{}, failure("Failed to read folder: "), {}};
  }
}

QCoro::Task<ScrivenerLoad> loadScrivener(QString path) {
  using namespace import_loading;
  ScrivenerLoad load;
  try {
    // The ending is tested as well as the directory, so a ".scriv" path that is not an existing
    // folder still gets the folder parser and its messages.
    if (QFileInfo(path).isDir() || path.toLower().endsWith(u".scriv")) {
      QCoro::Task<std::optional<ScrivenerProject>> parsing =
          onWorker<std::optional<ScrivenerProject>>([path] { return ScrivenerParser::parseDirectory(path); });
      load.project = co_await std::move(parsing);
      if (!load.project) load.error = QStringLiteral("No Scrivener project (.scrivx) found in the folder.");
      co_return load;
    }
    QString name = lastSegment(path);
    if (name.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) name.chop(4);
    name = name.trimmed();
    // "Novel.zip" passes the title "Novel"; a name that is blank without its ending passes
    // nullopt, not an empty title.
    const std::optional<QString> title = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    QCoro::Task<std::optional<ScrivenerProject>> parsing = onWorker<std::optional<ScrivenerProject>>(
        [bytes = readImportFile(path), title] { return ScrivenerParser::parse(bytes, title); });
    load.project = co_await std::move(parsing);
    if (!load.project) load.error = QStringLiteral("No Scrivener project (.scrivx) found in the ZIP.");
  } catch (...) {
    load.error = failure("Failed to parse file: ");
  }
  co_return load;
}

}  // namespace qv

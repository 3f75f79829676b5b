/*
 * Finds the PDF module's file in a list of folders, loads it at run time and asks its entry point
 * for the interfaces of a given version. A mutex guards both the module kept for later calls and
 * the folder override that a scope object installs. Failures on the way become an Error with a
 * readable reason.
 */
#include "platform/pdf/pdf_module.h"

#include "platform/core/errors.h"
#include "shared_library_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <dlfcn.h>

#include <utility>

namespace qv {

namespace pdf_module_detail {
namespace {

QMutex& lock() {
  static QMutex mutex;
  return mutex;
}

// Set while a PdfModuleFoldersScope lives; read and written under lock().
const QStringList* overriddenFolders = nullptr;

QString unavailable(const QString& why) {
  return QStringLiteral("The studio cannot read PDF pages on this computer: its PDF reader %1. "
                        "Reinstalling the studio brings it back.")
      .arg(why);
}

// Beside the program, then lib/quorvanta-studio of its folder and of the four folders above it.
QStringList defaultFolders() {
  // Resolving the link gives the program's real location, so starting it through a symlink does
  // not change where the search begins.
  const QFileInfo program(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
  QDir folder = program.absoluteDir();
  QStringList folders{folder.path()};
  // Round 0 adds the module folder under the program's own folder. For a program in /a/b/bin the
  // rounds cover /a/b/bin, /a/b, /a and /, where cdUp fails and ends the list early.
  for (int up = 0; up <= 4; ++up) {
    folders << folder.filePath(QStringLiteral(QV_MODULE_FOLDER));
    if (!folder.cdUp()) break;
  }
  return folders;
}

}  // namespace
}  // namespace pdf_module_detail

const PdfModule& openPdfModule(const QStringList& folders) {
  using namespace pdf_module_detail;
  const QString file = QStringLiteral(QV_PDF_MODULE_FILE);
  QString path;
  for (const QString& folder : folders) {
    const QString candidate = QDir(folder).filePath(file);
    // The first file found decides: if it cannot be opened or refuses the version, later folders
    // are not tried.
    if (QFileInfo(candidate).isFile()) {
      path = candidate;
      break;
    }
  }
  if (path.isEmpty()) throw Error(unavailable(QStringLiteral("(%1) is missing from this installation").arg(file)));
  // Kept open for the rest of the run once it answers: what it hands out is its code.
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* why = dlerror();
    throw Error(unavailable(QStringLiteral("could not be opened (%1)").arg(why ? QString::fromUtf8(why) : path)));
  }
  const auto entry = reinterpret_cast<PdfModuleEntry>(dlsym(handle, kPdfModuleEntry));
  const PdfModule* module = entry ? entry(kPdfModuleVersion) : nullptr;
  if (!module) {
    // Nothing from the library is in use yet, so it can be unloaded; after success the handle must
    // stay open.
    dlclose(handle);
    throw Error(unavailable(QStringLiteral("(%1) belongs to another version of the studio").arg(path)));
  }
  return *module;
}

const PdfModule& pdfModule() {
  using namespace pdf_module_detail;
  static const PdfModule* opened = nullptr;
  QMutexLocker locked(&lock());
  // An override bypasses the kept module in both directions: it is neither returned nor replaced,
  // so the default one is still there once the scope ends.
  if (overriddenFolders) return openPdfModule(*overriddenFolders);
  if (!opened) opened = &openPdfModule(defaultFolders());
  return *opened;
}

PdfModuleFoldersScope::PdfModuleFoldersScope(QStringList folders) : m_folders(std::move(folders)) {
  QMutexLocker locked(&pdf_module_detail::lock());
  // Keeping the previous pointer lets scopes nest, provided they end in reverse order of their
  // creation.
  m_previous = std::exchange(pdf_module_detail::overriddenFolders, &m_folders);
}

PdfModuleFoldersScope::~PdfModuleFoldersScope() {
  QMutexLocker locked(&pdf_module_detail::lock());
  pdf_module_detail::overriddenFolders = m_previous;
}

}  // namespace qv

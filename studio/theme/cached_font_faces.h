#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// Adds font files to the application's fonts, as QFontDatabase::addApplicationFont does, but through a
// folder of links under `cacheFolder` that fontconfig keeps an on-disk cache of: a later start reads each
// face's description from that cache instead of opening the file and measuring its characters. The
// descriptions are made without the user's fontconfig rules and added under the files' own paths, in
// the files' order, so fontconfig and the database see what QFontDatabase::addApplicationFont gives
// them. The folder is named after the files' paths, sizes, change times and inodes, so a changed file
// gets a fresh folder and is read again; folders of earlier file sets are removed, with their caches
// (kept in `cacheFolder`/fontconfig).
//
// Call it before anything reads the font database (a QFontDatabase query or the first text drawn): the
// database then lists these faces with the system's. The faces the cache cannot serve (no cache folder
// or one that cannot be made, a face fontconfig did not describe, a variable font, a family the
// database does not show because it was read before) go through QFontDatabase::addApplicationFont.
// Files that do not exist are left out. The faces are added back when the database is rebuilt.
//
// Returns the families of the faces added, each once.
QStringList addCachedApplicationFonts(const QStringList& files, const QString& cacheFolder);

// Where the studio keeps the folders above: the user's cache location for this program.
QString fontFacesCacheFolder();

}  // namespace qv

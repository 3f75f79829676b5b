// Loading picked files for review: Word documents, one or several Markdown files or a folder, and
// Scrivener projects as a folder or a ZIP, with the messages the pick views show.

#include "studio/import_export/import_loading.h"

#include "platform/archive/zip_archive.h"
#include "tests/export/import/import_fixtures.h"
#include "tests/support/qstring_print.h"
#include "tests/support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using qvtest::await;

namespace {

// Runs the three loaders on real files and checks either the parsed result or the exact message. A
// test writes its input through Files, hands the path to a loader, awaits the load and reads its
// sections, project or error. Each Files owns one temporary directory that is deleted with it, so
// a load has to be finished before the Files goes out of scope. Missing folders in a name are made
// on the way, which lets a test write "sub/deeper.md" directly.
struct Files {
  QTemporaryDir dir;
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.path() + u'/' + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
};

QStringList titles(const std::vector<ParsedSection>& sections) {
  QStringList out;
  for (const ParsedSection& s : sections) out << s.title;
  return out;
}

TEST(ImportLoading, WordDocumentsProposeATitleOrSayWhatWentWrong) {
  Files f;
  // The upper-case suffix shows that the ending is matched without regard to case and cut from the
  // proposed title.
  const QByteArray docx = import_test::readFixture("word_sample.docx");
  DocxLoad load = await(loadDocx(f.write("My Novel.DOCX", docx)));
  EXPECT_EQ(load.sections.size(), 4u);
  EXPECT_EQ(load.bookTitle, "My Novel");
  EXPECT_FALSE(load.error);

  // Nothing is left of ".docx" once the suffix is cut, so the title falls back to "My Book".
  load = await(loadDocx(f.write(".docx", docx)));
  EXPECT_EQ(load.bookTitle, "My Book");
  // A readable file that is no Word package counts as having no content; only the path that cannot
  // be opened gives "Failed to read file".
  load = await(loadDocx(f.write("plain.docx", "just text")));
  EXPECT_EQ(load.error, QStringLiteral("No content found in the selected file."));
  load = await(loadDocx(f.dir.path() + "/gone.docx"));
  ASSERT_TRUE(load.error);
  EXPECT_TRUE(load.error->startsWith("Failed to read file: ")) << load.error->toStdString();
}

TEST(ImportLoading, MarkdownFilesAndFolders) {
  Files f;
  const QString notes = f.write("notes.md", "# Heading\ntext\n\nSecond *part*");
  EXPECT_EQ(titles(await(loadMarkdownFiles({notes})).sections), QStringList{"Heading"}) << "one file is cut at headings";
  // With two files each becomes one section named after its file, so the heading inside notes.md
  // no longer supplies a title.
  const QString other = f.write("Chapter 2.md", "plain");
  EXPECT_EQ(titles(await(loadMarkdownFiles({notes, other})).sections), (QStringList{"notes", "Chapter 2"}));

  // The byte 0xFF never occurs in UTF-8. The message says "file" or "files" after the number
  // picked, and one bad file drops the whole batch, the good notes.md included.
  const QString broken = f.write("broken.md", "ok \xff");
  EXPECT_EQ(await(loadMarkdownFiles({broken})).error, QStringLiteral("Failed to read file: The file is not UTF-8 text."));
  EXPECT_EQ(await(loadMarkdownFiles({notes, broken})).error,
            QStringLiteral("Failed to read files: The file is not UTF-8 text."));
  EXPECT_TRUE(await(loadMarkdownFiles({notes, broken})).sections.empty());
  EXPECT_EQ(await(loadMarkdownFiles({f.write("rules.md", "---\n***\n")})).error,
            QStringLiteral("No content found in the selected file(s)."));

  // Names sort as text without regard to case, so "10" precedes "2" and "A" precedes "b". The
  // empty A.md still gives a section, while the .txt file, the subfolder's file and the symbolic
  // link are passed over.
  Files folder;
  folder.write("b.md", "b text");
  folder.write("A.md", "");
  folder.write("notes.MD", "n");
  folder.write("10.md", "ten");
  folder.write("2.md", "two");
  folder.write("skip.txt", "no");
  folder.write("sub/deeper.md", "not read");
  QFile::link(notes, folder.dir.path() + "/linked.md");
  EXPECT_EQ(titles(await(loadMarkdownFolder(folder.dir.path())).sections), (QStringList{"10", "2", "A", "b", "notes"}));

  Files textOnly;
  textOnly.write("readme.txt", "x");
  EXPECT_EQ(await(loadMarkdownFolder(textOnly.dir.path())).error, QStringLiteral("No .md files found in the selected folder."));
  ASSERT_TRUE(await(loadMarkdownFolder(textOnly.dir.path() + "/missing")).error);
  EXPECT_TRUE(await(loadMarkdownFolder(textOnly.dir.path() + "/missing")).error->startsWith("Failed to read folder: "));
}

TEST(ImportLoading, ScrivenerFoldersAndArchives) {
  ScrivenerLoad load = await(loadScrivener(import_test::fixturePath("Novel.scriv")));
  ASSERT_TRUE(load.project);
  EXPECT_EQ(load.project->title, "Novel");

  Files f;
  EXPECT_EQ(await(loadScrivener(f.dir.path() + "/Missing.SCRIV")).error,
            QStringLiteral("No Scrivener project (.scrivx) found in the folder."));
  // The archive's inner folder is Novel.scriv, but the title comes from the name of the ZIP: "My
  // Novel".
  ZipWriter zip;
  import_test::addFolder(zip, import_test::fixturePath("Novel.scriv"), QStringLiteral("Novel.scriv/"));
  load = await(loadScrivener(f.write("My Novel.ZIP", zip.finish())));
  ASSERT_TRUE(load.project);
  EXPECT_EQ(load.project->title, "My Novel");

  ZipWriter empty;
  empty.add(QStringLiteral("readme.txt"), "x");
  EXPECT_EQ(await(loadScrivener(f.write("other.zip", empty.finish()))).error,
            QStringLiteral("No Scrivener project (.scrivx) found in the ZIP."));
  load = await(loadScrivener(f.write("not.zip", "plain text")));
  ASSERT_TRUE(load.error);
  EXPECT_TRUE(load.error->startsWith("Failed to parse file: Not a ZIP archive")) << load.error->toStdString();
}

}  // namespace

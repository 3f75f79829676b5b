#include "export/import/scrivener_parser.h"

#include "platform/archive/zip_archive.h"
#include "platform/core/errors.h"
#include "tests/export/import/import_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

const QString kEmptyDoc = QStringLiteral(R"([{"insert":"\n"}])");

QString item(const QString& type, const QString& title, const QString& uuid = {}, const QString& children = {}) {
  QString out = QStringLiteral("<BinderItem Type=\"%1\"").arg(type);
  if (!uuid.isEmpty()) out += QStringLiteral(" UUID=\"%1\"").arg(uuid);
  out += u'>';
  if (!title.isNull()) out += QStringLiteral("<Title>%1</Title>").arg(title);
  if (!children.isEmpty()) out += QStringLiteral("<Children>%1</Children>").arg(children);
  return out + QStringLiteral("</BinderItem>");
}

QByteArray scrivx(const QString& binder) {
  return (QStringLiteral("<?xml version=\"1.0\"?><ScrivenerProject><Binder>") + binder +
          QStringLiteral("</Binder></ScrivenerProject>"))
      .toUtf8();
}

QByteArray zipOf(const std::vector<std::pair<QString, QByteArray>>& files) {
  ZipWriter zip;
  for (const auto& [name, bytes] : files) zip.add(name, bytes);
  return zip.finish();
}

// Chapters as "title: scene, scene"; a scene with content shows "+", with a synopsis "(synopsis)".
QStringList describe(const ScrivenerProject& project) {
  QStringList out;
  const auto scene = [](const ScrivenerScene& s) {
    return s.title + (s.content == kEmptyDoc ? QString() : QStringLiteral("+")) +
           (s.synopsis ? QStringLiteral(" (") + *s.synopsis + u')' : QString());
  };
  for (const ScrivenerChapter& chapter : project.chapters) {
    QStringList scenes;
    for (const ScrivenerScene& s : chapter.scenes) scenes << scene(s);
    out << chapter.title + QStringLiteral(": ") + scenes.join(QStringLiteral(", "));
  }
  QStringList front, research;
  for (const ScrivenerScene& s : project.frontMatter) front << scene(s);
  for (const ScrivenerScene& s : project.research) research << scene(s);
  out << QStringLiteral("front: ") + front.join(QStringLiteral(", "));
  out << QStringLiteral("research: ") + research.join(QStringLiteral(", "));
  return out;
}

const QStringList kNovel = {
    "Harbour: Arrival+ (Mira reaches the harbour.), Arrival Notes+, Night at the Dock+",
    "Chapter 2: Opening (The story begins.)",
    "front: Title Page+, Dedication",
    "research: Map Notes+",
};

TEST(ScrivenerParser, ReadsAProjectFolder) {
  const std::optional<ScrivenerProject> project = ScrivenerParser::parseDirectory(import_test::fixturePath("Novel.scriv"));
  ASSERT_TRUE(project);
  EXPECT_EQ(project->title, "Novel");
  EXPECT_EQ(describe(*project), kNovel);
  EXPECT_EQ(project->chapters[0].scenes[1].content,
            R"([{"insert":"Notes on "},{"insert":"the","attributes":{"underline":true}},{"insert":" arrival"},{"insert":"\n"}])");
}

TEST(ScrivenerParser, ReadsAnArchiveWithTheShallowestProjectFile) {
  ZipWriter nested;
  nested.add(QStringLiteral("Novel.scriv/Backups/Old.scriv/Old.scrivx"),
             scrivx(item("DraftFolder", "D", {}, item("Text", "Old text"))));
  import_test::addFolder(nested, import_test::fixturePath("Novel.scriv"), QStringLiteral("Novel.scriv/"));
  const QByteArray archive = nested.finish();
  std::optional<ScrivenerProject> project = ScrivenerParser::parse(archive, QStringLiteral("My Novel"));
  ASSERT_TRUE(project);
  EXPECT_EQ(project->title, "My Novel");
  EXPECT_EQ(describe(*project), kNovel);
  project = ScrivenerParser::parse(archive, std::nullopt);
  ASSERT_TRUE(project);
  EXPECT_EQ(project->title, "Novel.scriv/Novel");

  // A project file at the archive's root reads its files without a prefix.
  ZipWriter root;
  import_test::addFolder(root, import_test::fixturePath("Novel.scriv"), QString());
  project = ScrivenerParser::parse(root.finish(), std::nullopt);
  ASSERT_TRUE(project);
  EXPECT_EQ(project->title, "Novel");
  EXPECT_EQ(describe(*project), kNovel);

  // On a tie the first in the archive wins.
  project = ScrivenerParser::parse(zipOf({{"B.scrivx", scrivx(item("DraftFolder", "D", {}, item("Text", "first")))},
                                          {"A.SCRIVX", scrivx(item("DraftFolder", "D", {}, item("Text", "second")))}}),
                                   std::nullopt);
  ASSERT_TRUE(project);
  EXPECT_EQ(describe(*project).first(), "Chapter 1: first");
}

TEST(ScrivenerParser, BinderRules) {
  struct BinderCase {
    const char* name;
    QString binder;
    QStringList expected;  // empty: no usable project
  };
  const std::vector<BinderCase> cases = {
      {"loose texts form a chapter where they stand, so the manuscript keeps its order",
       item("DraftFolder", "D", {},
            item("Text", "Prologue") + item("Folder", "Part", {}, item("Text", "In")) + item("Text", "Loose") +
                item("Text", "More") + item("Folder", "Last", {}, item("Text", "End"))),
       {"Chapter 1: Prologue", "Part: In", "Chapter 3: Loose, More", "Last: End", "front: ", "research: "}},
      {"texts outside the draft and front matter are kept with the research, the trash is not",
       item("DraftFolder", "D", {}, item("Text", "a")) + item("Folder", "Characters", {}, item("Text", "Mira")) +
           item("Text", "Loose note", {}, item("Text", "Sub note")) + item("TrashFolder", "Trash", {}, item("Text", "gone")),
       {"Chapter 1: a", "front: ", "research: Mira, Loose note, Sub note"}},
      {"a folder holding a folder is flattened",
       item("DraftFolder", "D", {}, item("Folder", "Ch", {}, item("Folder", "Sub", {}, item("Text", "a") + item("Text", "b")))),
       {"Ch: a, b", "front: ", "research: "}},
      {"a text comes before its children",
       item("DraftFolder", "D", {}, item("Folder", "Ch", {}, item("Text", "parent", {}, item("Text", "c1") + item("Text", "c2")))),
       {"Ch: parent, c1, c2", "front: ", "research: "}},
      {"other kinds give no scene but keep the texts beneath them; element names do not matter",
       item("DraftFolder", "D", {},
            item("Folder", "Ch", {}, item("PDF", "p", {}, item("Text", "under a PDF")) + item("Text", "shown")) +
                "<Anything Type=\"Text\"><Title>odd</Title></Anything>" + item("Image", "i", {}, item("Text", "under an image"))),
       {"Ch: under a PDF, shown", "Chapter 2: odd, under an image", "front: ", "research: "}},
      {"missing title is Untitled, an empty one stays empty",
       item("DraftFolder", "D", {}, item("Text", QString()) + item("Text", "")),
       {"Chapter 1: Untitled, ", "front: ", "research: "}},
      {"only the first draft folder counts",
       item("DraftFolder", "D", {}, item("Text", "one")) + item("DraftFolder", "E", {}, item("Text", "two")),
       {"Chapter 1: one", "front: ", "research: "}},
      {"front matter titles are unique across folders, ignoring case",
       item("Folder", " Front Matter ", {}, item("Text", "Title Page")) +
           item("Folder", "front matter", {}, item("Text", "TITLE PAGE") + item("Text", "Map")) +
           item("Folder", "Front Matter (Ebook)", {}, item("Text", "Ignored")) + item("DraftFolder", "D"),
       {"front: Title Page, Map", "research: Ignored"}},
      {"research only, no draft", item("ResearchFolder", "R", {}, item("Text", "note")), {}},
      {"a draft of empty folders and nothing else", item("DraftFolder", "D", {}, item("Folder", "Empty")), {}},
      {"no binder at all", QString(), {}},
  };
  for (const BinderCase& c : cases) {
    const std::optional<ScrivenerProject> project =
        ScrivenerParser::parse(zipOf({{"P.scrivx", scrivx(c.binder)}}), QStringLiteral("T"));
    if (c.expected.isEmpty()) {
      EXPECT_FALSE(project) << c.name;
    } else {
      ASSERT_TRUE(project) << c.name;
      EXPECT_EQ(describe(*project), c.expected) << c.name;
    }
  }
  EXPECT_FALSE(ScrivenerParser::parse(zipOf({{"P.scrivx", "<not xml"}}), std::nullopt));
  EXPECT_FALSE(ScrivenerParser::parse(zipOf({{"readme.txt", "x"}}), std::nullopt));
  EXPECT_THROW(ScrivenerParser::parse(QByteArray("no archive"), std::nullopt), FormatError);
}

TEST(ScrivenerParser, FolderTextsNotesAndTheOlderLayout) {
  const QString part = QStringLiteral("0C000000-0000-4000-8000-000000000001");
  const QString scene = QStringLiteral("0C000000-0000-4000-8000-000000000002");
  const QString blank = QStringLiteral("0C000000-0000-4000-8000-000000000003");
  const QByteArray current = zipOf({
      {"Tale.scriv/Tale.scrivx",
       scrivx(item("DraftFolder", "D", {},
                   item("Folder", "Part One", part, item("Text", "Scene", scene) + item("Folder", "Quiet", blank, item("Text", "x")))))},
      {"Tale.scriv/Files/Data/" + part + "/content.rtf", "{\\rtf1 An epigraph for the part.}"},
      {"Tale.scriv/Files/Data/" + blank + "/content.rtf", "{\\rtf1 \\par }"},
      {"Tale.scriv/Files/Data/" + scene + "/content.rtf",
       "{\\rtf1 <$Scr_Ps::0>Rain{\\Scrv_fn=It rained for days.\\end_Scrv_fn} fell.<!$Scr_Ps::0>}"},
  });
  std::optional<ScrivenerProject> project = ScrivenerParser::parse(current, std::nullopt);
  ASSERT_TRUE(project);
  EXPECT_EQ(describe(*project), (QStringList{"Part One: Part One+, Scene+, x", "front: ", "research: "}));
  EXPECT_EQ(project->chapters[0].scenes[1].content,
            R"([{"insert":"Rain"},{"insert":"*","attributes":{"footnote":"It rained for days."}},{"insert":" fell."},{"insert":"\n"}])");

  // The older layout numbers its items and keeps their files in one folder.
  const QByteArray older = zipOf({
      {"Old.scriv/Old.scrivx",
       QByteArray("<?xml version=\"1.0\"?><ScrivenerProject><Binder><BinderItem ID=\"0\" Type=\"DraftFolder\"><Title>Draft</Title>"
                  "<Children><BinderItem ID=\"7\" Type=\"Folder\"><Title>One</Title><Children>"
                  "<BinderItem ID=\"8\" Type=\"Text\"><Title>Dawn</Title></BinderItem></Children></BinderItem>"
                  "</Children></BinderItem></Binder></ScrivenerProject>")},
      {"Old.scriv/Files/Docs/8.rtf", "{\\rtf1 Morning came.}"},
      {"Old.scriv/Files/Docs/8_synopsis.txt", " First light. "},
  });
  project = ScrivenerParser::parse(older, std::nullopt);
  ASSERT_TRUE(project);
  EXPECT_EQ(describe(*project), (QStringList{"One: Dawn+ (First light.)", "front: ", "research: "}));
}

TEST(ScrivenerParser, AFolderReadsItsTopLevelProjectFileNotAStaleCopy) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path() + QStringLiteral("/Story.scriv");
  ASSERT_TRUE(QDir().mkpath(root + "/Files/Data/a/b"));
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  // Created first, so a listing in creation order meets it first.
  write(root + "/Files/Data/a/b/Old.scrivx", scrivx(item("DraftFolder", "D", {}, item("Text", "stale"))));
  write(root + "/Files/Data/Stale.scrivx", scrivx(item("DraftFolder", "D", {}, item("Text", "stale too"))));
  write(root + "/Story.scrivx", scrivx(item("DraftFolder", "D", {}, item("Text", "current"))));
  std::optional<ScrivenerProject> project = ScrivenerParser::parseDirectory(root);
  ASSERT_TRUE(project);
  EXPECT_EQ(describe(*project).first(), "Chapter 1: current");

  // A folder that holds the ".scriv" folder reads the texts beside the project file.
  project = ScrivenerParser::parseDirectory(import_test::fixturePath(QString()));
  ASSERT_TRUE(project);
  EXPECT_EQ(describe(*project), kNovel);
}

TEST(ScrivenerParser, BinderNestingIsCapped) {
  QString deep = item("Text", "bottom");
  for (int i = 0; i < ScrivenerParser::kMaxBinderDepth + 10; ++i) deep = item("Folder", "f", {}, deep);
  const std::optional<ScrivenerProject> project = ScrivenerParser::parse(
      zipOf({{"P.scrivx", scrivx(item("DraftFolder", "D", {}, item("Folder", "Ch", {}, item("Text", "top") + deep)))}}),
      std::nullopt);
  ASSERT_TRUE(project);
  EXPECT_EQ(describe(*project).first(), "Ch: top");
}

TEST(ScrivenerParser, ScenesFailOrStayEmptyWithoutReadingPastTheProject) {
  const QString id = QStringLiteral("0B000000-0000-4000-8000-000000000001");
  const QByteArray project = scrivx(item("DraftFolder", "D", {}, item("Text", "bad", id)));
  // A conversion failure reaches the caller.
  EXPECT_THROW(ScrivenerParser::parse(zipOf({{"P.scrivx", project},
                                             {"Files/Data/" + id + "/content.rtf", "{\\rtf1 \\u99999999 x}"}}),
                                      std::nullopt),
               FormatError);
  // A file that inflates past its cap is a failure, not an empty scene.
  EXPECT_THROW(ScrivenerParser::parse(zipOf({{"P.scrivx", project},
                                             {"Files/Data/" + id + "/content.rtf",
                                              QByteArray(ScrivenerParser::kMaxContentFileBytes + 1, ' ')}}),
                                      std::nullopt),
               ZipEntryTooLargeError);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path() + QStringLiteral("/Story.scriv");
  const QString outside = dir.path() + QStringLiteral("/secret");
  ASSERT_TRUE(QDir().mkpath(root + "/Files/Data/link") && QDir().mkpath(root + "/Files/escape") && QDir().mkpath(outside));
  const auto write = [](const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  write(outside + "/content.rtf", "{\\rtf1 secret}");
  write(root + "/Files/escape/content.rtf", "{\\rtf1 escaped}");
  ASSERT_TRUE(QFile::link(outside + "/content.rtf", root + "/Files/Data/link/content.rtf"));
  write(root + "/Story.scrivx",
        scrivx(item("DraftFolder", "D", {}, item("Text", "dots", "../escape") + item("Text", "link", "link"))));
  std::optional<ScrivenerProject> read = ScrivenerParser::parseDirectory(root + u'/');
  ASSERT_TRUE(read);
  EXPECT_EQ(read->title, "Untitled");
  EXPECT_EQ(describe(*read).first(), "Chapter 1: dots, link");

  // A project file reachable only through a link is not found; a project file not in UTF-8 fails.
  const QString linked = dir.path() + QStringLiteral("/Linked.scriv");
  ASSERT_TRUE(QDir().mkpath(linked));
  ASSERT_TRUE(QFile::link(root, linked + "/inner"));
  EXPECT_FALSE(ScrivenerParser::parseDirectory(linked));
  EXPECT_FALSE(ScrivenerParser::parseDirectory(dir.path() + "/missing"));
  write(root + "/Story.scrivx", "<ScrivenerProject><Binder>\xff</Binder></ScrivenerProject>");
  EXPECT_THROW(ScrivenerParser::parseDirectory(root), FormatError);
}

TEST(ScrivenerParser, TitleFromPath) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"My Novel.scriv", "My Novel"}, {"Book.ZIP", "Book"}, {"Plan.scrivx", "Plan"},
      {" .scriv", "Untitled"},        {"", "Untitled"},     {"notes.scriv.zip", "notes.scriv"},
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(ScrivenerParser::titleFromPath(path), title) << path.toStdString();
}

TEST(ScrivenerParser, LinkedFootnotesDocumentNotesAndFindings) {
  const QString scene = QStringLiteral("0D000000-0000-4000-8000-000000000001");
  const QString second = QStringLiteral("0D000000-0000-4000-8000-000000000002");
  const QString binder =
      item("DraftFolder", "Draft", {},
           item("Folder", "Harbour", {},
                item("Text", "Arrival", scene) + item("Image", "Map", "0D000000-0000-4000-8000-00000000000a") +
                    item("Text", "Night", second))) +
      item("TrashFolder", "Trash", {}, item("Text", "Cut", {}, item("Text", "Cut too")) + item("Folder", "Old"));
  const QByteArray bytes = zipOf({
      {"Tale.scriv/Tale.scrivx", scrivx(binder)},
      {"Tale.scriv/Files/Data/" + scene + "/content.rtf",
       R"({\rtf1 The {\field{\*\fldinst{HYPERLINK "scrivcmt://F1"}}{\fldrslt ferry}} was late{\field{\*\fldinst{HYPERLINK "scrivcmt://K1"}}{\fldrslt .}}{\pict 00}})"},
      {"Tale.scriv/Files/Data/" + scene + "/content.comments",
       R"(<?xml version="1.0" encoding="UTF-8"?><Comments>)"
       R"(<Comment ID="F1" Footnote="Yes">{\rtf1 It ran on the hour.}</Comment>)"
       R"(<Comment ID="K1">{\rtf1 Check the timetable.}</Comment></Comments>)"},
      {"Tale.scriv/Files/Data/" + scene + "/notes.rtf", R"({\rtf1 Mira's coat is grey.\par Ask about the dock.})"},
      {"Tale.scriv/Files/Data/" + scene + "/synopsis.txt", "Mira waits."},
      {"Tale.scriv/Files/Data/" + second + "/content.rtf", R"({\rtf1 Dark.})"},
  });
  const std::optional<ScrivenerProject> project = ScrivenerParser::parse(bytes, std::nullopt);
  ASSERT_TRUE(project);
  ASSERT_EQ(project->chapters.size(), 1u);
  const ScrivenerScene& arrival = project->chapters[0].scenes[0];
  EXPECT_EQ(arrival.content,
            R"([{"insert":"The ferry"},{"insert":"*","attributes":{"footnote":"It ran on the hour."}},{"insert":" was late."},{"insert":"\n"}])");
  EXPECT_EQ(arrival.notes, QStringLiteral("Mira's coat is grey.\nAsk about the dock."));
  EXPECT_EQ(arrival.synopsis, QStringLiteral("Mira waits."));
  EXPECT_FALSE(project->chapters[0].scenes[1].notes);
  EXPECT_EQ(project->findings.messages(),
            (QStringList{"1 image was left out", "Comments are not imported (1 was left out)",
                         "1 picture, PDF or web page in the binder was left out", "2 texts in the Trash were left out"}));

  // The older layout keeps a document's notes beside its text.
  const QByteArray older = zipOf({
      {"Old.scriv/Old.scrivx",
       QByteArray("<?xml version=\"1.0\"?><ScrivenerProject><Binder><BinderItem ID=\"0\" Type=\"DraftFolder\"><Title>Draft</Title>"
                  "<Children><BinderItem ID=\"8\" Type=\"Text\"><Title>Dawn</Title></BinderItem></Children></BinderItem>"
                  "</Binder></ScrivenerProject>")},
      {"Old.scriv/Files/Docs/8.rtf", "{\\rtf1 Morning came.}"},
      {"Old.scriv/Files/Docs/8_notes.rtf", "{\\rtf1  Gulls at six. }"},
  });
  const std::optional<ScrivenerProject> old = ScrivenerParser::parse(older, std::nullopt);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->chapters[0].scenes[0].notes, QStringLiteral("Gulls at six."));
  EXPECT_TRUE(old->findings.isEmpty());
}

// Snapshots are earlier versions of a text, one file each in the text's folder under "Snapshots/";
// they are not imported, and the review names how many were left out, from an archive or a folder.
TEST(ScrivenerParser, SnapshotsAreNamedAsLeftOut) {
  const QString scene = QStringLiteral("0F000000-0000-4000-8000-000000000001");
  const std::vector<std::pair<QString, QByteArray>> files = {
      {"Tale.scrivx", scrivx(item("DraftFolder", "Draft", {}, item("Text", "Arrival", scene)))},
      {"Files/Data/" + scene + "/content.rtf", R"({\rtf1 The ferry came.})"},
      {"Snapshots/" + scene + ".snapshots/index.xml", "<SnapshotIndex/>"},
      {"Snapshots/" + scene + ".snapshots/2026-01-02-10-00-00-0100.rtf", R"({\rtf1 The ferry.})"},
      {"Snapshots/" + scene + ".snapshots/2026-01-03-10-00-00-0100.RTF", R"({\rtf1 The boat.})"},
      {"Snapshots/loose.rtf", R"({\rtf1 Not a snapshot.})"},
      {"Files/Data/" + scene + "/old.snapshots/x.rtf", R"({\rtf1 Not under Snapshots.})"},
  };
  const QStringList expected{"2 snapshots of earlier versions were left out"};

  std::vector<std::pair<QString, QByteArray>> archived;
  for (const auto& [name, bytes] : files) archived.emplace_back("Tale.scriv/" + name, bytes);
  const std::optional<ScrivenerProject> fromArchive = ScrivenerParser::parse(zipOf(archived), std::nullopt);
  ASSERT_TRUE(fromArchive);
  EXPECT_EQ(fromArchive->findings.messages(), expected);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.path() + QStringLiteral("/Tale.scriv");
  for (const auto& [name, bytes] : files) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(root + u'/' + name).path()));
    QFile file(root + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  const std::optional<ScrivenerProject> fromFolder = ScrivenerParser::parseDirectory(root);
  ASSERT_TRUE(fromFolder);
  EXPECT_EQ(fromFolder->findings.messages(), expected);
  EXPECT_EQ(describe(*fromFolder).first(), "Chapter 1: Arrival+");
}

}  // namespace
}  // namespace qv

// Final Draft files imported through the server and screenplays exported by it, read back the way an
// author would: the stored script, the written FDX read again, the PDF's text page by page.

#include "tests/server/server_fixture.h"
#include "tests/support/required_asset.h"

#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/remote_call_exception.h"
#include "export/screenplay/fdx_codec.h"
#include "export/screenplay/screenplay_paginator.h"
#include "export/screenplay/screenplay_title_page_data.h"
#include "export/screenplay/stored_screenplay.h"
#include "platform/json/json.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace qv {
namespace {

using namespace qvtest;

// Drives screenplay import and export through a local server and checks the results from the
// reading side. The tests share a fixture that signs up one author with one project; a script
// enters as Final Draft XML or as saved blocks, is stored under that project, and is fetched again
// by its document id before it is compared. Scripts are compared as short text lines made by
// described(), title pages as exact JSON text, and PDFs through the text that pdftotext takes out
// of them. Refusals are read from the status code and message of RemoteCallException.
const Timestamp kNow = Timestamp::fromMillis(1'750'000'000'000);

// A short script as another tool writes it: the title page last, partly typed and partly plain, numbered scenes, a paragraph of a style
// the studio has no element for, a pair of speeches side by side and centred text.
const char* kLanternFdx = R"(<?xml version="1.0" encoding="UTF-8" standalone="no" ?>
<FinalDraft DocumentType="Script" Template="No" Version="5">
  <Content>
    <Paragraph Type="Scene Heading" Number="1"><Text>INT. LIGHTHOUSE - NIGHT</Text></Paragraph>
    <Paragraph Type="Action"><Text>The lamp turns. Rain on the glass.</Text></Paragraph>
    <Paragraph Type="Character"><Text>ORLA</Text></Paragraph>
    <Paragraph Type="Parenthetical"><Text>(to the lamp)</Text></Paragraph>
    <Paragraph Type="Dialogue"><Text>Keep </Text><Text Style="Bold">burning</Text><Text>.</Text></Paragraph>
    <Paragraph Type="Insert"><Text>A LOGBOOK, OPEN AT MAY</Text></Paragraph>
    <Paragraph>
      <DualDialogue>
        <Paragraph Type="Character"><Text>ORLA</Text></Paragraph>
        <Paragraph Type="Dialogue"><Text>Now!</Text></Paragraph>
        <Paragraph Type="Character"><Text>BRANOK</Text></Paragraph>
        <Paragraph Type="Dialogue"><Text>Not yet!</Text></Paragraph>
      </DualDialogue>
    </Paragraph>
    <Paragraph Type="Scene Heading" Number="2A"><Text>EXT. ROCKS - DAWN</Text></Paragraph>
    <Paragraph Type="Action" Alignment="Center"><Text>THE END</Text></Paragraph>
  </Content>
  <TitlePage>
    <Content>
      <Paragraph Type="Title" Alignment="Center"><Text>The Lantern Keeper</Text></Paragraph>
      <Paragraph Type="Text"><Text></Text></Paragraph>
      <Paragraph Type="Text" Alignment="Center"><Text>Written by</Text></Paragraph>
      <Paragraph Type="Text" Alignment="Center"><Text>Orla Penhallow</Text></Paragraph>
      <Paragraph Type="Text"><Text></Text></Paragraph>
      <Paragraph Type="Text" Alignment="Left"><Text>Lantern Coast Films</Text></Paragraph>
      <Paragraph Type="Text" Alignment="Left"><Text>orla@lantern.test</Text></Paragraph>
    </Content>
  </TitlePage>
</FinalDraft>
)";

// Block ids of the paragraphs the file leaves open, as the studio's review lists them.
std::vector<std::pair<QString, QString>> resolutionsFor(const QString& xml) {
  // Decodes the same XML that is about to be imported, so the block ids in the answers are those
  // the decoder gives for this very text. For kLanternFdx the "Insert" paragraph is left open and
  // gets "shot".
  std::vector<std::pair<QString, QString>> out;
  // The same answer goes to whatever is open; a file with nothing open gives an empty list, which
  // is also what the tests pass when they choose nothing.
  for (const FdxUnresolvedParagraph& p : FdxCodec::decodeWithReview(xml).unresolved)
    out.emplace_back(p.blockId, QStringLiteral("shot"));
  return out;
}

// Puts a block on one line as type, text and the metadata that matters here. Values are dumped as
// JSON, so a string keeps its quotes and a boolean has none: sceneNumber="2A" but
// dualDialogue=true. Metadata under other keys, and styling such as bold, does not show and so is
// not compared.
std::string described(const ScriptBlock& block) {
  std::string out = (scriptElementTypeName(block.type()) + u'|' + block.text()).toStdString();
  // The order of this list fixes the order in the line, whatever order the metadata is kept in.
  for (const char* key : {"sceneNumber", "dualDialogue"}) {
    // A missing key adds nothing, so a block that gains or loses a scene number reads differently
    // and fails the comparison.
    const auto found = block.metadata().find(key);
    if (found != block.metadata().end()) out += std::string("|") + key + "=" + found->dump();
  }
  return out;
}

// One line per block in script order, so a single comparison of two lists covers the number of
// blocks, their order and their content, and a failure prints readable text.
std::vector<std::string> described(const ScriptDocument& script) {
  std::vector<std::string> out;
  for (const ScriptBlock& block : script.blocks()) out.push_back(described(block));
  return out;
}

// Writes the PDF to a temporary file, runs pdftotext on it and returns what the tool prints. The
// text keeps the form feed that ends each page, which lets callers count and split pages. When the
// file cannot be written in full the answer is an empty string, so the callers' searches fail
// rather than the helper.
QString pdfText(const QByteArray& pdf, const QStringList& options = {}) {
  // The folder is deleted when the function returns, so the tool has to be done with the file by
  // then.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("script.pdf"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) return {};
  // Closing flushes what is still buffered; the other process would otherwise see a file cut
  // short.
  file.close();
  QProcess process;
  // The lone dash as output name makes pdftotext print to standard output instead of writing a
  // text file beside the PDF.
  process.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), QStringList(options) << path << QStringLiteral("-"));
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The database in a file, as the server keeps it: the exports are reading calls, and run on the readers'
// thread beside the writes (the PDF is laid out and drawn there).
struct ScriptsFolder {
  QTemporaryDir folder;
};
// Keeps the options of the in-memory server and changes just the database path. The folder is
// deleted along with its QTemporaryDir, so that object must outlive the server opened on it.
server::LocalServerOptions inAFile(const QTemporaryDir& folder) {
  server::LocalServerOptions options = memoryServerOptions();
  options.databasePath = folder.filePath(QStringLiteral("scripts.sqlite"));
  return options;
}

// The order of the bases matters. C++ builds them left to right, so the folder exists when inAFile
// asks for its path, and takes them down in reverse, so the folder is removed after the server
// fixture is gone. A plain member would be built after LocalServerTest, too late to be used in its
// options.
class ScreenplayFiles : private ScriptsFolder, public LocalServerTest {
 protected:
  ScreenplayFiles() : LocalServerTest(inAFile(folder)) {}

  // The project is made through orla's session, so the sign-up has to come first.
  void SetUp() override {
    orla = signUp(QStringLiteral("orla@lantern.test"));
    project = projectWithBook(*orla, QStringLiteral("Lantern Coast"));
  }

  // Imports with a choice for each paragraph the file leaves open, and returns the server's direct
  // answer. Tests that care about what was stored fetch the document again by its id.
  ScreenplayDocument imported(const QString& xml) {
    return await(orla->client->screenplay.importFdx(project.id, xml, resolutionsFor(xml), kNow));
  }

  std::unique_ptr<StudioSession> orla;
  Project project;
};

TEST_F(ScreenplayFiles, ImportsAFinalDraftFileAsTheScriptItHolds) {
  const ScreenplayDocument answered = imported(QString::fromUtf8(kLanternFdx));
  // The call carries no name for the script, so this title can come just from the file's title
  // page, which stands after the script body.
  EXPECT_EQ(answered.title, QStringLiteral("The Lantern Keeper"));
  // What the server stored, read back as a studio opening it would.
  const std::optional<ScreenplayDocument> stored = await(orla->client->screenplay.getDocument(answered.id));
  // Stops the test here, since the lines below dereference the optional.
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->projectId, project.id);
  EXPECT_EQ(stored->profile, QStringLiteral("screen"));
  // The title page is the screenplay's title page, with none of it among the blocks.
  EXPECT_EQ(stored->titlePageJson, QStringLiteral(R"({"title":"The Lantern Keeper","credit":"Written by",)"
                                                  R"("authors":"Orla Penhallow",)"
                                                  R"("contact":"Lantern Coast Films\norla@lantern.test"})"));
  // Twelve blocks come from the file: six before the dual dialogue, four inside it and two after.
  // The paragraph wrapping the pair adds no block, and the runs "Keep ", "burning" and "." become
  // one text. The second speaker's cue alone carries the dualDialogue mark.
  EXPECT_EQ(described(scriptFromScreenplayDocument(*stored)),
            (std::vector<std::string>{
                "sceneHeading|INT. LIGHTHOUSE - NIGHT|sceneNumber=\"1\"",
                "action|The lamp turns. Rain on the glass.",
                "character|ORLA",
                "parenthetical|(to the lamp)",
                "dialogue|Keep burning.",
                "shot|A LOGBOOK, OPEN AT MAY",  // the style the author chose for "Insert"
                "character|ORLA",
                "dialogue|Now!",
                "character|BRANOK|dualDialogue=true",
                "dialogue|Not yet!",
                "sceneHeading|EXT. ROCKS - DAWN|sceneNumber=\"2A\"",
                "centeredText|THE END",
            }));
  // Positions count from 0 without gaps, here 0 to 11.
  for (std::size_t i = 0; i < stored->blocks->size(); ++i) EXPECT_EQ((*stored->blocks)[i].sortOrder, qint64(i));
  // The project's tree lists the new script.
  const Project tree = *await(orla->client->projects.getAuthorCurrentProject(orla->profile.id));
  // An absent list is taken as an empty one, so it fails on the size instead of being
  // dereferenced.
  ASSERT_EQ(tree.screenplayDocuments.value_or(std::vector<ScreenplayDocument>{}).size(), 1u);
  EXPECT_EQ(tree.screenplayDocuments->front().id, answered.id);
}

// Export and import again through the server: the same blocks and the same title page, every field of
// it and the entries the title page dialog keeps.
TEST_F(ScreenplayFiles, ExportsFinalDraftThatReadsBackAsTheStoredScriptAndTitlePage) {
  const ScreenplayDocument document = imported(QString::fromUtf8(kLanternFdx));
  ScreenplayTitlePageData page;
  // The line break has to survive in the title page, while the document's own title, checked at
  // the end, turns it into a space.
  page.title = QStringLiteral("The Lantern\nKeeper");
  page.credit = QStringLiteral("Screenplay by");
  // The ampersand must be escaped in the written XML and read back as one character.
  page.authors = QStringLiteral("Orla Penhallow & Branok Tresize");
  page.draftDate = QStringLiteral("Second draft");
  page.revisionLabel = QStringLiteral("Blue pages");
  page.contact = QStringLiteral("Lantern Coast Films\norla@lantern.test");
  // These labels have no member of their own on the page, so both label and text must travel
  // through the file.
  page.otherFields = {{QStringLiteral("Source"), QStringLiteral("Based on the logbooks of Keeper Tamsin Vell")},
                      {QStringLiteral("Copyright"), QStringLiteral("(c) 2026 Lantern Coast Films")}};
  await(orla->client->screenplay.updateTitlePage(document.id, *page.toJsonText(), kNow));
  // Fetched after the update, because the document returned by the import still holds the title
  // page of the original file.
  const std::optional<ScreenplayDocument> before = await(orla->client->screenplay.getDocument(document.id));
  ASSERT_TRUE(before.has_value());
  const ScriptDocument stored = scriptFromScreenplayDocument(*before);

  const QString fdx = await(orla->client->screenplay.exportScript(document.id, QStringLiteral("fdx")));
  const FdxImportReview back = FdxCodec::decodeWithReview(fdx);
  EXPECT_EQ(described(back.document), described(stored));
  // The block that came from "Insert" was stored as a shot, and is written in a style the decoder
  // knows. That is why the import below can pass no choices.
  EXPECT_TRUE(back.unresolved.empty());
  // Compared as JSON text, so a lost field, a changed label or a different order all show; the
  // exported file is printed when they do.
  EXPECT_EQ(back.titlePage.toJsonText(), before->titlePageJson) << fdx.toStdString();

  // Imported again through the server, nothing is left to resolve and the new screenplay is the same.
  const ScreenplayDocument again = await(orla->client->screenplay.importFdx(project.id, fdx, {}, kNow));
  const std::optional<ScreenplayDocument> reread = await(orla->client->screenplay.getDocument(again.id));
  ASSERT_TRUE(reread.has_value());
  EXPECT_EQ(described(scriptFromScreenplayDocument(*reread)), described(stored));
  EXPECT_EQ(reread->titlePageJson, before->titlePageJson);
  EXPECT_EQ(again.title, QStringLiteral("The Lantern Keeper"));  // the page's title on one line
}

TEST_F(ScreenplayFiles, ExportsAPdfWithEveryHeadingAndSpeech) {
  // pdfText depends on this outside program. Without it the text would be empty and the searches
  // below would fail for a reason that has nothing to do with the export.
  QV_REQUIRE_INSTALLED(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext");
  // A script long enough to run over several pages, with a title page.
  ScreenplayDocument document = await(orla->client->screenplay.createDocument(project.id, QStringLiteral("Low Water"), kNow));
  std::vector<ScreenplayBlock> blocks;
  QStringList headings;
  QStringList lines;
  // Appends a block to the end of the script. Its position is the number of blocks already there,
  // read before the push, so the first gets 0 and the order of the calls is the order of the
  // script.
  const auto add = [&](const char* type, const QString& text) {
    ScreenplayBlock block{};
    block.documentId = document.id;
    block.sortOrder = qint64(blocks.size());
    block.elementType = QString::fromLatin1(type);
    block.text = text;
    block.createdAt = kNow;
    blocks.push_back(block);
  };
  // Each scene adds a heading, an action and three pairs of cue and dialogue, 8 blocks in all.
  // Twelve scenes make 96, and the closing transition is the 97th, at position 96.
  for (int scene = 1; scene <= 12; ++scene) {
    // The words after the number keep the later search exact: "QUAY 1 - DUSK" is not found inside
    // "QUAY 11 - DUSK". The text must also be short enough to stay on one printed line, as a
    // wrapped one would not be found whole.
    headings << QStringLiteral("EXT. QUAY %1 - DUSK").arg(scene);
    add("sceneHeading", headings.back());
    add("action", QStringLiteral("Nets dry on the wall. Gulls argue over scraps near crate %1.").arg(scene));
    for (int speech = 0; speech < 3; ++speech) {
      add("character", speech % 2 ? QStringLiteral("BRANOK") : QStringLiteral("ORLA"));
      lines << QStringLiteral("Line %1 of scene %2 is spoken.").arg(speech + 1).arg(scene);
      add("dialogue", lines.back());
    }
  }
  add("transition", QStringLiteral("FADE OUT."));
  await(orla->client->screenplay.saveBlocks(document.id, blocks, kNow));
  ScreenplayTitlePageData page;
  page.title = QStringLiteral("Low Water");
  page.credit = QStringLiteral("Written by");
  page.authors = QStringLiteral("Orla Penhallow");
  page.contact = QStringLiteral("orla@lantern.test");
  await(orla->client->screenplay.updateTitlePage(document.id, *page.toJsonText(), kNow));

  // The export answers with a string, so the PDF's bytes travel as base64; its characters are
  // plain ASCII and lose nothing in Latin-1.
  const QByteArray pdf = QByteArray::fromBase64(await(orla->client->screenplay.exportScript(document.id, QStringLiteral("pdf"))).toLatin1());
  ASSERT_TRUE(pdf.startsWith("%PDF-"));
  const QString text = pdfText(pdf);
  // The page count is the preflight's estimate, plus the title page.
  const std::size_t estimated =
      ScreenplayPaginator::paginate(scriptFromScreenplayDocument(*await(orla->client->screenplay.getDocument(document.id)))).size();
  // Guards the test itself: with a single page the checks on page breaks and on the second page's
  // number would prove nothing.
  EXPECT_GT(estimated, 1u);
  // pdftotext ends each page with a form feed, the last one included, so the count is the number
  // of pages. An estimate of 5 would need 6.
  EXPECT_EQ(std::size_t(text.count(u'\f')), estimated + 1);
  const QString titlePage = text.section(u'\f', 0, 0);
  for (const char* shown : {"Low Water", "Written by", "Orla Penhallow", "orla@lantern.test"})
    EXPECT_TRUE(titlePage.contains(QLatin1String(shown))) << shown << " is not on the title page:\n" << titlePage.toStdString();
  // The headings and speeches are spread over the whole script, so text lost at a page break shows
  // up here.
  for (const QString& heading : headings) EXPECT_TRUE(text.contains(heading)) << heading.toStdString();
  for (const QString& line : lines) EXPECT_TRUE(text.contains(line)) << line.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("FADE OUT.")));
  // Sections count from 0: the title page is 0, the first script page 1 and the second 2.
  EXPECT_TRUE(text.section(u'\f', 2, 2).contains(QStringLiteral("2.")));  // the second script page's number
}

TEST_F(ScreenplayFiles, RefusesAnotherAuthorsScriptsAndBadFiles) {
  const ScreenplayDocument document = imported(QString::fromUtf8(kLanternFdx));
  const auto wren = signUp(QStringLiteral("wren@gull.test"));
  // Runs a call and gives back its status and message as a pair. A call that returns normally
  // counts as 200 with no message, so a request that should have been refused fails the
  // comparison; exceptions of other types pass through.
  const auto status = [](auto&& call) {
    try {
      call();
    } catch (const RemoteCallException& e) {
      return std::make_pair(e.statusCode(), e.message());
    }
    return std::make_pair(200, QString());
  };
  // Another author can neither read the script out nor write one into the project.
  for (const char* format : {"fdx", "pdf", "fountain"}) {
    SCOPED_TRACE(format);
    // The answer is 404, the same as for a script that does not exist, whichever format is asked
    // for.
    EXPECT_EQ(status([&] { await(wren->client->screenplay.exportScript(document.id, QString::fromLatin1(format))); }).first, 404);
  }
  EXPECT_EQ(status([&] {
              await(wren->client->screenplay.importFdx(project.id, QString::fromUtf8(kLanternFdx), {}, kNow));
            }).first,
            404);

  // The message is a part that the server's text must contain, so words around it may vary.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  // The spaces alone come to 9,437,184 characters, above 8 MB (8,388,608 bytes). The XML around
  // them is well formed, which leaves the size as the reason for the refusal.
  const QString oversize = QStringLiteral("<FinalDraft><Content>") + QString(9 * 1024 * 1024, u' ') +
                           QStringLiteral("</Content></FinalDraft>");
  // No blocks are saved for it, which the last case needs. It also counts in the tally at the end
  // of the test.
  const ScreenplayDocument empty = await(orla->client->screenplay.createDocument(project.id, QStringLiteral("Blank"), kNow));
  // All of these calls are made as orla, who owns the project, so the refusals are about the input
  // and answer 400 rather than 404. The lambdas capture by reference and therefore run within this
  // test.
  const Case cases[] = {
      {"a file past the size a script needs",
       [&] { await(orla->client->screenplay.importFdx(project.id, oversize, {}, kNow)); }, "A Final Draft file can be at most 8 MB"},
      {"a file that is not XML",
       [&] { await(orla->client->screenplay.importFdx(project.id, QStringLiteral("<FinalDraft><Content>"), {}, kNow)); },
       "This Final Draft file cannot be read"},
      {"a choice that names no element",
       [&] { await(orla->client->screenplay.importFdx(project.id, QString::fromUtf8(kLanternFdx), {{"6", "explosion"}}, kNow)); },
       "\"explosion\" is not a script element"},
      {"a format no one writes",
       [&] { await(orla->client->screenplay.exportScript(document.id, QStringLiteral("exe"))); },
       "A screenplay cannot be exported as \"exe\""},
      {"a script without text", [&] { await(orla->client->screenplay.exportScript(empty.id, QStringLiteral("fdx"))); },
       "This screenplay has no text yet, so there is nothing to export."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [code, message] = status(c.call);
    EXPECT_EQ(code, 400);
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
  }
  // Nothing was stored by the refused imports.
  const Project tree = *await(orla->client->projects.getAuthorCurrentProject(orla->profile.id));
  // The two are the script imported at the start and the blank one; a refused import that left a
  // record behind would make it three.
  EXPECT_EQ(tree.screenplayDocuments.value_or(std::vector<ScreenplayDocument>{}).size(), 2u);
}

// A file naming another file on the server's computer gets none of its text.
TEST_F(ScreenplayFiles, AnImportNeverReadsAFileTheFinalDraftFileNames) {
  // The file really exists and holds a known text, so a reader that followed the reference would
  // have something to bring back.
  QTemporaryDir dir;
  QFile secret(dir.filePath(QStringLiteral("secret.txt")));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("harbour-master-password");
  secret.close();
  // The document type declares an entity whose content is the file's path, and the action's text
  // uses it between "Fog" and "rolls in". The path starts with a slash on Unix, which makes the
  // address a full file URL.
  const QString xml = QStringLiteral(R"(<?xml version="1.0"?><!DOCTYPE FinalDraft [<!ENTITY e SYSTEM "file://%1">]>)"
                                     R"(<FinalDraft><Content><Paragraph Type="Action"><Text>Fog &e; rolls in.</Text></Paragraph>)"
                                     R"(</Content></FinalDraft>)")
                          .arg(secret.fileName());
  // Either outcome is accepted: the import succeeds without the file's text, or it is refused with
  // 400 and the message does not quote that text.
  try {
    const ScreenplayDocument document = await(orla->client->screenplay.importFdx(project.id, xml, {}, kNow));
    const std::optional<ScreenplayDocument> stored = await(orla->client->screenplay.getDocument(document.id));
    // Without at least one block the loop below would pass having looked at nothing.
    ASSERT_TRUE(stored && stored->blocks && !stored->blocks->empty());
    for (const ScreenplayBlock& block : *stored->blocks) EXPECT_FALSE(block.text.contains(QStringLiteral("password")));
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.statusCode(), 400);
    EXPECT_FALSE(e.message().contains(QStringLiteral("password")));
  }
}

}  // namespace
}  // namespace qv

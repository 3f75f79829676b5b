// Pasting HTML into rich-text fields: the three rewrites and the conversion to a Delta.

#include "platform/json/json.h"
#include "platform/richtext/attributes.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/html_document.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/manuscript/html_paste.h"
#include "platform/core/errors.h"
#include "shared_library_names.h"
#include "tests/support/await_task.h"
#include "tests/support/error_message.h"
#include "tests/support/missing_library.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Checks how HTML from the clipboard becomes a Delta, from single rewrites up to a paste in a live
// editor. The conversion tests call convertPastedHtml() directly, and converted() turns its result
// into JSON so that a whole document compares as one string. The paste tests put a QMimeData on
// the application's clipboard and call paste(), which goes through the handler set by
// installRichPaste() or through the default one. Small pastes must be in the editor when paste()
// returns, while large HTML arrives later through the event loop, so only that test pumps events.
QString converted(const QString& html) {
  return QString::fromUtf8(dumpJson(deltaToJson(html_paste::convertPastedHtml(html))));
}

TEST(HtmlPaste, ConversionTable) {
  struct Case {
    const char* name;
    const char* html;
    const char* expected;  // the Delta's JSON
  };
  // Block formats sit on the line's "\n" and not on its text, as the list and heading rows show.
  // An indent becomes four spaces whatever its size: 0.5in, 36pt, 24px and a class name all give
  // the same, and a positive margin counts even beside a negative text-indent. A paragraph holding
  // only a space gets no indent and no line of its own, which leaves " After". Scripts, styles,
  // images and unknown elements go with their content, while a link keeps its text, hence
  // "Hithere".
  const std::vector<Case> cases = {
      {"two plain paragraphs are two lines", "<p>One</p><p>Two</p>", R"([{"insert":"One\nTwo\n"}])"},
      {"the last paragraph gets no extra line", "<p>Only</p>", R"([{"insert":"Only\n"}])"},
      {"a paragraph before a list", "<p>Intro</p><ul><li>a</li><li>b</li></ul>",
       R"([{"insert":"Intro\na"},{"insert":"\n","attributes":{"list":"bullet"}},{"insert":"b"},{"insert":"\n","attributes":{"list":"bullet"}}])"},
      {"a paragraph before a heading", "<p>Intro</p><h2>Title</h2>",
       R"([{"insert":"Intro\nTitle"},{"insert":"\n","attributes":{"header":2}}])"},
      {"a centred paragraph", "<p align=\"center\">Mid</p><p>Next</p>",
       R"([{"insert":"Mid"},{"insert":"\n","attributes":{"align":"center"}},{"insert":"Next\n"}])"},
      {"a right-aligned paragraph", "<p style=\"text-align: right\">Mid</p><p>Next</p>",
       R"([{"insert":"Mid"},{"insert":"\n","attributes":{"align":"right"}},{"insert":"Next\n"}])"},
      {"a right-to-left paragraph", "<p dir=\"rtl\">Mid</p><p>Next</p>",
       R"([{"insert":"Mid"},{"insert":"\n","attributes":{"direction":"rtl"}},{"insert":"Next\n"}])"},
      {"a paragraph ending in br gets no second", "<p>One<br></p><p>Two</p>", R"([{"insert":"One\nTwo\n"}])"},
      {"text-indent in inches", "<p style=\"text-indent: 0.5in\">Indented</p>", R"([{"insert":"    Indented\n"}])"},
      {"margin-left in points", "<p style=\"margin-left:36pt\">Indented</p>", R"([{"insert":"    Indented\n"}])"},
      {"no indent of zero", "<p style=\"text-indent:0\">Flat</p>", R"([{"insert":"Flat\n"}])"},
      {"no indent when negative", "<p style=\"text-indent:-12px\">Flat</p>", R"([{"insert":"Flat\n"}])"},
      {"negative indent but positive margin", "<p style=\"text-indent:-12px; margin-left: 24px\">In</p>",
       R"([{"insert":"    In\n"}])"},
      {"an indent class", "<p class=\"Body MsoIndentFirst\">In</p>", R"([{"insert":"    In\n"}])"},
      {"an empty indented paragraph", "<p style=\"text-indent:1in\"> </p><p>After</p>",
       R"([{"insert":" After\n"}])"},
      {"a line break inside a text", "<p>line one\nline two</p>", R"([{"insert":"line one\nline two\n"}])"},
      {"two line breaks in a row", "<p>one\n\ntwo</p>", R"([{"insert":"one\n\ntwo\n"}])"},
      {"breaks at the edges of a text", "<p>\nHello\n</p>", R"([{"insert":"Hello\n"}])"},
      {"source indentation between blocks", "<div>\n  <p>A</p>\n  <p>B</p>\n</div>", R"([{"insert":"A\nB\n"}])"},
      {"formats kept",
       "<p><b>Bold</b> <i>it</i> <u>un</u> <s>st</s> <span style=\"font-weight:700\">heavy</span></p>",
       R"([{"insert":"Bold","attributes":{"bold":true}},{"insert":" "},{"insert":"it","attributes":{"italic":true}},{"insert":" "},{"insert":"un","attributes":{"underline":true}},{"insert":" "},{"insert":"st","attributes":{"strike":true}},{"insert":" "},{"insert":"heavy","attributes":{"bold":true}},{"insert":"\n"}])"},
      {"a bold wrapper with normal weight", "<b style=\"font-weight:normal\"><p>Plain</p></b>",
       R"([{"insert":"Plain\n"}])"},
      {"scripts, styles, images, links and unknown elements",
       "<p>Hi<script>alert(1)</script><style>p{}</style><img src=\"file:///etc/passwd\">"
       "<a href=\"https://example.test\">there</a><x-widget>secret</x-widget><o:p></o:p></p>",
       R"([{"insert":"Hithere\n"}])"},
      {"a fragment without tags", "plain words", R"([{"insert":"plain words\n"}])"},
      {"nothing", "", R"([{"insert":"\n"}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison is on the JSON text, so the way text is split into inserts counts too:
    // neighbouring plain lines must come out as one insert.
    EXPECT_EQ(converted(QString::fromUtf8(c.html)).toStdString(), c.expected);
  }
}

TEST(HtmlPaste, RewritesLeaveScriptsAndStylesAlone) {
  HtmlDocument doc = HtmlDocument::parse(QStringLiteral("<p>a\nb</p><script>x\ny</script><style>p\n{}</style>"));
  ASSERT_GE(doc.body(), 0);
  // The rewrite is run alone on the parsed tree, so the script and style elements, which the full
  // conversion would drop, are still there to look at.
  html_paste::promoteTextNewlinesToBr(doc, doc.body());
  const auto scripts = doc.elementsByTag(doc.body(), QStringLiteral("script"));
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(doc.textContent(scripts[0]), "x\ny");
  const auto styles = doc.elementsByTag(doc.body(), QStringLiteral("style"));
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_EQ(doc.textContent(styles[0]), "p\n{}");
  const auto paragraphs = doc.elementsByTag(doc.body(), QStringLiteral("p"));
  ASSERT_EQ(paragraphs.size(), 1u);
  // The one line break inside "a\nb" became the one br element.
  EXPECT_EQ(doc.elementsByTag(paragraphs[0], QStringLiteral("br")).size(), 1u);
}

TEST(HtmlPaste, IndentTests) {
  struct Case {
    const char* style;
    bool positive;
  };
  // Only text-indent and margin-left count, in any letter case and with a number above zero. The
  // property name must match whole, so "xmargin-left" fails, and a value without a number, such as
  // "auto", is no indent.
  for (const Case& c : std::vector<Case>{{"text-indent: 0.5in", true},
                                         {"TEXT-INDENT:2EM", true},
                                         {"margin-left: 36pt", true},
                                         {"text-indent: 0", false},
                                         {"text-indent: -1em", false},
                                         {"padding-left: 20px", false},
                                         {"xmargin-left: 20px", false},
                                         {"color:red;margin-left:4px", true},
                                         {"text-indent: auto", false},
                                         {"", false}}) {
    EXPECT_EQ(html_paste::hasPositiveInlineIndent(QString::fromLatin1(c.style)), c.positive) << c.style;
  }
  // The "mso" prefix alone is not enough, since ordinary paragraphs carry it too.
  EXPECT_TRUE(html_paste::hasIndentClass(QStringLiteral("msoindent")));
  EXPECT_FALSE(html_paste::hasIndentClass(QStringLiteral("msonormal")));
}

TEST(HtmlPaste, HostileNestingIsParsedWithoutRecursionAndKeepsItsText) {
  for (const char* tag : {"span", "b", "div"}) {
    SCOPED_TRACE(tag);
    // The tags are never closed, so the text sits 20000 levels down, where a walk that calls
    // itself once per level could run out of stack. The longest tag, "<span>", takes 6 characters,
    // so 8 per level is room enough.
    const int depth = 20000;
    QString html;
    html.reserve(depth * 8 + 16);
    for (int i = 0; i < depth; ++i) html += QStringLiteral("<%1>").arg(QLatin1String(tag));
    html += QStringLiteral("deep\nwater");
    const Delta delta = html_paste::convertPastedHtml(html);
    QString text;
    // The text is joined over all inserts because only the words matter here, not their formats:
    // the inner newline must survive and one closing newline is added.
    for (const DeltaOp& op : delta.ops()) text += op.text;
    EXPECT_EQ(text, "deep\nwater\n");
  }
}

TEST(HtmlPaste, WithoutHtmlTheEditorPastesAsItWouldAndAnHtmlFileOnTheClipboardIsRead) {
  QMimeData plain;
  plain.setText(QStringLiteral("just text"));
  EXPECT_FALSE(pasteHTML(&plain).has_value());
  EXPECT_FALSE(pasteHTML(nullptr).has_value());

  QTemporaryDir dir;
  const QString small = dir.filePath(QStringLiteral("clip.html"));
  const QString other = dir.filePath(QStringLiteral("clip.txt"));
  const QString large = dir.filePath(QStringLiteral("large.htm"));
  // The large file is one byte over the limit, the smallest size that must be refused. Each file
  // is closed at the end of its turn, so its bytes are on disk before pasteHTML() reads it.
  for (const auto& [path, bytes] : std::vector<std::pair<QString, QByteArray>>{
           {small, "<p>From a file</p>"},
           {other, "<p>Not HTML by name</p>"},
           {large, QByteArray(html_paste::kMaxHtmlFileBytes + 1, 'x')}}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  QMimeData files;
  // The usable file comes last on purpose: the first is passed over for its name and the second
  // for its size, and neither may end the search.
  files.setUrls({QUrl::fromLocalFile(other), QUrl::fromLocalFile(large), QUrl::fromLocalFile(small)});
  const auto fromFile = pasteHTML(&files);
  ASSERT_TRUE(fromFile.has_value());
  EXPECT_EQ(*fromFile, Delta().insert("From a file\n"));
  QMimeData tooLarge;
  // A web address is not a local file and is not fetched, so nothing usable is left.
  tooLarge.setUrls({QUrl::fromLocalFile(large), QUrl(QStringLiteral("https://example.test/page.html"))});
  EXPECT_FALSE(pasteHTML(&tooLarge).has_value());

  // In an editor: HTML arrives formatted, plain text as plain text.
  RichTextEditor editor;
  installRichPaste(editor);
  editor.load(Delta().insert("\n"));
  // The clipboard takes ownership of the data, so it is allocated with new and not deleted here.
  auto* html = new QMimeData;
  html->setHtml(QStringLiteral("<p><b>Bold</b> start</p><p>Second</p>"));
  html->setText(QStringLiteral("Bold start Second"));
  QApplication::clipboard()->setMimeData(html);
  editor.paste();
  // The converted HTML ends with its own newline and the editor's line keeps its one, which makes
  // two. The plain text pasted below brings none, so a single newline follows "loose".
  EXPECT_EQ(editor.delta(), Delta().insert("Bold", Attributes().with("bold", Json(true))).insert(" start\nSecond\n\n"));
  editor.load(Delta().insert("\n"));
  auto* text = new QMimeData;
  text->setText(QStringLiteral("loose"));
  QApplication::clipboard()->setMimeData(text);
  editor.paste();
  EXPECT_EQ(editor.delta(), Delta().insert("loose\n"));

  // Installed as the default, it serves editors that have no handler of their own.
  RichTextEditor::setDefaultPasteHandler(&pasteHTMLInto);
  RichTextEditor plainField;
  plainField.load(Delta().insert("\n"));
  auto* again = new QMimeData;
  again->setHtml(QStringLiteral("<p><i>Soft</i></p>"));
  QApplication::clipboard()->setMimeData(again);
  plainField.paste();
  // The default is shared by all editors in the process, so it is cleared before the check and
  // cannot reach later tests.
  RichTextEditor::setDefaultPasteHandler({});
  EXPECT_EQ(plainField.delta(), Delta().insert("Soft", Attributes().with("italic", Json(true))).insert("\n\n"));
}

// The HTML reader is opened on the first paste of formatted text. Without it, pasting still brings the
// clipboard's text in, unformatted, small or large; reading HTML directly fails in words.
TEST(HtmlPaste, WithoutTheHtmlReaderThePlainTextIsPasted) {
  // The rest runs only in a process where the library is missing; anywhere else the test ends
  // here.
  if (!qvtest::inCopyWithoutLibrary(QV_GUMBO_SONAME)) return;
  EXPECT_FALSE(HtmlDocument::readerAvailable());
  const QString message = qvtest::messageOf<Error>([] { (void)HtmlDocument::parse(QStringLiteral("<p>Tern</p>")); });
  EXPECT_TRUE(message.contains(QStringLiteral(QV_GUMBO_SONAME))) << message.toStdString();

  RichTextEditor editor;
  installRichPaste(editor);
  // "Gull " has 5 characters, and the added 1 makes up for the division rounding down, so the text
  // is always longer than kWorkerPasteChars. With a limit of 12, for example, 12 / 5 + 1 gives 3
  // repeats and 15 characters.
  const QString large = QStringLiteral("Gull ").repeated(html_paste::kWorkerPasteChars / 5 + 1);
  for (const QString& words : {QStringLiteral("Bold start Second"), large}) {
    editor.load(Delta().insert("\n"));
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<p><b>%1</b></p>").arg(words));
    mime->setText(words);
    QApplication::clipboard()->setMimeData(mime);
    editor.paste();
    // No events are pumped after paste(), so even the large text must be in place at once, and
    // without the bold its HTML asks for.
    EXPECT_EQ(editor.delta(), Delta().insert(words + u'\n')) << words.size();
  }
  QMimeData html;
  html.setHtml(QStringLiteral("<p>Only HTML</p>"));
  // With no reader there is no Delta to return, and the empty result is what lets the editor fall
  // back to plain text.
  EXPECT_FALSE(pasteHTML(&html).has_value());
}

TEST(HtmlPaste, ALargePasteIsConvertedOffTheUiThreadAndLandsWhereItWasMade) {
  RichTextEditor editor;
  installRichPaste(editor);
  editor.load(Delta().insert("Before after\n"));
  // Offset 7 is right after "Before ", so the paste has to split the line there.
  editor.setSelection({7, 7});
  QString html;
  // Three times the threshold puts the paste well past the size that is converted at once.
  for (int i = 0; html.size() < html_paste::kWorkerPasteChars * 3; ++i)
    html += QStringLiteral("<p class=\"MsoNormal\" style=\"text-indent:36pt\">Line %1 of the letter</p>").arg(i);
  auto* mime = new QMimeData;
  mime->setHtml(html);
  QApplication::clipboard()->setMimeData(mime);
  const Delta expected = html_paste::convertPastedHtml(html);

  editor.paste();
  // The paste returned without converting: the editor still holds its own text and takes keys.
  EXPECT_EQ(plainText(editor.delta()), QStringLiteral("Before after\n"));
  // The caret leaves the place of the paste, so text landing at the current caret would show up as
  // a wrong result.
  editor.setSelection({0, 0});
  editor.compose(Delta().insert("Dear "), ChangeSource::User);
  // "Before after\n" is 13 characters and "Dear " makes it 18, so a length above 20 can only mean
  // that the paste has landed.
  ASSERT_TRUE(qvtest::pumpUntil([&] { return editor.delta().length() > 20; })) << "the paste never landed";
  // It lands at the caret it was made at, which the typing in front of it moved along.
  const Delta want = Delta().insert("Dear Before ").concat(expected).insert("after\n");
  // The caret of the paste moved from 7 to 12, the length of "Dear Before ". The pasted text ends
  // with a newline, so "after" starts a line of its own.
  EXPECT_EQ(editor.delta(), want);

  // A small paste is still converted at once.
  editor.load(Delta().insert("\n"));
  auto* small = new QMimeData;
  small->setHtml(QStringLiteral("<p><b>Short</b></p>"));
  QApplication::clipboard()->setMimeData(small);
  editor.paste();
  // Checked without pumping events, so a small paste that went to the worker would fail here.
  EXPECT_EQ(editor.delta(), Delta().insert("Short", Attributes().with("bold", Json(true))).insert("\n\n"));
}

}  // namespace
}  // namespace qv::test

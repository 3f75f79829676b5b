/*
 * Checks how Markdown is cut into sections, turned into a Quill delta and searched for what an
 * import leaves out. Expected sections are compared through describe, which flattens each one to a
 * string, and emphasis through shown, which reads the delta back from JSON and writes its
 * attributes as tags. Most tests walk a table with EXPECT macros, so one failing row is reported
 * with its name or its Markdown and the rows after it still run.
 */
#include "export/import/markdown_parser.h"

#include "tests/export/import/import_fixtures.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qv {
namespace {

// Each section as "<C|S>:<title>=<content>".
QStringList describe(const std::vector<ParsedSection>& sections) {
  QStringList out;
  for (const ParsedSection& s : sections) {
    // The plus signs bind tighter than <<, so kind, title and content join into one list entry per
    // section. The id is left out, and a kind other than chapter shows as S.
    out << (s.kind == SectionKind::chapter ? QStringLiteral("C:") : QStringLiteral("S:")) + s.title + u'=' + s.content;
  }
  return out;
}

// parseFile gets the text together with the name notes.md, so that name appears as a title in
// expected wherever the text itself yields none.
struct FileCase {
  const char* name;
  QString text;
  QStringList expected;
};

// A heading with one number sign opens a chapter, deeper ones open a scene, and a rule opens a
// scene titled from its first text line. A heading keeps its section even without content, while
// nothing between two rules gives no section: of "***\n___\nend" only "end" remains. Fences and
// front matter have to be recognised first, as both may hold lines that look like rules or
// headings.
TEST(MarkdownParser, ParseFileCutsAtHeadingsAndRules) {
  const std::vector<FileCase> cases = {
      {"no headings: one scene titled from its first line without markup", "**Bold** start\nmore", {"S:Bold start=**Bold** start\nmore"}},
      {"a file of only a rule gives nothing", "***\n", {}},
      {"a first line of markup only falls back to the file name", "# \n(**)\nrest", {"S:notes.md=#\n(**)\nrest"}},
      {"text before a heading and after a rule",
       "Intro\n# One\nBody\n---\nAfter rule\n## Two\n#### Deep\n",
       {"S:Intro=Intro", "C:One=Body", "S:After rule=After rule", "S:Two=", "S:Deep="}},
      {"a number sign without a blank, and a lone one, are text", "#tag\n#\n", {"S:tag=#tag\n#"}},
      {"a heading alone is a chapter with empty content", "# Only\n", {"C:Only="}},
      {"a closing run of number signs is no part of the title, one inside a word is",
       "# Closed ##\ntext\n## C#\n", {"C:Closed=text", "S:C#="}},
      {"indented rule is a rule, indented heading is text, spaced hyphens are text",
       "   ---\n  # not\n- - -\n***\n___\nend",
       {"S:not=# not\n- - -", "S:end=end"}},
      {"front matter closed by three dots is removed", "---\ntitle: x\n...\n# Ch\ntext", {"C:Ch=text"}},
      {"front matter without its closing line feed stays, its hyphens act as rules",
       "---\ntitle: x\n---", {"S:title: x=title: x"}},
      {"CRLF becomes LF, a lone CR stays", "# A\r\nline\rmore\r\n", {"C:A=line\rmore"}},
      {"setext headings are text, an underline of hyphens is a rule", "Title\n=====\nSub\n---\n",
       {"S:Title=Title\n=====\nSub"}},
      {"a heading line inside fenced code is code", "```\n# Inside\n```", {"S:notes.md=```\n# Inside\n```"}},
      {"rule lines inside fenced code, and an unclosed fence, do not cut",
       "Intro\n~~~~\n---\n# not\n~~~\n***\n~~~~\nrest\n---\n```sh\n# still code\n",
       {"S:Intro=Intro\n~~~~\n---\n# not\n~~~\n***\n~~~~\nrest", "S:sh=```sh\n# still code"}},
      {"hyphens indented as code are no rule", "text\n    ---\nmore", {"S:text=text\n    ---\nmore"}},
      {"a long first line is cut to 57 units and an ellipsis", QString(61, u'w'), {"S:" + QString(57, u'w') + "…=" + QString(61, u'w')}},
  };
  for (const FileCase& c : cases) {
    EXPECT_EQ(describe(MarkdownParser::parseFile(c.text, QStringLiteral("notes.md"))), c.expected) << c.name;
  }
}

// Here the file name decides kind and title, and the text is never cut: "  # Kept as text" stays
// content and is only trimmed. An empty file still gives a section. The .md ending is dropped in
// either letter case, while .markdown stays in the title.
TEST(MarkdownParser, ParseFilesProposesChaptersByName) {
  // Each pair is the file name, then the text, the reverse of parseFile's argument order.
  const std::vector<ParsedSection> sections = MarkdownParser::parseFiles({
      {"Chapter 3.md", "  # Kept as text\n"},
      {"ch2.MD", "x"},
      {"Part 1.md", ""},
      {"Prologue.md", "y"},
      {"batch1.md", "z"},
      {" .md", "w"},
      {"chApTer.markdown", "v"},
  });
  // The parentheses keep the preprocessor from taking the commas inside the braces as separators
  // of macro arguments.
  EXPECT_EQ(describe(sections), (QStringList{"C:Chapter 3=# Kept as text", "C:ch2=x", "C:Part 1=", "S:Prologue=y",
                                             "C:batch1=z", "S:Untitled=w", "C:chApTer.markdown=v"}));
  // The id is the zero-based position written as text, so the seventh file gets "6".
  EXPECT_EQ(sections[6].id, "6");
}

TEST(MarkdownParser, SplitOnHr) {
  EXPECT_EQ(MarkdownParser::splitOnHr("one\n\n---\ntwo\n***\n"), (QStringList{"one", "two"}));
  EXPECT_EQ(MarkdownParser::splitOnHr(" no rules here"), (QStringList{"no rules here"}));
  // When rules are all there is, the text comes back whole as one entry, whereas parseFile gives
  // no section for such a file.
  EXPECT_EQ(MarkdownParser::splitOnHr("---\n***"), (QStringList{"---\n***"}));
}

// Deltas are compared as exact text, so the order of attributes and the split into operations
// count too. Each block ends with its own line feed operation, while line feeds inside a block
// stay in its text.
TEST(MarkdownParser, ToQuillDeltaBlocksMarkersAndEmphasis) {
  struct DeltaCase {
    const char* name;
    QString markdown;
    QString delta;
  };
  // In the raw strings \n is a backslash and an n, the JSON escape, but in the Markdown column it
  // is a real line feed.
  const std::vector<DeltaCase> cases = {
      {"blank text", " \n ", R"([{"insert":"\n"}])"},
      {"bold, plain, italic",
       "**Bold** and *soft*",
       R"([{"insert":"Bold","attributes":{"bold":true}},{"insert":" and "},{"insert":"soft","attributes":{"italic":true}},{"insert":"\n"}])"},
      {"underscores inside a name stay", "snake_case_name", R"([{"insert":"snake_case_name"},{"insert":"\n"}])"},
      {"three marks are bold and italic, tildes strike",
       "___a___ ***b*** ~~c~~ __d__",
       R"([{"insert":"a","attributes":{"bold":true,"italic":true}},{"insert":" "},{"insert":"b","attributes":{"bold":true,"italic":true}},{"insert":" "},{"insert":"c","attributes":{"strike":true}},{"insert":" "},{"insert":"d","attributes":{"bold":true}},{"insert":"\n"}])"},
      {"emphasis nests", "**a *b* c**", R"([{"insert":"a ","attributes":{"bold":true}},{"insert":"b","attributes":{"bold":true,"italic":true}},{"insert":" c","attributes":{"bold":true}},{"insert":"\n"}])"},
      {"emphasis never spans a line", "x *a\nb* y", R"([{"insert":"x *a\nb* y"},{"insert":"\n"}])"},
      {"blocks at blank lines, one marker a line",
       "- item\n> quote\n\n\n## two",
       R"([{"insert":"item\nquote"},{"insert":"\n"},{"insert":"two"},{"insert":"\n"}])"},
      {"a line of asterisks alone is text", QString(9, u'*'), R"([{"insert":"*********"},{"insert":"\n"}])"},
      {"a bullet needs its blank: bold and a minus sign at a line start stay",
       "* item\n-5 degrees\n+ more",
       R"([{"insert":"item\n-5 degrees\nmore"},{"insert":"\n"}])"},
      {"a marker alone leaves an empty block", "-", R"([{"insert":"\n"}])"},
  };
  for (const DeltaCase& c : cases) EXPECT_EQ(MarkdownParser::toQuillDelta(c.markdown), c.delta) << c.name;
}

// The characters an author sees once the Markdown is read, with emphasis marked as <b>, <i> and <s>.
QString shown(const QString& markdown) {
  QString out;
  // Malformed JSON parses to a null document, whose array is empty, so the result is an empty
  // string and the comparison fails.
  const QJsonArray ops = QJsonDocument::fromJson(MarkdownParser::toQuillDelta(markdown).toUtf8()).array();
  for (const QJsonValue& op : ops) {
    const QJsonObject attributes = op[QStringLiteral("attributes")].toObject();
    QString text = op[QStringLiteral("insert")].toString();
    // Strike is wrapped first and bold last, so the tags nest in one fixed order. Each operation
    // is wrapped alone, which is why italic around bold text closes and opens again in the
    // expected strings.
    if (attributes.contains(QStringLiteral("strike"))) text = "<s>" + text + "</s>";
    if (attributes.contains(QStringLiteral("italic"))) text = "<i>" + text + "</i>";
    if (attributes.contains(QStringLiteral("bold"))) text = "<b>" + text + "</b>";
    out += text;
  }
  return out;
}

// Asterisks may mark part of a word, underscores may not. In "**open *nested** rest*" the middle
// pair spends one asterisk on the opener before "nested" and one on the leading pair, and the last
// asterisk takes what remains of that pair: everything is italic and nothing bold.
TEST(MarkdownParser, EmphasisFollowsDelimiterRunRules) {
  struct Case {
    const char* markdown;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"snake_case and __init__ file_name_here", "snake_case and <b>init</b> file_name_here\n"},
      {"a * b * c and 2 * 3 = 6", "a * b * c and 2 * 3 = 6\n"},
      {"x*y*z inside a word", "x<i>y</i>z inside a word\n"},
      {"_not closed and *not either", "_not closed and *not either\n"},
      {"**open *nested** rest*", "<i>open nested rest</i>\n"},
      {"***strong em*** and *em **strong** em*",
       "<b><i>strong em</i></b> and <i>em </i><b><i>strong</i></b><i> em</i>\n"},
      {"foo**bar**baz and foo__bar__baz", "foo<b>bar</b>baz and foo__bar__baz\n"},
      {"`code *not em*` then *em*", "`code *not em*` then <i>em</i>\n"},
      {"\\*literal\\* and a\\_b", "*literal* and a_b\n"},
      {"~~gone~~ and ~single~", "<s>gone</s> and ~single~\n"},
      {"\"*quoted*\" and (_aside_)", "\"<i>quoted</i>\" and (<i>aside</i>)\n"},
      {"#tag at a line start", "#tag at a line start\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.shown)) << c.markdown;
}

// Fence lines and the four blanks of indented code are dropped, blank lines within the code are
// kept. Indentation makes code only after a blank line; directly below a paragraph line it is
// ordinary text, so its emphasis is still read.
TEST(MarkdownParser, CodeIsKeptAsWritten) {
  struct Case {
    const char* name;
    const char* markdown;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"fenced code with blank lines, markers and marks",
       "Before\n```text\n# not a heading\n\n- not a bullet\n  *kept*\n```\nAfter",
       "Before\n# not a heading\n\n- not a bullet\n  *kept*\nAfter\n"},
      {"indented code after a paragraph", "Para\n\n    # hash\n    a_b *c*\n\n    more\n\nEnd",
       "Para\n# hash\na_b *c*\n\nmore\nEnd\n"},
      {"an unclosed tilde fence runs to the end", "~~~\n> quoted\n---", "> quoted\n---\n"},
      {"an indented line inside a paragraph is the paragraph's", "line one\n    *two*", "line one\n    <i>two</i>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.shown)) << c.name;
  EXPECT_EQ(MarkdownParser::splitOnHr("one\n```\n---\n```\n---\ntwo"), (QStringList{"one\n```\n---\n```", "two"}));
}

TEST(MarkdownParser, EmphasisScanStaysLinearOnLongLines) {
  // Openers without closers at every position: a backtracking scan would take quadratic time here.
  const QString line = QStringLiteral("**") + QString(200000, u'a') + QStringLiteral("*_~");
  const QString delta = MarkdownParser::toQuillDelta(QString(100000, u'*') + u'a' + line);
  EXPECT_TRUE(delta.endsWith(R"({"insert":"\n"}])"));
  QString mixed;
  for (int i = 0; i < 40000; ++i) mixed += (i % 3 == 0) ? QStringLiteral("*a ") : (i % 3 == 1 ? QStringLiteral("_b") : QStringLiteral(" `"));
  // Runs of 1 to 399 backticks, 79800 in all. A code span closes only at a run of equal length, so
  // from two on none finds a partner, and searching the rest of the line for each would be slow.
  for (int k = 1; k < 400; ++k) mixed += QString(k, u'`') + u'x';
  EXPECT_TRUE(MarkdownParser::toQuillDelta(mixed).endsWith(R"({"insert":"\n"}])"));
}

TEST(MarkdownParser, WordCountDropsMarkup) {
  EXPECT_EQ((ParsedSection{"0", "t", "**bold** word", SectionKind::scene}.wordCount()), 2);
  // Marks without any word between them count as nothing.
  EXPECT_EQ((ParsedSection{"0", "t", " ** ", SectionKind::scene}.wordCount()), 0);
}

TEST(MarkdownParser, FindingsNamePicturesAndTablesOutsideCode) {
  // Three picture forms count: inline, by reference, and an HTML tag in any letter case. The
  // fenced and indented lookalikes and the plain link must not, which leaves 3 images and 1 table.
  const QString text = QStringLiteral(
      "# One\n\nA ![gull](gull.png) and ![tern][t] by the <IMG src=\"x.png\"> shore.\n\n"
      "| tide | hour |\n|:-----|-----:|\n| low | six |\n\n"
      "```\n![not a picture](code.png)\n|---|---|\n```\n\n    ![indented](code.png)\n\nNo [link](x.md) here.\n");
  const MarkdownImport read = MarkdownParser::readFile(text, QStringLiteral("one.md"));
  EXPECT_EQ(read.sections.size(), 1u);
  EXPECT_EQ(read.findings.messages(),
            (QStringList{"3 images were left out", "1 table was kept as text, a line per row"}));
  const MarkdownImport several = MarkdownParser::readFiles(
      {{QStringLiteral("a.md"), QStringLiteral("![a](a.png)")}, {QStringLiteral("b.md"), QStringLiteral("![b](b.png)")}});
  // Findings are added up over the files, so one picture in each gives a single message with the
  // sum.
  EXPECT_EQ(several.findings.messages(), QStringList{"2 images were left out"});
  EXPECT_TRUE(MarkdownParser::readFile(QStringLiteral("Plain words."), QStringLiteral("p.md")).findings.isEmpty());
}

}  // namespace
}  // namespace qv

#include "export/import/markdown_parser.h"

#include "tests/export/import/import_fixtures.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Each section as "<C|S>:<title>=<content>".
QStringList describe(const std::vector<ParsedSection>& sections) {
  QStringList out;
  for (const ParsedSection& s : sections) {
    out << (s.kind == SectionKind::chapter ? QStringLiteral("C:") : QStringLiteral("S:")) + s.title + u'=' + s.content;
  }
  return out;
}

struct FileCase {
  const char* name;
  QString text;
  QStringList expected;
};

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
      {"indented rule is a rule, indented heading is text, spaced hyphens are text",
       "   ---\n  # not\n- - -\n***\n___\nend",
       {"S:not=# not\n- - -", "S:end=end"}},
      {"front matter closed by three dots is removed", "---\ntitle: x\n...\n# Ch\ntext", {"C:Ch=text"}},
      {"front matter without its closing line feed stays, its hyphens act as rules",
       "---\ntitle: x\n---", {"S:title: x=title: x"}},
      {"CRLF becomes LF, a lone CR stays", "# A\r\nline\rmore\r\n", {"C:A=line\rmore"}},
      {"setext headings are text, an underline of hyphens is a rule", "Title\n=====\nSub\n---\n",
       {"S:Title=Title\n=====\nSub"}},
      {"fenced code does not hide headings", "```\n# Inside\n```", {"S:notes.md=```", "C:Inside=```"}},
      {"a long first line is cut to 57 units and an ellipsis", QString(61, u'w'), {"S:" + QString(57, u'w') + "…=" + QString(61, u'w')}},
  };
  for (const FileCase& c : cases) {
    EXPECT_EQ(describe(MarkdownParser::parseFile(c.text, QStringLiteral("notes.md"))), c.expected) << c.name;
  }
}

TEST(MarkdownParser, ParseFilesProposesChaptersByName) {
  const std::vector<ParsedSection> sections = MarkdownParser::parseFiles({
      {"Chapter 3.md", "  # Kept as text\n"},
      {"ch2.MD", "x"},
      {"Part 1.md", ""},
      {"Prologue.md", "y"},
      {"batch1.md", "z"},
      {" .md", "w"},
      {"chApTer.markdown", "v"},
  });
  EXPECT_EQ(describe(sections), (QStringList{"C:Chapter 3=# Kept as text", "C:ch2=x", "C:Part 1=", "S:Prologue=y",
                                             "C:batch1=z", "S:Untitled=w", "C:chApTer.markdown=v"}));
  EXPECT_EQ(sections[6].id, "6");
}

TEST(MarkdownParser, SplitOnHr) {
  EXPECT_EQ(MarkdownParser::splitOnHr("one\n\n---\ntwo\n***\n"), (QStringList{"one", "two"}));
  EXPECT_EQ(MarkdownParser::splitOnHr(" no rules here"), (QStringList{"no rules here"}));
  EXPECT_EQ(MarkdownParser::splitOnHr("---\n***"), (QStringList{"---\n***"}));
}

TEST(MarkdownParser, ToQuillDeltaBlocksMarkersAndEmphasis) {
  struct DeltaCase {
    const char* name;
    QString markdown;
    QString delta;
  };
  const std::vector<DeltaCase> cases = {
      {"blank text", " \n ", R"([{"insert":"\n"}])"},
      {"bold, plain, italic",
       "**Bold** and *soft*",
       R"([{"insert":"Bold","attributes":{"bold":true}},{"insert":" and "},{"insert":"soft","attributes":{"italic":true}},{"insert":"\n"}])"},
      {"underscores inside a name", "snake_case_name", R"([{"insert":"snake"},{"insert":"case","attributes":{"italic":true}},{"insert":"name"},{"insert":"\n"}])"},
      {"three marks are bold and italic, tildes strike",
       "___a___ ***b*** ~~c~~ __d__",
       R"([{"insert":"a","attributes":{"bold":true,"italic":true}},{"insert":" "},{"insert":"b","attributes":{"bold":true,"italic":true}},{"insert":" "},{"insert":"c","attributes":{"strike":true}},{"insert":" "},{"insert":"d","attributes":{"bold":true}},{"insert":"\n"}])"},
      {"no nesting: inner marks stay literal", "**a *b* c**", R"([{"insert":"a *b* c","attributes":{"bold":true}},{"insert":"\n"}])"},
      {"emphasis never spans a line", "x *a\nb* y", R"([{"insert":"x *a\nb* y"},{"insert":"\n"}])"},
      {"blocks at blank lines, one marker a line",
       "- item\n> quote\n\n\n## two",
       R"([{"insert":"item\nquote"},{"insert":"\n"},{"insert":"# two"},{"insert":"\n"}])"},
      {"a line of asterisks pairs up from the left",
       QString(9, u'*'),
       R"([{"insert":"*","attributes":{"bold":true,"italic":true}},{"insert":"**"},{"insert":"\n"}])"},
      {"a bullet needs its blank: bold and a minus sign at a line start stay",
       "* item\n-5 degrees\n+ more",
       R"([{"insert":"item\n-5 degrees\nmore"},{"insert":"\n"}])"},
      {"a marker alone leaves an empty block", "-", R"([{"insert":"\n"}])"},
  };
  for (const DeltaCase& c : cases) EXPECT_EQ(MarkdownParser::toQuillDelta(c.markdown), c.delta) << c.name;
}

TEST(MarkdownParser, EmphasisScanStaysLinearOnLongLines) {
  // Openers without closers at every position: a backtracking scan would take quadratic time here.
  const QString line = QStringLiteral("**") + QString(200000, u'a') + QStringLiteral("*_~");
  const QString delta = MarkdownParser::toQuillDelta(QString(100000, u'*') + u'a' + line);
  EXPECT_TRUE(delta.endsWith(R"({"insert":"\n"}])"));
}

TEST(MarkdownParser, WordCountDropsMarkup) {
  EXPECT_EQ((ParsedSection{"0", "t", "**bold** word", SectionKind::scene}.wordCount()), 2);
  EXPECT_EQ((ParsedSection{"0", "t", " ** ", SectionKind::scene}.wordCount()), 0);
}

}  // namespace
}  // namespace qv

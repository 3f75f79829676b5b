// Stored rich text as Markdown and as an HTML fragment.

#include "export/delta_convert.h"
#include "platform/core/errors.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The text goes into the JSON unescaped, so callers write it as JSON source: "\\n" here reaches
// the parser as the escape \n, while a bare quote would end the string early.
QString line(const char* text, const char* attributes = nullptr) {
  QString op = QStringLiteral("{\"insert\":\"%1\"").arg(QString::fromUtf8(text));
  // Attributes are pasted in as raw JSON, which lets a test pass a value that is no object, such
  // as "bold".
  if (attributes) op += QStringLiteral(",\"attributes\":%1").arg(QString::fromUtf8(attributes));
  return op + QLatin1Char('}');
}

// Elements are joined as they stand, so a test can mix in JSON that line() cannot build, such as
// an image embed or the number 3.
QString doc(const QStringList& ops) { return QLatin1Char('[') + ops.join(QLatin1Char(',')) + QLatin1Char(']'); }

// A line takes its block style from the operation holding its newline: "one" before a newline with
// list bullet becomes "- one". Neighbouring lines of one list kind share a list, and a paragraph
// closes it, so numbering after "between" starts at 1 again.
TEST(DeltaConvert, ConvertsBlocksAndInlineStylesToMarkdownAndHtml) {
  const struct {
    const char* name;
    QString content;
    // Header levels are held to 1 through 6: 0 gives "#" and 9 gives "######". Underline has no
    // Markdown mark, so " u" stays plain.
    const char* markdown;
    // Inline tags nest as a, s, em, strong, code from the outside in, although the attributes name
    // code first. Empty lines add nothing here, while the Markdown keeps their newlines.
    const char* html;
  } cases[] = {
      {"heading, bold word, bullets",
       doc({line("Night"), line("\\n", R"({"header":1})"), line("A "), line("bold", R"({"bold":true})"),
            line(" word\\n"), line("one"), line("\\n", R"({"list":"bullet"})"), line("two"),
            line("\\n", R"({"list":"bullet"})")}),
       "# Night\n\nA **bold** word\n\n- one\n- two",
       "<h1>Night</h1>\n<p>A <strong>bold</strong> word</p>\n<ul>\n  <li>one</li>\n  <li>two</li>\n</ul>"},
      {"numbering restarts after a paragraph",
       doc({line("a"), line("\\n", R"({"list":"ordered"})"), line("b"), line("\\n", R"({"list":"ordered"})"),
            line("between\\n"), line("c"), line("\\n", R"({"list":"ordered"})")}),
       "1. a\n2. b\nbetween\n\n1. c",
       "<ol>\n  <li>a</li>\n  <li>b</li>\n</ol>\n<p>between</p>\n<ol>\n  <li>c</li>\n</ol>"},
      {"ordered then bullet",
       doc({line("a"), line("\\n", R"({"list":"ordered"})"), line("b"), line("\\n", R"({"list":"bullet"})")}),
       "1. a\n- b", "<ol>\n  <li>a</li>\n</ol>\n<ul>\n  <li>b</li>\n</ul>"},
      {"header levels clamp",
       doc({line("low"), line("\\n", R"({"header":0})"), line("high"), line("\\n", R"({"header":9})")}),
       "# low\n\n###### high", "<h1>low</h1>\n<h6>high</h6>"},
      {"inline order, underline, empty link, escaping",
       doc({line("x", R"({"code":true,"bold":true,"italic":true,"strike":true,"link":"https://a.example/?q=1&r"})"),
            line(" u", R"({"underline":true})"), line(" n", R"({"link":""})"), line(" <b>&\\n")}),
       "[~~***`x`***~~](https://a.example/?q=1&r) u n <b>&",
       "<p><a href=\"https://a.example/?q=1&amp;r\"><s><em><strong><code>x</code></strong></em></s></a><u> u</u> n "
       "&lt;b&gt;&amp;</p>"},
      {"a link that would run code keeps only its text; a quote cannot end the address",
       doc({line("run", R"j({"link":"javascript:alert(1)"})j"), line(" data", R"({"link":" data:text/html,x"})"),
            line(" mail", R"({"link":"mailto:wren@example.test"})"),
            line(" q\\n", R"({"link":"https://a.example/\" onmouseover=\"x"})")}),
       "[run](javascript:alert(1))[ data]( data:text/html,x)[ mail](mailto:wren@example.test)"
       "[ q](https://a.example/\" onmouseover=\"x)",
       "<p>run data<a href=\"mailto:wren@example.test\"> mail</a><a "
       "href=\"https://a.example/%22%20onmouseover=%22x\"> q</a></p>"},
      {"quotes, empty paragraphs, a last line without newline",
       doc({line("said"), line("\\n", R"({"blockquote":true})"), line("\\n\\nend")}), "> said\n\n\nend",
       "<blockquote>said</blockquote>\n<p>end</p>"},
      {"embeds and non-objects are skipped", doc({line("a"), R"({"insert":{"image":"x.png"}})", "3", line("b\\n")}),
       "ab", "<p>ab</p>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeltaConvert::toMarkdown(c.content).toStdString(), c.markdown) << c.name;
    EXPECT_EQ(DeltaConvert::toHtml(c.content).toStdString(), c.html) << c.name;
  }
}

// Numbers run in reading order and the notes follow the text after a blank line. A styled anchor
// gets its reference after the closing marks, as in **bold**[^2].
TEST(DeltaConvert, FootnotesBecomeMarkdownReferencesWithTheirNotesAtTheEnd) {
  const struct {
    const char* name;
    QString content;
    // Later paragraphs of a note are indented four spaces, which keeps them inside the note in
    // Markdown. A note that is the number 3 does not throw; its "*" stays as text.
    const char* markdown;
  } cases[] = {
      {"a caret note replaces its asterisk, a selected anchor stays",
       doc({line("Rain."), line("*", R"({"footnote":"It rained all June."})"), line(" The "),
            line("ferry", R"({"footnote":"Twice a day."})"), line(" left.\\n")}),
       "Rain.[^1] The ferry[^2] left.\n\n[^1]: It rained all June.\n[^2]: Twice a day."},
      {"notes count through the paragraphs, a styled anchor keeps its style",
       doc({line("One"), line("*", R"({"footnote":"First."})"), line("\\n"), line("bold", R"({"bold":true,"footnote":"Second."})"),
            line("\\n")}),
       "One[^1]\n\n**bold**[^2]\n\n[^1]: First.\n[^2]: Second."},
      {"a note of several lines stays one note",
       doc({line("Quay"), line("*", R"({"footnote":"Old stone.\n\nRebuilt later."})"), line("\\n")}),
       "Quay[^1]\n\n[^1]: Old stone.\n\n    Rebuilt later."},
      {"an empty or non-text note is no footnote",
       doc({line("a", R"({"footnote":""})"), line("*", R"({"footnote":3})"), line("\\n")}), "a*"},
  };
  for (const auto& c : cases) EXPECT_EQ(DeltaConvert::toMarkdown(c.content), QString::fromUtf8(c.markdown)) << c.name;
}

TEST(DeltaConvert, UnreadableContentGivesNothingAndWrongAttributeTypesThrow) {
  // No value and an empty string are separate inputs. The object fails to convert because the top
  // level has to be a list.
  for (const std::optional<QString>& content :
       {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("  "),
        std::optional<QString>("plain words"), std::optional<QString>("{\"insert\":\"x\"}"),
        std::optional<QString>(doc({line("\\n\\n")}))}) {
    EXPECT_TRUE(DeltaConvert::toMarkdown(content).isEmpty()) << content.value_or("(none)").toStdString();
    EXPECT_TRUE(DeltaConvert::toHtml(content).isEmpty());
  }
  // The bad attributes sit on the newline's operation, where they are read as block attributes.
  for (const char* attributes : {R"({"header":"1"})", R"({"list":3})", R"("bold")"}) {
    const QString content = doc({line("x"), line("\\n", attributes)});
    EXPECT_THROW(DeltaConvert::toMarkdown(content), TypeError) << attributes;
    EXPECT_THROW(DeltaConvert::toHtml(content), TypeError) << attributes;
  }
}

}  // namespace
}  // namespace qv::test

/*
 * Turns a book's format into one CSS text, built as a list of rules that is joined with line
 * breaks at the end. Small helpers supply the font declarations and the alignment keyword, and the
 * format's switches decide which paragraph and drop capital rules are added. Order and selector
 * strength both matter: the plain element rules come first, and the class rules after them
 * override the paragraph margins and indents.
 */
#include "export/epub/epub_stylesheet.h"

#include "export/format/format_spec.h"
#include "platform/text/number_text.h"

#include <QStringList>

namespace qv {

namespace epub_stylesheet {
namespace {

QString family(const BookFont& font) {
  // Both placeholders are filled in one call, so a percent sign followed by a digit inside a font
  // name is not taken for the next placeholder.
  return QStringLiteral("font-family: \"%1\", %2;").arg(font.family, font.cssFallback);
}

QString headingAlign(HeadingAlign align) {
  switch (align) {
    case HeadingAlign::left: return QStringLiteral("left");
    case HeadingAlign::right: return QStringLiteral("right");
    case HeadingAlign::center: break;
  }
  // Center leaves the switch and ends here, so a value outside the three named ones also gives a
  // valid keyword.
  return QStringLiteral("center");
}

}  // namespace
}  // namespace epub_stylesheet

QString formatCss(const FormatSpec& format) {
  using namespace epub_stylesheet;
  QStringList rules;
  rules << QStringLiteral("body { %1 font-size: %2pt; line-height: %3; text-align: %4; margin: 1.5em 2em; color: #1a1a1a; }")
               .arg(family(format.bodyFont), formatDouble(format.baseFontSizePt), formatDouble(format.lineHeight),
                    format.textAlign == FormatTextAlign::justify ? QStringLiteral("justify") : QStringLiteral("left"));
  rules << QStringLiteral("h1 { %1 font-size: 1.8em; text-align: center; margin: 1.5em 0 1em; }").arg(family(format.headingFont));
  rules << QStringLiteral("h2 { %1 font-size: 1.4em; margin: 1.2em 0 0.8em; }").arg(family(format.headingFont));
  rules << QStringLiteral("h3 { font-size: 1.15em; margin: 1em 0 0.6em; }");
  if (format.blockParagraphs) {
    rules << QStringLiteral("p { margin: 0 0 0.8em; text-indent: 0; }");
  } else {
    rules << QStringLiteral("p { margin: 0; text-indent: %1; }")
                 .arg(format.firstLineIndent ? QStringLiteral("1.5em") : QStringLiteral("0"));
    // Opening paragraphs stay flush left even when the rest are indented. These selectors outrank
    // the plain p rule, so they win over its indent.
    rules << QStringLiteral("p:first-of-type, h1 + p, .chapter-title + p { text-indent: 0; }");
  }
  // Each value starts with a space because it is placed directly after a semicolon; for other
  // heading styles it stays empty and adds nothing.
  QString transform;
  if (format.chapterHeadingStyle == ChapterHeadingStyle::uppercase) transform = QStringLiteral(" text-transform: uppercase;");
  if (format.chapterHeadingStyle == ChapterHeadingStyle::smallCaps) transform = QStringLiteral(" font-variant: small-caps;");
  rules << QStringLiteral(".chapter-title { %1 font-size: 1.6em; font-weight: bold; text-align: %2;%3 letter-spacing: %4; margin: 0 0 2em; }")
               .arg(family(format.headingFont), headingAlign(format.chapterHeadingAlign), transform,
                    format.chapterHeadingStyle == ChapterHeadingStyle::uppercase ? QStringLiteral("0.08em")
                                                                                 : QStringLiteral("0"));
  // The indent is reset because a first-line indent from the p rule would push the centered break
  // off the middle.
  rules << QStringLiteral("p.scene-break { text-align: center; margin: 1.5em 0; color: #888; text-indent: 0; }");
  rules << QStringLiteral("p.scene-break img { height: 1.2em; width: auto; vertical-align: middle; }");
  if (format.dropCapEnabled) {
    rules << QStringLiteral("p.first-para:first-letter { %1 font-weight: bold; -webkit-initial-letter: %2; initial-letter: %2; padding-right: 0.06em; }")
                 .arg(family(format.dropCapFont.value_or(format.headingFont)))
                 .arg(format.dropCapLines);
    // The fallback letter is sized from the lines it spans: 3 lines at a line height of 1.5 give
    // 4.50em. The negated @supports keeps it from also applying where initial-letter works, which
    // would enlarge the letter twice.
    rules << QStringLiteral("@supports not ((initial-letter: 1) or (-webkit-initial-letter: 1)) { p.first-para:first-letter { float: left; font-size: %1em; line-height: 0.7; margin: 0.02em 0.08em 0 0; } }")
                 .arg(QString::number(double(format.dropCapLines) * format.lineHeight, 'f', 2));
  }
  rules << QStringLiteral(".run-in { font-variant: small-caps; letter-spacing: 0.02em; }");
  // A line height of 0 stops the raised footnote marks from spreading the lines they stand in.
  rules << QStringLiteral("sup.fn { font-size: 0.7em; line-height: 0; }");
  rules << QStringLiteral("sup.fn a { text-decoration: none; }");
  rules << QStringLiteral(".footnotes { margin-top: 2em; font-size: 0.85em; color: #444; }");
  rules << QStringLiteral(".footnotes hr { border: none; border-top: 1px solid #bbb; width: 30%; margin: 0 0 0.6em; }");
  rules << QStringLiteral(".fn-item { margin: 0 0 0.3em; text-indent: 0; }");
  rules << QStringLiteral(".cover-page { margin: 0; padding: 0; }");
  rules << QStringLiteral(".cover-page img { width: 100%; height: auto; display: block; }");
  rules << QStringLiteral(".front-title { font-size: 1.3em; text-align: center; margin-bottom: 1.5em; }");
  return rules.join(u'\n') + u'\n';
}

}  // namespace qv

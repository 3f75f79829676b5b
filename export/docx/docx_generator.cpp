/*
 * Builds a book as a Word document: each part of the package is put together as XML text and
 * packed into a ZIP. The generator settles the sizes and the scene break, then appends title page,
 * front pages, chapters with their scenes, and back pages to one body buffer, in reading order. A
 * BodyWriter shares that buffer, adds the rich text and collects the footnotes on the way, so the
 * parts that depend on footnotes can only be made once the body is finished. Relationship ids are
 * fixed texts that the body markup repeats, so both places must change together.
 */
#include "export/docx/docx_generator.h"

#include "export/delta_lines.h"
#include "export/format/book_matter_pages.h"
#include "export/image_bytes.h"
#include "export/xml_text.h"
#include "platform/archive/zip_archive.h"
#include "platform/core/errors.h"
#include "platform/text/number_text.h"

#include "platform/json/json.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace qv {

namespace docx_generator {
namespace {

const QString kDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
const QString kWordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kRelationshipsNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
// Ends in a slash because relationship() puts the bare type name, such as "styles", right after
// it.
const QString kRelationshipType = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

// Drawing sizes are in EMU, 914400 to the inch: 0.3 * 914400 = 274320.
constexpr std::int64_t kOrnamentHeightEmu = 274320;     // 0.3 inch
// Used when the picture's header gives no usable size; against the fixed height it makes a box
// four times as wide as high.
constexpr std::int64_t kOrnamentFallbackWidthEmu = 1097280;  // 1.2 inches

// The text inside w:t: "&", "<" and ">" escaped (quotes need no escaping in element text), characters
// XML cannot hold dropped, and a leading or trailing blank kept from Word's white-space folding.
QString _t(const QString& text) {
  // Cleaning comes before the test for blanks, so a dropped control character at the end cannot
  // hide a blank that is then the last character.
  const QString clean = withoutXmlIllegalCharacters(text);
  const QString escaped = escapeXmlElementText(clean);
  const bool preserve = !clean.isEmpty() && (clean.front().isSpace() || clean.back().isSpace());
  return (preserve ? QStringLiteral(R"(<w:t xml:space="preserve">)") : QStringLiteral("<w:t>")) + escaped +
         QStringLiteral("</w:t>");
}

QString fontAttributes(const QString& font) {
  // The name goes inside quoted attributes, hence escapeXmlText here and not the element-text form
  // used for w:t.
  const QString name = escapeXmlText(withoutXmlIllegalCharacters(font));
  return QStringLiteral(R"(w:ascii="%1" w:hAnsi="%1" w:cs="%1")").arg(name);
}

// How one run looks. Callers name only the fields they change, but C++ wants designated
// initialisers in the order of declaration, so moving a field here can break their code.
struct RunLook {
  bool bold = false;
  // Half-points, the unit of w:sz: 24 is 12 pt.
  int hp = 24;
  bool italic = false;
  bool smallCaps = false;
  bool strike = false;
  bool underline = false;
  DeltaScript script = DeltaScript::none;
};

QString _run(const QString& text, const QString& font, const RunLook& look = {}) {
  QString out = QStringLiteral("<w:r><w:rPr><w:rFonts ") + fontAttributes(font) + QStringLiteral("/>");
  if (look.bold) out += QStringLiteral("<w:b/>");
  if (look.italic) out += QStringLiteral("<w:i/>");
  if (look.strike) out += QStringLiteral("<w:strike/>");
  if (look.smallCaps) out += QStringLiteral("<w:smallCaps/>");
  // Word takes the size of complex scripts from w:szCs, so both elements carry the same value.
  out += QStringLiteral(R"(<w:sz w:val="%1"/><w:szCs w:val="%1"/>)").arg(look.hp);
  if (look.underline) out += QStringLiteral(R"(<w:u w:val="single"/>)");
  if (look.script == DeltaScript::super) out += QStringLiteral(R"(<w:vertAlign w:val="superscript"/>)");
  if (look.script == DeltaScript::sub) out += QStringLiteral(R"(<w:vertAlign w:val="subscript"/>)");
  return out + QStringLiteral("</w:rPr>") + _t(text) + QStringLiteral("</w:r>");
}

QString _spacing(std::int64_t after, std::optional<std::int64_t> before, std::int64_t line) {
  // With the rule "auto" the line value counts 240ths of a line: 240 is single spacing and 360 one
  // and a half.
  QString out = QStringLiteral(R"(<w:spacing w:line="%1" w:lineRule="auto")").arg(line);
  // No value leaves the attribute out, so the space above comes from the style; a 0 would override
  // it.
  if (before) out += QStringLiteral(R"( w:before="%1")").arg(*before);
  return out + QStringLiteral(R"( w:after="%1"/>)").arg(after);
}

QString _para(const QString& jc, std::int64_t line, const QString& runs, std::int64_t spaceAfter = 0) {
  QString out = QStringLiteral("<w:p><w:pPr>") + _spacing(spaceAfter, std::nullopt, line);
  // Left is Word's default for these paragraphs, so it is not written. The schema wants w:jc after
  // w:spacing.
  if (jc != QLatin1String("left")) out += QStringLiteral(R"(<w:jc w:val="%1"/>)").arg(jc);
  return out + QStringLiteral("</w:pPr>") + runs + QStringLiteral("</w:p>");
}

// Spaces before and after are in twentieths of a point, so 240 is 12 pt, while lineSpacing counts
// 240ths of a line.
struct CenteredSpacing {
  std::int64_t lineSpacing = 240;
  std::int64_t spaceAfter = 0;
  std::optional<std::int64_t> spaceBefore{};
};

QString _centeredPara(const QString& text, const QString& font, const RunLook& look = {},
                      const CenteredSpacing& spacing = {}) {
  return QStringLiteral("<w:p><w:pPr>") + _spacing(spacing.spaceAfter, spacing.spaceBefore, spacing.lineSpacing) +
         QStringLiteral(R"(<w:jc w:val="center"/></w:pPr>)") + _run(text, font, look) + QStringLiteral("</w:p>");
}

// A chapter's (Heading1) or a scene's (Heading2) title: the heading style names it for Word's outline
// and navigation, and for the studio's own Word import, which reads a document back by its headings;
// the look stays the paragraph's own.
QString _headingPara(const QString& styleId, const QString& text, const QString& font, const RunLook& look,
                     const CenteredSpacing& spacing) {
  // The schema wants w:pStyle as the first child of w:pPr, which is why the properties are built
  // here and not through _centeredPara.
  return QStringLiteral(R"(<w:p><w:pPr><w:pStyle w:val="%1"/>)").arg(styleId) +
         _spacing(spacing.spaceAfter, spacing.spaceBefore, spacing.lineSpacing) +
         QStringLiteral(R"(<w:jc w:val="center"/></w:pPr>)") + _run(text, font, look) + QStringLiteral("</w:p>");
}

// The break sits in a paragraph of its own, so it can be appended between any two paragraphs of
// the body.
QString _pageBreak() { return QStringLiteral(R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)"); }

// Word drops a capital by setting it in a framed paragraph directly before the one it belongs to,
// so the caller must write that paragraph next. The frame is `lines` lines high and the letter
// grows with it: 3 lines give 3 * 24 = 72 half-points, or 36 pt.
QString _dropCapPara(const QString& letter, const QString& font, std::int64_t lines) {
  return QStringLiteral(
             R"(<w:p><w:pPr><w:framePr w:dropCap="drop" w:lines="%1" w:wrap="around" w:vAnchor="text" w:hAnchor="text"/>)"
             R"(<w:spacing w:line="240" w:lineRule="auto"/></w:pPr><w:r><w:rPr><w:rFonts )")
             .arg(lines) +
         fontAttributes(font) + QStringLiteral(R"(/><w:sz w:val="%1"/><w:szCs w:val="%1"/></w:rPr>)").arg(lines * 24) +
         _t(letter) + QStringLiteral("</w:r></w:p>");
}

// The scene break as an inline picture, `width` in EMU. Its "rId6" must be the id
// documentRelationships gives the ornament, and the "r" prefix is declared only on the root of the
// document part, so this markup works nowhere else.
QString _ornamentPara(std::int64_t width, std::int64_t line) {
  // The same size serves the inline box and the picture inside it; if they differed, the two would
  // disagree about the room the picture takes.
  const QString extent = QStringLiteral(R"(cx="%1" cy="%2")").arg(width).arg(kOrnamentHeightEmu);
  return QStringLiteral("<w:p><w:pPr>") + QStringLiteral(R"(<w:spacing w:line="%1" w:lineRule="auto" w:before="240" w:after="240"/>)").arg(line) +
         QStringLiteral(R"(<w:jc w:val="center"/></w:pPr><w:r><w:drawing>)"
                        R"(<wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" distT="0" distB="0" distL="0" distR="0">)"
                        R"(<wp:extent )") +
         extent +
         QStringLiteral(R"(/><wp:docPr id="1" name="SceneBreak"/>)"
                        R"(<a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
                        R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
                        R"(<pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
                        R"(<pic:nvPicPr><pic:cNvPr id="1" name="SceneBreak"/><pic:cNvPicPr/></pic:nvPicPr>)"
                        R"(<pic:blipFill><a:blip r:embed="rId6"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>)"
                        R"(<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext )") +
         extent +
         QStringLiteral(R"(/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr>)"
                        R"(</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)");
}

struct PixelSize {
  std::uint32_t width;
  std::uint32_t height;
};

// Reads four bytes, most significant first: 00 00 02 58 gives 600. The caller makes sure that at +
// 4 does not pass the end.
std::uint32_t bigEndian32(const QByteArray& bytes, qsizetype at) {
  std::uint32_t value = 0;
  // The cast matters where char is signed: a byte such as 0xFF would otherwise widen to a negative
  // number and set all the higher bits.
  for (qsizetype i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes.at(at + i));
  return value;
}

// The pixel size a PNG states in its header, when the bytes are a PNG.
std::optional<PixelSize> _pngSize(const QByteArray& bytes) {
  // A PNG starts with 8 signature bytes, then 4 of chunk length and 4 of chunk name, so the width
  // lies at 16 and the height at 20. Both end at byte 24, the least length accepted.
  if (bytes.size() < 24 || !bytes.startsWith(QByteArrayLiteral("\x89PNG"))) return std::nullopt;
  return PixelSize{bigEndian32(bytes, 16), bigEndian32(bytes, 20)};
}

// Word's name for justified text is "both". An unknown or missing alignment falls back to left.
QString justification(const Attributes& attributes) {
  const std::optional<QString> align = deltaText(attributes, "align");
  if (align == QLatin1String("center")) return QStringLiteral("center");
  if (align == QLatin1String("right")) return QStringLiteral("right");
  if (align == QLatin1String("justify")) return QStringLiteral("both");
  return QStringLiteral("left");
}

// The first character of a text, a surrogate pair kept whole.
qsizetype firstCharacterLength(const QString& text) {
  // The text must not be empty, as the answer is at least 1; endLine checks this before it asks.
  return text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
}

struct DropCap {
  QString font;
  std::int64_t lines;
};

// Writes the body paragraphs into one buffer and collects the footnotes of the whole document.
class BodyWriter {
 public:
  // Keeps a reference to the buffer, so the buffer must outlive the writer. Others may append to
  // it between calls, and the text then follows in that order.
  BodyWriter(QString& out, QString font, std::int64_t line) : m_out(out), m_font(std::move(font)), m_line(line) {}

  const std::vector<QString>& footnotes() const { return m_footnotes; }

  void writeDelta(const std::optional<QString>& content, const std::optional<DropCap>& dropCap = std::nullopt,
                  std::int64_t runInWords = 0) {
    if (!content || content->isEmpty()) return;
    // Both flags are set afresh for each content, so a drop cap or small capitals that found no
    // fitting line do not carry over into the next one.
    m_dropCapPending = dropCap.has_value();
    m_runInPending = runInWords > 0;
    DeltaLineWalker walker(content);
    try {
      while (std::optional<DeltaLine> line = walker.next()) endLine(*line, dropCap, runInWords);
    } catch (const std::exception&) {
      // What was written stays; the rest of this content is lost and the export goes on.
    }
  }

 private:
  // Writes one line as one paragraph, with the drop cap's framed paragraph before it where one is
  // due. The line is taken by reference because the drop cap removes its first letter from it.
  void endLine(DeltaLine& line, const std::optional<DropCap>& dropCap, std::int64_t runInWords) {
    const QString jc = justification(line.attributes);
    const Json* header = line.attributes.find("header");
    // A header that is not a whole number makes the line ordinary body text; unlike in
    // DeltaConvert, it does not throw.
    const bool heading = header && header->is_number_integer();
    // Headings and empty lines leave the flag set, so the drop cap waits for the first body line
    // that opens with text.
    if (m_dropCapPending && !heading && !line.runs.empty() && !line.runs.front().text.isEmpty()) {
      m_dropCapPending = false;
      QString& first = line.runs.front().text;
      const qsizetype length = firstCharacterLength(first);
      m_out += _dropCapPara(first.left(length), dropCap->font, dropCap->lines);
      // The letter now stands in the frame: "Once" is split into "O" there and "nce" here, and
      // without this it would be printed twice.
      first.remove(0, length);
    }
    if (heading) {
      QString text;
      // A heading has one look of its own, so its runs are joined as plain text.
      for (const DeltaRun& run : line.runs) text += run.text;
      if (text.isEmpty()) {
        // An empty heading line still takes up the height of one line.
        m_out += _para(jc, 240, QString());
        return;
      }
      const std::int64_t level = header->get<std::int64_t>();
      // Half-points again: level 1 is 20 pt, level 2 is 16 pt and all others 14 pt. These
      // paragraphs name no heading style, so Word's outline lists only the chapter and scene
      // titles.
      const int hp = level == 1 ? 40 : level == 2 ? 32 : 28;
      m_out += _para(jc, 240, _run(text, m_font, {.bold = true, .hp = hp}), 120);
      return;
    }
    QString runs;
    for (std::size_t i = 0; i < line.runs.size(); ++i) {
      const DeltaRun& run = line.runs[i];
      // Word numbers the reference itself, so the editor's lone "*" is not written beside it; an anchor
      // the author selected stays in the text.
      if (const std::optional<QString> note = deltaFootnote(run)) {
        if (const QString anchor = footnoteAnchor(run); !anchor.isEmpty())
          runs += _run(anchor, m_font,
                       {.bold = deltaFlag(run.attributes, "bold"),
                        .italic = deltaFlag(run.attributes, "italic"),
                        .strike = deltaFlag(run.attributes, "strike"),
                        .underline = deltaFlag(run.attributes, "underline"),
                        .script = deltaScript(run.attributes)});
        // Stored before the id is read, so the first note gets 1. Ids must start there, as
        // footnotesPart gives -1 and 0 to the separators, and they run on through the whole
        // document.
        m_footnotes.push_back(*note);
        runs += QStringLiteral(
                    R"(<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/><w:vertAlign w:val="superscript"/></w:rPr>)"
                    R"(<w:footnoteReference w:id="%1"/></w:r>)")
                    .arg(m_footnotes.size());
        continue;
      }
      const RunLook look{.bold = deltaFlag(run.attributes, "bold"),
                         .italic = deltaFlag(run.attributes, "italic"),
                         .strike = deltaFlag(run.attributes, "strike"),
                         .underline = deltaFlag(run.attributes, "underline"),
                         .script = deltaScript(run.attributes)};
      // Small capitals start only on a line's first run, and only if it holds more than blanks;
      // until then the flag stays set for a later line.
      if (i == 0 && m_runInPending && !run.text.trimmed().isEmpty()) {
        m_runInPending = false;
        // After a drop cap the rest of its word counts as the first word. "Once upon a time" with
        // two words asked for sets "O" in the frame, "nce upon" in small capitals and " a time" in
        // the run's own look.
        const QStringList words = run.text.split(u' ');
        // A run shorter than the wanted number of words is set in small capitals whole; the count
        // does not go on into the next run.
        const qsizetype k = static_cast<qsizetype>(std::min<std::int64_t>(runInWords, words.size()));
        runs += _run(words.mid(0, k).join(u' '), m_font, {.bold = look.bold, .italic = look.italic, .smallCaps = true});
        // Splitting dropped the blank between the two halves, so it is put back at the head of the
        // second, where _t keeps it from being folded away.
        if (k < words.size()) runs += _run(QStringLiteral(" ") + words.mid(k).join(u' '), m_font, look);
      } else {
        runs += _run(run.text, m_font, look);
      }
    }
    m_out += _para(jc, m_line, runs);
  }

  // The document body, owned by the caller.
  QString& m_out;
  QString m_font;
  std::int64_t m_line;
  // The position of a note plus 1 is its id in both the body and the footnotes part, so notes are
  // only ever appended.
  std::vector<QString> m_footnotes;
  bool m_dropCapPending = false;
  bool m_runInPending = false;
};

// Works on its own copy, so the caller's list keeps its order. The stable sort leaves items with
// equal sortOrder as they were given, which makes the output repeatable.
template <class T>
std::vector<T> sortedBySortOrder(std::vector<T> items) {
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.sortOrder < b.sortOrder; });
  return items;
}

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

QString relationship(const QString& id, const QString& type, const QString& target) {
  // All four texts go into a single arg() call, which fills the places in one pass, so a percent
  // sign in one of them is not taken for another place.
  return QStringLiteral(R"(<Relationship Id="%1" Type="%2%3" Target="%4"/>)").arg(id, kRelationshipType, type, target);
}

// Each part of the package must have its type declared here, either by extension or by an
// override. The two flags must match the parts that are really added to the ZIP, and those given
// to documentRelationships.
QString contentTypes(bool withImage, bool withFootnotes) {
  const QString prefix = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.");
  // "override" is a keyword only after a member function's declarator, so it may name a variable
  // here.
  auto override = [&prefix](const QString& part, const QString& type) {
    return QStringLiteral(R"(<Override PartName="%1" ContentType="%2%3"/>)").arg(part, prefix, type);
  };
  QString out = kDeclaration +
                QStringLiteral(R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                               R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                               R"(<Default Extension="xml" ContentType="application/xml"/>)");
  if (withImage) out += QStringLiteral(R"(<Default Extension="png" ContentType="image/png"/>)");
  out += override(QStringLiteral("/word/document.xml"), QStringLiteral("document.main+xml"));
  out += override(QStringLiteral("/word/styles.xml"), QStringLiteral("styles+xml"));
  out += override(QStringLiteral("/word/settings.xml"), QStringLiteral("settings+xml"));
  out += override(QStringLiteral("/word/fontTable.xml"), QStringLiteral("fontTable+xml"));
  out += override(QStringLiteral("/word/footer1.xml"), QStringLiteral("footer+xml"));
  if (withFootnotes) out += override(QStringLiteral("/word/footnotes.xml"), QStringLiteral("footnotes+xml"));
  return out + QStringLiteral("</Types>");
}

// Points a reader from the package to the main document. Each relationships part has its own set
// of ids, so this "rId1" does not clash with the one in documentRelationships.
QString packageRelationships() {
  return kDeclaration +
         QStringLiteral(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)") +
         relationship(QStringLiteral("rId1"), QStringLiteral("officeDocument"), QStringLiteral("word/document.xml")) +
         QStringLiteral("</Relationships>");
}

// The ids are fixed, not counted: the section properties ask for "rId4" and the ornament for
// "rId6". Leaving out the footnotes leaves a gap at "rId5", which is allowed, and the others keep
// their numbers.
QString documentRelationships(bool withImage, bool withFootnotes) {
  QString out = kDeclaration +
                QStringLiteral(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)") +
                relationship(QStringLiteral("rId1"), QStringLiteral("styles"), QStringLiteral("styles.xml")) +
                relationship(QStringLiteral("rId2"), QStringLiteral("settings"), QStringLiteral("settings.xml")) +
                relationship(QStringLiteral("rId3"), QStringLiteral("fontTable"), QStringLiteral("fontTable.xml")) +
                relationship(QStringLiteral("rId4"), QStringLiteral("footer"), QStringLiteral("footer1.xml"));
  if (withFootnotes)
    out += relationship(QStringLiteral("rId5"), QStringLiteral("footnotes"), QStringLiteral("footnotes.xml"));
  if (withImage) out += relationship(QStringLiteral("rId6"), QStringLiteral("image"), QStringLiteral("media/ornament.png"));
  return out + QStringLiteral("</Relationships>");
}

// The outline levels count from 0, so Heading1 carries 0 and Heading2 carries 1; Word builds its
// navigation from them. Sizes given here are defaults, since _run writes a size into each run it
// makes. The ids "Heading1", "Heading2", "FootnoteText" and "FootnoteReference" are repeated in
// the paragraphs that use them.
QString styles(const QString& font) {
  return kDeclaration + QStringLiteral(R"(<w:styles xmlns:w=")") + kWordNamespace +
         QStringLiteral(R"("><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts )") + fontAttributes(font) +
         QStringLiteral(R"(/><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr></w:rPrDefault>)"
                        R"(<w:pPrDefault><w:pPr><w:spacing w:after="0"/></w:pPr></w:pPrDefault></w:docDefaults>)"
                        R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
                        R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/>)"
                        R"(<w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:uiPriority w:val="9"/><w:qFormat/>)"
                        R"(<w:pPr><w:keepNext/><w:outlineLvl w:val="0"/></w:pPr>)"
                        R"(<w:rPr><w:b/><w:sz w:val="40"/><w:szCs w:val="40"/></w:rPr></w:style>)"
                        R"(<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/>)"
                        R"(<w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:uiPriority w:val="9"/><w:qFormat/>)"
                        R"(<w:pPr><w:keepNext/><w:outlineLvl w:val="1"/></w:pPr>)"
                        R"(<w:rPr><w:b/><w:sz w:val="28"/><w:szCs w:val="28"/></w:rPr></w:style>)"
                        R"(<w:style w:type="paragraph" w:styleId="FootnoteText"><w:name w:val="footnote text"/>)"
                        R"(<w:rPr><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr></w:style>)"
                        R"(<w:style w:type="character" w:styleId="FootnoteReference"><w:name w:val="footnote reference"/>)"
                        R"(<w:rPr><w:vertAlign w:val="superscript"/></w:rPr></w:style></w:styles>)");
}

QString settings() {
  // The tab stop is in twentieths of a point: 720 is 36 pt, half an inch.
  return kDeclaration + QStringLiteral(R"(<w:settings xmlns:w=")") + kWordNamespace +
         QStringLiteral(R"("><w:defaultTabStop w:val="720"/></w:settings>)");
}

QString fontTable(const QString& font) {
  return kDeclaration + QStringLiteral(R"(<w:fonts xmlns:w=")") + kWordNamespace + QStringLiteral(R"("><w:font w:name=")") +
         escapeXmlText(withoutXmlIllegalCharacters(font)) +
         QStringLiteral(R"("><w:charset w:val="00"/><w:pitch w:val="variable"/></w:font></w:fonts>)");
}

// The page number is a field: a begin mark, the instruction PAGE and an end mark. Word works out
// the number for each page when it lays the document out, so none is stored.
QString footer() {
  return kDeclaration + QStringLiteral(R"(<w:ftr xmlns:w=")") + kWordNamespace +
         QStringLiteral(R"("><w:p><w:pPr><w:jc w:val="right"/></w:pPr>)"
                        R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
                        R"(<w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r>)"
                        R"(<w:r><w:fldChar w:fldCharType="end"/></w:r></w:p></w:ftr>)");
}

QString footnotesPart(const std::vector<QString>& footnotes, const QString& font) {
  // Word expects the two separator notes as well as the real ones; their ids -1 and 0 stay clear
  // of the notes, which count from 1.
  QString out = kDeclaration + QStringLiteral(R"(<w:footnotes xmlns:w=")") + kWordNamespace +
                QStringLiteral(R"("><w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>)"
                               R"(<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>)");
  const QString fonts = escapeXmlText(withoutXmlIllegalCharacters(font));
  for (std::size_t i = 0; i < footnotes.size(); ++i) {
    // The id i + 1 repeats the number endLine wrote at the reference. The note's text is joined on
    // after arg(), so percent signs in it are left alone, and its leading blank parts it from the
    // mark.
    out += QStringLiteral(R"(<w:footnote w:id="%1"><w:p><w:pPr><w:pStyle w:val="FootnoteText"/></w:pPr>)"
                          R"(<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteRef/></w:r>)"
                          R"(<w:r><w:rPr><w:rFonts w:ascii="%2" w:hAnsi="%2"/></w:rPr>)")
               .arg(i + 1)
               .arg(fonts) +
           _t(QStringLiteral(" ") + footnotes[i]) + QStringLiteral("</w:r></w:p></w:footnote>");
  }
  return out + QStringLiteral("</w:footnotes>");
}

}  // namespace
}  // namespace docx_generator

QByteArray DocxGenerator::generate(const std::optional<QString>& authorName, const Book& book,
                                   const std::vector<Chapter>& chapters, const FormatSpec& spec,
                                   const std::vector<FrontMatterPage>& bookMatterPages,
                                   const std::vector<BookPart>& parts, const std::optional<QByteArray>& ornamentPng,
                                   const SceneDeltas& sceneDeltas) {
  using namespace docx_generator;
  // In 240ths of a line: a line height of 1.5 gives 360.
  const std::int64_t line = roundHalfAwayFromZero(spec.lineHeight * 240);
  const QString& font = spec.bodyFont.docxFontName;
  // Points become twentieths of a point: a page 432 pt wide gives 8640.
  const std::int64_t pageWidth = roundHalfAwayFromZero(trimSizeWidthPt(spec.trimSize) * 20);
  const std::int64_t pageHeight = roundHalfAwayFromZero(trimSizeHeightPt(spec.trimSize) * 20);

  // The scene break, decided once. A custom picture that is not PNG is converted, as the package
  // declares it image/png; bytes that are no picture at all give the text break.
  std::optional<QByteArray> ornament;
  // Stays empty for other break styles, without a picture or when the conversion fails; from here
  // on only this value decides whether the package holds an image.
  if (spec.sceneBreakStyle == SceneBreakStyle::custom && ornamentPng) ornament = imageBytesAsPng(*ornamentPng);
  QString sceneBreak;
  if (ornament) {
    std::int64_t width = kOrnamentFallbackWidthEmu;
    // The width follows the picture's proportions at the fixed height: 600 by 100 pixels give 600
    // * 274320 / 100 = 1645920 EMU. A height of 0 keeps the fallback and avoids dividing by it.
    if (const std::optional<PixelSize> size = _pngSize(*ornament); size && size->height >= 1)
      width = roundHalfAwayFromZero(double(size->width) * double(kOrnamentHeightEmu) / double(size->height));
    sceneBreak = _ornamentPara(width, line);
  } else {
    sceneBreak = _centeredPara(spec.sceneBreakText(), font, {},
                               {.lineSpacing = line, .spaceAfter = 240, .spaceBefore = 240});
  }

  QString body;
  BodyWriter writer(body, font, line);
  // The title is 28 pt with 2520 / 20 = 126 pt above it, which moves it down the page.
  body += _centeredPara(book.title, font, {.bold = true, .hp = 56}, {.spaceBefore = 2520});
  if (present(book.subtitle)) body += _centeredPara(*book.subtitle, font, {.hp = 32, .italic = true});
  if (present(authorName))
    body += _centeredPara(QStringLiteral("by ") + *authorName, font, {.hp = 28}, {.spaceBefore = 480});
  body += _pageBreak();

  const BookMatterPageSections matter = splitBookMatterPages(bookMatterPages);
  // Front pages each end with a break, so the first chapter, or its part's page, starts on a fresh
  // page.
  for (const FrontMatterPage& page : matter.front) {
    writer.writeDelta(page.content);
    body += _pageBreak();
  }

  const std::vector<Chapter> sorted = sortedBySortOrder(chapters);
  std::optional<Uuid> previousPart;
  for (std::size_t j = 0; j < sorted.size(); ++j) {
    const Chapter& chapter = sorted[j];
    // A part's page stands before the first of its chapters in a row: for chapters in parts A, A,
    // B it is written before the first and the third.
    if (chapter.partId && chapter.partId != previousPart) {
      const auto part = std::find_if(parts.begin(), parts.end(),
                                     [&chapter](const BookPart& p) { return p.id == *chapter.partId; });
      // An id that matches no part adds no page, and the chapter follows as usual.
      if (part != parts.end()) {
        if (j > 0) body += _pageBreak();
        body += _centeredPara(part->title, font, {.bold = true, .hp = 52}, {.spaceBefore = 2520});
        if (present(part->subtitle)) body += _centeredPara(*part->subtitle, font, {.hp = 30, .italic = true});
        body += _pageBreak();
      }
    }
    // Set for chapters without a part too, so the next one that has a part is compared with its
    // true neighbour.
    previousPart = chapter.partId;
    const QString title =
        spec.chapterHeadingStyle == ChapterHeadingStyle::plain ? chapter.title : chapter.title.toUpper();
    body += _headingPara(QStringLiteral("Heading1"), title, font, {.bold = true, .hp = 40}, {.spaceAfter = 480});
    // A chapter without scenes gives an empty list and so consists of its heading alone.
    const std::vector<Scene> scenes = sortedBySortOrder(chapter.scenes.value_or(std::vector<Scene>{}));
    for (std::size_t s = 0; s < scenes.size(); ++s) {
      // A scene with a title opens with it as its heading, which parts it from the scene before and lets
      // the document read back scene by scene; between untitled scenes stands the break.
      if (!scenes[s].title.trimmed().isEmpty()) {
        // The first scene's title needs no space above, as the chapter heading already leaves 480
        // (24 pt) below itself.
        body += _headingPara(QStringLiteral("Heading2"), scenes[s].title, font, {.bold = true, .hp = 28},
                             {.spaceAfter = 240, .spaceBefore = s > 0 ? std::optional<std::int64_t>(240) : std::nullopt});
      } else if (s > 0) {
        body += sceneBreak;
      }
      const auto content = sceneDeltas.find(scenes[s].id);
      // A scene without stored text still has its heading or break, written above.
      if (content == sceneDeltas.end()) continue;
      // Only the first scene opens the chapter, so only it gets the drop cap and the small
      // capitals.
      if (s == 0) {
        std::optional<DropCap> dropCap;
        if (spec.dropCapEnabled)
          dropCap = DropCap{spec.dropCapFont.value_or(spec.bodyFont).docxFontName, spec.dropCapLines};
        writer.writeDelta(content->second, dropCap, spec.firstLineSmallCapsWords);
      } else {
        writer.writeDelta(content->second);
      }
    }
    // The last chapter has no break after it: back pages each bring one in front, and without back
    // pages a break here would leave an empty page at the end.
    if (j + 1 < sorted.size()) body += _pageBreak();
  }

  for (const FrontMatterPage& page : matter.back) {
    body += _pageBreak();
    writer.writeDelta(page.content);
  }

  // Section properties must be the last element of the body, so nothing may be appended after
  // this. The margins of 1440 are one inch.
  body += QStringLiteral(R"(<w:sectPr><w:footerReference w:type="default" r:id="rId4"/>)") +
          QStringLiteral(R"(<w:pgSz w:w="%1" w:h="%2"/>)").arg(pageWidth).arg(pageHeight) +
          QStringLiteral(R"(<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>)");

  // Can be read only now, after the last writeDelta, since a back page may hold the first
  // footnote.
  const bool withFootnotes = !writer.footnotes().empty();
  const bool withImage = ornament.has_value();
  // The "r" prefix declared on this root element serves the footer reference and the ornament's
  // picture in the body.
  const QString document = kDeclaration + QStringLiteral(R"(<w:document xmlns:w=")") + kWordNamespace +
                           QStringLiteral(R"(" xmlns:r=")") + kRelationshipsNamespace + QStringLiteral(R"("><w:body>)") +
                           body + QStringLiteral("</w:body></w:document>");

  ZipWriter zip;
  // Entry names must agree with the part names in contentTypes and, below "word/", with the
  // targets in documentRelationships; Word refuses or repairs a package where they differ.
  zip.add(QStringLiteral("[Content_Types].xml"), contentTypes(withImage, withFootnotes).toUtf8());
  zip.add(QStringLiteral("_rels/.rels"), packageRelationships().toUtf8());
  zip.add(QStringLiteral("word/_rels/document.xml.rels"), documentRelationships(withImage, withFootnotes).toUtf8());
  zip.add(QStringLiteral("word/document.xml"), document.toUtf8());
  zip.add(QStringLiteral("word/styles.xml"), styles(font).toUtf8());
  zip.add(QStringLiteral("word/settings.xml"), settings().toUtf8());
  zip.add(QStringLiteral("word/fontTable.xml"), fontTable(font).toUtf8());
  zip.add(QStringLiteral("word/footer1.xml"), footer().toUtf8());
  // Added under the same flags that declared them above, so no part is declared without being
  // there.
  if (withFootnotes) zip.add(QStringLiteral("word/footnotes.xml"), footnotesPart(writer.footnotes(), font).toUtf8());
  if (withImage) zip.add(QStringLiteral("word/media/ornament.png"), *ornament);
  try {
    QByteArray bytes = zip.finish();
    // An empty result and a FormatError from the archive reach the caller as the same Error, so it
    // has one failure to handle.
    if (bytes.isEmpty()) throw Error(QStringLiteral("Failed to encode DOCX archive."));
    return bytes;
  } catch (const FormatError&) {
    throw Error(QStringLiteral("Failed to encode DOCX archive."));
  }
}

}  // namespace qv

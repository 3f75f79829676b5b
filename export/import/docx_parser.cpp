#include "export/import/docx_parser.h"

#include "export/import/import_ops.h"
#include "export/import/xml_pull_reader.h"
#include "platform/archive/zip_archive.h"
#include "platform/core/errors.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/html_document.h"

#include <QHash>

#include <functional>

#include <optional>

namespace qv {

namespace docx_parser_detail {
namespace {

// WordprocessingML's namespace, as Word writes it and in its strict form. Elements are mostly matched
// by their local name (the parts of a document mix several namespaces for the same markup); the
// prefix of an element or attribute is resolved from the declarations in scope, never assumed "w".
bool isWordNamespace(std::string_view uri) {
  return uri == "http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
         uri == "http://purl.oclc.org/ooxml/wordprocessingml/main";
}

// The value of a WordprocessingML attribute ("w:val" as Word writes it); null when the tag has none.
QString attribute(const XmlPullReader& xml, std::string_view local) { return xml.attribute(local, isWordNamespace); }

// Whether the current tag is WordprocessingML's `local`.
bool isWord(const XmlPullReader& xml, std::string_view local) {
  return xml.localName() == local && isWordNamespace(xml.namespaceUri());
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// "heading" in any letter case, any white space, then one digit: anywhere in a style's name.
std::optional<int> headingLevelInName(QStringView name) {
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (!matchesAsciiNoCase(name, i, QLatin1StringView("heading"))) continue;
    qsizetype j = i + 7;
    while (j < name.size() && isWordSeparator(name[j].unicode())) ++j;
    if (j < name.size() && isAsciiDigit(name[j])) return name[j].unicode() - u'0';
  }
  return std::nullopt;
}

// A style id that is "Heading" or "heading" and one digit, nothing else.
std::optional<int> headingLevelOfId(QStringView id) {
  if (id.size() != 8 || (id[0] != u'H' && id[0] != u'h') || id.mid(1, 6) != u"eading" || !isAsciiDigit(id[7]))
    return std::nullopt;
  return id[7].unicode() - u'0';
}

QHash<QString, int> readHeadingStyles(const QByteArray& bytes) {
  QHash<QString, int> levels;
  XmlPullReader xml(bytes);
  while (!xml.atEnd()) {
    if (xml.readNext() != XmlPullReader::Token::startElement || !isWord(xml, "style")) continue;
    const QString id = attribute(xml, "styleId");
    QString name;
    bool haveName = false;
    int depth = 0;
    while (!xml.atEnd()) {
      const XmlPullReader::Token token = xml.readNext();
      if (token == XmlPullReader::Token::startElement) {
        if (++depth == 1 && !haveName && xml.localName() == "name") {
          haveName = true;
          name = attribute(xml, "val");
        }
      } else if (token == XmlPullReader::Token::endElement) {
        if (depth-- == 0) break;
      }
    }
    std::optional<int> level = headingLevelInName(name);
    if (!level) level = headingLevelOfId(id);
    if (level) levels.insert(id, *level);
  }
  if (xml.hasError()) return {};
  return levels;
}

// One level of a list definition: how its number is written and where it starts.
struct ListLevel {
  QString format = QStringLiteral("decimal");  // "bullet", "decimal", "lowerLetter", …
  QString text;                                 // "%1.", "•", …
  int start = 1;
  QString suffix = QStringLiteral("\t");
};

// The numbering part: each list instance (numId) names an abstract definition of up to nine levels.
struct Numbering {
  QHash<QString, QString> abstractOf;                 // numId → abstractNumId
  QHash<QString, QHash<int, ListLevel>> levels;       // abstractNumId → level → definition
  QHash<QString, QHash<int, int>> startOverrides;     // numId → level → start
};

// What the package's other parts give the body: heading styles, list styles, lists and notes.
struct Package {
  QHash<QString, int> headingStyles;
  QHash<QString, std::pair<QString, int>> listStyles;  // style id → numId and level
  Numbering numbering;
  QHash<QString, QString> footnotes;
  QHash<QString, QString> endnotes;
  // Documents embedded whole ("altChunk"), by relationship id: their lines when they could be read
  // (HTML or plain text), none when not.
  QHash<QString, std::optional<std::vector<std::vector<ImportOp>>>> chunks;
};

// Deeper nesting than this is no document a word processor writes; it is skipped whole so hostile
// input cannot exhaust the stack.
constexpr int kMaxDepth = 48;

// What one paragraph holds: its first paragraph properties, its operations, the text of its "w:t"
// elements (the title when it is a heading) and the paragraphs of text boxes and tables anchored in
// it, which follow it.
struct Paragraph {
  bool havePropertiesSeen = false;
  std::optional<QString> styleId;
  bool haveOutline = false;
  QString outline;
  std::optional<QString> numId;
  int numLevel = 0;
  std::vector<ImportOp> ops;
  QString headingText;
  std::vector<std::vector<ImportOp>> following;
  // The last text read was in small capitals: the next run of them goes on the same passage.
  bool inSmallCaps = false;
};

bool toggleOn(QStringView value, bool present) { return !present || (value != u"0" && value != u"false"); }

// The code point a "w:sym" names: four hex digits, symbol fonts' private-use offset kept as written.
QString symbolText(QStringView hex) {
  bool ok = false;
  const uint code = hex.toString().toUInt(&ok, 16);
  if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  const char32_t c = char32_t(code);
  return QString::fromUcs4(&c, 1);
}

// Reads content of one element (whose start tag was just read) up to its end tag: paragraphs with
// their runs, tables as a line per row with cells separated by a tab, and every wrapper that holds
// them (content controls, smart tags, custom XML, fields, links, tracked insertions and moves, text
// boxes) as if it were not there. Deletions, moved-away text, field instructions and properties
// contribute nothing.
class ContentReader {
 public:
  ContentReader(XmlPullReader& xml, const Package& package, bool readNotes, ImportFindings& findings)
      : m_xml(xml), m_package(package), m_readNotes(readNotes), m_findings(findings) {}

  ImportFindings& findings() { return m_findings; }
  const Package& package() const { return m_package; }

  // A paragraph whose start tag was just read.
  Paragraph paragraph(int depth) {
    Paragraph paragraph;
    inlineContent(paragraph, depth + 1, true);
    return paragraph;
  }

  // A table whose start tag was just read: one operation list per row that holds any text.
  std::vector<std::vector<ImportOp>> table(int depth) {
    std::vector<std::vector<ImportOp>> rows;
    std::vector<ImportOp> row;
    int cells = 0;
    int separators = 0;  // tabs owed to the cells since the last one with text
    tableLevel(depth, [&](std::vector<ImportOp> cell, bool rowEnds) {
      if (rowEnds) {
        if (!row.empty()) rows.push_back(std::move(row));
        row.clear();
        cells = separators = 0;
        return;
      }
      if (cells++ > 0) ++separators;
      if (cell.empty()) return;
      for (; separators > 0; --separators) row.push_back({QStringLiteral("\t")});
      for (ImportOp& op : cell) row.push_back(std::move(op));
    });
    if (!rows.empty()) m_findings.add(ImportLoss::tableAsText);
    return rows;
  }

  // Block content (a cell, a text box, a note, a content control): its paragraphs in order, each
  // followed by what is anchored in it; empty paragraphs are left out.
  void blocks(std::vector<std::vector<ImportOp>>& out, int depth) {
    while (!m_xml.atEnd()) {
      const XmlPullReader::Token token = m_xml.readNext();
      if (token == XmlPullReader::Token::endElement) return;
      if (token != XmlPullReader::Token::startElement) continue;
      const std::string_view local = m_xml.localName();
      noteGraphic(local);
      if (consumeControlParts(local)) {
        continue;
      } else if (depth > kMaxDepth || isDropped(local)) {
        m_xml.skipCurrentElement();
      } else if (local == "p") {
        Paragraph p = paragraph(depth);
        appendParagraph(out, std::move(p));
      } else if (local == "tbl") {
        for (std::vector<ImportOp>& row : table(depth)) out.push_back(std::move(row));
      } else {
        blocks(out, depth + 1);
      }
    }
  }

  // The properties of a content control, and its content when that shows only the control's
  // placeholder ("Click here to enter text"), which is no text of the author's; true when `local`
  // was one of them and has been read.
  bool consumeControlParts(std::string_view local) {
    if (local == "sdtContent" && std::exchange(m_placeholderShown, false)) {
      m_xml.skipCurrentElement();
      return true;
    }
    if (local != "sdtPr") return false;
    m_placeholderShown = false;
    int depth = 0;
    while (!m_xml.atEnd()) {
      const XmlPullReader::Token token = m_xml.readNext();
      if (token == XmlPullReader::Token::endElement) {
        if (depth-- == 0) break;
      } else if (token == XmlPullReader::Token::startElement) {
        ++depth;
        if (m_xml.localName() == "showingPlcHdr") {
          const QString value = attribute(m_xml, "val");
          m_placeholderShown = toggleOn(value, !value.isNull());
        }
      }
    }
    return true;
  }

  // A paragraph's own operations (with its list mark) and then the blocks anchored in it.
  void appendParagraph(std::vector<std::vector<ImportOp>>& out, Paragraph p) {
    std::vector<ImportOp> ops = listMark(p);
    for (ImportOp& op : p.ops) ops.push_back(std::move(op));
    if (!ops.empty()) out.push_back(std::move(ops));
    for (std::vector<ImportOp>& block : p.following) out.push_back(std::move(block));
  }

  // The list number or bullet of a paragraph, as text with its suffix; counters advance.
  std::vector<ImportOp> listMark(const Paragraph& p) {
    std::optional<QString> numId = p.numId;
    int level = p.numLevel;
    if (!numId && p.styleId) {
      const auto style = m_package.listStyles.constFind(*p.styleId);
      if (style != m_package.listStyles.cend()) {
        numId = style->first;
        level = style->second;
      }
    }
    if (!numId || *numId == u"0") return {};
    level = std::clamp(level, 0, 8);
    const QString abstractId = m_package.numbering.abstractOf.value(*numId);
    const QHash<int, ListLevel> definition = m_package.numbering.levels.value(abstractId);
    if (!definition.contains(level)) return {};
    std::vector<int>& counters = m_counters[*numId];
    if (counters.empty()) counters.assign(9, 0);
    const auto startOf = [&](int l) {
      const QHash<int, int> overrides = m_package.numbering.startOverrides.value(*numId);
      if (overrides.contains(l)) return overrides.value(l);
      return definition.value(l).start;
    };
    counters[size_t(level)] = counters[size_t(level)] == 0 ? startOf(level) : counters[size_t(level)] + 1;
    for (int deeper = level + 1; deeper < 9; ++deeper) counters[size_t(deeper)] = 0;
    const ListLevel& own = *definition.constFind(level);
    QString mark;
    if (own.format == u"bullet") {
      const QString text = own.text;
      const bool plain = !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF) || c.isNonCharacter();
      });
      mark = plain ? text : QStringLiteral("\u2022");
    } else if (own.format == u"none") {
      mark = own.text;
    } else {
      const QString& pattern = own.text;
      for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'9') {
          const int l = pattern[i + 1].unicode() - u'1';
          const int value = counters[size_t(l)] == 0 ? startOf(l) : counters[size_t(l)];
          mark += formatNumber(value, definition.value(l).format);
          ++i;
        } else {
          mark += pattern[i];
        }
      }
    }
    if (mark.isEmpty()) return {};
    return {{mark + own.suffix}};
  }

 private:
  // Pictures and charts inside a drawing, a picture or an object: what of them cannot come in. An
  // embedded object's preview picture is the object, not a picture of its own.
  void noteGraphic(std::string_view local) {
    if (local == "blip" || local == "imagedata") {
      if (m_objectDepth == 0) m_findings.add(ImportLoss::image);
    } else if (local == "chart" || local == "relIds") {
      m_findings.add(ImportLoss::chart);
    }
  }

  // Parts of the markup that hold no text of the document as it reads.
  static bool isDropped(std::string_view local) {
    static constexpr std::string_view dropped[] = {
        "pPr", "rPr", "del", "moveFrom", "instrText", "delText", "delInstrText", "sdtPr", "sdtEndPr",
        "Fallback", "rPrChange", "pPrChange", "sectPr", "tblPr", "tblGrid", "trPr", "tcPr",
        "tblPrEx", "footnoteRef", "endnoteRef", "annotationRef", "commentReference", "fldData",
        "separator", "continuationSeparator", "customXmlPr", "smartTagPr", "docPr", "cNvPr"};
    for (std::string_view d : dropped)
      if (local == d) return true;
    return false;
  }

  static QString formatNumber(int value, const QString& format) {
    if (format == u"lowerLetter" || format == u"upperLetter") {
      if (value < 1) return QString::number(value);
      // Word repeats the letter: a … z, aa … zz, aaa …
      const QChar letter(char16_t((format == u"lowerLetter" ? u'a' : u'A') + (value - 1) % 26));
      return QString(std::min(1 + (value - 1) / 26, 8), letter);
    }
    if (format == u"lowerRoman" || format == u"upperRoman") {
      if (value < 1 || value > 3999) return QString::number(value);
      static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
      static const char* numerals[] = {"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"};
      QString out;
      for (int k = 0; k < 13; ++k)
        for (; value >= values[k]; value -= values[k]) out += QLatin1StringView(numerals[k]);
      return format == u"lowerRoman" ? out.toLower() : out;
    }
    return QString::number(value);
  }

  // Rows and cells of a table, handed out as cells and row ends.
  template <typename Sink>
  void tableLevel(int depth, Sink&& sink) {
    while (!m_xml.atEnd()) {
      const XmlPullReader::Token token = m_xml.readNext();
      if (token == XmlPullReader::Token::endElement) return;
      if (token != XmlPullReader::Token::startElement) continue;
      const std::string_view local = m_xml.localName();
      if (consumeControlParts(local)) {
        continue;
      } else if (depth > kMaxDepth || isDropped(local)) {
        m_xml.skipCurrentElement();
      } else if (local == "tc") {
        std::vector<std::vector<ImportOp>> cellBlocks;
        blocks(cellBlocks, depth + 1);
        std::vector<ImportOp> cell;
        for (std::vector<ImportOp>& block : cellBlocks) {
          if (!cell.empty()) cell.push_back({QStringLiteral(" ")});
          for (ImportOp& op : block) cell.push_back(std::move(op));
        }
        sink(std::move(cell), false);
      } else if (local == "tr") {
        tableLevel(depth + 1, sink);
        sink({}, true);
      } else {
        tableLevel(depth + 1, sink);  // content controls and custom XML around rows or cells
      }
    }
  }

  void paragraphProperties(Paragraph& paragraph) {
    bool havePStyle = false;
    int depth = 0;
    while (!m_xml.atEnd()) {
      const XmlPullReader::Token token = m_xml.readNext();
      if (token == XmlPullReader::Token::endElement) {
        if (depth-- == 0) return;
      } else if (token == XmlPullReader::Token::startElement) {
        ++depth;
        const std::string_view local = m_xml.localName();
        if (local == "pPrChange" || local == "rPr") {
          m_xml.skipCurrentElement();
          --depth;
        } else if (depth == 1 && local == "pStyle" && !havePStyle) {
          havePStyle = true;
          paragraph.styleId = attribute(m_xml, "val");
        } else if (depth == 1 && local == "outlineLvl" && !paragraph.haveOutline) {
          paragraph.haveOutline = true;
          paragraph.outline = attribute(m_xml, "val");
        } else if (depth == 2 && local == "numId") {
          paragraph.numId = attribute(m_xml, "val");
        } else if (depth == 2 && local == "ilvl") {
          paragraph.numLevel = attribute(m_xml, "val").toInt();
        }
      }
    }
  }

  // Children of a paragraph or of a wrapper inside it.
  void inlineContent(Paragraph& paragraph, int depth, bool paragraphLevel) {
    while (!m_xml.atEnd()) {
      const XmlPullReader::Token token = m_xml.readNext();
      if (token == XmlPullReader::Token::endElement) return;
      if (token != XmlPullReader::Token::startElement) continue;
      const std::string_view local = m_xml.localName();
      if (paragraphLevel && local == "pPr" && !paragraph.havePropertiesSeen) {
        paragraph.havePropertiesSeen = true;
        paragraphProperties(paragraph);
      } else if (consumeControlParts(local)) {
        continue;
      } else if (depth > kMaxDepth || isDropped(local)) {
        m_xml.skipCurrentElement();
      } else if (local == "r") {
        run(paragraph, depth + 1);
      } else if (local == "p") {
        appendParagraph(paragraph.following, this->paragraph(depth));
      } else if (local == "tbl") {
        for (std::vector<ImportOp>& row : table(depth + 1)) paragraph.following.push_back(std::move(row));
      } else {
        inlineContent(paragraph, depth + 1, false);
      }
    }
  }

  struct RunStyle {
    bool bold = false, italic = false, underline = false, strike = false, caps = false, smallCaps = false;
    QString script;  // "super", "sub" or empty
  };

  RunStyle runProperties() {
    RunStyle style;
    bool seenBold = false, seenItalic = false, seenUnderline = false, seenStrike = false, seenCaps = false,
         seenSmallCaps = false, seenPlace = false;
    int depth = 0;
    while (!m_xml.atEnd()) {
      const XmlPullReader::Token token = m_xml.readNext();
      if (token == XmlPullReader::Token::endElement) {
        if (depth-- == 0) break;
      } else if (token == XmlPullReader::Token::startElement) {
        if (++depth != 1) continue;
        const std::string_view local = m_xml.localName();
        const QString value = attribute(m_xml, "val");
        const bool present = !value.isNull();
        if (local == "b" && !seenBold) {
          seenBold = true;
          style.bold = toggleOn(value, present);
        } else if (local == "i" && !seenItalic) {
          seenItalic = true;
          style.italic = toggleOn(value, present);
        } else if (local == "strike" && !seenStrike) {
          seenStrike = true;
          style.strike = toggleOn(value, present);
        } else if (local == "u" && !seenUnderline) {
          seenUnderline = true;
          style.underline = !present || (value != u"none" && value != u"0");
        } else if (local == "caps" && !seenCaps) {
          seenCaps = true;
          style.caps = toggleOn(value, present);
        } else if (local == "smallCaps" && !seenSmallCaps) {
          seenSmallCaps = true;
          style.smallCaps = toggleOn(value, present);
        } else if (local == "vertAlign" && !seenPlace) {
          seenPlace = true;
          if (value == u"superscript") style.script = QStringLiteral("super");
          else if (value == u"subscript") style.script = QStringLiteral("sub");
        }
      }
    }
    return style;
  }

  // A run whose start tag was just read; also the alternate content inside one, which goes on in
  // the run's style.
  void run(Paragraph& paragraph, int depth, std::optional<RunStyle> inherited = std::nullopt) {
    RunStyle style = inherited.value_or(RunStyle{});
    bool havePropertiesSeen = inherited.has_value();
    const auto add = [&](QString text) {
      if (text.isEmpty()) return;
      if (style.caps) {
        text = text.toUpper();
      } else if (style.smallCaps) {
        // The editor has no small capitals: the letters stay as typed, and the review says so for
        // each passage whose small letters would have shown as capitals.
        if (!paragraph.inSmallCaps && text != text.toUpper()) {
          m_findings.add(ImportLoss::smallCaps);
          paragraph.inSmallCaps = true;
        }
      }
      if (!style.smallCaps || style.caps) paragraph.inSmallCaps = false;
      ImportOp op{std::move(text), style.bold, style.italic, style.underline, style.strike};
      op.script = style.script;
      paragraph.ops.push_back(std::move(op));
    };
    while (!m_xml.atEnd()) {
      const XmlPullReader::Token token = m_xml.readNext();
      if (token == XmlPullReader::Token::endElement) return;
      if (token != XmlPullReader::Token::startElement) continue;
      const std::string_view local = m_xml.localName();
      if (local == "rPr" && !havePropertiesSeen) {
        havePropertiesSeen = true;
        style = runProperties();
      } else if (local == "commentReference") {
        m_findings.add(ImportLoss::comment);
        m_xml.skipCurrentElement();
      } else if (depth > kMaxDepth || isDropped(local)) {
        m_xml.skipCurrentElement();
      } else if (local == "t") {
        const bool titleText = isWord(m_xml, "t");
        const QString text = m_xml.readElementText();
        if (titleText) paragraph.headingText += text;
        add(text);
      } else if (local == "br" || local == "cr") {
        paragraph.ops.push_back({QStringLiteral("\n")});
        paragraph.headingText += u' ';
        m_xml.skipCurrentElement();
      } else if (local == "tab" || local == "ptab") {
        paragraph.ops.push_back({QStringLiteral("\t")});
        paragraph.headingText += u' ';
        m_xml.skipCurrentElement();
      } else if (local == "noBreakHyphen") {
        paragraph.headingText += u'\u2011';
        add(QStringLiteral("\u2011"));
        m_xml.skipCurrentElement();
      } else if (local == "softHyphen") {
        add(QStringLiteral("\u00AD"));
        m_xml.skipCurrentElement();
      } else if (local == "AlternateContent" || local == "Choice") {
        run(paragraph, depth + 1, style);
      } else if (local == "symEx") {
        // A character of a newer kind (an emoji among them) offered before its fallback.
        QString symbol;
        for (int k = 0; k < m_xml.attributeCount(); ++k)
          if (m_xml.attributeLocalName(k) == "char") symbol = symbolText(m_xml.attributeValue(k));
        paragraph.headingText += symbol;
        add(symbol);
        m_xml.skipCurrentElement();
      } else if (local == "sym") {
        const QString symbol = symbolText(attribute(m_xml, "char"));
        paragraph.headingText += symbol;
        add(symbol);
        m_xml.skipCurrentElement();
      } else if (local == "footnoteReference" || local == "endnoteReference") {
        const QString id = attribute(m_xml, "id");
        m_xml.skipCurrentElement();
        if (!m_readNotes) continue;
        const QHash<QString, QString>& notes =
            local == "footnoteReference" ? m_package.footnotes : m_package.endnotes;
        QString note = notes.value(id);
        if (note.isEmpty()) continue;
        ImportOp mark{QStringLiteral("*")};
        mark.footnote = std::move(note);
        paragraph.ops.push_back(std::move(mark));
      } else {
        // Drawings, pictures, embedded objects and alternate content: only the text boxes they hold.
        const bool object = local == "object";
        if (object) {
          m_findings.add(ImportLoss::embeddedObject);
          ++m_objectDepth;
        }
        std::vector<std::vector<ImportOp>> boxes;
        blocks(boxes, depth + 1);
        if (object) --m_objectDepth;
        for (std::vector<ImportOp>& box : boxes) paragraph.following.push_back(std::move(box));
      }
    }
  }

  XmlPullReader& m_xml;
  const Package& m_package;
  bool m_readNotes;
  ImportFindings& m_findings;
  int m_objectDepth = 0;
  QHash<QString, std::vector<int>> m_counters;
  bool m_placeholderShown = false;
};

class BodyWalk {
 public:
  explicit BodyWalk(const Package& package) : m_package(package) {}

  // Heading level 1 to 9, or none for body text.
  std::optional<int> levelOf(const Paragraph& paragraph) const {
    if (!paragraph.havePropertiesSeen) return std::nullopt;
    std::optional<int> level;
    if (paragraph.styleId) {
      const auto mapped = m_package.headingStyles.constFind(*paragraph.styleId);
      if (mapped != m_package.headingStyles.cend()) {
        level = *mapped;
      } else {
        level = headingLevelOfId(*paragraph.styleId);
      }
    }
    if (!level && paragraph.haveOutline) {
      bool ok = false;
      const qlonglong outline = paragraph.outline.trimmed().toLongLong(&ok);
      if (ok && outline < 9) level = int(outline + 1);
    }
    if (level && *level < 1) return std::nullopt;
    return level;
  }

  void add(Paragraph paragraph, ContentReader& reader) {
    const std::optional<int> level = levelOf(paragraph);
    if (!level) {
      std::vector<std::vector<ImportOp>> lines;
      reader.appendParagraph(lines, std::move(paragraph));
      for (std::vector<ImportOp>& line : lines) addLine(std::move(line));
      return;
    }
    emitPending();
    // A numbered heading keeps its number ("Chapter 3", "2.1") in front of its title.
    QString number;
    if (const std::vector<ImportOp> mark = reader.listMark(paragraph); !mark.empty()) {
      number = mark.front().insert;
      number.replace(u'\t', u' ');
    }
    m_title = trimForCounts(number + paragraph.headingText).toString();
    m_level = std::min(*level, 3);
    // What a heading anchors (a text box, a footnote mark's note) is the start of its section.
    std::vector<ImportOp> notes;
    for (ImportOp& op : paragraph.ops)
      if (!op.footnote.isEmpty()) notes.push_back(std::move(op));
    if (!notes.empty()) addLine(std::move(notes));
    for (std::vector<ImportOp>& line : paragraph.following) addLine(std::move(line));
  }

  void addLine(std::vector<ImportOp> line) {
    if (line.empty()) return;
    for (ImportOp& op : line) m_ops.push_back(std::move(op));
    m_ops.push_back({QStringLiteral("\n")});
  }

  std::vector<DocxSection> finish() {
    emitPending();
    return std::move(m_sections);
  }

 private:
  void emitPending() {
    if (!m_title && m_ops.empty()) return;
    QString title;
    if (m_title) {
      title = *m_title;
    } else {
      QString text;
      for (const ImportOp& op : m_ops)
        if (op.footnote.isEmpty()) text += op.insert;
      text.replace(u'\n', u' ');
      text.replace(u'\t', u' ');
      title = cutImportTitle(trimForCounts(text).toString());
    }
    if (title.isEmpty() && m_ops.empty()) {
      reset();
      return;
    }
    if (!endsWithLineFeed(m_ops)) m_ops.push_back({QStringLiteral("\n")});
    DocxSection section;
    section.id = QString::number(m_sections.size());
    section.title = title.isEmpty() ? QStringLiteral("Untitled") : title;
    section.content = writeImportOps(m_ops);
    section.kind = m_level == 1 ? SectionKind::chapter : SectionKind::scene;
    m_sections.push_back(std::move(section));
    reset();
  }

  void reset() {
    m_title.reset();
    m_level = 0;
    m_ops.clear();
  }

  const Package& m_package;
  std::vector<DocxSection> m_sections;
  std::optional<QString> m_title;
  int m_level = 0;
  std::vector<ImportOp> m_ops;
};

// Children of the body, or of a content control or custom XML at body level: paragraphs (headings
// among them), tables, and wrappers read as if they were not there.
void walkBodyLevel(XmlPullReader& xml, ContentReader& reader, BodyWalk& walk, int depth) {
  while (!xml.atEnd()) {
    const XmlPullReader::Token token = xml.readNext();
    if (token == XmlPullReader::Token::endElement) return;
    if (token != XmlPullReader::Token::startElement) continue;
    const std::string_view local = xml.localName();
    if (reader.consumeControlParts(local)) {
      continue;
    } else if (local == "p") {
      walk.add(reader.paragraph(depth), reader);
    } else if (local == "tbl") {
      for (std::vector<ImportOp>& row : reader.table(depth + 1)) walk.addLine(std::move(row));
    } else if (local == "altChunk") {
      // A document embedded whole: its lines where it stands, when it could be read.
      QString id;
      for (int k = 0; k < xml.attributeCount(); ++k)
        if (xml.attributeLocalName(k) == "id") id = xml.attributeValue(k);
      xml.skipCurrentElement();
      const auto chunk = reader.package().chunks.constFind(id);
      if (chunk == reader.package().chunks.cend() || !chunk->has_value()) {
        reader.findings().add(ImportLoss::embeddedDocument);
        continue;
      }
      for (const std::vector<ImportOp>& line : **chunk) walk.addLine(line);
    } else if (depth < kMaxDepth && (local == "sdt" || local == "sdtContent" || local == "customXml" ||
                                     local == "ins" || local == "moveTo")) {
      walkBodyLevel(xml, reader, walk, depth + 1);
    } else {
      xml.skipCurrentElement();
    }
  }
}

std::vector<DocxSection> readBody(const QByteArray& document, const Package& package, ImportFindings& findings) {
  XmlPullReader xml(document);
  BodyWalk walk(package);
  ContentReader reader(xml, package, true, findings);
  bool foundBody = false;
  while (!xml.atEnd()) {
    if (xml.readNext() != XmlPullReader::Token::startElement) continue;
    if (!isWord(xml, "body")) continue;
    foundBody = true;
    walkBodyLevel(xml, reader, walk, 1);
    break;
  }
  // The whole part must be well formed, also after the body.
  while (!xml.atEnd()) xml.readNext();
  if (!foundBody || xml.hasError()) return {};
  return walk.finish();
}

// Footnotes or endnotes by id, each as plain text with its paragraphs on lines of their own;
// separators and unreadable parts give none.
QHash<QString, QString> readNotes(const QByteArray& bytes, std::string_view noteName, ImportFindings& findings) {
  QHash<QString, QString> notes;
  if (bytes.isEmpty()) return notes;
  XmlPullReader xml(bytes);
  const Package none;
  ContentReader reader(xml, none, false, findings);
  while (!xml.atEnd()) {
    if (xml.readNext() != XmlPullReader::Token::startElement || xml.localName() != noteName) continue;
    const QString id = attribute(xml, "id");
    const QString type = attribute(xml, "type");
    if (!type.isEmpty() && type != u"normal") {
      xml.skipCurrentElement();
      continue;
    }
    std::vector<std::vector<ImportOp>> lines;
    reader.blocks(lines, 1);
    QStringList texts;
    for (const std::vector<ImportOp>& line : lines) {
      QString text;
      for (const ImportOp& op : line) text += op.insert;
      texts << text;
    }
    const QString note = trimForCounts(texts.join(u'\n')).toString();
    if (!note.isEmpty()) notes.insert(id, note);
  }
  if (xml.hasError()) return {};
  return notes;
}

// List definitions from the numbering part; empty when it is missing or unreadable.
Numbering readNumbering(const QByteArray& bytes) {
  Numbering numbering;
  if (bytes.isEmpty()) return numbering;
  XmlPullReader xml(bytes);
  QString abstractId, numId;
  int level = -1, overrideLevel = -1;
  bool inAbstract = false, inNum = false;
  while (!xml.atEnd()) {
    const XmlPullReader::Token token = xml.readNext();
    const std::string_view local = xml.localName();
    if (token == XmlPullReader::Token::endElement) {
      if (local == "abstractNum") inAbstract = false;
      else if (local == "num") inNum = false;
      else if (local == "lvl") level = -1;
      else if (local == "lvlOverride") overrideLevel = -1;
      continue;
    }
    if (token != XmlPullReader::Token::startElement) continue;
    const QString value = attribute(xml, "val");
    if (local == "abstractNum") {
      inAbstract = true;
      abstractId = attribute(xml, "abstractNumId");
    } else if (local == "num") {
      inNum = true;
      numId = attribute(xml, "numId");
    } else if (inAbstract && local == "lvl") {
      level = attribute(xml, "ilvl").toInt();
      if (level >= 0 && level < 9) numbering.levels[abstractId][level] = {};
      else level = -1;
    } else if (inAbstract && level >= 0) {
      ListLevel& definition = numbering.levels[abstractId][level];
      if (local == "numFmt") definition.format = value;
      else if (local == "lvlText") definition.text = value;
      else if (local == "start") definition.start = value.toInt();
      else if (local == "suff") definition.suffix = value == u"space" ? QStringLiteral(" ")
                                                   : value == u"nothing" ? QString() : QStringLiteral("\t");
    } else if (inNum && local == "abstractNumId") {
      numbering.abstractOf.insert(numId, value);
    } else if (inNum && local == "lvlOverride") {
      overrideLevel = attribute(xml, "ilvl").toInt();
    } else if (inNum && overrideLevel >= 0 && overrideLevel < 9 && local == "startOverride") {
      numbering.startOverrides[numId][overrideLevel] = value.toInt();
    }
  }
  if (xml.hasError()) return {};
  return numbering;
}

// Paragraph styles that carry a list: style id → list and level.
QHash<QString, std::pair<QString, int>> readListStyles(const QByteArray& bytes) {
  QHash<QString, std::pair<QString, int>> styles;
  XmlPullReader xml(bytes);
  QString id;
  bool inStyle = false;
  while (!xml.atEnd()) {
    const XmlPullReader::Token token = xml.readNext();
    if (token == XmlPullReader::Token::endElement && isWord(xml, "style")) inStyle = false;
    if (token != XmlPullReader::Token::startElement) continue;
    const std::string_view local = xml.localName();
    if (isWord(xml, "style")) {
      inStyle = true;
      id = attribute(xml, "styleId");
    } else if (inStyle && local == "numId") {
      styles[id].first = attribute(xml, "val");
    } else if (inStyle && local == "ilvl") {
      styles[id].second = attribute(xml, "val").toInt();
    }
  }
  if (xml.hasError()) return {};
  for (auto it = styles.begin(); it != styles.end();) it = it->first.isEmpty() ? styles.erase(it) : std::next(it);
  return styles;
}

// A relationship target as a package part name: relative to the folder of the part that names it,
// or from the package root when it starts with "/"; ".." steps up.
QString resolvePart(const QString& sourceFolder, QStringView target) {
  QStringList parts;
  if (!target.startsWith(u'/')) parts = sourceFolder.split(u'/', Qt::SkipEmptyParts);
  for (QStringView piece : target.split(u'/', Qt::SkipEmptyParts)) {
    if (piece == u".") continue;
    if (piece == u"..") {
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts << piece.toString();
  }
  return parts.join(u'/');
}

// Calls `each` with the id, the type's last path segment ("officeDocument", "styles") and the target part
// of every internal relationship, in file order; false when the part is not well-formed XML.
bool forEachRelationship(const QByteArray& bytes, const QString& sourceFolder,
                         const std::function<void(QString id, QString kind, QString target)>& each) {
  XmlPullReader xml(bytes);
  while (!xml.atEnd()) {
    if (xml.readNext() != XmlPullReader::Token::startElement || xml.localName() != "Relationship")
      continue;
    if (xml.attribute("TargetMode") == u"External") continue;
    const QString type = xml.attribute("Type");
    each(xml.attribute("Id"), type.mid(type.lastIndexOf(u'/') + 1), resolvePart(sourceFolder, xml.attribute("Target")));
  }
  return !xml.hasError();
}

// Relationship type → target part, the first of each type.
QHash<QString, QString> readRelationships(const QByteArray& bytes, const QString& sourceFolder) {
  QHash<QString, QString> targets;
  const bool read = forEachRelationship(bytes, sourceFolder, [&targets](const QString&, QString kind, QString target) {
    if (!targets.contains(kind)) targets.insert(std::move(kind), std::move(target));
  });
  return read ? targets : QHash<QString, QString>{};
}

// Relationship id → its type's last path segment and its target part, internal targets only.
QHash<QString, std::pair<QString, QString>> readRelationshipIds(const QByteArray& bytes, const QString& sourceFolder) {
  QHash<QString, std::pair<QString, QString>> byId;
  const bool read = forEachRelationship(bytes, sourceFolder, [&byId](QString id, QString kind, QString target) {
    byId.insert(std::move(id), {std::move(kind), std::move(target)});
  });
  return read ? byId : QHash<QString, std::pair<QString, QString>>{};
}

// The content type the package declares for a part: its own override, else its extension's default.
QString contentTypeOf(const QByteArray& types, const QString& part) {
  XmlPullReader xml(types);
  const QString extension = part.section(u'.', -1).toLower();
  QString byExtension;
  while (!xml.atEnd()) {
    if (xml.readNext() != XmlPullReader::Token::startElement) continue;
    const std::string_view local = xml.localName();
    if (local == "Override") {
      const QString written = xml.attribute("PartName");
      const QStringView name = written.startsWith(u'/') ? QStringView(written).mid(1) : QStringView(written);
      if (name.compare(part, Qt::CaseInsensitive) == 0) return xml.attribute("ContentType").toLower();
    } else if (local == "Default" && xml.attribute("Extension").toLower() == extension) {
      byExtension = xml.attribute("ContentType").toLower();
    }
  }
  return byExtension;
}

// Delta inserts cut into lines at their line feeds; empty lines are left out, as empty paragraphs are.
std::vector<std::vector<ImportOp>> linesOf(const Delta& delta) {
  std::vector<std::vector<ImportOp>> lines(1);
  for (const DeltaOp& op : delta.ops()) {
    if (!op.isInsert() || op.isEmbed()) continue;
    const Attributes& a = op.attributes;
    const QStringList pieces = op.text.split(u'\n');
    for (qsizetype k = 0; k < pieces.size(); ++k) {
      if (k > 0) lines.emplace_back();
      if (pieces[k].isEmpty()) continue;
      lines.back().push_back({pieces[k], a.contains("bold"), a.contains("italic"), a.contains("underline"),
                              a.contains("strike")});
    }
  }
  std::erase_if(lines, [](const std::vector<ImportOp>& line) { return line.empty(); });
  return lines;
}

// An embedded document's lines when it is HTML or plain text; none for any other kind (a Word
// document, a web archive, RTF) or HTML that cannot be read here.
std::optional<std::vector<std::vector<ImportOp>>> readChunk(const QByteArray& bytes, const QString& contentType,
                                                            const QString& part, ImportFindings& findings) {
  const QString extension = part.section(u'.', -1).toLower();
  const bool html = contentType.isEmpty() ? (extension == u"htm" || extension == u"html" || extension == u"xhtml")
                                          : (contentType == u"text/html" || contentType == u"application/xhtml+xml");
  const bool text = contentType.isEmpty() ? extension == u"txt" : contentType == u"text/plain";
  QString decoded = QString::fromUtf8(bytes);
  if (decoded.startsWith(QChar(0xFEFF))) decoded.remove(0, 1);
  if (text) {
    std::vector<std::vector<ImportOp>> lines;
    for (QStringView line : QStringView(decoded).split(u'\n')) {
      if (line.endsWith(u'\r')) line.chop(1);
      if (!line.isEmpty()) lines.push_back({{line.toString()}});
    }
    return lines;
  }
  if (!html) return std::nullopt;
  try {
    HtmlDocument document = HtmlDocument::parse(decoded);
    if (document.body() < 0) return std::vector<std::vector<ImportOp>>{};
    // Each paragraph of an embedded page is a paragraph of the document: it ends its line.
    for (const int paragraph : document.elementsByTag(document.body(), QStringLiteral("p")))
      document.appendChild(paragraph, document.createElement(QStringLiteral("br")));
    findings.add(ImportLoss::image, int(document.elementsByTag(document.body(), QStringLiteral("img")).size()));
    findings.add(ImportLoss::tableAsText, int(document.elementsByTag(document.body(), QStringLiteral("table")).size()));
    return linesOf(htmlToDelta(document, document.body()));
  } catch (const Error&) {
    return std::nullopt;
  }
}

// Whether a running head or foot part holds any text.
bool holdsText(const QByteArray& bytes) {
  XmlPullReader xml(bytes);
  while (!xml.atEnd()) {
    if (xml.readNext() != XmlPullReader::Token::startElement || xml.localName() != "t") continue;
    if (!trimForCounts(xml.readElementText()).isEmpty()) return true;
  }
  return false;
}

}  // namespace
}  // namespace docx_parser_detail

int DocxSection::wordCount() const { return countWords(importOpsText(content).text); }

int DocxSection::charCount() const { return importOpsText(content).characters; }

std::vector<DocxSection> DocxParser::parse(const QByteArray& bytes) { return read(bytes).sections; }

DocxImport DocxParser::read(const QByteArray& bytes) {
  using namespace docx_parser_detail;
  QByteArray document;
  Package package;
  DocxImport result;
  try {
    const ZipReader zip(bytes);
    const auto readPart = [&](const QString& name, std::int64_t cap) -> std::optional<QByteArray> {
      if (name.isEmpty()) return std::nullopt;
      const std::optional<std::int64_t> entry = zip.find(name);
      if (!entry) return std::nullopt;
      return zip.read(*entry, cap);
    };
    // The main part is the one the package's relationships name; "word/document.xml" when they name
    // none that exists.
    QString documentName = QStringLiteral("word/document.xml");
    if (const std::optional<QByteArray> rels = readPart(QStringLiteral("_rels/.rels"), kMaxStylesBytes)) {
      const QString named = readRelationships(*rels, {}).value(QStringLiteral("officeDocument"));
      if (!named.isEmpty() && zip.find(named)) documentName = named;
    }
    const std::optional<QByteArray> main = readPart(documentName, kMaxDocumentBytes);
    if (!main) return {};
    document = *main;
    const qsizetype slash = documentName.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : documentName.left(slash);
    const QString relsName = (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") +
                             documentName.mid(slash + 1) + QStringLiteral(".rels");
    QHash<QString, QString> parts;
    QHash<QString, std::pair<QString, QString>> partsById;
    if (const std::optional<QByteArray> rels = readPart(relsName, kMaxStylesBytes)) {
      parts = readRelationships(*rels, folder);
      partsById = readRelationshipIds(*rels, folder);
    }
    const QByteArray types = readPart(QStringLiteral("[Content_Types].xml"), kMaxStylesBytes).value_or(QByteArray());
    bool headerText = false;
    for (auto it = partsById.cbegin(); it != partsById.cend(); ++it) {
      const auto& [kind, target] = it.value();
      if ((kind == u"header" || kind == u"footer") && !headerText) {
        if (const std::optional<QByteArray> part = readPart(target, kMaxStylesBytes)) headerText = holdsText(*part);
      } else if (kind == u"aFChunk") {
        const std::optional<QByteArray> part = readPart(target, kMaxDocumentBytes);
        package.chunks.insert(it.key(), part ? readChunk(*part, contentTypeOf(types, target), target, result.findings)
                                             : std::nullopt);
      }
    }
    if (headerText) result.findings.add(ImportLoss::headerFooter);
    const auto partOf = [&](const char* kind, const char* fallback) {
      const QString named = parts.value(QLatin1StringView(kind));
      return named.isEmpty() ? QLatin1StringView(fallback).toString() : named;
    };
    if (const std::optional<QByteArray> styles = readPart(partOf("styles", "word/styles.xml"), kMaxStylesBytes)) {
      package.headingStyles = readHeadingStyles(*styles);
      package.listStyles = readListStyles(*styles);
    }
    if (const auto numbering = readPart(partOf("numbering", "word/numbering.xml"), kMaxStylesBytes))
      package.numbering = readNumbering(*numbering);
    if (const auto notes = readPart(partOf("footnotes", "word/footnotes.xml"), kMaxStylesBytes))
      package.footnotes = readNotes(*notes, "footnote", result.findings);
    if (const auto notes = readPart(partOf("endnotes", "word/endnotes.xml"), kMaxStylesBytes))
      package.endnotes = readNotes(*notes, "endnote", result.findings);
  } catch (const ZipEntryTooLargeError&) {
    throw;
  } catch (const FormatError&) {
    return {};
  }
  result.sections = readBody(document, package, result.findings);
  // What could not come in matters only when something does.
  if (result.sections.empty()) result.findings = {};
  return result;
}

}  // namespace qv

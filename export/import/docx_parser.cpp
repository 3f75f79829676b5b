#include "export/import/docx_parser.h"

#include "export/import/import_ops.h"
#include "platform/archive/zip_archive.h"
#include "platform/richtext/document_text.h"

#include <QHash>
#include <QXmlStreamReader>

#include <optional>

namespace qv {

namespace docx_parser_detail {
namespace {

// Namespaces are not resolved: most names are matched by the part after the prefix, a few by the
// prefixed name exactly as written.
QStringView localPart(QStringView qualified) {
  const qsizetype colon = qualified.lastIndexOf(u':');
  return colon < 0 ? qualified : qualified.mid(colon + 1);
}

QStringView attribute(const QXmlStreamReader& xml, const char* qualifiedName) {
  return xml.attributes().value(QLatin1StringView(qualifiedName));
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
  QXmlStreamReader xml(QString::fromUtf8(bytes));
  xml.setNamespaceProcessing(false);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement || xml.qualifiedName() != u"w:style") continue;
    const QString id = attribute(xml, "w:styleId").toString();
    QString name;
    bool haveName = false;
    int depth = 0;
    while (!xml.atEnd()) {
      const QXmlStreamReader::TokenType token = xml.readNext();
      if (token == QXmlStreamReader::StartElement) {
        if (++depth == 1 && !haveName && localPart(xml.qualifiedName()) == u"name") {
          haveName = true;
          name = attribute(xml, "w:val").toString();
        }
      } else if (token == QXmlStreamReader::EndElement) {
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

// What one paragraph holds: its first paragraph properties, its runs' operations and the text of its
// "w:t" elements (the title when it is a heading).
struct Paragraph {
  bool havePropertiesSeen = false;
  std::optional<QString> styleId;
  bool haveOutline = false;
  QString outline;
  std::vector<ImportOp> ops;
  QString headingText;
};

enum class Frame { paragraph, properties, wrapper, run, runProperties, text, other };

struct RunItem {
  QString text;
  bool lineBreak = false;
};

struct Run {
  bool havePropertiesSeen = false;
  bool bold = false, italic = false, underline = false, strike = false;
  bool seenBold = false, seenItalic = false, seenUnderline = false, seenStrike = false;
  std::vector<RunItem> items;
};

bool toggleOn(QStringView value, bool present) { return !present || (value != u"0" && value != u"false"); }

// Reads a paragraph whose start tag was just read, up to and including its end tag.
Paragraph readParagraph(QXmlStreamReader& xml) {
  Paragraph paragraph;
  std::vector<Frame> frames{Frame::paragraph};
  Run run;
  int openTitleTexts = 0;  // "w:t" elements open around the current text
  int openRunTexts = 0;    // depth inside a run's text element
  bool havePStyle = false;
  const auto finishRun = [&] {
    for (const RunItem& item : run.items) {
      if (item.lineBreak) {
        paragraph.ops.push_back({QStringLiteral("\n")});
      } else if (!item.text.isEmpty()) {
        paragraph.ops.push_back({item.text, run.bold, run.italic, run.underline, run.strike});
      }
    }
    run = {};
  };
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      const QStringView qualified = xml.qualifiedName();
      const QStringView local = localPart(qualified);
      if (qualified == u"w:t") ++openTitleTexts;
      Frame frame = Frame::other;
      switch (frames.back()) {
        case Frame::paragraph:
          if (local == u"pPr" && !paragraph.havePropertiesSeen) {
            paragraph.havePropertiesSeen = true;
            frame = Frame::properties;
          } else if (local == u"r") {
            frame = Frame::run;
          } else if (local == u"hyperlink" || local == u"ins") {
            frame = Frame::wrapper;
          }
          break;
        case Frame::wrapper:
          if (local == u"r") frame = Frame::run;
          break;
        case Frame::properties:
          if (local == u"pStyle" && !havePStyle) {
            havePStyle = true;
            paragraph.styleId = attribute(xml, "w:val").toString();
          } else if (local == u"outlineLvl" && !paragraph.haveOutline) {
            paragraph.haveOutline = true;
            paragraph.outline = attribute(xml, "w:val").toString();
          }
          break;
        case Frame::run:
          if (local == u"rPr" && !run.havePropertiesSeen) {
            run.havePropertiesSeen = true;
            frame = Frame::runProperties;
          } else if (local == u"t") {
            frame = Frame::text;
            run.items.push_back({});
          } else if (local == u"br") {
            run.items.push_back({{}, true});
          }
          break;
        case Frame::runProperties: {
          const QStringView value = attribute(xml, "w:val");
          const bool present = !value.isNull();
          if (local == u"b" && !run.seenBold) {
            run.seenBold = true;
            run.bold = toggleOn(value, present);
          } else if (local == u"i" && !run.seenItalic) {
            run.seenItalic = true;
            run.italic = toggleOn(value, present);
          } else if (local == u"strike" && !run.seenStrike) {
            run.seenStrike = true;
            run.strike = toggleOn(value, present);
          } else if (local == u"u" && !run.seenUnderline) {
            run.seenUnderline = true;
            run.underline = !present || (value != u"none" && value != u"0");
          }
          break;
        }
        case Frame::text:
        case Frame::other: break;
      }
      if (frame == Frame::text || openRunTexts > 0) ++openRunTexts;
      frames.push_back(frame);
    } else if (token == QXmlStreamReader::EndElement) {
      if (xml.qualifiedName() == u"w:t") --openTitleTexts;
      if (openRunTexts > 0) --openRunTexts;
      const Frame closed = frames.back();
      frames.pop_back();
      if (closed == Frame::run) finishRun();
      if (frames.empty()) break;
    } else if (token == QXmlStreamReader::Characters) {
      if (openTitleTexts > 0) paragraph.headingText += xml.text();
      if (openRunTexts > 0) run.items.back().text += xml.text();
    }
  }
  return paragraph;
}

class BodyWalk {
 public:
  explicit BodyWalk(QHash<QString, int> styles) : m_styles(std::move(styles)) {}

  // Heading level 1 to 9, or none for body text.
  std::optional<int> levelOf(const Paragraph& paragraph) const {
    if (!paragraph.havePropertiesSeen) return std::nullopt;
    std::optional<int> level;
    if (paragraph.styleId) {
      const auto mapped = m_styles.constFind(*paragraph.styleId);
      if (mapped != m_styles.cend()) {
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

  void add(Paragraph paragraph) {
    const std::optional<int> level = levelOf(paragraph);
    if (!level) {
      if (paragraph.ops.empty()) return;
      for (ImportOp& op : paragraph.ops) m_ops.push_back(std::move(op));
      m_ops.push_back({QStringLiteral("\n")});
      return;
    }
    emitPending();
    m_title = trimForCounts(paragraph.headingText).toString();
    m_level = std::min(*level, 3);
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
      for (const ImportOp& op : m_ops) text += op.insert;
      text.replace(u'\n', u' ');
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

  QHash<QString, int> m_styles;
  std::vector<DocxSection> m_sections;
  std::optional<QString> m_title;
  int m_level = 0;
  std::vector<ImportOp> m_ops;
};

std::vector<DocxSection> readBody(const QByteArray& document, QHash<QString, int> styles) {
  QXmlStreamReader xml(QString::fromUtf8(document));
  xml.setNamespaceProcessing(false);
  BodyWalk walk(std::move(styles));
  bool foundBody = false;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.qualifiedName() != u"w:body") continue;
    foundBody = true;
    while (xml.readNextStartElement()) {
      if (localPart(xml.qualifiedName()) == u"p") {
        walk.add(readParagraph(xml));
      } else {
        xml.skipCurrentElement();
      }
    }
    break;
  }
  // The whole part must be well formed, also after the body.
  while (!xml.atEnd()) xml.readNext();
  if (!foundBody || xml.hasError()) return {};
  return walk.finish();
}

}  // namespace
}  // namespace docx_parser_detail

int DocxSection::wordCount() const { return countWords(importOpsText(content).text); }

int DocxSection::charCount() const { return importOpsText(content).characters; }

std::vector<DocxSection> DocxParser::parse(const QByteArray& bytes) {
  using namespace docx_parser_detail;
  QByteArray document;
  QByteArray styles;
  bool haveStyles = false;
  try {
    const ZipReader zip(bytes);
    const std::optional<std::int64_t> documentEntry = zip.find(QStringLiteral("word/document.xml"));
    if (!documentEntry) return {};
    document = zip.read(*documentEntry, kMaxDocumentBytes);
    if (const std::optional<std::int64_t> stylesEntry = zip.find(QStringLiteral("word/styles.xml"))) {
      styles = zip.read(*stylesEntry, kMaxStylesBytes);
      haveStyles = true;
    }
  } catch (const ZipEntryTooLargeError&) {
    throw;
  } catch (const FormatError&) {
    return {};
  }
  return readBody(document, haveStyles ? readHeadingStyles(styles) : QHash<QString, int>{});
}

}  // namespace qv

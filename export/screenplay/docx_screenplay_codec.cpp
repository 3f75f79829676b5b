/*
 * Writes a script as a ZIP package of WordprocessingML parts and reads scripts back from Word
 * files. encode joins fixed XML with escaped texts and packs the parts. decode takes the main
 * document part out of the archive and passes it to decodeXml, which first collects paragraphs in
 * one streaming pass and then turns those with text into blocks. The two directions meet in the
 * style names: the ids styleIdFor writes are ones _typeFor recognises in lower case.
 */
#include "export/screenplay/docx_screenplay_codec.h"

#include "export/screenplay/fountain_codec.h"
#include "export/screenplay/script_xml_reading.h"
#include "export/xml_text.h"
#include "platform/archive/zip_archive.h"

#include <QXmlStreamReader>

namespace qv {

namespace docx_screenplay_codec {
namespace {

const QString kDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)");
const QString kStandaloneDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
const QString kWordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// Word finds a part's kind here: .rels and .xml by extension, the three named parts by override.
// The part names must match the entries encode adds, apart from the leading slash.
QString contentTypes() {
  return kDeclaration +
         QStringLiteral(
             R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
             R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
             R"(<Default Extension="xml" ContentType="application/xml"/>)"
             R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
             R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
             R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
             R"(</Types>)");
}

QString packageRelationships() {
  return kDeclaration +
         QStringLiteral(
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
             R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
             R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
             R"(</Relationships>)");
}

// Targets are relative to the folder of the document part, so "styles.xml" means word/styles.xml.
QString documentRelationships() {
  return kDeclaration +
         QStringLiteral(
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
             R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
             R"(</Relationships>)");
}

// The style ids must stay the same as those styleIdFor returns. Sizes are in half-points, so 24 is
// 12 pt; indents are in twentieths of a point, so 1440 is one inch. keepNext holds a heading or a
// cue on the same page as the paragraph after it.
QString styles() {
  return kStandaloneDeclaration +
         QStringLiteral(
             R"(<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
             R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Courier New" w:hAnsi="Courier New"/>)"
             R"(<w:sz w:val="24"/></w:rPr></w:rPrDefault></w:docDefaults>)"
             R"(<w:style w:type="paragraph" w:default="1" w:styleId="Action"><w:name w:val="Action"/></w:style>)"
             R"(<w:style w:type="paragraph" w:styleId="SceneHeading"><w:name w:val="Scene Heading"/>)"
             R"(<w:pPr><w:keepNext/></w:pPr></w:style>)"
             R"(<w:style w:type="paragraph" w:styleId="Character"><w:name w:val="Character"/>)"
             R"(<w:pPr><w:keepNext/><w:jc w:val="center"/></w:pPr></w:style>)"
             R"(<w:style w:type="paragraph" w:styleId="Parenthetical"><w:name w:val="Parenthetical"/>)"
             R"(<w:pPr><w:ind w:left="720"/></w:pPr></w:style>)"
             R"(<w:style w:type="paragraph" w:styleId="Dialogue"><w:name w:val="Dialogue"/>)"
             R"(<w:pPr><w:ind w:left="1440" w:right="1440"/></w:pPr></w:style>)"
             R"(<w:style w:type="paragraph" w:styleId="Transition"><w:name w:val="Transition"/>)"
             R"(<w:pPr><w:jc w:val="right"/></w:pPr></w:style>)"
             R"(</w:styles>)");
}

// Characters XML forbids are removed, as escaping cannot make them legal in XML 1.0. Both document
// texts and the title pass through here.
QString escaped(const QString& text) { return escapeXmlText(withoutXmlIllegalCharacters(text)); }

QString coreProperties(const QString& title) {
  return kStandaloneDeclaration +
         QStringLiteral(
             R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties")"
             R"( xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>)") +
         escaped(title) + QStringLiteral("</dc:title><dc:creator>Quorvanta</dc:creator></cp:coreProperties>");
}

QString styleIdFor(ScriptElementType type) {
  switch (type) {
    case ScriptElementType::sceneHeading: return QStringLiteral("SceneHeading");
    case ScriptElementType::character: return QStringLiteral("Character");
    case ScriptElementType::parenthetical: return QStringLiteral("Parenthetical");
    case ScriptElementType::dialogue: return QStringLiteral("Dialogue");
    case ScriptElementType::transition: return QStringLiteral("Transition");
    // Kinds without a style of their own, such as shots, are written as Action, so their kind is
    // not kept in the file.
    default: return QStringLiteral("Action");
  }
}

QString documentXml(const ScriptDocument& document) {
  QString out = kStandaloneDeclaration;
  out += QStringLiteral(R"(<w:document xmlns:w=")") + kWordNamespace + QStringLiteral(R"("><w:body>)");
  for (const ScriptBlock& block : document.blocks()) {
    // xml:space="preserve" keeps blanks at the ends of a text, which a reader may otherwise drop.
    // The style id needs no escaping because it is one of the fixed names above.
    out += QStringLiteral(R"(<w:p><w:pPr><w:pStyle w:val=")") + styleIdFor(block.type()) +
           QStringLiteral(R"("/></w:pPr><w:r><w:t xml:space="preserve">)") + escaped(block.text()) +
           QStringLiteral("</w:t></w:r></w:p>");
  }
  out += QStringLiteral("<w:sectPr/></w:body></w:document>");
  return out;
}

// One paragraph being read: its text so far and the first style found inside it.
struct OpenParagraph {
  // Index of the place in decodeXml's `paragraphs` that was reserved at the start tag.
  qsizetype slot;
  QString text;
  QString style;
  bool hasStyle = false;
};

struct ReadParagraph {
  QString text;
  QString style;
};

}  // namespace
}  // namespace docx_screenplay_codec

QByteArray DocxScreenplayCodec::encode(const ScriptDocument& document, const QString& title) {
  using namespace docx_screenplay_codec;
  ZipWriter zip;
  // Entry names are the addresses that the content types and relationships refer to; renaming one
  // means changing it there too.
  zip.add(QStringLiteral("[Content_Types].xml"), contentTypes().toUtf8());
  zip.add(QStringLiteral("_rels/.rels"), packageRelationships().toUtf8());
  zip.add(QStringLiteral("word/_rels/document.xml.rels"), documentRelationships().toUtf8());
  zip.add(QStringLiteral("word/document.xml"), documentXml(document).toUtf8());
  zip.add(QStringLiteral("word/styles.xml"), styles().toUtf8());
  zip.add(QStringLiteral("docProps/core.xml"), coreProperties(title).toUtf8());
  return zip.finish();
}

ScriptDocument DocxScreenplayCodec::decode(const QByteArray& bytes) {
  const ZipReader zip(bytes);
  const auto entry = zip.find(QStringLiteral("word/document.xml"));
  if (!entry) return ScriptDocument(ScriptFormatProfile::screen, {});
  return decodeXml(QString::fromUtf8(zip.read(*entry, kMaxDocumentBytes)));
}

// Paragraphs can nest, for instance through a text box, so the open ones form a stack. The first
// pass gathers text and style for each; the second drops blank paragraphs and picks the element
// types.
ScriptDocument DocxScreenplayCodec::decodeXml(const QString& xml) {
  using namespace docx_screenplay_codec;
  QXmlStreamReader reader(xml);
  std::vector<ReadParagraph> paragraphs;  // in start-tag order
  std::vector<OpenParagraph> open;
  ScriptXmlDepth depth;
  // Characters count only inside a text element, which keeps the white space between tags and the
  // content of other elements out of the script.
  int textDepth = 0;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        depth.enter(reader);
        const QStringView name = reader.name();
        // name() is the local name without its prefix, so the match does not depend on the prefix
        // a file uses.
        if (name == u"p") {
          // The slot is reserved now because an inner paragraph ends before its outer one. With
          // the outer in slot 0 and the inner in slot 1, the inner is stored first, yet the order
          // of the start tags holds.
          open.push_back({static_cast<qsizetype>(paragraphs.size()), {}, {}, false});
          paragraphs.emplace_back();
        } else if (name == u"t") {
          ++textDepth;
        } else if (name == u"pStyle") {
          const QXmlStreamAttributes attributes = reader.attributes();
          // The prefixed attribute is preferred; a plain "val" is the fallback for files that
          // write it without a prefix.
          QString value = attributes.hasAttribute(QStringLiteral("w:val"))
                              ? attributes.value(QStringLiteral("w:val")).toString()
                              : attributes.value(QStringLiteral("val")).toString();
          if (!value.isEmpty()) {
            // The style goes to every open paragraph that has none yet. An outer paragraph whose
            // own style was already read keeps it, and the first non-empty value wins.
            for (OpenParagraph& p : open) {
              if (p.hasStyle) continue;
              // _typeFor searches for lower-case words, so the style is lowered once here.
              p.style = value.toLower();
              p.hasStyle = true;
            }
          }
        }
        break;
      }
      case QXmlStreamReader::EndElement: {
        depth.leave();
        const QStringView name = reader.name();
        if (name == u"p" && !open.empty()) {
          OpenParagraph& done = open.back();
          // Stored before pop_back, after which `done` no longer refers to a live element.
          paragraphs[static_cast<std::size_t>(done.slot)] = {std::move(done.text), std::move(done.style)};
          open.pop_back();
        } else if (name == u"t" && textDepth > 0) {
          --textDepth;
        }
        break;
      }
      case QXmlStreamReader::Characters:
        if (textDepth > 0) {
          // Text is added to all open paragraphs, so an outer paragraph also holds the words of
          // those inside it: "A" around an inner "B" gives "AB" and "B".
          for (OpenParagraph& p : open) p.text += reader.text();
        }
        break;
      default:
        break;
    }
  }
  // The loop also ends at an XML error, so this check has to come before blocks are built;
  // otherwise a broken document would pass as a shorter script.
  throwIfScriptXmlError(reader);

  std::vector<ScriptBlock> blocks;
  for (const ReadParagraph& p : paragraphs) {
    const QString text = p.text.trimmed();
    if (text.isEmpty()) continue;
    // Numbers come from the blocks kept so far, so blank paragraphs leave no gap: text, blank,
    // text gives "docx-1" and "docx-2".
    blocks.emplace_back(QStringLiteral("docx-%1").arg(blocks.size() + 1), _typeFor(p.style, text), text);
  }
  return ScriptDocument(ScriptFormatProfile::screen, std::move(blocks));
}

// The order of the tests decides. `style` must be lower case and is matched by parts of words, so
// "heading1" counts as a scene heading. A text that reads as a scene heading wins over the
// remaining styles, even dialogue. Without any match, or without a style, the paragraph is action.
ScriptElementType DocxScreenplayCodec::_typeFor(const QString& style, const QString& text) {
  if (style.contains(u"scene") || style.contains(u"heading")) return ScriptElementType::sceneHeading;
  if (_isScene(text)) return ScriptElementType::sceneHeading;
  // Tested before "dialogue" below, since "dialoguecue" contains that word and would otherwise
  // become dialogue. A bare "cue" must match in full.
  if (style.contains(u"character") || style.contains(u"dialoguecue") || style == u"cue") {
    return ScriptElementType::character;
  }
  if (style.contains(u"parenth")) return ScriptElementType::parenthetical;
  if (style.contains(u"dialogue")) return ScriptElementType::dialogue;
  if (style.contains(u"transition")) return ScriptElementType::transition;
  return ScriptElementType::action;
}

// Uses the Fountain codec's rule, so both formats agree on which lines are scene headings.
bool DocxScreenplayCodec::_isScene(const QString& text) { return FountainCodec::isSceneHeading(text); }

}  // namespace qv

#include "export/screenplay/fdx_codec.h"

#include "export/screenplay/script_xml_reading.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <optional>
#include <utility>

namespace qv {

namespace fdx_codec {
namespace {

using T = ScriptElementType;

std::optional<ScriptElementType> importedType(QStringView style) {
  static const std::pair<const char16_t*, ScriptElementType> table[] = {
      {u"Scene Heading", T::sceneHeading}, {u"Action", T::action},         {u"Character", T::character},
      {u"Dialogue", T::dialogue},          {u"Parenthetical", T::parenthetical},
      {u"Transition", T::transition},      {u"Shot", T::shot},             {u"Centered", T::centeredText},
      {u"Act", T::act},                    {u"Stage Direction", T::stageDirection},
      {u"Song", T::songLyric},
  };
  for (const auto& [name, type] : table) {
    if (style == QStringView(name)) return type;
  }
  return std::nullopt;
}

// The Final Draft paragraph type a block is written as, or none when it becomes General text.
std::optional<QString> exportedType(ScriptFormatProfile profile, ScriptElementType type) {
  if (profile == ScriptFormatProfile::screen) {
    switch (type) {
      case T::sceneHeading: return QStringLiteral("Scene Heading");
      case T::action: return QStringLiteral("Action");
      case T::character: return QStringLiteral("Character");
      case T::dialogue: return QStringLiteral("Dialogue");
      case T::parenthetical: return QStringLiteral("Parenthetical");
      case T::transition: return QStringLiteral("Transition");
      case T::shot: return QStringLiteral("Shot");
      case T::centeredText: return QStringLiteral("Centered");
      default: return std::nullopt;
    }
  }
  switch (type) {
    case T::act: return QStringLiteral("Act");
    case T::scene: return QStringLiteral("Scene Heading");
    case T::character: return QStringLiteral("Character");
    case T::dialogue: return QStringLiteral("Dialogue");
    case T::stageDirection: return QStringLiteral("Stage Direction");
    case T::songLyric: return QStringLiteral("Song");
    case T::transition: return QStringLiteral("Transition");
    default: return std::nullopt;
  }
}

// One Paragraph element while it is read.
struct XmlParagraph {
  qsizetype slot;
  QString type;
  bool hasType = false;
  QString number;
  bool hasNumber = false;
  Json attributes = Json::object();  // the others, in the element's order
  QString text;
  // A paragraph without a Type around a DualDialogue is only the frame of the two speeches: its inner
  // paragraphs are the blocks, and it is none itself unless it has text of its own.
  bool wrapsDualDialogue = false;
  bool hasOwnText = false;
  // The DualDialogue element the paragraph stands in (counted from 0 in the file), or -1.
  int dualGroup = -1;
  // Inside the TitlePage element: a line of the title page, never a block.
  bool onTitlePage = false;

  bool isDualDialogueFrame() const { return !hasType && wrapsDualDialogue && !hasOwnText; }

  Json metadata() const {
    Json out = Json::object();
    if (!attributes.empty()) out["fdxAttributes"] = attributes;
    return out;
  }
};

XmlParagraph paragraphFrom(const QXmlStreamReader& reader, qsizetype slot) {
  XmlParagraph p{slot, {}, false, {}, false, Json::object(), {}, false, false, -1, false};
  for (const QXmlStreamAttribute& attribute : reader.attributes()) {
    const QString name = attribute.name().toString();  // without any prefix
    if (name == u"Type") {
      p.type = attribute.value().toString();
      p.hasType = true;
    } else if (name == u"Number") {
      p.number = attribute.value().toString();
      p.hasNumber = true;
    } else {
      p.attributes[name.toStdString()] = attribute.value().toString().toStdString();
    }
  }
  return p;
}

// A speech: its cue and the parentheticals and dialogue under it, [begin, end).
std::size_t speechEnd(const std::vector<ScriptBlock>& blocks, std::size_t cue) {
  std::size_t end = cue + 1;
  while (end < blocks.size() && (blocks[end].type() == T::dialogue || blocks[end].type() == T::parenthetical)) ++end;
  return end;
}

bool speaksBeside(const ScriptBlock& block) {
  if (block.type() != T::character) return false;
  const auto dual = block.metadata().find("dualDialogue");
  return dual != block.metadata().end() && dual->is_boolean() && dual->get<bool>();
}

// XML holds no control characters but tab and line ends, no U+FFFE or U+FFFF and no half of a
// surrogate pair: those are left out of the file, so that it always reads back.
QString xmlSafe(const QString& text) {
  QString out;
  out.reserve(text.size());
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
        out += text[i];
        out += text[++i];
      }
      continue;
    }
    if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) continue;
    if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') continue;
    out += text[i];
  }
  return out;
}

QString textOf(const Json& value) {
  if (value.is_string()) return jsonToQString(value.get_ref<const std::string&>());
  return QString::fromStdString(value.dump());
}

void writeParagraph(QXmlStreamWriter& xml, ScriptFormatProfile profile, const ScriptBlock& block) {
  xml.writeStartElement(QStringLiteral("Paragraph"));
  xml.writeAttribute(QStringLiteral("Type"), exportedType(profile, block.type()).value_or(QStringLiteral("General")));
  const Json& metadata = block.metadata();
  const auto number = metadata.find("sceneNumber");
  if (number != metadata.end() && number->is_string() && !number->get_ref<const std::string&>().empty())
    xml.writeAttribute(QStringLiteral("Number"), xmlSafe(textOf(*number)));
  const auto attributes = metadata.find("fdxAttributes");
  if (attributes != metadata.end() && attributes->is_object()) {
    for (auto it = attributes->begin(); it != attributes->end(); ++it) {
      const QString name = QString::fromStdString(it.key());
      // Only names XML takes: an attribute kept from a file is written back, never markup of its own.
      static const QRegularExpression xmlName(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9._-]*$)"));
      if (name.isEmpty() || it->is_null() || name == u"Type" || name == u"Number" || !xmlName.match(name).hasMatch())
        continue;
      xml.writeAttribute(name, xmlSafe(textOf(*it)));
    }
  }
  xml.writeTextElement(QStringLiteral("Text"), xmlSafe(block.text()));
  xml.writeEndElement();
}

// The title page fields a paragraph Type names, as this codec writes them and reads them back.
using PageField = std::optional<QString> ScreenplayTitlePageData::*;

struct PageFieldName {
  const char16_t* type;
  PageField field;
  const char16_t* alignment;  // as written
};

const PageFieldName kPageFields[] = {
    {u"Title", &ScreenplayTitlePageData::title, u"Center"},
    {u"Credit", &ScreenplayTitlePageData::credit, u"Center"},
    {u"Author", &ScreenplayTitlePageData::authors, u"Center"},
    {u"Draft Date", &ScreenplayTitlePageData::draftDate, u"Right"},
    {u"Revision", &ScreenplayTitlePageData::revisionLabel, u"Right"},
    {u"Contact", &ScreenplayTitlePageData::contact, u"Left"},
};

std::optional<PageField> pageFieldOf(const QString& type) {
  const QString name = type.simplified();
  if (name.compare(u"Authors", Qt::CaseInsensitive) == 0) return &ScreenplayTitlePageData::authors;
  for (const PageFieldName& f : kPageFields) {
    if (name.compare(QStringView(f.type), Qt::CaseInsensitive) == 0) return f.field;
  }
  return std::nullopt;
}

// A paragraph type that says only "text": where it stands on the page tells what it is.
bool isPlainPageType(const QString& type) {
  const QString name = type.simplified();
  for (const char16_t* plain : {u"", u"Text", u"General", u"Action", u"Centered", u"Normal"}) {
    if (name.compare(QStringView(plain), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

bool isPlainPageType(const XmlParagraph& p) { return !p.hasType || isPlainPageType(p.type); }

void appendLine(std::optional<QString>& field, const QString& text) {
  field = field && !field->isEmpty() ? *field + u'\n' + text : text;
}

// "Written by", "Screenplay by", "Story and screenplay by", "by".
bool isCreditLine(const QString& line) {
  static const QRegularExpression credit(
      QStringLiteral(R"(^((written|screenplay|story|teleplay|script)(\s+(and|&)\s+(written|screenplay|story|teleplay|script))?\s+)?by:?$)"),
      QRegularExpression::CaseInsensitiveOption);
  return credit.match(line.simplified()).hasMatch();
}

bool isSourceLine(const QString& line) {
  return line.simplified().startsWith(QStringLiteral("based on"), Qt::CaseInsensitive);
}

QString alignmentOf(const XmlParagraph& p) {
  const auto found = p.attributes.find("Alignment");
  if (found == p.attributes.end() || !found->is_string()) return {};
  return jsonToQString(found->get_ref<const std::string&>());
}

// -1 left, 1 right, 0 centred or not said.
int sideOf(const XmlParagraph& p) {
  const QString alignment = alignmentOf(p);
  if (alignment.compare(u"Left", Qt::CaseInsensitive) == 0) return -1;
  if (alignment.compare(u"Right", Qt::CaseInsensitive) == 0) return 1;
  return 0;
}

void addOther(ScreenplayTitlePageData& page, const QString& key, const QString& text, bool continues = false) {
  if (continues && !page.otherFields.empty() && page.otherFields.back().first == key) {
    page.otherFields.back().second += u'\n' + text;  // one entry written over several paragraphs
    return;
  }
  page.otherFields.emplace_back(key, text);
}

// A run of plain paragraphs between blank ones, placed by its layout and its words.
void placePlainRun(ScreenplayTitlePageData& page, const std::vector<const XmlParagraph*>& run, bool& creditSeen) {
  if (run.empty()) return;
  const int side = sideOf(*run.front());
  auto joined = [&](std::size_t from, std::size_t to) {
    QStringList lines;
    for (std::size_t i = from; i < to; ++i) lines << run[i]->text;
    return lines.join(u'\n');
  };
  if (side < 0) {
    appendLine(page.contact, joined(0, run.size()));
    return;
  }
  if (side > 0) {
    appendLine(page.draftDate, joined(0, run.size()));
    return;
  }
  std::size_t credit = run.size();
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (isCreditLine(run[i]->text)) {
      credit = i;
      break;
    }
  }
  if (credit < run.size() && !page.credit) {
    if (credit > 0) {
      if (!page.title) page.title = joined(0, credit);
      else addOther(page, QStringLiteral("Notes"), joined(0, credit));
    }
    page.credit = run[credit]->text;
    creditSeen = true;
    if (credit + 1 < run.size()) page.authors = joined(credit + 1, run.size());
    return;
  }
  const QString text = joined(0, run.size());
  if (isSourceLine(run.front()->text)) {
    addOther(page, QStringLiteral("Source"), text);
  } else if (!page.title) {
    page.title = text;
  } else if (creditSeen && !page.authors) {
    page.authors = text;
  } else {
    addOther(page, QStringLiteral("Notes"), text);
  }
}

ScreenplayTitlePageData titlePageOf(const std::vector<const XmlParagraph*>& lines) {
  ScreenplayTitlePageData page;
  std::vector<const XmlParagraph*> run;
  bool creditSeen = false;
  QString lastOther;  // the Type of the entry the paragraph before began or went on with
  auto endRun = [&] {
    placePlainRun(page, run, creditSeen);
    run.clear();
  };
  for (const XmlParagraph* p : lines) {
    const bool blank = p->text.trimmed().isEmpty();
    const QString previousOther = std::exchange(lastOther, QString());
    if (isPlainPageType(*p)) {
      if (blank) {
        endRun();
        continue;
      }
      // A change of side begins another part of the page: the contact on the left, the draft on the right.
      if (!run.empty() && sideOf(*run.front()) != sideOf(*p)) endRun();
      run.push_back(p);
      continue;
    }
    endRun();
    if (blank) continue;
    if (const std::optional<PageField> field = pageFieldOf(p->type)) {
      appendLine(page.*(*field), p->text);
      if (*field == &ScreenplayTitlePageData::credit) creditSeen = true;
    } else {
      lastOther = p->type.simplified();
      addOther(page, lastOther, p->text, previousOther == lastOther);
    }
  }
  endRun();
  return page;
}

void writePageParagraph(QXmlStreamWriter& xml, const QString& type, const QString& alignment, const QString& text) {
  xml.writeStartElement(QStringLiteral("Paragraph"));
  xml.writeAttribute(QStringLiteral("Alignment"), alignment);
  xml.writeAttribute(QStringLiteral("Type"), type);
  xml.writeTextElement(QStringLiteral("Text"), text);
  xml.writeEndElement();
}

// A blank line between the parts of the page, for the tools that show it as laid out.
void writePageSpace(QXmlStreamWriter& xml) {
  xml.writeStartElement(QStringLiteral("Paragraph"));
  xml.writeAttribute(QStringLiteral("Type"), QStringLiteral("Text"));
  xml.writeTextElement(QStringLiteral("Text"), QString());
  xml.writeEndElement();
}

void writeTitlePage(QXmlStreamWriter& xml, const QString& title, const ScreenplayTitlePageData& page) {
  xml.writeStartElement(QStringLiteral("TitlePage"));
  xml.writeStartElement(QStringLiteral("Content"));
  const QString pageTitle = page.title ? page.title->trimmed() : QString();
  const QString shownTitle = pageTitle.isEmpty() ? title.trimmed() : pageTitle;
  bool first = true;
  auto write = [&](const QString& type, const QString& alignment, const QString& text) {
    const QString value = xmlSafe(text.trimmed());
    if (value.trimmed().isEmpty()) return;
    if (!first) writePageSpace(xml);
    first = false;
    writePageParagraph(xml, type, alignment, value);
  };
  auto field = [&](const PageFieldName& f) {
    const std::optional<QString>& value = page.*f.field;
    if (value) write(QString::fromUtf16(f.type), QString::fromUtf16(f.alignment), *value);
  };
  write(QStringLiteral("Title"), QStringLiteral("Center"), shownTitle);
  field(kPageFields[1]);  // credit
  field(kPageFields[2]);  // authors
  for (const auto& [key, value] : page.keptOtherFields()) {
    // The key is the paragraph's Type; one that names a field or plain text would read back as that.
    const QString type = xmlSafe(key).simplified();
    const QString kept = type.isEmpty() || pageFieldOf(type) || isPlainPageType(type) ? QStringLiteral("Notes") : type;
    write(kept, QStringLiteral("Center"), kept == type ? value : key + QStringLiteral(": ") + value);
  }
  field(kPageFields[3]);  // draft date
  field(kPageFields[4]);  // revision
  field(kPageFields[5]);  // contact
  xml.writeEndElement();
  xml.writeEndElement();
}

}  // namespace
}  // namespace fdx_codec

FdxImportReview FdxCodec::decodeWithReview(const QString& xml) {
  using namespace fdx_codec;
  if (xml.size() > kMaxTextLength) {
    throw FormatError(QStringLiteral("the file is larger than %1 MB").arg(kMaxTextLength / (1024 * 1024)));
  }
  QXmlStreamReader reader(xml);
  std::vector<std::optional<XmlParagraph>> done;  // in start-tag order
  std::vector<XmlParagraph> open;
  ScriptXmlDepth depth;
  int textDepth = 0;
  std::vector<int> dualGroups;  // the DualDialogue elements open around the reader, innermost last
  int nextDualGroup = 0;
  int titlePageDepth = 0;  // TitlePage elements open around the reader
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        depth.enter(reader);
        if (reader.name() == u"Paragraph") {
          open.push_back(paragraphFrom(reader, static_cast<qsizetype>(done.size())));
          open.back().dualGroup = dualGroups.empty() ? -1 : dualGroups.back();
          open.back().onTitlePage = titlePageDepth > 0;
          done.emplace_back();
        } else if (reader.name() == u"TitlePage") {
          ++titlePageDepth;
        } else if (reader.name() == u"Text") {
          ++textDepth;
        } else if (reader.name() == u"DualDialogue") {
          if (!open.empty()) open.back().wrapsDualDialogue = true;
          dualGroups.push_back(nextDualGroup++);
        }
        break;
      case QXmlStreamReader::EndElement:
        depth.leave();
        if (reader.name() == u"DualDialogue" && !dualGroups.empty()) dualGroups.pop_back();
        if (reader.name() == u"TitlePage" && titlePageDepth > 0) --titlePageDepth;
        if (reader.name() == u"Paragraph" && !open.empty()) {
          const auto slot = static_cast<std::size_t>(open.back().slot);
          done[slot] = std::move(open.back());
          open.pop_back();
        } else if (reader.name() == u"Text" && textDepth > 0) {
          --textDepth;
        }
        break;
      case QXmlStreamReader::Characters:  // text and CDATA alike
        if (textDepth > 0) {
          for (XmlParagraph& p : open) p.text += reader.text();
          if (!open.empty() && !reader.isWhitespace()) open.back().hasOwnText = true;
        }
        break;
      default:
        break;
    }
  }
  throwIfScriptXmlError(reader);

  std::vector<ScriptBlock> blocks;
  std::vector<FdxUnresolvedParagraph> unresolved;
  blocks.reserve(done.size());
  int generatedIds = 0;
  bool stagePlay = false;
  int lastCueGroup = -1;  // the dual-dialogue group whose first speaker has been read
  std::vector<const XmlParagraph*> pageLines;
  for (const std::optional<XmlParagraph>& read : done) {
    if (!read || read->isDualDialogueFrame()) continue;
    const XmlParagraph& p = *read;
    if (p.onTitlePage) {
      pageLines.push_back(&p);
      continue;
    }
    const QString style = p.hasType ? p.type : QStringLiteral("Action");
    // Final Draft numbers scenes, not paragraphs: the number is the scene's, and ids stay unique.
    const QString id = QString::number(++generatedIds);
    const std::optional<ScriptElementType> type = importedType(style);
    if (!type) {
      Json metadata = Json::object();
      metadata["fdxStyle"] = style.toStdString();
      if (!p.attributes.empty()) metadata["fdxAttributes"] = p.attributes;
      if (p.hasNumber) metadata["sceneNumber"] = p.number.toStdString();
      blocks.emplace_back(id, ScriptElementType::action, p.text, metadata);
      unresolved.push_back({style, p.text, id});
      continue;
    }
    ScriptElementType kind = *type;
    Json metadata = p.metadata();
    if (p.hasNumber) metadata["sceneNumber"] = p.number.toStdString();
    // Centred text is an action paragraph aligned to the centre.
    if (kind == T::action) {
      const auto alignment = p.attributes.find("Alignment");
      if (alignment != p.attributes.end() && alignment->is_string() && alignment->get<std::string>() == "Center")
        kind = T::centeredText;
    }
    // Side by side speeches: the speakers after the first are marked as speaking beside the one before.
    if (kind == T::character && p.dualGroup >= 0) {
      if (lastCueGroup == p.dualGroup) metadata["dualDialogue"] = true;
      lastCueGroup = p.dualGroup;
    }
    blocks.emplace_back(id, kind, p.text, metadata);
    if (*type == T::act || *type == T::stageDirection || *type == T::songLyric) stagePlay = true;
  }
  return {ScriptDocument(stagePlay ? ScriptFormatProfile::stage : ScriptFormatProfile::screen, std::move(blocks)),
          std::move(unresolved), titlePageOf(pageLines)};
}

FdxExportResult FdxCodec::encodeWithWarnings(const ScriptDocument& document, const QString& /*title*/) {
  using namespace fdx_codec;
  FdxExportResult result;
  const QString profile = scriptFormatProfileName(document.profile());
  for (const ScriptBlock& block : document.blocks()) {
    if (!exportedType(document.profile(), block.type())) {
      result.warnings.push_back({scriptElementTypeName(block.type()) +
                                 QStringLiteral(" has no direct Final Draft paragraph in the ") + profile +
                                 QStringLiteral(" profile and is exported as General text.")});
    } else if (block.type() == T::songLyric) {
      result.warnings.push_back({QStringLiteral(
          "song/lyric formatting cannot be represented losslessly in Final Draft; the text is retained as a "
          "Song paragraph.")});
    }
  }
  return result;
}

QString FdxCodec::encode(const ScriptDocument& document, const QString& title, const ScreenplayTitlePageData& page) {
  using namespace fdx_codec;
  QString out;
  out.reserve(qsizetype(document.blocks().size()) * 96 + 256);
  QXmlStreamWriter xml(&out);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(2);
  // QXmlStreamWriter writes no encoding into a declaration made for a string; the file is UTF-8.
  out += QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>)");
  xml.writeStartElement(QStringLiteral("FinalDraft"));
  xml.writeAttribute(QStringLiteral("DocumentType"), QStringLiteral("Script"));
  xml.writeAttribute(QStringLiteral("Template"), QStringLiteral("No"));
  xml.writeAttribute(QStringLiteral("Version"), QStringLiteral("1.0"));

  writeTitlePage(xml, title, page);

  xml.writeStartElement(QStringLiteral("Content"));
  const std::vector<ScriptBlock>& blocks = document.blocks();
  for (std::size_t i = 0; i < blocks.size();) {
    if (blocks[i].type() == T::character && !speaksBeside(blocks[i])) {
      std::size_t end = speechEnd(blocks, i);
      std::size_t pairEnd = end;
      while (pairEnd < blocks.size() && speaksBeside(blocks[pairEnd])) pairEnd = speechEnd(blocks, pairEnd);
      if (pairEnd != end) {
        // Side by side: a frame paragraph holding the speeches.
        xml.writeStartElement(QStringLiteral("Paragraph"));
        xml.writeStartElement(QStringLiteral("DualDialogue"));
        for (std::size_t j = i; j < pairEnd; ++j) writeParagraph(xml, document.profile(), blocks[j]);
        xml.writeEndElement();
        xml.writeEndElement();
        i = pairEnd;
        continue;
      }
    }
    writeParagraph(xml, document.profile(), blocks[i]);
    ++i;
  }
  xml.writeEndElement();
  xml.writeEndElement();
  xml.writeEndDocument();
  return out;
}

}  // namespace qv

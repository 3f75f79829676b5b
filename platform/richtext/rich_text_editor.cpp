#include "platform/richtext/rich_text_editor.h"

#include "platform/text/font_size.h"

#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_attributes.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>

#include <algorithm>
#include <climits>

namespace qv {

const char* const RichTextEditor::kDeltaMimeType = "application/x-quorvanta-delta";

namespace {

// Attribute maps ride on formats as their JSON text: strings hash and compare fast in Qt's format
// collection, and the text keeps values exactly as they came.
constexpr int kAttributesProperty = QTextFormat::UserProperty + 1;
constexpr int kOriginalCharProperty = QTextFormat::UserProperty + 2;
constexpr int kEmbedProperty = QTextFormat::UserProperty + 3;
constexpr int kEmbedObjectType = QTextFormat::UserObject + 1;

// Characters QTextDocument would not keep as one unit of text (it turns them into block breaks or
// frame marks, or takes U+FFFC for an object) stand in the projection as a one-unit placeholder whose
// format remembers the original.
QChar placeholderFor(char16_t c) {
  switch (c) {
    case u'\r': return QChar(0x200B);
    case 0x2029: return QChar(0x2028);
    case 0xFFFC:
    case 0xFDD0:
    case 0xFDD1: return QChar(0xFFFD);
    default: return QChar();
  }
}

QString attributesText(const Attributes& attributes) { return jsonToQString(attributes.json().dump()); }

Attributes attributesFromProperty(const QTextFormat& format) {
  const QString text = format.stringProperty(kAttributesProperty);
  if (text.isEmpty()) return {};
  static QHash<QString, Attributes> cache;
  auto it = cache.constFind(text);
  if (it != cache.constEnd()) return *it;
  Attributes result(parseJson(text.toUtf8()));
  if (cache.size() > 4096) cache.clear();
  cache.insert(text, result);
  return result;
}

QString stringValue(const Attributes& attributes, std::string_view key) {
  const Json* value = attributes.find(key);
  if (!value) return {};
  if (value->is_string()) return jsonToQString(value->get_ref<const std::string&>());
  if (value->is_number()) return jsonToQString(value->dump());
  return {};
}

bool isSet(const Attributes& attributes, std::string_view key) {
  const Json* value = attributes.find(key);
  return value && !value->is_null() && !(value->is_boolean() && !value->get<bool>());
}

double numberValue(const Attributes& attributes, std::string_view key, double fallback) {
  const Json* value = attributes.find(key);
  if (!value) return fallback;
  if (value->is_number()) return value->get<double>();
  bool ok = false;
  const double parsed = stringValue(attributes, key).toDouble(&ok);
  return ok ? parsed : fallback;
}

QColor colorValue(const Attributes& attributes, std::string_view key) {
  const QString text = stringValue(attributes, key).trimmed();
  return text.isEmpty() ? QColor() : QColor::fromString(text);
}

const QFont& baseFont() {
  // Kept for the process: a font must not be destroyed after the application object is gone.
  static const QFont* font = new QFont(QApplication::font());
  return *font;
}

// The size headings and named sizes scale from, in points, whether the editor's font was given in
// points or in pixels (a pixel-sized font reports -1 points).
double baseTextPoints(const QFont& documentFont) {
  if (documentFont.pointSizeF() > 0 || documentFont.pixelSize() > 0) return fontPoints(documentFont);
  return fontPoints(baseFont());
}

QTextCharFormat charFormatFor(const Attributes& inl, const Attributes& block, double basePointSize) {
  QTextCharFormat format;
  if (!inl.isEmpty()) format.setProperty(kAttributesProperty, attributesText(inl));
  double size = basePointSize;
  if (const int header = int(numberValue(block, "header", 0)); header >= 1 && header <= 6) {
    static constexpr double scales[] = {2.0, 1.5, 1.25, 1.1, 1.0, 0.9};
    size = basePointSize * scales[header - 1];
    format.setFontWeight(QFont::Bold);
  }
  if (isSet(block, "code-block") || isSet(inl, "code")) format.setFontFamilies({QStringLiteral("monospace")});
  if (isSet(inl, "code")) format.setBackground(QColor(0xEE, 0xEE, 0xEE));
  if (isSet(inl, "bold")) format.setFontWeight(QFont::Bold);
  if (isSet(inl, "italic")) format.setFontItalic(true);
  if (isSet(inl, "underline")) format.setFontUnderline(true);
  if (isSet(inl, "strike")) format.setFontStrikeOut(true);
  if (const QString script = stringValue(inl, "script"); script == QLatin1String("super")) {
    format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  } else if (script == QLatin1String("sub")) {
    format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  }
  if (isSet(inl, "link")) {
    format.setForeground(QColor(0x1A, 0x5F, 0xB4));
    format.setFontUnderline(true);
  }
  if (const QColor color = colorValue(inl, "color"); color.isValid()) format.setForeground(color);
  if (const QColor color = colorValue(inl, "background"); color.isValid()) format.setBackground(color);
  if (const QString font = stringValue(inl, "font"); !font.isEmpty()) format.setFontFamilies({font});
  if (inl.contains("size")) {
    const QString named = stringValue(inl, "size");
    if (named == QLatin1String("small"))
      size *= 0.75;
    else if (named == QLatin1String("large"))
      size *= 1.5;
    else if (named == QLatin1String("huge"))
      size *= 2.5;
    else
      size = numberValue(inl, "size", size);
  }
  if (size > 0 && size != basePointSize) format.setFontPointSize(size);
  return format;
}

QTextBlockFormat blockFormatFor(const Attributes& block) {
  QTextBlockFormat format;
  if (block.isEmpty()) return format;
  format.setProperty(kAttributesProperty, attributesText(block));
  const QString align = stringValue(block, "align");
  if (align == QLatin1String("center"))
    format.setAlignment(Qt::AlignHCenter);
  else if (align == QLatin1String("right"))
    format.setAlignment(Qt::AlignRight);
  else if (align == QLatin1String("justify"))
    format.setAlignment(Qt::AlignJustify);
  if (stringValue(block, "direction") == QLatin1String("rtl")) format.setLayoutDirection(Qt::RightToLeft);
  // Margins, not QTextBlockFormat::indent or QTextList: with those, Backspace at a line start edits
  // formats inside Qt instead of deleting text.
  double margin = 24.0 * std::max(0.0, numberValue(block, "indent", 0));
  if (block.contains("list")) margin += 28.0;
  if (isSet(block, "blockquote")) margin += 16.0;
  if (margin > 0) format.setLeftMargin(margin);
  if (isSet(block, "code-block")) format.setBackground(QColor(0xF3, 0xF3, 0xF3));
  if (const QColor color = colorValue(block, "highlight"); color.isValid()) format.setBackground(color);
  return format;
}

QTextCharFormat embedFormat(const DeltaOp& op, const Attributes& block, double basePointSize) {
  QTextCharFormat format = charFormatFor(op.attributes, block, basePointSize);
  format.setObjectType(kEmbedObjectType);
  format.setProperty(kEmbedProperty, jsonToQString(op.embed.json().dump()));
  return format;
}

// Inserts text, turning the characters QTextDocument would change into placeholders.
void insertProjectedText(QTextCursor& cursor, const QString& text, const QTextCharFormat& format) {
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar placeholder = placeholderFor(text[i].unicode());
    if (placeholder.isNull()) continue;
    if (i > start) cursor.insertText(text.mid(start, i - start), format);
    QTextCharFormat special = format;
    special.setProperty(kOriginalCharProperty, QString(text[i]));
    cursor.insertText(QString(placeholder), special);
    start = i + 1;
  }
  if (start < text.size()) cursor.insertText(start == 0 ? text : text.mid(start), format);
}

void setRangeFormat(QTextDocument* doc, int from, int to, const QTextCharFormat& format) {
  if (to <= from) return;
  QTextCursor cursor(doc);
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  cursor.setCharFormat(format);
}

// The op holding `index` and where it starts; nullptr past the end.
const DeltaOp* opAt(const Delta& delta, int index, int* opStart) {
  int offset = 0;
  for (const auto& op : delta.ops()) {
    const int length = op.length();
    if (index < offset + length) {
      *opStart = offset;
      return &op;
    }
    offset += length;
  }
  return nullptr;
}

QChar charAt(const Delta& delta, int index, const DeltaOp** op = nullptr) {
  int start = 0;
  const DeltaOp* found = opAt(delta, index, &start);
  if (op) *op = found;
  if (!found) return QChar();
  return found->isEmbed() ? QChar(0xFFFC) : found->text[index - start];
}

// Attributes of the "\n" ending the line that holds `index`.
Attributes lineAttributesAt(const Delta& delta, int index) {
  int offset = 0;
  for (const auto& op : delta.ops()) {
    const int length = op.length();
    if (offset + length > index && !op.isEmbed()) {
      const qsizetype newline = op.text.indexOf(u'\n', std::max(0, index - offset));
      if (newline >= 0) return op.attributes;
    }
    offset += length;
  }
  return {};
}

class EmbedObject : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  using QObject::QObject;
  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
    const QFontMetricsF metrics(format.toCharFormat().font());
    return QSizeF(metrics.horizontalAdvance(label(format)) + 8, metrics.height());
  }
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override {
    painter->save();
    painter->setPen(QColor(0x88, 0x88, 0x88));
    painter->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter->setFont(format.toCharFormat().font());
    painter->drawText(rect, Qt::AlignCenter, label(format));
    painter->restore();
  }

 private:
  static QString label(const QTextFormat& format) {
    const QString json = format.stringProperty(kEmbedProperty);
    try {
      const Json value = parseJson(json.toUtf8());
      if (value.is_object() && !value.empty()) return jsonToQString(value.begin().key());
    } catch (const std::exception&) {
    }
    return QStringLiteral("?");
  }
};

}  // namespace

RichTextEditor::RichTextEditor(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  document()->setUndoRedoEnabled(false);
  m_embedObject = new EmbedObject(this);
  document()->documentLayout()->registerHandler(kEmbedObjectType, m_embedObject);
  m_customStyle = &RichTextEditor::defaultCustomStyle;
  connect(document(), &QTextDocument::contentsChange, this, &RichTextEditor::_onContentsChange);
  load(Delta().insert(QStringLiteral("\n")));
}

RichTextEditor::~RichTextEditor() = default;

QTextCharFormat RichTextEditor::defaultCustomStyle(const Attributes& attributes) {
  QTextCharFormat format;
  if (attributes.isEmpty()) return format;
  if (isSet(attributes, kWorldNodeAttribute)) {
    format.setUnderlineStyle(QTextCharFormat::DotLine);
    format.setUnderlineColor(QColor(0x5B, 0x4B, 0xC4));
  }
  if (isSet(attributes, kFootnoteAttribute)) format.setForeground(QColor(0x1A, 0x5F, 0xB4));
  if (isSet(attributes, kTrackedInsertAttribute)) {
    format.setBackground(QColor(0xD9, 0xF2, 0xD9));
    format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    format.setUnderlineColor(QColor(0x2E, 0x7D, 0x32));
  }
  if (isSet(attributes, kTrackedDeleteAttribute)) {
    format.setBackground(QColor(0xFA, 0xDB, 0xDB));
    format.setFontStrikeOut(true);
  }
  return format;
}

// ---- Projection -------------------------------------------------------------------------------

QTextBlockFormat RichTextEditor::_blockFormat(const Attributes& line) const {
  QTextBlockFormat format = blockFormatFor(line);
  if (m_lineHeight > 0) format.setLineHeight(m_lineHeight * 100.0, QTextBlockFormat::ProportionalHeight);
  return format;
}

void RichTextEditor::setLineHeight(qreal factor) {
  if (qFuzzyCompare(m_lineHeight, factor)) return;
  m_lineHeight = factor;
  const TextSelection kept = selection();
  _projectAll();
  setSelection(kept);
}

void RichTextEditor::_projectAll() {
  QTextDocument* doc = document();
  const double base = baseTextPoints(doc->defaultFont());
  // A line's attributes ride on the "\n" that ends it, but a block takes its format as it begins:
  // the lines' attributes first, then the text in one pass, each run with its format.
  std::vector<const Attributes*> lines;
  for (const auto& op : m_delta.ops()) {
    if (op.isEmbed()) continue;
    for (qsizetype i = op.text.indexOf(u'\n'); i >= 0; i = op.text.indexOf(u'\n', i + 1)) lines.push_back(&op.attributes);
  }
  // Formats by the attributes they come from: a document repeats a few looks over and over, and a
  // format built once keeps the hash Qt's format collection asks for.
  struct Look {
    Attributes inl;
    Attributes line;
    QTextCharFormat format;
  };
  std::vector<Look> looks;
  const auto charLook = [&](const Attributes& inl, const Attributes& line) -> const QTextCharFormat& {
    for (const Look& look : looks)
      if (look.inl == inl && look.line == line) return look.format;
    if (looks.size() >= 64) looks.erase(looks.begin());
    looks.push_back({inl, line, charFormatFor(inl, line, base)});
    return looks.back().format;
  };
  std::vector<std::pair<Attributes, QTextBlockFormat>> blockLooks;
  const auto blockLook = [&](const Attributes& line) -> const QTextBlockFormat& {
    for (const auto& [attributes, format] : blockLooks)
      if (attributes == line) return format;
    if (blockLooks.size() >= 64) blockLooks.erase(blockLooks.begin());
    blockLooks.emplace_back(line, _blockFormat(line));
    return blockLooks.back().second;
  };
  const QTextCharFormat plain;

  QScopedValueRollback<bool> guard(m_applying, true);
  // Laid out as it goes in, the whole text would be laid out at once. Without a page it is only
  // stored; given its page back, it is laid out from the top: as far as shows now, and the rest in
  // the layout's own steps between events.
  const QSizeF pageSize = doc->pageSize();
  doc->setPageSize(QSizeF(0, 0));
  const auto givePageBack = qScopeGuard([doc, pageSize] { doc->setPageSize(pageSize); });
  doc->clear();
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  size_t line = 0;
  const auto beginBlock = [&](bool first) {
    const Attributes& attributes = *lines[line];
    const QTextCharFormat& blockChar = attributes.isEmpty() ? plain : charLook({}, attributes);
    if (first) {
      cursor.setBlockFormat(blockLook(attributes));
      cursor.setBlockCharFormat(blockChar);
    } else {
      cursor.insertBlock(blockLook(attributes), blockChar);
    }
  };
  beginBlock(true);
  // The document's final "\n" is the projection's implicit end.
  const int finalNewline = m_delta.length() - 1;
  int position = 0;
  for (const auto& op : m_delta.ops()) {
    if (op.isEmbed()) {
      cursor.insertText(QString(QChar(0xFFFC)), embedFormat(op, *lines[line], base));
      ++position;
      continue;
    }
    const QString& text = op.text;
    const qsizetype size = text.size();
    // Branch-free scan first (it vectorises); the slow walk runs only for the rare special text.
    const char16_t* raw = reinterpret_cast<const char16_t*>(text.constData());
    bool special = false;
    for (qsizetype i = 0; i < size; ++i) special |= (raw[i] == u'\r') | (raw[i] == 0x2029) | (raw[i] >= 0xFDD0);
    qsizetype start = 0;
    while (start < size) {
      const qsizetype newline = text.indexOf(u'\n', start);
      const qsizetype end = newline < 0 ? size : newline;
      if (end > start) {
        const Attributes& lineAttributes = *lines[line];
        const QTextCharFormat& format =
            op.attributes.isEmpty() && lineAttributes.isEmpty() ? plain : charLook(op.attributes, lineAttributes);
        const QString run = start == 0 && end == size ? text : text.mid(start, end - start);
        if (special)
          insertProjectedText(cursor, run, format);
        else
          cursor.insertText(run, format);
      }
      if (newline < 0 || position + newline == finalNewline) break;
      ++line;
      beginBlock(false);
      start = newline + 1;
    }
    position += int(size);
  }
  cursor.endEditBlock();
  // The text went in ahead of the caret, which it carried to the end: placed from there, the caret
  // would have all the text before it laid out. At the start it costs nothing; callers place it.
  setTextCursor(QTextCursor(doc));
}

namespace {

bool hasLines(const QTextBlock& block) {
  const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
  return layout && layout->lineCount() > 0;
}

// The layout runs from the top, so the blocks laid out are the first ones: the last of them found by
// halving, -1 for none.
int lastLaidOutBlock(const QTextDocument* doc) {
  int laidOut = -1;
  for (int low = 0, high = doc->blockCount() - 1; low <= high;) {
    const int middle = low + (high - low) / 2;
    if (hasLines(doc->findBlockByNumber(middle))) {
      laidOut = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return laidOut;
}

}  // namespace

bool RichTextEditor::isLaidOut() const {
  const QTextDocument* doc = document();
  return doc->pageSize().isNull() || hasLines(doc->lastBlock());
}

void RichTextEditor::_layOutRest() {
  if (isLaidOut()) return;
  // Marked changed, the blocks not laid out yet are laid out now, in one go.
  QTextDocument* doc = document();
  const QTextBlock next = doc->findBlockByNumber(lastLaidOutBlock(doc) + 1);
  const int from = next.isValid() ? next.position() : 0;
  doc->markContentsDirty(from, doc->characterCount() - from);
}

qreal RichTextEditor::documentHeight() const {
  QTextDocument* doc = document();
  // Nothing is left to lay out: the size costs nothing.
  if (isLaidOut()) return doc->size().height();
  const int laidOut = lastLaidOutBlock(doc);
  const qreal margin = doc->documentMargin();
  const int characters = doc->characterCount();
  if (laidOut < 0) {
    // Nothing laid out yet: lines of the default font, as many as the text fills plus one per paragraph.
    const QFontMetricsF metrics(doc->defaultFont());
    const qreal width = std::max<qreal>(1, doc->pageSize().width() - 2 * margin);
    const qreal perLine = std::max<qreal>(1, width / std::max<qreal>(1, metrics.averageCharWidth()));
    const qreal lineHeight = metrics.lineSpacing() * (m_lineHeight > 0 ? m_lineHeight : 1);
    return 2 * margin + lineHeight * (doc->blockCount() + characters / perLine);
  }
  const QTextBlock last = doc->findBlockByNumber(laidOut);
  const QTextLayout* layout = last.layout();
  const qreal bottom = layout->position().y() + layout->boundingRect().bottom();
  const int done = last.position() + last.length();
  const qreal rest = bottom > margin && done > 0 ? (bottom - margin) / done * std::max(0, characters - done) : 0;
  return bottom + rest + margin;
}

void RichTextEditor::_projectChange(const Delta& change) {
  QScopedValueRollback<bool> guard(m_applying, true);
  QTextDocument* doc = document();
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  int index = 0;
  int from = INT_MAX;
  int to = -1;
  for (const auto& op : change.ops()) {
    if (op.isRetain()) {
      if (!op.attributes.isEmpty()) {
        from = std::min(from, index);
        to = std::max(to, index + op.count);
      }
      index += op.count;
    } else if (op.isDelete()) {
      cursor.setPosition(index);
      cursor.setPosition(index + op.count, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
      from = std::min(from, index);
      to = std::max(to, index);
    } else {
      cursor.setPosition(index);
      if (op.isEmbed())
        cursor.insertText(QString(QChar(0xFFFC)), embedFormat(op, {}, 0));
      else
        insertProjectedText(cursor, op.text, QTextCharFormat());
      from = std::min(from, index);
      index += op.length();
      to = std::max(to, index);
    }
  }
  if (to >= 0) _reproject(from, to);
  cursor.endEditBlock();
}

void RichTextEditor::_reproject(int from, int to) {
  QTextDocument* doc = document();
  const int last = doc->characterCount() - 1;
  QTextBlock block = doc->findBlock(std::clamp(from, 0, last));
  const QTextBlock lastBlock = doc->findBlock(std::clamp(to, 0, last));
  QScopedValueRollback<bool> guard(m_applying, true);
  QTextCursor batch(doc);
  batch.beginEditBlock();
  // The projection has the document's length and re-projecting a block changes only formats: the
  // lines are read off one walk down the document, from the first block on.
  DeltaIterator lines(m_delta.ops());
  lines.skip(block.isValid() ? block.position() : 0);
  while (block.isValid()) {
    Delta line;
    for (int left = block.length(); left > 0 && lines.hasNext();) {
      const DeltaOp op = lines.next(left);
      left -= op.length();
      line.push(op);
    }
    _reprojectBlock(block, line);
    if (block == lastBlock) break;
    block = block.next();
  }
  batch.endEditBlock();
}

void RichTextEditor::_reprojectBlock(const QTextBlock& block, const Delta& line) {
  QTextDocument* doc = document();
  const double base = baseTextPoints(doc->defaultFont());
  const int start = block.position();
  const int end = start + block.length() - 1;  // the block's "\n"
  const Attributes lineAttributes = line.isEmpty() ? Attributes() : line.ops().back().attributes;
  // Formats are set only where they differ: every format write lays the paragraph out again.
  QTextCursor cursor(block);
  const QTextBlockFormat blockFormat = _blockFormat(lineAttributes);
  if (block.blockFormat() != blockFormat) cursor.setBlockFormat(blockFormat);
  const QTextCharFormat blockCharFormat = charFormatFor({}, lineAttributes, base);
  if (block.charFormat() != blockCharFormat) cursor.setBlockCharFormat(blockCharFormat);

  struct Run {
    int from;
    int to;
    QTextCharFormat format;
  };
  std::vector<Run> runs;
  int position = start;
  for (const auto& op : line.ops()) {
    if (op.isEmbed()) {
      runs.push_back({position, position + 1, embedFormat(op, lineAttributes, base)});
      ++position;
      continue;
    }
    const QTextCharFormat format = charFormatFor(op.attributes, lineAttributes, base);
    const int length = std::min(int(op.text.size()), end - position);
    int runStart = position;
    for (int i = 0; i < length; ++i) {
      const char16_t c = op.text[i].unicode();
      if (placeholderFor(c).isNull()) continue;
      if (position + i > runStart) runs.push_back({runStart, position + i, format});
      QTextCharFormat special = format;
      special.setProperty(kOriginalCharProperty, QString(QChar(c)));
      runs.push_back({position + i, position + i + 1, special});
      runStart = position + i + 1;
    }
    if (position + length > runStart) runs.push_back({runStart, position + length, format});
    position += int(op.text.size());
  }
  std::vector<bool> dirty(runs.size(), false);
  size_t run = 0;
  for (auto it = block.begin(); !it.atEnd() && run < runs.size(); ++it) {
    const QTextFragment fragment = it.fragment();
    const int fragmentEnd = fragment.position() + fragment.length();
    while (run < runs.size() && runs[run].from < fragmentEnd) {
      if (fragment.charFormat() != runs[run].format) dirty[run] = true;
      if (runs[run].to > fragmentEnd) break;  // the run goes on in the next fragment
      ++run;
    }
  }
  for (size_t i = 0; i < runs.size(); ++i)
    if (dirty[i]) setRangeFormat(doc, runs[i].from, runs[i].to, runs[i].format);
}

QString RichTextEditor::_documentText(int from, int length) const {
  QTextDocument* doc = document();
  QString text;
  text.reserve(length);
  QTextCursor cursor(doc);
  for (int i = from; i < from + length; ++i) {
    const QChar c = doc->characterAt(i);
    if (c == QChar::ParagraphSeparator) {
      text += u'\n';
      continue;
    }
    if (c == QChar(0x200B) || c == QChar::LineSeparator || c == QChar(0xFFFD) || c == QChar::ObjectReplacementCharacter) {
      cursor.setPosition(i + 1);
      const QTextCharFormat format = cursor.charFormat();
      const QString original = format.stringProperty(kOriginalCharProperty);
      if (!original.isEmpty()) {
        text += original;
        continue;
      }
    }
    text += c;
  }
  return text;
}

Delta RichTextEditor::projectedDelta() const {
  Delta result;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      const Attributes attributes = attributesFromProperty(format);
      const QString text = fragment.text();
      if (format.objectType() == kEmbedObjectType) {
        const Embed embed(parseJson(format.stringProperty(kEmbedProperty).toUtf8()));
        for (qsizetype i = 0; i < text.size(); ++i) result.insert(embed, attributes);
        continue;
      }
      const QString original = format.stringProperty(kOriginalCharProperty);
      result.insert(original.isEmpty() ? text : original.repeated(text.size()), attributes);
    }
    result.insert(QStringLiteral("\n"), attributesFromProperty(block.blockFormat()));
  }
  return result;
}

// ---- Reading Qt's edits -----------------------------------------------------------------------

Attributes RichTextEditor::_typingAttributes(int position) const {
  Attributes inherited;
  if (position > 0) {
    const DeltaOp* prev = nullptr;
    const QChar c = charAt(m_delta, position - 1, &prev);
    if (prev && !prev->isEmbed() && c != u'\n') {
      inherited = prev->attributes.filtered(
          [](const std::string& key) { return !isNonInheritedMark(key) && !isBlockAttribute(key); });
      // A link goes on only inside it, not at its end.
      if (const Json* link = inherited.find("link")) {
        const DeltaOp* next = nullptr;
        charAt(m_delta, position, &next);
        const Json* nextLink = next ? next->attributes.find("link") : nullptr;
        if (!nextLink || !strictJsonEqual(*link, *nextLink)) inherited = inherited.without("link");
      }
    }
  }
  return Attributes::compose(inherited, m_pendingFormat, false);
}

void RichTextEditor::_onContentsChange(int position, int removed, int added) {
  if (m_applying) return;
  // An edit made while the layout is still working down a long text ends that work as if it were
  // done, and what it had not reached would stay without lines, unseen: the next flush lays it out.
  if (!isLaidOut() && !m_layoutCut) {
    m_layoutCut = true;
    if (!m_flushQueued) {
      m_flushQueued = true;
      QMetaObject::invokeMethod(this, &RichTextEditor::_flush, Qt::QueuedConnection);
    }
  }
  const int newLength = document()->characterCount();
  const int oldLength = m_delta.length();
  if (position < 0 || position + removed > oldLength || oldLength - removed + added != newLength) {
    // The report does not fit the truth: compare the whole texts instead.
    position = 0;
    removed = oldLength;
    added = newLength;
  }
  const QString oldText = plainText(m_delta.slice(position, position + removed));
  const QString newText = _documentText(position, added);
  // Qt often reports more than it changed (format touches, whole words): keep what is equal.
  int prefix = 0;
  const int common = int(std::min(oldText.size(), newText.size()));
  while (prefix < common && oldText[prefix] == newText[prefix]) ++prefix;
  int suffix = 0;
  while (suffix < common - prefix && oldText[oldText.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
    ++suffix;
  const int at = position + prefix;
  const int deleted = int(oldText.size()) - prefix - suffix;
  const QString inserted = newText.mid(prefix, newText.size() - prefix - suffix);
  if (deleted == 0 && inserted.isEmpty()) return;

  Delta change;
  change.retain(at).remove(deleted);
  if (!inserted.isEmpty()) {
    const Attributes typed = _typingAttributes(at);
    Delta insertion;
    qsizetype start = 0;
    for (qsizetype i = inserted.indexOf(u'\n'); i >= 0; i = inserted.indexOf(u'\n', start)) {
      insertion.insert(inserted.mid(start, i - start), typed);
      insertion.insert(QStringLiteral("\n"), lineAttributesAt(m_delta, at + deleted));
      start = i + 1;
    }
    insertion.insert(inserted.mid(start), typed);
    change = Delta().retain(at).concat(insertion).concat(Delta().remove(deleted));
    if (!m_pendingFormat.isEmpty()) m_pendingFormat = Attributes();
  }
  change.chop();

  if (m_pending.isEmpty()) m_pendingBefore = m_delta;
  m_delta = m_delta.compose(change);
  m_pending = m_pending.compose(change);
  if (m_fixTo >= 0) {
    m_fixFrom = change.transformPosition(m_fixFrom);
    m_fixTo = change.transformPosition(m_fixTo);
  }
  const int fixFrom = at;
  const int fixTo = at + int(inserted.size());
  m_fixFrom = m_fixTo < 0 ? fixFrom : std::min(m_fixFrom, fixFrom);
  m_fixTo = std::max(m_fixTo, fixTo);
  if (!m_flushQueued) {
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, &RichTextEditor::_flush, Qt::QueuedConnection);
  }
}

void RichTextEditor::_flush() {
  m_flushQueued = false;
  if (m_fixTo >= 0) {
    _reproject(m_fixFrom, m_fixTo);
    m_fixFrom = m_fixTo = -1;
  }
  if (std::exchange(m_layoutCut, false)) _layOutRest();
  if (m_pending.isEmpty()) return;
  const Delta change = std::exchange(m_pending, Delta());
  const Delta before = std::exchange(m_pendingBefore, Delta());
  _afterChange(change, before, ChangeSource::User, true, _isMergeable(change));
}

bool RichTextEditor::_isMergeable(const Delta& change) {
  const auto& ops = change.ops();
  size_t i = 0;
  int at = 0;
  if (i < ops.size() && ops[i].isRetain() && ops[i].attributes.isEmpty()) at = ops[i++].count;
  if (i + 1 == ops.size()) {
    const DeltaOp& op = ops[i];
    if (op.isInsert() && !op.isEmbed() && !op.text.contains(u'\n')) {
      const bool merge = m_lastEdit == EditKind::Typing && at == m_lastEditEnd &&
                         !(m_lastTypedSpace && !isWordSeparator(op.text.front().unicode()));
      m_lastEdit = EditKind::Typing;
      if (!merge) m_lastEditStart = at;
      m_lastEditEnd = at + int(op.text.size());
      m_lastTypedSpace = isWordSeparator(op.text.back().unicode());
      return merge;
    }
    if (op.isDelete()) {
      const bool merge =
          m_lastEdit == EditKind::Deleting && (at + op.count == m_lastEditStart || at == m_lastEditStart);
      m_lastEdit = EditKind::Deleting;
      m_lastEditStart = at;
      m_lastEditEnd = at;
      return merge;
    }
  }
  m_lastEdit = EditKind::None;
  return false;
}

// ---- Changes made here --------------------------------------------------------------------------

void RichTextEditor::_apply(const Delta& change, ChangeSource source, bool undoable) {
  _flush();
  if (change.baseLength() > m_delta.length())
    throw ArgumentError(QStringLiteral("The change reaches past the end of the document"));
  Delta next = m_delta.compose(change);
  if (!next.isDocument() || !next.endsWithNewline())
    throw ArgumentError(QStringLiteral("The change would leave the document without its final line end"));
  if (change.isEmpty()) return;
  // An edit while the layout is still working down a long text would end that work as if it were
  // done: the text is laid out to its end first.
  if (!isLaidOut()) document()->documentLayout()->documentSize();
  Delta before = std::exchange(m_delta, std::move(next));

  // Qt's last block end cannot be removed or written after: such changes re-project everything.
  bool touchesEnd = false;
  int index = 0;
  const int last = before.length() - 1;
  for (const auto& op : change.ops()) {
    if (op.isDelete() && index + op.count > last) touchesEnd = true;
    if (op.isInsert() && index > last) touchesEnd = true;
    if (!op.isInsert()) index += op.count;
  }
  if (touchesEnd) {
    const TextSelection old = selection();
    _projectAll();
    setSelection({change.transformPosition(old.anchor), change.transformPosition(old.position)});
  } else {
    _projectChange(change);
  }
  _afterChange(change, before, source, undoable, false);
}

void RichTextEditor::_afterChange(const Delta& change, const Delta& before, ChangeSource source, bool undoable,
                                  bool merge) {
  if (source == ChangeSource::Silent) {
    m_history.transform(change);
    m_lastEditStart = change.transformPosition(m_lastEditStart);
    m_lastEditEnd = change.transformPosition(m_lastEditEnd);
  } else {
    if (undoable) m_history.record(change, before, merge);
    if (source != ChangeSource::User) m_lastEdit = EditKind::None;
  }
  for (auto& range : m_spelling) {
    const int start = change.transformPosition(range.start);
    const int end = change.transformPosition(range.start + range.length);
    range = {start, std::max(0, end - start)};
  }
  std::erase_if(m_spelling, [](const TextRange& r) { return r.length == 0; });
  for (const auto& held : m_heldPlaces)
    if (const auto place = held.lock(); place && *place >= 0) *place = change.transformPosition(*place);
  _refreshOverlays();
  emit deltaChangedFrom(change, before, source);
  emit deltaChanged(change, source);
}

void RichTextEditor::load(const Delta& document) {
  Delta doc = document;
  if (!doc.isDocument()) throw ArgumentError(QStringLiteral("A document holds only inserts"));
  if (!doc.endsWithNewline()) doc.insert(QStringLiteral("\n"));
  m_pending = Delta();
  m_pendingBefore = Delta();
  m_fixFrom = m_fixTo = -1;
  Delta change = doc;
  change.remove(m_delta.length());
  const Delta before = std::exchange(m_delta, std::move(doc));
  _projectAll();
  setSelection({0, 0});
  m_history.clear();
  m_spelling.clear();
  // Content prepared for the old document has no place in the new one.
  for (const auto& held : m_heldPlaces)
    if (const auto place = held.lock()) *place = -1;
  m_heldPlaces.clear();
  m_pendingFormat = Attributes();
  m_lastEdit = EditKind::None;
  _refreshOverlays();
  emit deltaChangedFrom(change, before, ChangeSource::Silent);
  emit deltaChanged(change, ChangeSource::Silent);
}

void RichTextEditor::replaceAll(const Delta& document, ChangeSource source) {
  _flush();
  Delta change = document;
  if (!change.endsWithNewline()) change.insert(QStringLiteral("\n"));
  change.remove(m_delta.length());
  _apply(change, source);
}

void RichTextEditor::compose(const Delta& change, ChangeSource source) { _apply(change, source); }

void RichTextEditor::_replaceSelection(const Delta& content) {
  const TextSelection sel = selection();
  Delta change;
  change.retain(sel.start());
  for (const auto& op : content.ops())
    if (op.isInsert()) change.push(op);
  change.remove(sel.end() - sel.start());
  if (content.isEmpty() && sel.isCollapsed()) return;
  _apply(change, ChangeSource::User);
  const int caret = sel.start() + content.length();
  setSelection({caret, caret});
  m_lastEdit = EditKind::None;
}

void RichTextEditor::_insertNewline() {
  _flush();
  const TextSelection sel = selection();
  const Attributes line = lineAttributesAt(m_delta, sel.end());
  const bool emptyLine = sel.isCollapsed() && charAt(m_delta, sel.start()) == u'\n' &&
                         (sel.start() == 0 || charAt(m_delta, sel.start() - 1) == u'\n');
  Delta change;
  if (emptyLine && line.contains("list")) {
    // Enter on an empty list item ends the list.
    change.retain(sel.start()).retain(1, Attributes(Json{{"list", nullptr}}));
    _apply(change, ChangeSource::User);
    m_lastEdit = EditKind::None;
    return;
  }
  change.retain(sel.start()).insert(QStringLiteral("\n"), line).remove(sel.end() - sel.start());
  // A new line after a heading is a plain paragraph.
  if (line.contains("header") && charAt(m_delta, sel.end()) == u'\n')
    change.retain(1, Attributes(Json{{"header", nullptr}}));
  _apply(change, ChangeSource::User);
  setSelection({sel.start() + 1, sel.start() + 1});
  m_lastEdit = EditKind::None;
}

void RichTextEditor::undo() {
  _flush();
  auto step = m_history.undo(m_delta);
  if (!step) return;
  _apply(*step, ChangeSource::User, false);
  const int caret = step->length();
  setSelection({caret, caret});
  m_lastEdit = EditKind::None;
}

void RichTextEditor::redo() {
  _flush();
  auto step = m_history.redo(m_delta);
  if (!step) return;
  _apply(*step, ChangeSource::User, false);
  const int caret = step->length();
  setSelection({caret, caret});
  m_lastEdit = EditKind::None;
}

TextSelection RichTextEditor::selection() const {
  const QTextCursor cursor = textCursor();
  return {cursor.anchor(), cursor.position()};
}

void RichTextEditor::setSelection(TextSelection selection) {
  const int last = document()->characterCount() - 1;
  QTextCursor cursor(document());
  cursor.setPosition(std::clamp(selection.anchor, 0, last));
  cursor.setPosition(std::clamp(selection.position, 0, last), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  m_pendingFormat = Attributes();
}

Attributes RichTextEditor::selectionAttributes() const {
  const TextSelection sel = selection();
  Attributes inl;
  if (sel.isCollapsed()) {
    inl = _typingAttributes(sel.start());
  } else {
    int start = 0;
    if (const DeltaOp* op = opAt(m_delta, sel.start(), &start)) inl = op->attributes;
  }
  return Attributes::compose(inl, lineAttributesAt(m_delta, sel.start()), false);
}

void RichTextEditor::formatSelection(std::string_view key, const Json& value) {
  _flush();
  const TextSelection sel = selection();
  const Attributes format = Attributes().with(key, value);
  if (isBlockAttribute(key)) {
    const QString text = plainText(m_delta);
    Delta change;
    int done = 0;
    for (qsizetype i = text.indexOf(u'\n', sel.start()); i >= 0; i = text.indexOf(u'\n', i + 1)) {
      change.retain(int(i) - done).retain(1, format);
      done = int(i) + 1;
      if (i >= sel.end()) break;
    }
    _apply(change.chop(), ChangeSource::Local);
  } else if (!sel.isCollapsed()) {
    _apply(Delta().retain(sel.start()).retain(sel.end() - sel.start(), format), ChangeSource::Local);
  }
  const Attributes pending = m_pendingFormat;
  setSelection(sel);
  if (!isBlockAttribute(key) && sel.isCollapsed()) m_pendingFormat = Attributes::compose(pending, format, true);
}

// ---- Overlays -----------------------------------------------------------------------------------

void RichTextEditor::setCustomStyleBuilder(CustomStyleBuilder builder) {
  m_customStyle = std::move(builder);
  _refreshOverlays();
}

void RichTextEditor::setSpellingRanges(std::vector<TextRange> ranges) {
  m_spelling = std::move(ranges);
  _refreshOverlays();
}

namespace rich_text_editor {
// A text up to this long has its marks drawn whole; a longer one only around the part shown.
constexpr int kOverlaysWholeUpTo = 60'000;
}  // namespace rich_text_editor

std::pair<int, int> RichTextEditor::_overlaySpan(const QRect& painted) const {
  QTextDocument* doc = document();
  const int last = doc->characterCount() - 1;
  if (last < rich_text_editor::kOverlaysWholeUpTo) return {0, last};
  // The part of the viewport shown: an editor as tall as its text shows a little of it in a page
  // that scrolls. One not shown yet shows its top first.
  const QWidget* view = viewport();
  QRect shown = view->isVisible() ? view->visibleRegion().boundingRect() : QRect();
  if (!view->isVisible()) {
    const QScreen* screen = view->screen();
    const int screenHeight = screen ? screen->geometry().height() : 1080;
    shown = QRect(0, 0, view->width(), std::min(view->height(), screenHeight));
  }
  shown |= painted;
  if (shown.isEmpty()) return {0, -1};
  // A screen's height either side: a scroll of up to that much finds the marks drawn already.
  const int margin = std::max(shown.height(), 600);
  const QTextBlock top = cursorForPosition(QPoint(0, shown.top() - margin)).block();
  const QTextBlock bottom = cursorForPosition(QPoint(view->width(), shown.bottom() + margin)).block();
  const int from = top.isValid() ? top.position() : 0;
  const int to = bottom.isValid() ? bottom.position() + bottom.length() - 1 : last;
  return {from, std::max(from, to)};
}

void RichTextEditor::_refreshOverlays(const QRect& painted) {
  // Every mark is one extra selection, and Qt handles each of them on every change: only the marks
  // of the part shown are drawn, and the rest when they come into view (paintEvent). The marks
  // themselves stay whole (the document's attributes and the spelling ranges).
  const auto [from, to] = _overlaySpan(painted);
  m_overlayFrom = from;
  m_overlayTo = to;
  QList<QTextEdit::ExtraSelection> selections;
  QTextDocument* doc = document();
  const int last = doc->characterCount() - 1;
  auto add = [&, from = from, to = to](int start, int end, const QTextCharFormat& format) {
    if (end < from || start > to) return;
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(doc);
    selection.cursor.setPosition(std::clamp(start, 0, last));
    selection.cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
    selection.format = format;
    selections << selection;
  };
  if (m_customStyle) {
    int offset = 0;
    for (const auto& op : m_delta.ops()) {
      if (offset > to) break;
      const int length = op.length();
      if (!op.attributes.isEmpty() && offset + length >= from) {
        const QTextCharFormat format = m_customStyle(op.attributes);
        if (!format.properties().isEmpty()) add(offset, offset + length, format);
      }
      offset += length;
    }
  }
  // A wavy red line in place of the run's own decorations: a struck-through misspelling shows the
  // wave, not the strike.
  QTextCharFormat spelling;
  spelling.setUnderlineStyle(QTextCharFormat::WaveUnderline);
  spelling.setUnderlineColor(QColor::fromRgba(0xFFD32F2F));
  spelling.setFontStrikeOut(false);
  spelling.setFontOverline(false);
  for (const auto& range : m_spelling) add(range.start, range.start + range.length, spelling);
  setExtraSelections(selections);
}

// ---- Events -------------------------------------------------------------------------------------

namespace {

Qt::KeyboardModifiers commandModifiers(const QKeyEvent* e) {
  return e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier);
}

// Ctrl+B, Ctrl+I and Ctrl+U: the inline attribute they toggle.
std::optional<std::string_view> formatKeyAttribute(const QKeyEvent* e) {
  if (commandModifiers(e) != Qt::ControlModifier) return std::nullopt;
  switch (e->key()) {
    case Qt::Key_B: return "bold";
    case Qt::Key_I: return "italic";
    case Qt::Key_U: return "underline";
    default: return std::nullopt;
  }
}

// Ctrl+Y and Ctrl+Shift+Z redo on every platform, besides the platform's own redo key.
bool isRedoKey(const QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = commandModifiers(e);
  if (e->key() == Qt::Key_Y && mods == Qt::ControlModifier) return true;
  if (e->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier)) return true;
  return e->matches(QKeySequence::Redo);
}

}  // namespace

void RichTextEditor::toggleInlineFormat(std::string_view key) {
  const Json* current = selectionAttributes().find(key);
  const bool on = current && current->is_boolean() && current->get<bool>();
  formatSelection(key, on ? Json() : Json(true));
}

bool RichTextEditor::event(QEvent* e) {
  if (e->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(e);
    // The writing keys belong to the text while it has the focus, ahead of any window shortcut.
    if (formatKeyAttribute(key) || isRedoKey(key)) {
      e->accept();
      return true;
    }
    // Ctrl+Tab belongs to the window (switching tabs), not to the text.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
      e->ignore();
      return false;
    }
  }
  return QTextEdit::event(e);
}

void RichTextEditor::keyPressEvent(QKeyEvent* e) {
  if (m_keyHandler && m_keyHandler(e)) {
    e->accept();
    return;
  }
  if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && (e->modifiers() & Qt::ControlModifier)) {
    e->ignore();
    return;
  }
  if (e->matches(QKeySequence::Undo)) {
    if (!isReadOnly()) undo();
    e->accept();
    return;
  }
  if (isRedoKey(e)) {
    if (!isReadOnly()) redo();
    e->accept();
    return;
  }
  if (const auto attribute = formatKeyAttribute(e)) {
    if (!isReadOnly()) toggleInlineFormat(*attribute);
    e->accept();
    return;
  }
  if (!isReadOnly() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
      !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    _insertNewline();
    ensureCursorVisible();
    e->accept();
    return;
  }
  const Attributes pending = m_pendingFormat;
  const TextSelection before = selection();
  QTextEdit::keyPressEvent(e);
  _flush();
  // A caret move without typing drops formats chosen for the next text; a key that moves nothing
  // (Ctrl held down for the next format key) keeps them.
  if (!pending.isEmpty() && m_pendingFormat == pending && e->text().isEmpty() && selection() != before)
    m_pendingFormat = Attributes();
}

void RichTextEditor::inputMethodEvent(QInputMethodEvent* e) {
  QTextEdit::inputMethodEvent(e);
  _flush();
}

void RichTextEditor::mousePressEvent(QMouseEvent* e) {
  m_pressPos = e->position().toPoint();
  if (e->button() == Qt::LeftButton && !isReadOnly() && _toggleCheckAt(m_pressPos)) {
    e->accept();
    return;
  }
  m_pendingFormat = Attributes();
  QTextEdit::mousePressEvent(e);
}

void RichTextEditor::mouseReleaseEvent(QMouseEvent* e) {
  QTextEdit::mouseReleaseEvent(e);
  const QPoint pos = e->position().toPoint();
  if (m_tapHandler && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
    if (m_tapHandler(cursorForPosition(pos).position(), e)) e->accept();
  }
}

namespace {

// Where a list marker sits: left of the first line of the block, in viewport coordinates.
QRectF markerRect(const QTextBlock& block, const QPointF& scroll) {
  const QTextLayout* layout = block.layout();
  if (!layout || layout->lineCount() == 0) return {};
  const QTextLine line = layout->lineAt(0);
  const QPointF origin = layout->position() - scroll;
  return QRectF(origin.x() + line.x() - 26, origin.y() + line.y(), 22, line.height());
}

}  // namespace

bool RichTextEditor::_toggleCheckAt(const QPoint& viewportPos) {
  const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
  const QTextBlock block = cursorForPosition(viewportPos).block();
  const Attributes line = attributesFromProperty(block.blockFormat());
  const QString list = stringValue(line, "list");
  if (list != QLatin1String("checked") && list != QLatin1String("unchecked")) return false;
  if (!markerRect(block, scroll).contains(viewportPos)) return false;
  const int end = block.position() + block.length() - 1;
  const Json next = list == QLatin1String("checked") ? Json("unchecked") : Json("checked");
  _apply(Delta().retain(end).retain(1, Attributes(Json{{"list", next}})), ChangeSource::User);
  return true;
}

void RichTextEditor::resizeEvent(QResizeEvent* e) {
  if (lineWrapMode() != QTextEdit::WidgetWidth || e->oldSize().width() == e->size().width()) {
    QTextEdit::resizeEvent(e);
    return;
  }
  // A new width lays the text out anew. QTextEdit would lay it out at once as far down as its view
  // reaches, which for an editor as tall as its text (in a page that scrolls) is all of it; given the
  // new page width, the layout goes from the top instead, the shown part when it is painted and the
  // rest in steps between events.
  document()->setPageSize(QSizeF(viewport()->width(), -1));
  // What QTextEdit does for a resize that keeps the width: its scroll bars follow the new size.
  QResizeEvent keptWidth(e->size(), QSize(e->size().width(), e->oldSize().height()));
  QTextEdit::resizeEvent(&keptWidth);
}

void RichTextEditor::paintEvent(QPaintEvent* e) {
  if (document()->characterCount() - 1 >= rich_text_editor::kOverlaysWholeUpTo) {
    // Scrolled to a part whose marks are not drawn yet: drawn before the text is painted.
    const QRect area = e->rect();
    const int first = cursorForPosition(area.topLeft()).block().position();
    const QTextBlock lastShown = cursorForPosition(area.bottomRight()).block();
    const int lastPosition = lastShown.position() + lastShown.length() - 1;
    if (first < m_overlayFrom || lastPosition > m_overlayTo) _refreshOverlays(area);
  }
  QTextEdit::paintEvent(e);
  QPainter painter(viewport());
  const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
  // Only the part being painted: an editor as tall as its text shows a little of it in a page that
  // scrolls, and the blocks below that part need not be laid out yet.
  const QRect painted = e->rect();
  const QRectF visible = QRectF(painted).translated(scroll);
  QAbstractTextDocumentLayout* layout = document()->documentLayout();
  int ordinal = 0;
  for (QTextBlock block = cursorForPosition(painted.topLeft()).block(); block.isValid(); block = block.next()) {
    const QRectF rect = layout->blockBoundingRect(block);
    if (rect.top() > visible.bottom()) break;
    const Attributes line = attributesFromProperty(block.blockFormat());
    if (isSet(line, "blockquote")) {
      const QRectF r = rect.translated(-scroll);
      painter.fillRect(QRectF(r.left() + block.blockFormat().leftMargin() - 10, r.top(), 3, r.height()),
                       QColor(0xCC, 0xCC, 0xCC));
    }
    const QString list = stringValue(line, "list");
    if (list.isEmpty()) continue;
    QString marker;
    if (list == QLatin1String("ordered")) {
      // Numbering counts the ordered lines just above at the same indent.
      ordinal = 1;
      const double indent = numberValue(line, "indent", 0);
      for (QTextBlock prev = block.previous(); prev.isValid(); prev = prev.previous()) {
        const Attributes p = attributesFromProperty(prev.blockFormat());
        const double prevIndent = numberValue(p, "indent", 0);
        if (prevIndent > indent && p.contains("list")) continue;
        if (stringValue(p, "list") != QLatin1String("ordered") || prevIndent != indent) break;
        ++ordinal;
      }
      marker = QStringLiteral("%1.").arg(ordinal);
    } else if (list == QLatin1String("checked")) {
      marker = QStringLiteral("\u2611");
    } else if (list == QLatin1String("unchecked")) {
      marker = QStringLiteral("\u2610");
    } else {
      marker = QStringLiteral("\u2022");
    }
    const QRectF r = markerRect(block, scroll);
    if (r.isValid()) {
      painter.setFont(block.charFormat().font());
      painter.drawText(r, Qt::AlignRight | Qt::AlignTop, marker);
    }
  }
}

// ---- Clipboard and drops ------------------------------------------------------------------------

namespace rich_text_editor {
namespace {
RichTextEditor::PasteHandler& defaultPasteHandler() {
  static RichTextEditor::PasteHandler handler;
  return handler;
}

bool isBlankLine(QStringView line) { return trimForCounts(line).isEmpty(); }

// A plain text as it is pasted between `before` and `after` (the characters either side of where it
// goes; none at the document's start). Texts meant for plain-text files part their paragraphs with a
// blank line, and in a document each of those would be a paragraph of its own that reaches every
// export: blank lines inside the text go, and so does a break at its start or end that would only
// add an empty paragraph where the place already begins or ends one.
QString withoutBlankParagraphs(const QString& text, std::optional<QChar> before, std::optional<QChar> after) {
  const QStringList lines = text.split(u'\n');
  if (lines.size() < 2) return text;
  const bool atParagraphStart = !before || *before == u'\n';
  const bool atParagraphEnd = !after || *after == u'\n';
  QStringList kept;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    if (!isBlankLine(line)) {
      kept.push_back(line);
    } else if (i == 0) {
      // Text before the place stays its own paragraph; nothing before it: no empty one above.
      if (!atParagraphStart) kept.push_back(line);
    } else if (i == lines.size() - 1) {
      // The text after the place starts a paragraph of its own, unless it is only the line's end.
      if (!atParagraphEnd) kept.push_back(QString());
    }
  }
  return kept.join(u'\n');
}
}  // namespace
}  // namespace rich_text_editor

void RichTextEditor::setDefaultPasteHandler(PasteHandler handler) {
  rich_text_editor::defaultPasteHandler() = std::move(handler);
}

RichTextEditor::HeldPlace RichTextEditor::holdPlace(int position) {
  auto place = std::make_shared<int>(std::clamp(position, 0, std::max(0, m_delta.length() - 1)));
  std::erase_if(m_heldPlaces, [](const std::weak_ptr<int>& p) { return p.expired(); });
  m_heldPlaces.push_back(place);
  return place;
}

bool RichTextEditor::insertAtHeldPlace(const HeldPlace& place, const Delta& content) {
  _flush();
  if (!place || *place < 0 || isReadOnly() || content.isEmpty()) return false;
  const int at = std::min(*place, std::max(0, m_delta.length() - 1));
  Delta change;
  change.retain(at);
  for (const auto& op : content.ops())
    if (op.isInsert()) change.push(op);
  _apply(change.chop(), ChangeSource::User);
  const int caret = at + content.length();
  setSelection({caret, caret});
  m_lastEdit = EditKind::None;
  return true;
}

std::optional<Delta> RichTextEditor::_mimeToDelta(const QMimeData* source, int at) {
  if (!source) return std::nullopt;
  const PasteHandler& handler = m_pasteHandler ? m_pasteHandler : rich_text_editor::defaultPasteHandler();
  if (handler)
    if (auto handled = handler(source, *this, at)) return handled;
  if (source->hasFormat(QString::fromLatin1(kDeltaMimeType))) {
    try {
      const Delta content = deltaFromJson(parseJson(source->data(QString::fromLatin1(kDeltaMimeType))));
      if (content.isDocument()) return content;
    } catch (const std::exception&) {
      // Falls back to the plain text.
    }
  }
  if (source->hasText()) {
    QString text = source->text();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    // A paste replaces the selection; a drop goes in between.
    const TextSelection sel = selection();
    const int end = at == sel.start() ? sel.end() : at;
    const QString document = plainText(m_delta);
    const auto charAt = [&](int i) { return i >= 0 && i < document.size() ? std::optional<QChar>(document[i]) : std::nullopt; };
    text = rich_text_editor::withoutBlankParagraphs(text, charAt(at - 1), charAt(end));
    if (text.isEmpty()) return std::nullopt;
    return Delta().insert(text);
  }
  return std::nullopt;
}

bool RichTextEditor::canInsertFromMimeData(const QMimeData* source) const {
  if (!source || isReadOnly()) return false;
  return source->hasText() || source->hasFormat(QString::fromLatin1(kDeltaMimeType)) ||
         ((m_pasteHandler || rich_text_editor::defaultPasteHandler()) && !source->formats().isEmpty());
}

void RichTextEditor::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly()) return;
  _flush();
  if (auto content = _mimeToDelta(source, selection().start())) _replaceSelection(*content);
}

QMimeData* RichTextEditor::createMimeDataFromSelection() const {
  const TextSelection sel = selection();
  const Delta part = m_delta.slice(sel.start(), sel.end());
  auto* mime = new QMimeData;
  QString text = plainText(part);
  text.remove(QChar(0xFFFC));
  mime->setText(text);
  mime->setData(QString::fromLatin1(kDeltaMimeType), dumpJson(deltaToJson(part)));
  return mime;
}

void RichTextEditor::dropEvent(QDropEvent* e) {
  QDragLeaveEvent leave;
  QTextEdit::dragLeaveEvent(&leave);  // clears the drop caret Qt drew while dragging
  if (isReadOnly()) {
    e->ignore();
    return;
  }
  _flush();
  const int target = cursorForPosition(e->position().toPoint()).position();
  const auto content = _mimeToDelta(e->mimeData(), target);
  if (!content) {
    e->ignore();
    return;
  }
  const TextSelection sel = selection();
  const bool fromHere = e->source() == this || e->source() == viewport();
  Delta change;
  int at = target;
  if (fromHere && e->dropAction() == Qt::MoveAction && !sel.isCollapsed()) {
    if (target >= sel.start() && target <= sel.end()) {
      e->acceptProposedAction();
      return;
    }
    const Delta removal = Delta().retain(sel.start()).remove(sel.end() - sel.start());
    at = removal.transformPosition(target);
    change = removal.compose(Delta().retain(at).concat(*content));
  } else {
    change = Delta().retain(target).concat(*content);
  }
  _apply(change, ChangeSource::User);
  setSelection({at, at + content->length()});
  e->acceptProposedAction();
}

}  // namespace qv

#include "rich_text_editor.moc"

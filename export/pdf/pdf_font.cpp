/*
 * Gives one font file two faces that agree on glyph ids: a Qt face for shaping, registered from a
 * copy with a replaced name table, and a cairo face for drawing, opened through FreeType over the
 * unchanged bytes. The constructor checks the bytes and registers the copy; qtFont() then asks for
 * that family, isFaceOf() tells whether Qt really shaped with it, and cairoFace() makes the
 * drawing face on the first call and hands the same one out afterwards.
 */
#include "export/pdf/pdf_font.h"

#include "export/pdf/cairo_functions.h"
#include "platform/core/errors.h"

#include <QFontDatabase>
#include <QMutex>
#include <QRawFont>
#include <QtEndian>

#include <atomic>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace qv {

namespace pdf_font {
namespace {

quint32 readU32(const QByteArray& b, qsizetype at) {
  return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(b.constData() + at));
}
quint16 readU16(const QByteArray& b, qsizetype at) {
  return qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(b.constData() + at));
}
void writeU32(QByteArray& b, qsizetype at, quint32 v) { qToBigEndian<quint32>(v, reinterpret_cast<uchar*>(b.data() + at)); }
void appendU16(QByteArray& b, quint16 v) {
  b.append(char(v >> 8));
  b.append(char(v & 0xff));
}

// Where a table of an sfnt (TrueType or OpenType) file sits: the offset of its directory record, or -1.
qsizetype tableRecord(const QByteArray& font, const char* tag) {
  if (font.size() < 12) return -1;
  const quint16 count = readU16(font, 4);
  for (quint16 i = 0; i < count; ++i) {
    // Records of 16 bytes follow a 12-byte header, so record 3 starts at 60. Each holds tag,
    // checksum, offset and length, four bytes apiece.
    const qsizetype record = 12 + qsizetype(i) * 16;
    if (record + 16 > font.size()) return -1;
    if (font.mid(record, 4) == QByteArray(tag, 4)) return record;
  }
  return -1;
}

QByteArray tableBytes(const QByteArray& font, const char* tag) {
  const qsizetype record = tableRecord(font, tag);
  if (record < 0) return {};
  const quint32 offset = readU32(font, record + 8);
  const quint32 length = readU32(font, record + 12);
  // Widened before adding: in 32 bits an offset of 0xFFFFFFF0 and a length of 0x20 would wrap to
  // 0x10 and pass.
  if (qsizetype(offset) + qsizetype(length) > font.size()) return {};
  return font.mid(offset, length);
}

// The same font under another family name: a fresh "name" table appended to the file and pointed at.
// Glyphs, metrics and every other table stay as they are, so shaping gives the original's glyph ids.
QByteArray renamed(const QByteArray& font, const QString& family) {
  const qsizetype record = tableRecord(font, "name");
  if (record < 0) return {};
  const QString postScript = QString(family).remove(QLatin1Char(' '));
  const std::pair<quint16, QString> names[] = {
      {1, family}, {2, QStringLiteral("Regular")}, {3, postScript}, {4, family}, {6, postScript}};
  QByteArray strings;
  QByteArray table;
  appendU16(table, 0);                                 // format
  appendU16(table, quint16(std::size(names)));         // count
  appendU16(table, quint16(6 + 12 * std::size(names)));  // string storage offset
  for (const auto& [id, text] : names) {
    QByteArray utf16;
    for (const QChar c : text) appendU16(utf16, c.unicode());
    // Platform, encoding, language, name id, length and offset. The offset is taken before the
    // string is added: for "Qv Pdf Face 7" the family is 26 bytes at 0, "Regular" is 14 bytes at
    // 26, and the third string starts at 40.
    for (const quint16 v : {quint16(3), quint16(1), quint16(0x409), id, quint16(utf16.size()), quint16(strings.size())})
      appendU16(table, v);
    strings += utf16;
  }
  table += strings;
  QByteArray out = font;
  while (out.size() % 4) out.append('\0');
  // The padded size is where the new table will start, so it is written before the table is
  // appended: a file of 1001 bytes is padded to 1004.
  writeU32(out, record + 8, quint32(out.size()));
  writeU32(out, record + 12, quint32(table.size()));
  out += table;
  while (out.size() % 4) out.append('\0');
  return out;
}

QString nextFamily() {
  static std::atomic<int> counter{0};
  return QStringLiteral("Qv Pdf Face %1").arg(++counter);
}

// What the cairo face keeps alive: the FreeType library and face over the file's bytes. Released
// with the cairo face, which may outlive the PdfFont in cairo's own caches.
struct FreeTypeFace {
  QByteArray bytes;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face goes before the library it was opened from, and both go before `bytes`, which
  // FreeType reads in place without copying.
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

const cairo_user_data_key_t freeTypeKey{};

void releaseFreeType(void* data) { delete static_cast<FreeTypeFace*>(data); }

}  // namespace
}  // namespace pdf_font

struct PdfFont::Native {
  QMutex mutex;
  cairo_font_face_t* face = nullptr;
};

PdfFont::PdfFont(QString fileName, QByteArray bytes)
    : m_fileName(std::move(fileName)), m_bytes(std::move(bytes)), m_native(std::make_unique<Native>()) {
  const QString unreadable = QStringLiteral("The font file \"%1\" is not a font that can be used.").arg(m_fileName);
  const QRawFont raw(m_bytes, 12, QFont::PreferNoHinting);
  if (!raw.isValid()) throw Error(unreadable);
  m_weight = QFont::Weight(raw.weight());
  m_style = raw.style();
  m_head = pdf_font::tableBytes(m_bytes, "head");
  const QString family = pdf_font::nextFamily();
  const QByteArray registered = pdf_font::renamed(m_bytes, family);
  if (m_head.isEmpty() || registered.isEmpty()) throw Error(unreadable);
  const int id = QFontDatabase::addApplicationFontFromData(registered);
  const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  // Also fails when Qt took the file but lists it under another name, since qtFont() could not ask
  // for it then.
  if (!families.contains(family)) throw Error(unreadable);
  m_qtFamily = family;
}

PdfFont::~PdfFont() {
  // A face was made only once cairo had been opened.
  if (m_native->face) cairoFunctions().cairo_font_face_destroy(m_native->face);
}

QFont PdfFont::qtFont(double sizePt, double letterSpacingPt) const {
  QFont font(m_qtFamily);
  font.setPointSizeF(sizePt);
  font.setWeight(m_weight);
  font.setStyle(m_style);
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
  font.setKerning(true);
  // Absolute spacing counts pixels, which equal points only on a 72-dpi device.
  if (letterSpacingPt != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacingPt);
  return font;
}

bool PdfFont::isFaceOf(const QRawFont& raw) const {
  // Renaming leaves the "head" table alone, so the one from the original bytes still matches.
  // Glyph ids from a run set in another font would mean nothing in this file.
  return raw.familyName() == m_qtFamily && raw.fontTable("head") == m_head;
}

bool PdfFont::supportsCharacter(char32_t c) const {
  return QRawFont(m_bytes, 12, QFont::PreferNoHinting).supportsCharacter(uint(c));
}

void* PdfFont::cairoFace() const {
  // Held to the end, so a second thread waits and gets the same face. The returned pointer stays
  // owned by this object. A failure leaves the stored face null, and the next call tries again.
  QMutexLocker lock(&m_native->mutex);
  if (m_native->face) return m_native->face;
  const CairoFunctions& lib = cairoFunctions();
  auto ft = std::make_unique<pdf_font::FreeTypeFace>();
  ft->bytes = m_bytes;
  const QString failed = QStringLiteral("The font file \"%1\" could not be opened for drawing.").arg(m_fileName);
  if (FT_Init_FreeType(&ft->library) != 0) throw Error(failed);
  if (FT_New_Memory_Face(ft->library, reinterpret_cast<const FT_Byte*>(ft->bytes.constData()),
                         FT_Long(ft->bytes.size()), 0, &ft->face) != 0) {
    throw Error(failed);
  }
  cairo_font_face_t* face = lib.cairo_ft_font_face_create_for_ft_face(ft->face, FT_LOAD_NO_HINTING);
  // Once the user data is set, cairo frees the FreeType face, so `ft` is released only after this.
  // On failure cairo's face is destroyed first and `ft` follows as the exception unwinds.
  if (lib.cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
      lib.cairo_font_face_set_user_data(face, &pdf_font::freeTypeKey, ft.get(), pdf_font::releaseFreeType) !=
          CAIRO_STATUS_SUCCESS) {
    lib.cairo_font_face_destroy(face);
    throw Error(failed);
  }
  ft.release();
  m_native->face = face;
  return face;
}

}  // namespace qv

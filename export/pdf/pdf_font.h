#pragma once

// One font file as the PDF writers use it: Qt shapes and breaks text with it, and cairo draws the very
// same bytes, so the glyph ids Qt hands out are the ids written into the PDF. Made once per file and
// shared between threads; nothing in it changes after construction except the drawing face, which is
// made on first use under a lock.

#include <QByteArray>
#include <QFont>
#include <QString>

#include <memory>

class QRawFont;

namespace qv {

class PdfFont {
 public:
  // Registers the bytes with Qt under a family name no other font has, so a system copy of the same
  // family (with other glyph ids) can never stand in for it. Throws Error when the bytes are no font.
  PdfFont(QString fileName, QByteArray bytes);
  ~PdfFont();
  PdfFont(const PdfFont&) = delete;
  PdfFont& operator=(const PdfFont&) = delete;

  const QString& fileName() const { return m_fileName; }
  const QByteArray& bytes() const { return m_bytes; }
  // The family name it is registered under with Qt.
  const QString& qtFamily() const { return m_qtFamily; }

  // This file at `sizePt` for a layout on a 72-dpi device: one point is one pixel, no hinting, no
  // merging of other fonts into missing glyphs.
  QFont qtFont(double sizePt, double letterSpacingPt = 0) const;
  // Whether a shaped glyph run's font is this file: the family Qt chose and the file's "head" table.
  bool isFaceOf(const QRawFont& raw) const;
  bool supportsCharacter(char32_t c) const;

  // The drawing face, for PdfCanvas only: a cairo_font_face_t* (cairo is kept out of this header).
  void* cairoFace() const;

 private:
  struct Native;
  QString m_fileName;
  QByteArray m_bytes;
  QString m_qtFamily;
  QByteArray m_head;
  QFont::Weight m_weight = QFont::Normal;
  QFont::Style m_style = QFont::StyleNormal;
  std::unique_ptr<Native> m_native;
};

}  // namespace qv

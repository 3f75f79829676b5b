/*
 * Cuts an XML document into tokens, one per call, and checks it on the way. The constructor
 * settles on UTF-8 bytes, the caller's own or a converted copy, and readNext moves m_pos through
 * them, handing over to startTag, endTag, characters or markup. Names, values and text are kept as
 * views into those bytes; decoded and text replace references and line ends later. Open elements
 * and namespace bindings are stacks cut back together on the call after an end tag, so that tag
 * can still be resolved. The first error stops the reader for good.
 */
#include "export/import/xml_pull_reader.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace qv {

namespace xml_pull_reader {
namespace {

// The prefixes xml and xmlns have these URIs without a declaration; resolve answers them before it
// searches the bindings.
constexpr std::string_view kXmlUri = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsUri = "http://www.w3.org/2000/xmlns/";

// Deeper nesting, or more namespace declarations in scope, than this is no document anyone writes: it
// is refused before it fills the memory or makes each look-up of a prefix long.
constexpr std::size_t kMaxOpenElements = 1000000;
constexpr std::size_t kMaxBindings = 4096;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Works on single bytes: a byte from 0x80 up is let through here as part of a longer sequence, and
// name() checks that the sequence is sound.
bool isNameStart(unsigned char c) { return isAsciiLetter(c) || c == '_' || c == ':' || c >= 0x80; }
bool isNameByte(unsigned char c) {
  return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Characters XML 1.0 allows.
bool isXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Expects a code point already checked by isXmlChar. The lead byte carries the length and the top
// bits, each further byte six bits: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, so C3 A9.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The code point of the UTF-8 sequence at `at` (advanced past it); false for bytes that are no
// UTF-8 (a bad lead or continuation byte, an overlong form, a surrogate, past U+10FFFF, cut off).
bool decodeUtf8(const char* data, std::size_t size, std::size_t& at, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
  const unsigned char lead = byte(at);
  int length = 0;
  // The range allowed for the second byte. Four lead bytes narrow it: E0 and F0 raise the lower
  // bound to shut out overlong forms, ED lowers the upper one to shut out surrogates, F4 to stay
  // within U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return false;
  }
  // The whole length is checked before any continuation byte is read, so a sequence cut off by the
  // end of the data is never read past it.
  if (at + std::size_t(length) > size) return false;
  for (int k = 1; k < length; ++k) {
    const unsigned char next = byte(at + std::size_t(k));
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
    // 0x20AC.
    code = (code << 6) | (next & 0x3F);
  }
  // `at` moves only on success; on failure it still points at the lead byte, though `code` may
  // hold a partial value.
  at += std::size_t(length);
  return true;
}

// The reference at `at` ("&amp;", "&#38;", "&#x26;"), advanced past its ";"; its character appended
// to `out` when given. False for an undeclared entity or a reference to no allowed character.
bool readReference(const char* data, std::size_t size, std::size_t& at, std::string* out) {
  std::size_t i = at + 1;
  if (i < size && data[i] == '#') {
    ++i;
    // Only a small x marks hexadecimal; "&#X26;" fails below because X is no decimal digit.
    const bool hex = i < size && data[i] == 'x';
    if (hex) ++i;
    char32_t value = 0;
    std::size_t digits = 0;
    for (; i < size && data[i] != ';'; ++i, ++digits) {
      const char c = data[i];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return false;
      // "&#x26;" gives 2, then 2 * 16 + 6 = 38, which is "&".
      value = value * (hex ? 16 : 10) + char32_t(digit);
      // Tested after every digit, so the value never grows far enough to overflow, however many
      // digits follow.
      if (value > 0x10FFFF) return false;
    }
    // Refuses a reference without ";", one without digits ("&#;") and one to a character XML
    // excludes, such as "&#0;".
    if (i >= size || digits == 0 || !isXmlChar(value)) return false;
    if (out) appendUtf8(*out, value);
    at = i + 1;
    return true;
  }
  // The longest predefined names need five bytes with their ";", so a short window is enough, and
  // a stray "&" does not set off a search through the rest of the text.
  const std::size_t end = std::string_view(data + i, std::min<std::size_t>(size - i, 8)).find(';');
  if (end == std::string_view::npos) return false;
  const std::string_view name(data + i, end);
  char c = 0;
  if (name == "lt") c = '<';
  else if (name == "gt") c = '>';
  else if (name == "amp") c = '&';
  else if (name == "quot") c = '"';
  else if (name == "apos") c = '\'';
  else return false;
  if (out) *out += c;
  at = i + end + 1;
  return true;
}

// The encoding an XML declaration at the start names, lower-cased; empty when it names none.
QByteArray declaredEncoding(const QByteArray& bytes) {
  // Works on the raw bytes, before any conversion, so it finds only declarations written in an
  // ASCII-compatible encoding. A malformed declaration gives an empty result, which the
  // constructor treats as UTF-8.
  if (!bytes.startsWith("<?xml")) return {};
  const qsizetype end = bytes.indexOf("?>");
  if (end < 0) return {};
  const QByteArray declaration = bytes.left(end);
  const qsizetype at = declaration.indexOf("encoding");
  if (at < 0) return {};
  qsizetype i = at + 8;
  while (i < declaration.size() && isSpace(declaration[i])) ++i;
  if (i >= declaration.size() || declaration[i] != '=') return {};
  ++i;
  while (i < declaration.size() && isSpace(declaration[i])) ++i;
  if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return {};
  // The value ends at the same kind of quote that opened it.
  const qsizetype close = declaration.indexOf(declaration[i], i + 1);
  if (close < 0) return {};
  return declaration.mid(i + 1, close - i - 1).toLower();
}

// Splits at the first colon: "a:b:c" gives prefix "a" and local part "b:c". With no colon, or one
// at either end (":a", "a:"), the whole name is the local part and the prefix stays empty.
void splitName(std::string_view name, std::string_view& prefix, std::string_view& local) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == name.size()) {
    prefix = {};
    local = name;
  } else {
    prefix = name.substr(0, colon);
    local = name.substr(colon + 1);
  }
}

}  // namespace
}  // namespace xml_pull_reader


// A byte order mark takes precedence over the encoding the declaration names. An error here sets
// the invalid token, so the reader is at its end before the first readNext.
XmlPullReader::XmlPullReader(const QByteArray& document) {
  m_data = document.constData();
  m_size = std::size_t(document.size());
  const auto convert = [&](QStringDecoder decoder, qsizetype skip) {
    const QString text = decoder.decode(QByteArrayView(document).sliced(skip));
    if (decoder.hasError()) {
      fail("Encountered incorrectly encoded content.");
      return;
    }
    // m_converted is a member because m_data, and every view taken from it, points into its bytes
    // for the reader's whole life. The old declaration is still in the text, but markup passes
    // over it without reading the encoding.
    m_converted = text.toUtf8();
    m_data = m_converted.constData();
    m_size = std::size_t(m_converted.size());
  };
  if (document.startsWith("\xEF\xBB\xBF")) {
    // No copy is made: reading starts after the three bytes of the mark, which readNext allows for
    // when it looks for the declaration.
    m_pos = 3;
  } else if (document.startsWith("\xFF\xFE")) {
    convert(QStringDecoder(QStringConverter::Utf16LE), 2);
  } else if (document.startsWith("\xFE\xFF")) {
    convert(QStringDecoder(QStringConverter::Utf16BE), 2);
  } else {
    const QByteArray encoding = xml_pull_reader::declaredEncoding(document);
    // ASCII is a subset of UTF-8, so these documents are read where they lie.
    if (!encoding.isEmpty() && encoding != "utf-8" && encoding != "utf8" && encoding != "us-ascii") {
      QStringDecoder decoder(encoding.constData());
      if (!decoder.isValid())
        fail("The document's encoding is not supported.");
      else
        convert(std::move(decoder), 0);
    }
  }
}

XmlPullReader::~XmlPullReader() = default;

// Keeps the first message: once the token is invalid, later failures do not overwrite it. The
// token is returned so that a caller can report and leave in one statement.
XmlPullReader::Token XmlPullReader::fail(const char* message) {
  if (m_token != Token::invalid) m_error = QString::fromLatin1(message);
  m_token = Token::invalid;
  return m_token;
}

bool XmlPullReader::refuse(const char* message) {
  fail(message);
  return false;
}

XmlPullReader::Token XmlPullReader::readNext() {
  // The end and an error are both final; further calls repeat the same token.
  if (atEnd()) return m_token;
  m_attributes.clear();
  // The element of the end tag reported last leaves scope only now, because namespaceUri on that
  // tag still needs the element's own declarations. The binding count has to be read before its
  // entry is popped.
  if (m_popPending) {
    m_popPending = false;
    m_bindings.resize(m_open.back().bindings);
    m_open.pop_back();
    if (m_open.empty()) m_rootClosed = true;
  }
  // The second half of an empty-element tag. For "<a/>" the first call gives startElement, this
  // one endElement with the name startTag left in place, and the third closes the root and reaches
  // endDocument.
  if (m_pendingEnd) {
    m_pendingEnd = false;
    m_popPending = true;
    return m_token = Token::endElement;
  }
  // Where an XML declaration may stand: 3 after a UTF-8 byte order mark, otherwise 0. It is taken
  // before the loop, since m_pos moves on as white space and comments are passed over.
  const std::size_t documentStart = m_pos == 3 && m_converted.isEmpty() && m_token == Token::none ? 3 : 0;
  while (true) {
    if (m_pos >= m_size) {
      // Input may end only after a root element that was closed; an empty document fails here too.
      if (!m_open.empty() || !m_seenRoot) return fail("Premature end of document.");
      return m_token = Token::endDocument;
    }
    if (m_data[m_pos] != '<') {
      const Token token = characters();
      if (token == Token::none) continue;  // white space outside the root
      return token;
    }
    if (m_pos + 1 >= m_size) return fail("Premature end of document.");
    const char next = m_data[m_pos + 1];
    if (next == '/') return endTag();
    if (next == '?' || next == '!') {
      // The white space after "xml" tells a declaration from an instruction such as
      // "<?xml-stylesheet". The size test comes first so that the byte at m_pos + 5 exists.
      const bool xmlDeclaration = next == '?' && m_size - m_pos >= 6 &&
                                  std::string_view(m_data + m_pos + 2, 3) == "xml" && xml_pull_reader::isSpace(m_data[m_pos + 5]);
      if (xmlDeclaration && (m_pos != documentStart || m_token != Token::none))
        return fail("XML declaration not at start of document.");
      // Cleared beforehand because markup sets it for a CDATA section alone; that is how the loop
      // tells text to report from a construct to pass over.
      m_textIsCdata = false;
      if (!markup()) return m_token;
      if (m_textIsCdata) return m_token = Token::characters;
      continue;
    }
    return startTag();
  }
}

// Text runs up to the next "<", so a comment or CDATA section splits it: "a<!--x-->b" arrives as
// two tokens. Outside the root only white space is accepted, and none is returned so that readNext
// goes on.
XmlPullReader::Token XmlPullReader::characters() {
  const void* found = std::memchr(m_data + m_pos, '<', m_size - m_pos);
  // Text that runs to the end of the input is still reported; the next call then fails because an
  // element is open.
  const std::size_t end = found ? std::size_t(static_cast<const char*>(found) - m_data) : m_size;
  if (m_open.empty()) {
    for (std::size_t i = m_pos; i < end; ++i) {
      if (!xml_pull_reader::isSpace(m_data[i]))
        return fail(m_rootClosed ? "Extra content at end of document." : "Start tag expected.");
    }
    m_pos = end;
    return Token::none;
  }
  const std::size_t start = m_pos;
  bool plain = true;
  if (!scanText(end, false, plain)) return m_token;
  m_text = std::string_view(m_data + start, end - start);
  m_textPlain = plain;
  m_textIsCdata = false;
  m_pos = end;
  return m_token = Token::characters;
}

// Checks the text from m_pos to `end` (element text or an attribute's value), and says whether it
// can be taken as it stands.
bool XmlPullReader::scanText(std::size_t end, bool attributeValue, bool& plain) {
  std::size_t i = m_pos;
  while (i < end) {
    const unsigned char c = static_cast<unsigned char>(m_data[i]);
    if (c >= 0x20 && c < 0x80 && c != '&' && c != ']' && c != '<') {
      ++i;
    } else if (c >= 0x80) {
      char32_t code = 0;
      // The limit is m_size, not `end`: the byte at `end` is a "<" or a quote, which is no
      // continuation byte, so a sequence cut off there is refused anyway.
      if (!xml_pull_reader::decodeUtf8(m_data, m_size, i, code)) {
        return refuse("Encountered incorrectly encoded content.");
      }
      // The decoder has already refused surrogates and values past U+10FFFF, which leaves these
      // two as the non-ASCII code points XML excludes.
      if (code == 0xFFFE || code == 0xFFFF) {
        return refuse("Invalid XML character.");
      }
    } else if (c == '&') {
      plain = false;
      // Bounded by `end`, so a reference cannot take its ";" from beyond the text or the closing
      // quote. Without an output string it is only checked; decoded replaces it later.
      if (!xml_pull_reader::readReference(m_data, end, i, nullptr)) {
        return refuse("Invalid entity or character reference.");
      }
    } else if (c == ']') {
      if (!attributeValue && end - i >= 3 && m_data[i + 1] == ']' && m_data[i + 2] == '>') {
        return refuse("Sequence ']]>' not allowed in content.");
      }
      ++i;
    } else if (c == '<') {
      // Reached only for attribute values, since element text ends at the first "<".
      return refuse("Unexpected '<'.");
    } else if (c == '\r' || (attributeValue && (c == '\n' || c == '\t'))) {
      // Still valid, but no longer usable as written: decoded must turn these characters into a
      // line feed or a blank.
      plain = false;
      ++i;
    } else if (c == '\n' || c == '\t') {
      ++i;
    } else {
      return refuse("Invalid XML character.");
    }
  }
  return true;
}

// Comments, processing instructions and the characters XML allows in them.
bool XmlPullReader::validCharacters(std::size_t from, std::size_t to) {
  // Unlike scanText it gives "&", "<" and "]" no meaning, since they are ordinary characters in
  // these constructs.
  for (std::size_t i = from; i < to;) {
    const unsigned char c = static_cast<unsigned char>(m_data[i]);
    if (c >= 0x80) {
      char32_t code = 0;
      if (!xml_pull_reader::decodeUtf8(m_data, m_size, i, code)) {
        return refuse("Encountered incorrectly encoded content.");
      }
      if (code == 0xFFFE || code == 0xFFFF) {
        return refuse("Invalid XML character.");
      }
      continue;
    }
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      return refuse("Invalid XML character.");
    }
    ++i;
  }
  return true;
}

bool XmlPullReader::markup() {
  const std::string_view rest(m_data + m_pos, m_size - m_pos);
  if (rest.starts_with("<!--")) {
    // The search starts behind the opening dashes, so they cannot serve as the closing ones. The
    // first "--" found must be the end: "<!-- a -- b -->" and "<!-- a --->" are both refused.
    const std::size_t dashes = rest.find("--", 4);
    if (dashes == std::string_view::npos) {
      return refuse("Premature end of document.");
    }
    if (dashes + 2 >= rest.size() || rest[dashes + 2] != '>') {
      return refuse("Expected '>' after '--' in a comment.");
    }
    if (!validCharacters(m_pos + 4, m_pos + dashes)) return false;
    m_pos += dashes + 3;
    return true;
  }
  if (rest.starts_with("<![CDATA[")) {
    if (m_open.empty()) {
      return refuse("CDATA outside the root element.");
    }
    const std::size_t close = rest.find("]]>", 9);
    if (close == std::string_view::npos) {
      return refuse("Premature end of document.");
    }
    if (!validCharacters(m_pos + 9, m_pos + close)) return false;
    m_text = rest.substr(9, close - 9);
    // References are not replaced in CDATA, so only a carriage return needs work in text().
    m_textPlain = m_text.find('\r') == std::string_view::npos;
    m_textIsCdata = true;
    m_pos += close + 3;
    return true;
  }
  if (rest.starts_with("<!DOCTYPE")) {
    if (m_seenRoot) {
      return refuse("A document type declaration after the root element.");
    }
    // Passed over whole: its declarations (entities among them) are not read.
    int depth = 0;
    // A ">" ends the declaration only outside quotes and brackets. In <!DOCTYPE a [<!ENTITY b
    // "]>">]> the quoted "]>" is skipped, the next ">" is at depth 1, and the last one ends it.
    char quote = 0;
    for (std::size_t i = 9; i < rest.size(); ++i) {
      const char c = rest[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        --depth;
      } else if (c == '>' && depth <= 0) {
        m_pos += i + 1;
        return true;
      }
    }
    return refuse("Premature end of document.");
  }
  if (rest.starts_with("<?")) {
    if (rest.size() < 3 || !xml_pull_reader::isNameStart(static_cast<unsigned char>(rest[2]))) {
      return refuse("Expected a name.");
    }
    const std::size_t close = rest.find("?>", 2);
    if (close == std::string_view::npos) {
      return refuse("Premature end of document.");
    }
    if (!validCharacters(m_pos + 2, m_pos + close)) return false;
    m_pos += close + 2;
    return true;
  }
  return refuse("Unexpected markup.");
}

// Leaves m_pos on the first byte that is not part of the name and gives `out` as a view of the
// bytes as written, prefix included.
bool XmlPullReader::name(std::string_view& out) {
  const std::size_t start = m_pos;
  if (m_pos >= m_size || !xml_pull_reader::isNameStart(static_cast<unsigned char>(m_data[m_pos]))) {
    return refuse("Expected a name.");
  }
  while (m_pos < m_size) {
    const unsigned char c = static_cast<unsigned char>(m_data[m_pos]);
    if (c >= 0x80) {
      char32_t code = 0;
      if (!xml_pull_reader::decodeUtf8(m_data, m_size, m_pos, code)) {
        return refuse("Encountered incorrectly encoded content.");
      }
    } else if (xml_pull_reader::isNameByte(c)) {
      ++m_pos;
    } else {
      break;
    }
  }
  out = std::string_view(m_data + start, m_pos - start);
  return true;
}


// Reads the whole tag, then moves its namespace declarations from the attributes to m_bindings.
// Since prefixes are looked up only on request, a declaration also covers the tag's own name and
// the attributes written before it.
XmlPullReader::Token XmlPullReader::startTag() {
  if (m_rootClosed) return fail("Extra content at end of document.");
  if (m_open.size() >= xml_pull_reader::kMaxOpenElements) return fail("Elements nested too deeply.");
  ++m_pos;  // "<"
  std::string_view tag;
  if (!name(tag)) return m_token;
  bool empty = false;
  while (true) {
    // Shows whether white space was passed: <p a="1"b="2"> stops at b, where neither a blank nor
    // the tag's end follows the first value.
    const std::size_t before = m_pos;
    while (m_pos < m_size && xml_pull_reader::isSpace(m_data[m_pos])) ++m_pos;
    if (m_pos >= m_size) return fail("Premature end of document.");
    const char c = m_data[m_pos];
    if (c == '>') {
      ++m_pos;
      break;
    }
    if (c == '/') {
      if (m_pos + 1 >= m_size || m_data[m_pos + 1] != '>') return fail("Expected '>'.");
      m_pos += 2;
      empty = true;
      break;
    }
    if (m_pos == before) return fail("Expected '>' or '/'.");
    Attribute attribute;
    if (!name(attribute.name)) return m_token;
    while (m_pos < m_size && xml_pull_reader::isSpace(m_data[m_pos])) ++m_pos;
    if (m_pos >= m_size || m_data[m_pos] != '=') return fail("Expected '='.");
    ++m_pos;
    while (m_pos < m_size && xml_pull_reader::isSpace(m_data[m_pos])) ++m_pos;
    if (!attributeValueAt(attribute)) return m_token;
    xml_pull_reader::splitName(attribute.name, attribute.prefix, attribute.local);
    m_attributes.push_back(attribute);
  }
  // Each attribute once: compared pairwise when there are few, sorted when there are many.
  if (m_attributes.size() > 1 && m_attributes.size() <= 8) {
    for (std::size_t i = 1; i < m_attributes.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        if (m_attributes[i].name == m_attributes[j].name) return fail("Attribute redefined.");
  } else if (m_attributes.size() > 8) {
    std::vector<std::string_view> names;
    names.reserve(m_attributes.size());
    // The names are sorted as a copy, so the attributes keep the order of the document for access
    // by index.
    for (const Attribute& a : m_attributes) names.push_back(a.name);
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end()) return fail("Attribute redefined.");
  }
  // Stored with the open element; readNext cuts m_bindings back to this count when the element
  // goes out of scope.
  const std::size_t bindingsBefore = m_bindings.size();
  for (auto it = m_attributes.begin(); it != m_attributes.end();) {
    const bool declaresDefault = it->name == "xmlns";
    if (!declaresDefault && it->prefix != "xmlns") {
      ++it;
      continue;
    }
    std::string_view uri = it->raw;
    if (!it->plain) {
      // The binding holds only a view, so the decoded text needs an owner. Each string is
      // allocated separately because its characters must not move when the vector grows, and it is
      // kept as long as the reader.
      m_decodedUris.push_back(std::make_unique<std::string>(decoded(it->raw, false, true).toStdString()));
      uri = *m_decodedUris.back();
    }
    if (m_bindings.size() >= xml_pull_reader::kMaxBindings) return fail("Too many namespace declarations.");
    // The default namespace is stored under an empty prefix, which is what an unprefixed element
    // looks up. This comes before the erase, which makes `it` refer to the next attribute.
    m_bindings.push_back({declaresDefault ? std::string_view() : it->local, uri});
    it = m_attributes.erase(it);
  }
  m_open.push_back({tag, bindingsBefore});
  m_seenRoot = true;
  m_name = tag;
  xml_pull_reader::splitName(tag, m_prefix, m_local);
  m_pendingEnd = empty;
  return m_token = Token::startElement;
}

bool XmlPullReader::attributeValueAt(Attribute& attribute) {
  if (m_pos >= m_size || (m_data[m_pos] != '"' && m_data[m_pos] != '\'')) {
    return refuse("Expected ''' or '\"'.");
  }
  const char quote = m_data[m_pos++];
  // The value ends at the quote that opened it, so the other kind may stand inside. With nothing
  // after the opening quote the search covers zero bytes and fails.
  const void* found = std::memchr(m_data + m_pos, quote, m_size - m_pos);
  if (!found) {
    return refuse("Premature end of document.");
  }
  const std::size_t end = std::size_t(static_cast<const char*>(found) - m_data);
  const std::size_t start = m_pos;
  bool plain = true;
  if (!scanText(end, true, plain)) return false;
  attribute.raw = std::string_view(m_data + start, end - start);
  attribute.plain = plain;
  m_pos = end + 1;
  return true;
}

XmlPullReader::Token XmlPullReader::endTag() {
  m_pos += 2;  // "</"
  std::string_view tag;
  if (!name(tag)) return m_token;
  while (m_pos < m_size && xml_pull_reader::isSpace(m_data[m_pos])) ++m_pos;
  if (m_pos >= m_size || m_data[m_pos] != '>') return fail("Expected '>'.");
  ++m_pos;
  // The tag is compared as written, prefix included, with the innermost open element.
  if (m_open.empty() || m_open.back().name != tag) return fail("Opening and ending tag mismatch.");
  m_name = tag;
  xml_pull_reader::splitName(tag, m_prefix, m_local);
  // The element stays on the stack until the next readNext, so its bindings still apply to this
  // end tag.
  m_popPending = true;
  return m_token = Token::endElement;
}

std::string_view XmlPullReader::resolve(std::string_view prefix, bool element) const {
  // The default namespace applies to elements only; an unprefixed attribute has none.
  if (prefix.empty() && !element) return {};
  if (prefix == "xml") return xml_pull_reader::kXmlUri;
  if (prefix == "xmlns") return xml_pull_reader::kXmlnsUri;
  // Searched from the newest binding, so an inner declaration hides an outer one. An inner
  // xmlns="" is found first as well and gives an empty URI, which switches the default namespace
  // off.
  for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
    if (it->prefix == prefix) return it->uri;
  return {};
}

std::string_view XmlPullReader::namespaceUri() const {
  // On other tokens m_prefix still belongs to an earlier tag, so nothing is answered.
  if (m_token != Token::startElement && m_token != Token::endElement) return {};
  return resolve(m_prefix, true);
}

std::string_view XmlPullReader::attributeLocalName(int index) const { return m_attributes[std::size_t(index)].local; }

std::string_view XmlPullReader::attributeNamespaceUri(int index) const {
  return resolve(m_attributes[std::size_t(index)].prefix, false);
}

QString XmlPullReader::attributeValue(int index) const {
  const Attribute& a = m_attributes[std::size_t(index)];
  return decoded(a.raw, a.plain, true);
}

QString XmlPullReader::attribute(std::string_view localName, bool (*inNamespace)(std::string_view uri)) const {
  for (const Attribute& a : m_attributes) {
    if (a.local != localName) continue;
    // Without a function, only an unprefixed attribute matches; with one, its resolved URI
    // decides, and that is empty for an unprefixed attribute. The first match in document order is
    // taken.
    if (inNamespace ? inNamespace(resolve(a.prefix, false)) : a.prefix.empty()) return decoded(a.raw, a.plain, true);
  }
  return {};
}

QString XmlPullReader::text() const {
  if (m_token != Token::characters) return {};
  if (m_textIsCdata) {
    if (m_textPlain) return QString::fromUtf8(m_text.data(), qsizetype(m_text.size()));
    std::string out;
    out.reserve(m_text.size());
    for (std::size_t i = 0; i < m_text.size(); ++i) {
      if (m_text[i] != '\r') {
        out += m_text[i];
      } else {
        out += '\n';
        // A carriage return and the line feed after it count as one line end: "a\r\nb" becomes
        // "a\nb", and a lone "\r" becomes "\n" too.
        if (i + 1 < m_text.size() && m_text[i + 1] == '\n') ++i;
      }
    }
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
  }
  return decoded(m_text, m_textPlain, false);
}

// Text or an attribute's value with its references replaced and its line ends normalised (in a value,
// every white space character written as itself is a blank).
QString XmlPullReader::decoded(std::string_view raw, bool plain, bool attributeValue) const {
  if (plain) return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    const char c = raw[i];
    if (c == '&') {
      // The referenced character goes straight to the output and is not normalised: "&#10;" in a
      // value stays a line feed, while a line feed written as itself becomes a blank.
      if (!xml_pull_reader::readReference(raw.data(), raw.size(), i, &out)) return {};  // checked when read
    } else if (c == '\r') {
      out += attributeValue ? ' ' : '\n';
      // In a value "\r\n" becomes a single blank, not two.
      i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
    } else if (attributeValue && (c == '\n' || c == '\t')) {
      out += ' ';
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

// depth counts the elements open inside this one. In <a>x<b>y</b></a> it rises to 1 at b, falls
// back to 0 at </b>, and </a> then finds 0 and returns "xy".
QString XmlPullReader::readElementText() {
  if (m_token != Token::startElement) return {};
  QString out;
  int depth = 0;
  while (true) {
    const Token token = readNext();
    if (token == Token::characters) {
      out += text();
    } else if (token == Token::startElement) {
      ++depth;
    } else if (token == Token::endElement) {
      if (depth-- == 0) return out;
    } else {
      // An error ends the loop with the text gathered so far, so a caller has to ask hasError to
      // tell it from a complete element.
      return out;
    }
  }
}

// Counts depth as readElementText does but decodes no text. The content is still checked, so
// malformed markup inside a skipped element ends the reader as well.
void XmlPullReader::skipCurrentElement() {
  if (m_token != Token::startElement) return;
  int depth = 0;
  while (true) {
    const Token token = readNext();
    if (token == Token::startElement) {
      ++depth;
    } else if (token == Token::endElement) {
      if (depth-- == 0) return;
    } else if (token != Token::characters) {
      return;
    }
  }
}

}  // namespace qv

#pragma once

// A pull reader of XML documents for the import readers, working on the UTF-8 bytes as they stand:
// start and end tags with their attributes, text and CDATA sections; comments, processing
// instructions and a document type declaration are passed over. Namespace prefixes are resolved from
// the xmlns declarations in scope (an undeclared prefix has no namespace and is no error). The
// document is checked as it is read: tags that do not match, a second root, text outside the root,
// undeclared entities, character references and characters XML does not allow, and bytes that are no
// UTF-8 are errors, after which the reader is at its end. The entities are the five predefined ones
// and numeric character references. A document in UTF-16 (by its byte order mark) or in another
// encoding its declaration names is converted to UTF-8 first.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qv {

class XmlPullReader {
 public:
  enum class Token { none, startElement, endElement, characters, endDocument, invalid };

  // Reads `document`; the reader keeps a reference to the bytes, which must outlive it.
  explicit XmlPullReader(const QByteArray& document);
  ~XmlPullReader();
  XmlPullReader(const XmlPullReader&) = delete;
  XmlPullReader& operator=(const XmlPullReader&) = delete;

  Token readNext();
  Token token() const { return m_token; }
  // After the end of the document or an error.
  bool atEnd() const { return m_token == Token::endDocument || m_token == Token::invalid; }
  bool hasError() const { return m_token == Token::invalid; }
  const QString& errorString() const { return m_error; }

  // The current start or end tag's name: as written, the part after its prefix, and the URI its
  // prefix (or the default namespace) is bound to, empty when none. Views valid until the next token.
  std::string_view qualifiedName() const { return m_name; }
  std::string_view localName() const { return m_local; }
  std::string_view namespaceUri() const;

  // The current start tag's attributes, xmlns declarations not among them.
  int attributeCount() const { return int(m_attributes.size()); }
  std::string_view attributeLocalName(int index) const;
  std::string_view attributeNamespaceUri(int index) const;
  QString attributeValue(int index) const;
  // The value of the attribute `localName` whose namespace `inNamespace` accepts (without one: the
  // attribute without a namespace); a null string when the tag has none.
  QString attribute(std::string_view localName, bool (*inNamespace)(std::string_view uri) = nullptr) const;

  // The current characters token's text.
  QString text() const;

  // From a start tag: the text of the element and of every element inside it, up to its end tag,
  // which is then the current token.
  QString readElementText();
  // From a start tag: passes over the element up to its end tag.
  void skipCurrentElement();

 private:
  struct Attribute {
    std::string_view name;
    std::string_view local;
    std::string_view prefix;
    std::string_view raw;  // the value as written, between its quotes
    bool plain = true;     // no reference, no white space to normalise
  };
  struct Binding {
    std::string_view prefix;
    std::string_view uri;
  };
  struct Open {
    std::string_view name;
    std::size_t bindings;  // the bindings in scope before its start tag
  };

  Token fail(const char* message);
  bool refuse(const char* message);  // fail, for the scanners that answer whether they went on
  Token startTag();
  Token endTag();
  bool markup();  // a comment, CDATA section, processing instruction or document type; false on error
  Token characters();
  bool name(std::string_view& out);
  bool attributeValueAt(Attribute& attribute);
  bool scanText(std::size_t end, bool attributeValue, bool& plain);
  bool reference(std::size_t& at, std::string* out);
  bool utf8At(std::size_t& at, char32_t* code);
  bool validCharacters(std::size_t from, std::size_t to);
  std::string_view resolve(std::string_view prefix, bool element) const;
  QString decoded(std::string_view raw, bool plain, bool attributeValue) const;

  QByteArray m_converted;  // the document in UTF-8 when it came in another encoding
  const char* m_data = nullptr;
  std::size_t m_size = 0;
  std::size_t m_pos = 0;
  Token m_token = Token::none;
  QString m_error;
  std::vector<Open> m_open;
  std::vector<Binding> m_bindings;
  std::vector<std::unique_ptr<std::string>> m_decodedUris;  // URIs written with references
  std::vector<Attribute> m_attributes;
  std::string_view m_name, m_local, m_prefix;
  std::string_view m_text;
  bool m_textPlain = true;
  bool m_textIsCdata = false;
  bool m_pendingEnd = false;  // an empty-element tag: its end follows
  bool m_popPending = false;  // the last end tag's element leaves scope on the next token
  bool m_seenRoot = false;
  bool m_rootClosed = false;
};

}  // namespace qv

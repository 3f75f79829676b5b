#include "export/import/xml_pull_reader.h"

#include "export/import/docx_parser.h"
#include "platform/archive/zip_archive.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The tokens of a document, one word each: "<name uri>" (attributes as name=value) for a start tag,
// "</name>" for an end tag, "'text'" for text; "!error" when the reader stops with an error.
QStringList tokensOf(const QByteArray& xml) {
  XmlPullReader reader(xml);
  QStringList out;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case XmlPullReader::Token::startElement: {
        QString tag = u'<' + QString::fromUtf8(reader.localName());
        if (!reader.namespaceUri().empty()) tag += u' ' + QString::fromUtf8(reader.namespaceUri());
        for (int i = 0; i < reader.attributeCount(); ++i) {
          tag += u' ';
          if (!reader.attributeNamespaceUri(i).empty()) tag += QString::fromUtf8(reader.attributeNamespaceUri(i)) + u'|';
          tag += QString::fromUtf8(reader.attributeLocalName(i)) + u'=' + reader.attributeValue(i);
        }
        out << tag + u'>';
        break;
      }
      case XmlPullReader::Token::endElement:
        out << QStringLiteral("</") + QString::fromUtf8(reader.localName()) + u'>';
        break;
      case XmlPullReader::Token::characters:
        out << u'\'' + reader.text() + u'\'';
        break;
      default:
        break;
    }
  }
  if (reader.hasError()) out << QStringLiteral("!error");
  return out;
}

TEST(XmlPullReader, ReadsWhatWellFormedXmlHoldsAndStopsAtWhatIsNot) {
  QByteArray manyDeclarations = "<a";
  for (int i = 0; i < 5000; ++i)
    manyDeclarations += " xmlns:p" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + '"';
  manyDeclarations += "/>";
  struct Case {
    const char* name;
    QByteArray xml;
    QStringList tokens;
  };
  const std::vector<Case> cases = {
      {"declaration, comment, instruction and white space around the root are passed over",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by hand --><?app keep?>\n<a/>\n<!-- end -->",
       {"<a>", "</a>"}},
      {"a byte order mark and a document type declaration", "\xEF\xBB\xBF<!DOCTYPE a [<!ELEMENT a ANY>]><a>x</a>",
       {"<a>", "'x'", "</a>"}},
      {"the five entities and character references, decimal and hex, astral included",
       "<a>&lt;&gt;&amp;&quot;&apos; &#65;&#x42;&#x1F600;</a>", {"<a>", "'<>&\"' AB\U0001F600'", "</a>"}},
      {"CDATA keeps markup as text; a comment and an instruction inside text split it",
       "<a>x<![CDATA[<b>&amp;]]>y<!--c--><?p q?>z</a>", {"<a>", "'x'", "'<b>&amp;'", "'y'", "'z'", "</a>"}},
      {"line ends become line feeds; white space in a value becomes blanks, a reference to it stays",
       "<a v=\"1\t2\r\n3&#9;4\">x\r\ny\rz</a>", {"<a v=1 2 3\t4>", "'x\ny\nz'", "</a>"}},
      {"prefixes resolve from the declarations in scope; a default namespace is not an attribute's",
       "<w:doc xmlns:w=\"urn:w\" xmlns=\"urn:d\"><p w:val=\"1\" plain=\"2\"/><x:q xmlns:x=\"urn:w\"/><w:r xmlns:w=\"urn:other\"/></w:doc>",
       {"<doc urn:w>", "<p urn:d urn:w|val=1 plain=2>", "</p>", "<q urn:w>", "</q>", "<r urn:other>", "</r>", "</doc>"}},
      {"an undeclared prefix has no namespace and is no error", "<u:a u:b=\"1\"/>", {"<a b=1>", "</a>"}},
      {"a namespace written with a reference", "<a xmlns=\"urn:&#x61;\"/>", {"<a urn:a>", "</a>"}},
      {"UTF-8 characters in names, values and text", "<\xC3\xA9t\xC3\xA9 v=\"\xE2\x80\x94\">\xE6\xB5\xB7</\xC3\xA9t\xC3\xA9>",
       {"<\u00E9t\u00E9 v=\u2014>", "'\u6D77'", "</\u00E9t\u00E9>"}},
      {"a noncharacter other than U+FFFE and U+FFFF is text", "<a>\xEF\xB7\x90</a>", {"<a>", "'\uFDD0'", "</a>"}},

      {"an end tag that does not match", "<a><b></a></b>", {"<a>", "<b>", "!error"}},
      {"an element left open", "<a><b></b>", {"<a>", "<b>", "</b>", "!error"}},
      {"an end tag without a start", "</a>", {"!error"}},
      {"a second root", "<a/><b/>", {"<a>", "</a>", "!error"}},
      {"text after the root", "<a/>x", {"<a>", "</a>", "!error"}},
      {"text before the root", "x<a/>", {"!error"}},
      {"no root at all", "<!-- only -->", {"!error"}},
      {"an empty document", "", {"!error"}},
      {"an undeclared entity", "<a>&nbsp;</a>", {"<a>", "!error"}},
      {"an entity without its semicolon", "<a>&amp x</a>", {"<a>", "!error"}},
      {"a reference to no character", "<a>&#0;</a>", {"<a>", "!error"}},
      {"a reference to a surrogate", "<a>&#xD800;</a>", {"<a>", "!error"}},
      {"a reference past the last code point", "<a>&#x110000;</a>", {"<a>", "!error"}},
      {"a reference to U+FFFE", "<a>&#xFFFE;</a>", {"<a>", "!error"}},
      {"a control character", "<a>\x01</a>", {"<a>", "!error"}},
      {"U+FFFF written out", "<a>\xEF\xBF\xBF</a>", {"<a>", "!error"}},
      {"a byte that is no UTF-8", "<a>\xFF</a>", {"<a>", "!error"}},
      {"an overlong form", "<a>\xC0\xAF</a>", {"<a>", "!error"}},
      {"a surrogate written in UTF-8", "<a>\xED\xA0\x80</a>", {"<a>", "!error"}},
      {"a sequence cut off by the end of the text", "<a>\xE6\xB5</a>", {"<a>", "!error"}},
      {"']]>' in text", "<a>]]></a>", {"<a>", "!error"}},
      {"'<' in a value", "<a b=\"<\"/>", {"!error"}},
      {"an attribute twice", "<a b=\"1\" b=\"2\"/>", {"!error"}},
      {"an attribute twice among many",
       "<a a1=\"\" a2=\"\" a3=\"\" a4=\"\" a5=\"\" a6=\"\" a7=\"\" a8=\"\" a9=\"\" a3=\"\"/>", {"!error"}},
      {"a value without quotes", "<a b=1/>", {"!error"}},
      {"attributes without white space between them", "<a b=\"1\"c=\"2\"/>", {"!error"}},
      {"a name that starts with a digit", "<1a/>", {"!error"}},
      {"'--' inside a comment", "<a><!-- x -- y --></a>", {"<a>", "!error"}},
      {"a declaration not at the start", " <?xml version=\"1.0\"?><a/>", {"!error"}},
      {"a comment never closed", "<a><!-- x", {"<a>", "!error"}},
      {"CDATA never closed", "<a><![CDATA[x", {"<a>", "!error"}},
      {"a tag cut off", "<a><b c=\"1\"", {"<a>", "!error"}},
      {"more namespace declarations in scope than any document needs", manyDeclarations, {"!error"}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokensOf(c.xml), c.tokens) << c.name;
}

TEST(XmlPullReader, ConvertsOtherEncodingsFirst) {
  const QString text = QStringLiteral("<a v=\"\u00E9\">\u0105\U0001F600</a>");
  QByteArray utf16le("\xFF\xFE");
  for (const QChar c : text) {
    utf16le += char(c.unicode() & 0xFF);
    utf16le += char(c.unicode() >> 8);
  }
  QByteArray utf16be("\xFE\xFF");
  for (const QChar c : text) {
    utf16be += char(c.unicode() >> 8);
    utf16be += char(c.unicode() & 0xFF);
  }
  const QStringList expected = {"<a v=\u00E9>", "'\u0105\U0001F600'", "</a>"};
  EXPECT_EQ(tokensOf(utf16le), expected);
  EXPECT_EQ(tokensOf(utf16be), expected);
  EXPECT_EQ(tokensOf("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\xE9\">\xE9</a>"),
            (QStringList{"<a v=\u00E9>", "'\u00E9'", "</a>"}));
  EXPECT_EQ(tokensOf("<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>"), QStringList{"!error"});
}

TEST(XmlPullReader, ElementTextAndSkippingFollowTheNesting) {
  XmlPullReader reader("<r><t>a<i>b</i>&amp;c</t><skip><x><y/></x>tail</skip><t/><after/></r>");
  ASSERT_EQ(reader.readNext(), XmlPullReader::Token::startElement);
  ASSERT_EQ(reader.readNext(), XmlPullReader::Token::startElement);
  EXPECT_EQ(reader.readElementText(), "ab&c") << "the text of the elements inside too";
  EXPECT_EQ(reader.token(), XmlPullReader::Token::endElement);
  EXPECT_EQ(reader.localName(), "t");
  ASSERT_EQ(reader.readNext(), XmlPullReader::Token::startElement);
  reader.skipCurrentElement();
  EXPECT_EQ(reader.localName(), "skip");
  ASSERT_EQ(reader.readNext(), XmlPullReader::Token::startElement);
  EXPECT_TRUE(reader.readElementText().isEmpty()) << "an empty-element tag has no text";
  ASSERT_EQ(reader.readNext(), XmlPullReader::Token::startElement);
  EXPECT_EQ(reader.localName(), "after");
  while (!reader.atEnd()) reader.readNext();
  EXPECT_FALSE(reader.hasError());
}

// The Word reader on the markup other writers produce: another prefix for the Word namespace, the
// strict namespace, text in CDATA and references, comments and instructions in a run; and on XML
// that is not well formed, which gives no sections.
TEST(XmlPullReader, TheWordReaderReadsAnyPrefixAndRefusesBrokenXml) {
  const auto docx = [](const QByteArray& document) {
    ZipWriter zip;
    zip.add(QStringLiteral("word/document.xml"), document);
    return zip.finish();
  };
  const QByteArray ns = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  const QByteArray strict = "http://purl.oclc.org/ooxml/wordprocessingml/main";
  struct Case {
    const char* name;
    QByteArray document;
    QStringList sections;  // "title=content"
  };
  const std::vector<Case> cases = {
      {"the prefix ns0",
       "<ns0:document xmlns:ns0=\"" + ns + "\"><ns0:body><ns0:p><ns0:pPr><ns0:pStyle ns0:val=\"Heading1\"/></ns0:pPr>"
       "<ns0:r><ns0:t>Harbour</ns0:t></ns0:r></ns0:p><ns0:p><ns0:r><ns0:t>Gulls.</ns0:t></ns0:r></ns0:p></ns0:body></ns0:document>",
       {R"(Harbour=[{"insert":"Gulls."},{"insert":"\n"}])"}},
      {"the default namespace, strict",
       "<document xmlns=\"" + strict + "\"><body><p><r><t>Salt &amp; <![CDATA[<rope>]]></t><!-- c --><?pi x?><t> ok</t></r></p></body></document>",
       {R"(Salt & <rope> ok=[{"insert":"Salt & <rope>"},{"insert":" ok"},{"insert":"\n"}])"}},
      {"a body of another namespace is no body",
       "<w:document xmlns:w=\"urn:not-word\"><w:body><w:p><w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>", {}},
      {"unbalanced tags", "<w:document xmlns:w=\"" + ns + "\"><w:body><w:p><w:r><w:t>x</w:t></w:p></w:body></w:document>", {}},
      {"an undeclared entity", "<w:document xmlns:w=\"" + ns + "\"><w:body><w:p><w:r><w:t>&nbsp;</w:t></w:r></w:p></w:body></w:document>", {}},
      {"bytes that are no UTF-8", "<w:document xmlns:w=\"" + ns + "\"><w:body><w:p><w:r><w:t>\xC3(</w:t></w:r></w:p></w:body></w:document>", {}},
  };
  for (const Case& c : cases) {
    QStringList sections;
    for (const DocxSection& section : DocxParser::parse(docx(c.document))) sections << section.title + u'=' + section.content;
    EXPECT_EQ(sections, c.sections) << c.name;
  }
}

}  // namespace
}  // namespace qv

/*
 * Builds an EPUB 3 package in memory: generate() turns the book's records into XHTML documents,
 * adds them to one ZipWriter and ends with the navigation and package documents. Scene text goes
 * from Delta JSON through sceneXhtml to XHTML blocks, which chapterDocument and matterDocument
 * indent and wrap into documents. The nav list, filled while parts and chapters are written, later
 * supplies the contents links, the manifest and the spine, so the three agree on names and order.
 * Matter pages are not in that list; their names are rebuilt from their index at each use, and
 * those patterns must stay alike. Each document owns its footnote list, so note numbers restart in
 * each one.
 */
#include "export/epub/epub_generator.h"

#include "export/delta_lines.h"
#include "export/epub/epub_stylesheet.h"
#include "export/format/book_matter_pages.h"
#include "export/image_bytes.h"
#include "export/xml_text.h"
#include "platform/archive/zip_archive.h"
#include "platform/async/clock.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"

#include <QDateTime>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace qv {

namespace epub_generator {
namespace {

const QString kDeclaration = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)");
// Declares the epub prefix; without it the epub:type attributes on notes, cover and contents would
// make a document ill-formed XML.
const QString kXhtmlOpen = QStringLiteral(
    R"(<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">)");
const QString kStylesheetLink = QStringLiteral(R"(<link rel="stylesheet" type="text/css" href="css/styles.css"/>)");
// The blank is a numeric reference because XHTML with this short doctype declares no nbsp entity.
// It keeps the paragraph from collapsing to no height.
const QString kEmptyParagraph = QStringLiteral("<p>&#160;</p>");

// Every text that enters a document: characters XML cannot hold dropped, then escaped.
QString esc(const QString& text) { return escapeXmlText(withoutXmlIllegalCharacters(text)); }

// Pads to at least two digits: 7 gives 07, and 100 stays 100, so names remain unique past 99.
QString twoDigits(std::size_t number) { return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')); }

// An empty string counts as absent, so optional metadata does not become an empty element.
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// The start tag of a block, with the alignment the reading system should apply.
QString startTag(const QString& name, const Attributes& attributes) {
  // Only these three values reach the style attribute. Left, missing or unknown alignment gives
  // the bare tag, which is the form chapterDocument looks for when it sets a drop cap.
  const std::optional<QString> align = deltaText(attributes, "align");
  if (align == QLatin1String("center") || align == QLatin1String("right") || align == QLatin1String("justify"))
    return QStringLiteral(R"(<%1 style="text-align:%2">)").arg(name, *align);
  return QLatin1Char('<') + name + QLatin1Char('>');
}

// A scene's rich text as XHTML blocks, one a line. With a footnote list, footnotes are collected and
// marked in the text; without one they are dropped. Content that cannot be read gives an empty text
// and collects nothing.
QString sceneXhtml(const std::optional<QString>& content, std::vector<QString>* footnotes) {
  if (!content || content->isEmpty()) return {};
  // The list may already hold notes from earlier scenes of the chapter. This mark lets the catch
  // below take back just the ones this scene added.
  const std::size_t notesBefore = footnotes ? footnotes->size() : 0;
  QString out;
  try {
    DeltaLineWalker walker(content);
    while (std::optional<DeltaLine> line = walker.next()) {
      QString buffer;
      for (const DeltaRun& run : line->runs) {
        // Without a list the note stays empty, so the run gives only its text, with no marker and
        // nothing collected.
        const std::optional<QString> note = footnotes ? deltaFootnote(run) : std::nullopt;
        // Escaped before any tag is put around it; escaping later would turn the tags themselves
        // into visible text.
        QString piece = esc(note ? footnoteAnchor(run) : run.text);
        if (!piece.isEmpty()) {
          // Each test wraps what the earlier ones built, so the tags nest properly: a bold italic
          // word becomes <em><strong>word</strong></em>.
          if (deltaFlag(run.attributes, "bold")) piece = QStringLiteral("<strong>") + piece + QStringLiteral("</strong>");
          if (deltaFlag(run.attributes, "italic")) piece = QStringLiteral("<em>") + piece + QStringLiteral("</em>");
          if (deltaFlag(run.attributes, "underline")) piece = QStringLiteral("<u>") + piece + QStringLiteral("</u>");
          if (deltaFlag(run.attributes, "strike")) piece = QStringLiteral("<del>") + piece + QStringLiteral("</del>");
          if (const DeltaScript script = deltaScript(run.attributes); script != DeltaScript::none)
            piece = script == DeltaScript::super ? QStringLiteral("<sup>") + piece + QStringLiteral("</sup>")
                                                 : QStringLiteral("<sub>") + piece + QStringLiteral("</sub>");
        }
        // The marker is added after the formatting, so it stays outside the bold or italic tags.
        // The note is pushed first because the new list size is its number: with two notes already
        // held, this one becomes fn3 and fnref3.
        if (note) {
          footnotes->push_back(*note);
          piece += QStringLiteral(R"(<sup class="fn"><a epub:type="noteref" href="#fn%1" id="fnref%1">%1</a></sup>)")
                       .arg(footnotes->size());
        }
        buffer += piece;
      }
      // A header that is missing or not an integer counts as level 0. Levels outside 1 to 3 become
      // paragraphs too, so a level 4 line is written as <p>.
      const Json* header = line->attributes.find("header");
      const std::int64_t level = header && header->is_number_integer() ? header->get<std::int64_t>() : 0;
      if (level >= 1 && level <= 3) {
        const QString name = QStringLiteral("h%1").arg(level);
        out += startTag(name, line->attributes) + buffer + QStringLiteral("</") + name + QStringLiteral(">\n");
      } else if (buffer.isEmpty()) {
        // A blank line is kept as a spacer and loses its alignment. A blank heading line has
        // already taken the branch above and keeps its heading tag.
        out += kEmptyParagraph + u'\n';
      } else {
        out += startTag(QStringLiteral("p"), line->attributes) + buffer + QStringLiteral("</p>\n");
      }
    }
  } catch (const std::exception&) {
    // The text holding this scene's markers is thrown away, so its notes must go as well, or the
    // endnotes would link back to references that do not exist. The next scene then reuses the
    // freed numbers.
    if (footnotes) footnotes->resize(notesBefore);
    return {};
  }
  return out;
}

// The notes of a chapter or a matter page as EPUB 3 marks them, each linked back to its reference.
QString notesSection(const std::vector<QString>& footnotes) {
  QString section = QStringLiteral(R"(<section epub:type="endnotes" class="footnotes"><hr/>)");
  // Counts from 1 to match the markers sceneXhtml wrote: footnotes[0] is fn1 and links back to
  // fnref1.
  for (std::size_t n = 1; n <= footnotes.size(); ++n) {
    // The number is filled in before the note's text is appended, so a "%1" typed in a note is not
    // taken for a placeholder.
    section += QStringLiteral(R"(<aside epub:type="footnote" id="fn%1"><p class="fn-item"><a href="#fnref%1">%1.</a> )")
                   .arg(n) +
               esc(footnotes[n - 1]) + QStringLiteral("</p></aside>");
  }
  return section + QStringLiteral("</section>");
}

// The first words of the first paragraph's opening run in small capitals.
QString withRunIn(const QString& html, std::int64_t count) {
  // A count of zero or less turns the effect off.
  if (count <= 0) return html;
  // The run lies between the end of the first start tag and the next '<'. For "<p>It was
  // <em>dark</em></p>" it is "It was ", and the words inside the <em> are never reached.
  const qsizetype tagEnd = html.indexOf(u'>');
  if (tagEnd < 0) return html;
  const qsizetype start = tagEnd + 1;
  qsizetype end = html.indexOf(u'<', start);
  if (end < 0) end = html.size();
  const QString run = html.mid(start, end - start);
  // Text that opens with a formatted run has nothing between the two tags, so it is returned
  // unchanged.
  if (run.trimmed().isEmpty()) return html;
  // Empty pieces are kept, so joining with blanks restores the original spacing; a double blank
  // therefore uses up one of the counted words.
  const QStringList words = run.split(u' ');
  QString wrapped;
  // Too few words for the count: the whole run is wrapped. Otherwise a count of 3 on "It was a
  // cold night" wraps "It was a" and puts the blank after the closing tag.
  if (count >= words.size()) {
    wrapped = QStringLiteral(R"(<span class="run-in">)") + run + QStringLiteral("</span>");
  } else {
    wrapped = QStringLiteral(R"(<span class="run-in">)") + words.mid(0, qsizetype(count)).join(u' ') +
              QStringLiteral("</span> ") + words.mid(qsizetype(count)).join(u' ');
  }
  return html.left(start) + wrapped + html.mid(end);
}

// Each line of the pieces indented by two blanks, one line each.
QString indented(const QStringList& pieces) {
  QString out;
  for (const QString& piece : pieces) {
    // Blocks end in a newline, which would leave an empty last part; skipping empty parts avoids
    // blank lines in the output.
    for (const QString& line : piece.split(u'\n', Qt::SkipEmptyParts)) out += QStringLiteral("  ") + line + u'\n';
  }
  return out;
}

// The title is plain text and is escaped here, so callers must not escape it first. The body is
// finished markup and goes in as it stands, each line already ending in a newline.
QString xhtmlDocument(const QString& htmlOpen, const QString& title, const QString& body) {
  return kDeclaration + QStringLiteral("\n<!DOCTYPE html>\n") + htmlOpen + QStringLiteral("\n<head>\n  <title>") +
         esc(title) + QStringLiteral("</title>\n  ") + kStylesheetLink + QStringLiteral("\n</head>\n<body>\n") + body +
         QStringLiteral("</body>\n</html>\n");
}

// For documents that use no epub:type attribute and so need no epub prefix.
const QString kXhtmlOnlyOpen = QStringLiteral(R"(<html xmlns="http://www.w3.org/1999/xhtml">)");

// Works on its own copy, so the caller's records keep their order. The sort is stable: items with
// equal sortOrder stay in the order they were given.
template <class T>
std::vector<T> sortedBySortOrder(std::vector<T> items) {
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.sortOrder < b.sortOrder; });
  return items;
}

// `label` names the document where the stored title is empty; the heading shows the title as stored.
QString chapterDocument(const Chapter& chapter, const QString& label, const EpubGenerator::SceneDeltas& sceneDeltas,
                        const FormatSpec& format, const std::optional<QString>& ornament) {
  // Built once and reused between scenes. A custom break without a usable picture falls back to
  // the format's text.
  const QString sceneBreak =
      format.sceneBreakStyle == SceneBreakStyle::custom && ornament
          ? QStringLiteral(R"(<p class="scene-break"><img src="%1" alt="* * *"/></p>)").arg(*ornament)
          : QStringLiteral(R"(<p class="scene-break">)") + esc(format.sceneBreakText()) + QStringLiteral("</p>");
  // One list for the whole chapter, so note numbers run on from scene to scene.
  std::vector<QString> footnotes;
  QStringList pieces{QStringLiteral(R"(<h1 class="chapter-title">)") + esc(chapter.title) + QStringLiteral("</h1>")};
  const std::vector<Scene> scenes = sortedBySortOrder(chapter.scenes.value_or(std::vector<Scene>{}));
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    // Breaks stand only between scenes: three scenes get two breaks, and one scene gets none.
    if (i > 0) pieces << sceneBreak;
    const auto entry = sceneDeltas.find(scenes[i].id);
    // A scene missing from the map is treated like one with no content; both end up as an empty
    // paragraph below.
    QString html = entry == sceneDeltas.end() ? QString() : sceneXhtml(entry->second, &footnotes);
    if (i == 0) {
      // Matches the bare tag only, so a chapter that opens with a heading or an aligned paragraph
      // gets no drop cap. The longer tag does not disturb withRunIn, which searches for the first
      // '>'.
      if (format.dropCapEnabled && html.startsWith(QLatin1String("<p>")))
        html.replace(0, 3, QStringLiteral(R"(<p class="first-para">)"));
      html = withRunIn(html, format.firstLineSmallCapsWords);
    }
    pieces << (html.isEmpty() ? kEmptyParagraph : html);
  }
  // Notes come after the last scene, and a chapter without any gets no section.
  if (!footnotes.empty()) pieces << notesSection(footnotes);
  return xhtmlDocument(kXhtmlOpen, label, indented(pieces));
}

// The label goes only into the document's head; the heading shows the stored title, as in
// chapterDocument.
QString partDocument(const BookPart& part, const QString& label) {
  QStringList pieces{QStringLiteral(R"(<h1 class="chapter-title">)") + esc(part.title) + QStringLiteral("</h1>")};
  if (present(part.subtitle))
    pieces << QStringLiteral(R"(<p class="front-title">)") + esc(*part.subtitle) + QStringLiteral("</p>");
  return xhtmlDocument(kXhtmlOnlyOpen, label, indented(pieces));
}

// The page's title goes only into the head; the body holds its content and notes. An untitled page
// takes its type's enum name here, while the contents list uses matterLabel.
QString matterDocument(const FrontMatterPage& page) {
  const QString title =
      present(page.title) ? *page.title : QString::fromUtf8(enumName(page.pageType).data(), qsizetype(enumName(page.pageType).size()));
  std::vector<QString> footnotes;
  QStringList pieces{sceneXhtml(page.content, &footnotes)};
  // Without notes nothing in the page uses epub:type, so the plainer root element is enough.
  if (footnotes.empty()) return xhtmlDocument(kXhtmlOnlyOpen, title, indented(pieces));
  pieces << notesSection(footnotes);
  return xhtmlDocument(kXhtmlOpen, title, indented(pieces));
}

// The text of the page's link in the contents, still unescaped; navItem's caller escapes it.
QString matterLabel(const FrontMatterPage& page) {
  return present(page.title) ? *page.title : frontMatterPageTypeLabel(page.pageType);
}

// One part or chapter document. The href is relative to the OEBPS folder, the id is used in both
// manifest and spine, and the title is kept unescaped until the contents are written.
struct NavEntry {
  QString href;
  QString id;
  bool isPart;
  QString title;
};

// The extension has no dot; it names the file in the archive, the cover page's link and the
// manifest entry, so those three match.
struct CoverImage {
  QByteArray bytes;
  QString extension;
  QString mediaType;
};

// The kind is judged from the bytes. PNG and JPEG pass through unchanged, other formats are
// converted to PNG, and bytes that cannot be converted throw an Error, which ends the export.
CoverImage coverImage(const QByteArray& bytes) {
  switch (sniffImageBytes(bytes)) {
    case ImageBytesKind::png: return {bytes, QStringLiteral("png"), QStringLiteral("image/png")};
    case ImageBytesKind::jpeg: return {bytes, QStringLiteral("jpg"), QStringLiteral("image/jpeg")};
    case ImageBytesKind::other: break;
  }
  std::optional<QByteArray> png = imageBytesAsPng(bytes);
  if (!png) throw Error(QStringLiteral("The cover image could not be read. Choose a PNG or JPEG picture."));
  return {*png, QStringLiteral("png"), QStringLiteral("image/png")};
}

// The full-path here must match the name under which generate() adds the package document.
QString containerXml() {
  return kDeclaration + QStringLiteral(
                            "\n<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                            "  <rootfiles>\n"
                            "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
                            "  </rootfiles>\n"
                            "</container>\n");
}

// Carries its own small style and links no shared stylesheet. The book's title becomes the
// picture's alternative text.
QString coverXhtml(const QString& bookTitle, const QString& extension) {
  return kDeclaration + QStringLiteral("\n<!DOCTYPE html>\n") + kXhtmlOpen +
         QStringLiteral("\n<head>\n  <title>Cover</title>\n  <style type=\"text/css\">"
                        "body{margin:0;padding:0;}img{width:100%;height:auto;display:block;}</style>\n</head>\n"
                        "<body epub:type=\"cover\">\n  <img src=\"images/cover.") +
         extension + QStringLiteral("\" alt=\"") + esc(bookTitle) + QStringLiteral("\"/>\n</body>\n</html>\n");
}

// The label must already be escaped, since it may hold markup such as <strong>. Both values are
// filled in one pass, so a "%1" inside a label stays as typed.
QString navItem(const QString& href, const QString& label) {
  return QStringLiteral("      <li><a href=\"%1\">%2</a></li>\n").arg(href, label);
}

}  // namespace
}  // namespace epub_generator

QByteArray EpubGenerator::generate(const std::optional<QString>& author, const Book& book,
                                   const std::vector<Chapter>& chapters, const QByteArray& coverBytes,
                                   const FormatSpec& format, const std::vector<FrontMatterPage>& matterPages,
                                   const std::vector<BookPart>& parts, const std::optional<QByteArray>& ornamentPng,
                                   const SceneDeltas& sceneDeltas, const Clock& clock) {
  using namespace epub_generator;
  // Done before anything is written, so an unreadable cover fails the export at once.
  const CoverImage cover = coverImage(coverBytes);
  std::optional<QByteArray> ornamentBytes;
  // Unlike the cover, an ornament that cannot be read does not stop the export: both values stay
  // empty, the picture is left out of the archive and manifest, and scenes are parted by the text
  // break.
  if (format.sceneBreakStyle == SceneBreakStyle::custom && ornamentPng) ornamentBytes = imageBytesAsPng(*ornamentPng);
  const std::optional<QString> ornament =
      ornamentBytes ? std::optional<QString>(QStringLiteral("images/ornament.png")) : std::nullopt;
  const BookMatterPageSections matter = splitBookMatterPages(matterPages);

  ZipWriter zip;
  // The EPUB container format requires this entry to be first and uncompressed, so that the file
  // type can be read at a fixed place. Nothing may be added before it.
  zip.add(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), ZipWriter::Compression::stored);
  zip.add(QStringLiteral("META-INF/container.xml"), containerXml().toUtf8());
  zip.add(QStringLiteral("OEBPS/css/styles.css"), formatCss(format).toUtf8());
  zip.add(QStringLiteral("OEBPS/images/cover.") + cover.extension, cover.bytes);
  zip.add(QStringLiteral("OEBPS/cover.xhtml"), coverXhtml(book.title, cover.extension).toUtf8());
  if (ornamentBytes) zip.add(QStringLiteral("OEBPS/images/ornament.png"), *ornamentBytes);
  for (std::size_t i = 0; i < matter.front.size(); ++i)
    zip.add(QStringLiteral("OEBPS/front_matter_%1.xhtml").arg(i), matterDocument(matter.front[i]).toUtf8());

  std::vector<NavEntry> nav;
  const std::vector<Chapter> sorted = sortedBySortOrder(chapters);
  std::size_t partCounter = 0;
  // Starts empty, so leading chapters without a part open no part page.
  std::optional<Uuid> previousPart;
  for (std::size_t j = 0; j < sorted.size(); ++j) {
    const Chapter& chapter = sorted[j];
    // A part page is written whenever the part changes from one chapter to the next, not once per
    // part: chapters in parts A, A, B give two pages, and a later return to A would give a third.
    if (chapter.partId != previousPart) {
      previousPart = chapter.partId;
      // A chapter without a part matches nothing, and neither does an id absent from the list;
      // such chapters follow with no part page.
      const auto part = std::find_if(parts.begin(), parts.end(), [&chapter](const BookPart& p) {
        return chapter.partId && p.id == *chapter.partId;
      });
      if (part != parts.end()) {
        // The counter moves only when a page is really written, so numbers have no gaps: the
        // second page is part_02.xhtml with id pt02.
        const QString number = twoDigits(++partCounter);
        // An empty title would leave an empty link in the contents: name it by its place instead.
        const QString label = part->title.isEmpty() ? QStringLiteral("Part %1").arg(partCounter) : part->title;
        const QString href = QStringLiteral("part_") + number + QStringLiteral(".xhtml");
        zip.add(QStringLiteral("OEBPS/") + href, partDocument(*part, label).toUtf8());
        nav.push_back({href, QStringLiteral("pt") + number, true, label});
      }
    }
    // Numbered by sorted position across the whole book, not by sortOrder: chapters with sortOrder
    // 10 and 20 become chapter_01 and chapter_02, and a new part does not restart the count.
    const QString number = twoDigits(j + 1);
    const QString label = chapter.title.isEmpty() ? QStringLiteral("Chapter %1").arg(j + 1) : chapter.title;
    const QString href = QStringLiteral("chapter_") + number + QStringLiteral(".xhtml");
    zip.add(QStringLiteral("OEBPS/") + href, chapterDocument(chapter, label, sceneDeltas, format, ornament).toUtf8());
    nav.push_back({href, QStringLiteral("ch") + number, false, label});
  }
  for (std::size_t i = 0; i < matter.back.size(); ++i)
    zip.add(QStringLiteral("OEBPS/back_matter_%1.xhtml").arg(i), matterDocument(matter.back[i]).toUtf8());

  // The navigation document: a flat list in reading order.
  QString navXhtml = kDeclaration + QStringLiteral("\n<!DOCTYPE html>\n") + kXhtmlOpen + QStringLiteral("\n<head>\n  <title>") +
                     esc(book.title) +
                     QStringLiteral("</title>\n</head>\n<body>\n  <nav epub:type=\"toc\" id=\"toc\">\n    <h1>Contents</h1>\n    <ol>\n");
  // Links follow the same order as the spine below: cover, front matter, parts with their
  // chapters, back matter. Change both together.
  navXhtml += navItem(QStringLiteral("cover.xhtml"), QStringLiteral("Cover"));
  for (std::size_t i = 0; i < matter.front.size(); ++i)
    navXhtml += navItem(QStringLiteral("front_matter_%1.xhtml").arg(i), esc(matterLabel(matter.front[i])));
  for (const NavEntry& entry : nav) {
    // Titles are escaped first and wrapped afterwards, so the <strong> around a part survives as
    // markup.
    const QString label = entry.isPart ? QStringLiteral("<strong>") + esc(entry.title) + QStringLiteral("</strong>")
                                       : esc(entry.title);
    navXhtml += navItem(entry.href, label);
  }
  for (std::size_t i = 0; i < matter.back.size(); ++i)
    navXhtml += navItem(QStringLiteral("back_matter_%1.xhtml").arg(i), esc(matterLabel(matter.back[i])));
  navXhtml += QStringLiteral("    </ol>\n  </nav>\n</body>\n</html>\n");
  zip.add(QStringLiteral("OEBPS/nav.xhtml"), navXhtml.toUtf8());

  // The package document.
  QString opf = kDeclaration + QStringLiteral(
                                   "\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                                   "unique-identifier=\"book-id\" xml:lang=\"en\">\n"
                                   "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n");
  // This element's id is what the package's unique-identifier attribute names. The value comes
  // from the book's own id, so exporting the same book again keeps its identifier.
  opf += QStringLiteral("    <dc:identifier id=\"book-id\">urn:uuid:%1</dc:identifier>\n").arg(book.id.toString());
  // Hyphens and white space are removed, so "978-1 23" becomes "97812". An ISBN made only of these
  // ends up empty and is left out.
  QString isbn = book.isbn.value_or(QString());
  isbn.remove(u'-');
  isbn.erase(std::remove_if(isbn.begin(), isbn.end(), [](QChar c) { return c.isSpace(); }), isbn.end());
  // esc would drop these characters too, but the emptiness test must see the result, or an ISBN
  // holding nothing else would give a bare "urn:isbn:".
  isbn = withoutXmlIllegalCharacters(isbn);
  if (!isbn.isEmpty()) opf += QStringLiteral("    <dc:identifier>urn:isbn:%1</dc:identifier>\n").arg(esc(isbn));
  opf += QStringLiteral("    <dc:title id=\"main-title\">") + esc(book.title) +
         QStringLiteral("</dc:title>\n"
                        "    <meta refines=\"#main-title\" property=\"title-type\">main</meta>\n"
                        "    <meta refines=\"#main-title\" property=\"display-seq\">1</meta>\n");
  // The refining entries point at the title by its id, marking it as the subtitle and placing it
  // second after the main title.
  if (present(book.subtitle)) {
    opf += QStringLiteral("    <dc:title id=\"sub-title\">") + esc(*book.subtitle) +
           QStringLiteral("</dc:title>\n"
                          "    <meta refines=\"#sub-title\" property=\"title-type\">subtitle</meta>\n"
                          "    <meta refines=\"#sub-title\" property=\"display-seq\">2</meta>\n");
  }
  if (present(author)) {
    opf += QStringLiteral("    <dc:creator id=\"creator\">") + esc(*author) +
           QStringLiteral("</dc:creator>\n"
                          "    <meta refines=\"#creator\" property=\"role\" scheme=\"marc:relators\">aut</meta>\n"
                          "    <meta refines=\"#creator\" property=\"display-seq\">1</meta>\n");
  }
  opf += QStringLiteral("    <dc:language>en</dc:language>\n");
  if (present(book.description))
    opf += QStringLiteral("    <dc:description>") + esc(*book.description) + QStringLiteral("</dc:description>\n");
  if (present(book.genre)) opf += QStringLiteral("    <dc:subject>") + esc(*book.genre) + QStringLiteral("</dc:subject>\n");
  if (book.yearPublished) opf += QStringLiteral("    <dc:date>%1</dc:date>\n").arg(*book.yearPublished);
  // Converted to UTC before the Z is appended, because the suffix claims UTC. EPUB 3 wants this
  // form, in whole seconds. The time comes from the caller's clock.
  const QString modified =
      clock.now().toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('Z');
  // The content value must equal the manifest id of the cover picture; older reading systems find
  // the cover this way, EPUB 3 ones by the cover-image property.
  opf += QStringLiteral("    <meta property=\"dcterms:modified\">") + modified +
         QStringLiteral("</meta>\n    <meta name=\"cover\" content=\"cover-img\"/>\n  </metadata>\n  <manifest>\n");
  // Writes one manifest entry. Values go in unescaped, which works because ids, names and types
  // are made in this function and not taken from the book's text. Empty properties are left out.
  const auto item = [](const QString& id, const QString& href, const QString& mediaType, const QString& properties = {}) {
    QString out = QStringLiteral("    <item id=\"%1\" href=\"%2\" media-type=\"%3\"").arg(id, href, mediaType);
    if (!properties.isEmpty()) out += QStringLiteral(" properties=\"%1\"").arg(properties);
    return out + QStringLiteral("/>\n");
  };
  const QString xhtml = QStringLiteral("application/xhtml+xml");
  // The nav property is how a reading system finds the contents; EPUB 3 requires it on exactly one
  // item.
  opf += item(QStringLiteral("nav"), QStringLiteral("nav.xhtml"), xhtml, QStringLiteral("nav"));
  opf += item(QStringLiteral("css"), QStringLiteral("css/styles.css"), QStringLiteral("text/css"));
  if (ornament) opf += item(QStringLiteral("ornament"), *ornament, QStringLiteral("image/png"));
  opf += item(QStringLiteral("cover-img"), QStringLiteral("images/cover.") + cover.extension, cover.mediaType,
              QStringLiteral("cover-image"));
  opf += item(QStringLiteral("cover"), QStringLiteral("cover.xhtml"), xhtml);
  for (std::size_t i = 0; i < matter.front.size(); ++i)
    opf += item(QStringLiteral("fm%1").arg(i), QStringLiteral("front_matter_%1.xhtml").arg(i), xhtml);
  // The prefixes pt, ch, fm and bm keep ids apart where numbers coincide, as in pt01 and ch01.
  for (const NavEntry& entry : nav) opf += item(entry.id, entry.href, xhtml);
  for (std::size_t i = 0; i < matter.back.size(); ++i)
    opf += item(QStringLiteral("bm%1").arg(i), QStringLiteral("back_matter_%1.xhtml").arg(i), xhtml);
  // The spine sets the reading order, and each idref must repeat a manifest id. The contents
  // document is in the manifest only, so it is not a page the reader turns to.
  opf += QStringLiteral("  </manifest>\n  <spine>\n    <itemref idref=\"cover\"/>\n");
  for (std::size_t i = 0; i < matter.front.size(); ++i) opf += QStringLiteral("    <itemref idref=\"fm%1\"/>\n").arg(i);
  for (const NavEntry& entry : nav) opf += QStringLiteral("    <itemref idref=\"%1\"/>\n").arg(entry.id);
  for (std::size_t i = 0; i < matter.back.size(); ++i) opf += QStringLiteral("    <itemref idref=\"bm%1\"/>\n").arg(i);
  opf += QStringLiteral("  </spine>\n</package>\n");
  zip.add(QStringLiteral("OEBPS/content.opf"), opf.toUtf8());

  // A FormatError while finishing and an empty result reach the caller as the same Error message.
  try {
    QByteArray bytes = zip.finish();
    if (bytes.isEmpty()) throw Error(QStringLiteral("Failed to encode EPUB archive."));
    return bytes;
  } catch (const FormatError&) {
    throw Error(QStringLiteral("Failed to encode EPUB archive."));
  }
}

}  // namespace qv

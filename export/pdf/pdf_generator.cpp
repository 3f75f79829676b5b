/*
 * Turns one book into a finished PDF in two stages: a coroutine checks the format and gathers the
 * fonts, then a worker thread lays out the pages. The characters of the book are collected first,
 * so that further fallback fonts are loaded just for those its own faces lack. What the layout
 * reads is moved into a shared Job before the worker starts. There, blocks are built in reading
 * order and handed to a PdfPageFlow, which breaks them into pages on the canvas, while a counter
 * records the characters dropped. An error on the worker travels back in an Outcome and is thrown
 * again to the awaiting caller.
 */
#include "export/pdf/pdf_generator.h"

#include "export/delta_lines.h"
#include "export/format/book_matter_pages.h"
#include "export/format/font_bytes_loader.h"
#include "export/pdf/pdf_canvas.h"
#include "export/pdf/pdf_font_cache.h"
#include "export/pdf/pdf_page_flow.h"
#include "export/pdf/pdf_rich_text.h"
#include "export/pdf/pdf_text_setter.h"
#include "platform/core/errors.h"

#include <QFuture>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <set>
#include <exception>

namespace qv {

namespace pdf_generator {
namespace {

// The order matters: the first file is loaded for every book, the later ones in turn and only
// while some character is still without a font.
const QString symbolFontFiles[] = {QStringLiteral("NotoSansSymbols2-Regular.ttf"), QStringLiteral("NotoSans-Regular.ttf"),
                                   QStringLiteral("DroidSansFallbackFull.ttf")};

// Everything the worker needs, owned by it.
struct Job {
  // An empty name is treated like a missing one on the title page, which then has no "by" line.
  std::optional<QString> authorName;
  Book book;
  std::vector<Chapter> chapters;
  FormatSpec spec;
  std::vector<FrontMatterPage> bookMatterPages;
  bool includeCover = false;
  // Looked up by id when a chapter names its part; the order here has no effect on the pages, and
  // a part that no chapter names gets no page.
  std::vector<BookPart> parts;
  // Used only when the format asks for a custom scene break and the bytes decode as a picture.
  std::optional<QByteArray> ornamentPng;
  PdfGenerator::SceneDeltas sceneDeltas;
  // Printed only when includeCover is set as well; bytes that do not decode give no cover page.
  std::optional<QByteArray> coverImageBytes;
  PdfFontSet fonts;
};

// What the worker hands back: the result when the layout succeeded, otherwise the exception that
// stopped it. Exactly one of the two is set, so the caller looks at the error before it reads the
// result.
struct Outcome {
  std::optional<ProsePdfResult> result;
  std::exception_ptr error;
};

// An empty text counts as missing, so a blank subtitle adds no empty line to a page.
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// Goes through UCS-4 so that a character stored as a surrogate pair is entered as one code point:
// U+1F600 takes two QChars but gives one entry, which is what a font is asked about.
void addCharacters(std::set<char32_t>& out, const QString& text) {
  for (const uint code : text.toUcs4()) out.insert(char32_t(code));
}

// Walks the lines of one rich text and adds the text of each run and of the footnote it may carry,
// since notes are printed too. Characters read before an error stay in the set; at worst they
// cause a font to be loaded that no page needs.
void addContentCharacters(std::set<char32_t>& out, const std::optional<QString>& content) {
  try {
    DeltaLineWalker walker(content);
    while (std::optional<DeltaLine> line = walker.next()) {
      for (const DeltaRun& run : line->runs) {
        addCharacters(out, run.text);
        if (const std::optional<QString> note = deltaFootnote(run)) addCharacters(out, *note);
      }
    }
  } catch (const std::exception&) {
    // Unreadable content is set as no blocks at all.
  }
}

// Every character the book's pages can show, each once.
std::set<char32_t> charactersOf(const std::optional<QString>& authorName, const Book& book,
                                const std::vector<Chapter>& chapters, const FormatSpec& spec,
                                const std::vector<FrontMatterPage>& pages, const std::vector<BookPart>& parts,
                                const PdfGenerator::SceneDeltas& sceneDeltas) {
  std::set<char32_t> out;
  // Besides the book's own words, this covers what the layout writes itself: "by" before the
  // author, the digits and roman numerals of numbering, the full stop after a note's number and
  // the heading "Notes". Text added to the layout later belongs here too, or no fallback font is
  // looked for on its behalf.
  addCharacters(out, book.title + book.subtitle.value_or(QString()) + authorName.value_or(QString()) +
                         QStringLiteral("by 0123456789ivxlcdm. Notes") + spec.sceneBreakText());
  for (const Chapter& chapter : chapters) {
    // Headings may be set in capitals, and a font can have a small letter without its capital, so
    // both forms are collected: "é" also brings in "É".
    addCharacters(out, chapter.title + chapter.title.toUpper());
  }
  for (const BookPart& part : parts) addCharacters(out, part.title + part.subtitle.value_or(QString()));
  for (const FrontMatterPage& page : pages) addContentCharacters(out, page.content);
  for (const auto& [id, content] : sceneDeltas) addContentCharacters(out, content);
  return out;
}

// Takes its own copy, so the job's lists keep their order. The sort is stable: items with equal
// sortOrder stay in the order they were given, and the same book comes out the same way each time.
template <class T>
std::vector<T> sortedBySortOrder(std::vector<T> items) {
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.sortOrder < b.sortOrder; });
  return items;
}

// A format that would leave no room for text, or whose sizes are no usable numbers, is refused before
// any page is laid out: laying it out would never end or fill endless pages.
void checkFormat(const FormatSpec& spec) {
  // Infinity fails the first test; zero, negative numbers and NaN fail the second or the first.
  const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
  if (!positive(spec.baseFontSizePt))
    throw Error(QStringLiteral("The text size of the format must be a number above zero."));
  if (!positive(spec.lineHeight)) throw Error(QStringLiteral("The line height of the format must be a number above zero."));
  // The format's margins are used only for mirrored pages. Otherwise layOut takes the default
  // PdfMargins, so there is nothing further to check here.
  if (!spec.mirrorMargins) return;
  for (const double margin : {spec.marginTopPt, spec.marginBottomPt, spec.marginInsidePt, spec.marginOutsidePt}) {
    if (!std::isfinite(margin) || margin < 0)
      throw Error(QStringLiteral("The margins of the format must be numbers of zero or more."));
  }
  const QSizeF page = trimSizePageFormat(spec.trimSize);
  // Equality is refused as well, because it leaves a column of no width: on a page 360 points
  // wide, margins of 200 and 160 add up to 360 and throw.
  if (spec.marginInsidePt + spec.marginOutsidePt >= page.width() ||
      spec.marginTopPt + spec.marginBottomPt >= page.height()) {
    throw Error(QStringLiteral("The margins leave no room for text on a page of %1 by %2 points.")
                    .arg(page.width())
                    .arg(page.height()));
  }
}

// Center leaves the switch and shares the final return, which also gives any value outside the
// enum a usable alignment.
Qt::Alignment headingAlignment(HeadingAlign align) {
  switch (align) {
    case HeadingAlign::left:
      return Qt::AlignLeft;
    case HeadingAlign::right:
      return Qt::AlignRight;
    case HeadingAlign::center:
      break;
  }
  return Qt::AlignHCenter;
}

// The characters a PDF cannot hold (Unicode noncharacters, which stand for nothing) are left out where
// the text is set. They are counted here once per block as the book gives it, not per line or page
// drawn, with the place of the first one, so the author can be told what is missing and where.
class LeftOutCharacters {
 public:
  // Runs the spans and the drop cap's capital through the same filter only for its count; the
  // filtered text is thrown away and the block stays as it is. The place is kept only while the
  // total is still zero: two characters dropped on the title page and one later in a chapter give
  // a count of 3 with the title page as the first place.
  void count(const PdfBlock& block, const QString& place) {
    int dropped = 0;
    for (const PdfSpan& span : block.spans) withoutNoncharacters(span.text, &dropped);
    if (block.dropCap) withoutNoncharacters(block.dropCap->capital, &dropped);
    if (dropped > 0 && m_count == 0) m_firstPlace = place;
    m_count += dropped;
  }

  QStringList notes() const {
    if (m_count == 0) return {};
    if (m_count == 1)
      return {QStringLiteral("1 character that cannot be printed was left out, in %1.").arg(m_firstPlace)};
    // The place is filled in last because it can contain a title from the book: a "%1" in that
    // title would otherwise be taken for a marker by the next arg() call.
    return {QStringLiteral("%1 characters that cannot be printed were left out, the first in %2.")
                .arg(m_count)
                .arg(m_firstPlace)};
  }

 private:
  int m_count = 0;
  QString m_firstPlace;
};

// A title as a message names it: in quotation marks, without what cannot be shown.
QString quoted(const QString& text) {
  return QStringLiteral("\u201C") + withoutNoncharacters(text) + QStringLiteral("\u201D");
}

// One centred line of text for the title page and the part pages, with a gap above to set it off
// from the line before.
PdfBlock centred(const QString& text, PdfFace face, double sizePt, double spaceAbovePt = 0) {
  PdfBlock block = PdfBlock::paragraph({PdfSpan{text, face, sizePt}}, Qt::AlignHCenter);
  block.spaceAbovePt = spaceAbovePt;
  return block;
}

// Builds the whole document in printing order: cover, title page, front matter, chapters with
// their part pages, back matter. It runs on the worker thread and reports failure by throwing. The
// order of the calls is the order of the pages, since the flow only ever appends.
ProsePdfResult layOut(Job& job) {
  const FormatSpec& spec = job.spec;
  const double size = spec.baseFontSizePt;
  PdfTextSetter setter(job.fonts);
  PdfCanvas canvas(PdfDocumentInfo{job.book.title, job.authorName.value_or(QString())});
  const QSizeF page = trimSizePageFormat(spec.trimSize);
  // This choice has to agree with checkFormat, which looks at the format's margins only when they
  // are mirrored.
  const PdfMargins margins = spec.mirrorMargins ? PdfMargins{spec.marginTopPt, spec.marginBottomPt,
                                                             spec.marginInsidePt, spec.marginOutsidePt, true}
                                                : PdfMargins{};
  PdfPageFlow flow(canvas, setter, page, PdfPageNumbering(spec.pageNumbersEnabled, spec.frontMatterRomanNumerals),
                   PdfFooterStyle{spec.pageNumberPosition == PageNumberPosition::footerOuter});
  const Qt::Alignment bodyAlignment = spec.textAlign == FormatTextAlign::justify ? Qt::AlignJustify : Qt::AlignLeft;
  const PdfRichTextStyle matterStyle{bodyAlignment, size, spec.lineHeight, std::nullopt};

  if (job.includeCover && job.coverImageBytes) {
    const QImage cover = QImage::fromData(*job.coverImageBytes);
    if (!cover.isNull()) flow.coverPage(cover);
  }

  LeftOutCharacters leftOut;
  // Each block goes to the flow through here, counted under the place it belongs to.
  QString place;
  const auto add = [&](const PdfBlock& block) {
    // The place is read at this moment, so it must be set before the first block of each page or
    // section is added; otherwise a dropped character is reported under the previous one.
    leftOut.count(block, place);
    flow.add(block);
  };
  const auto centredPage = [&](PdfPageRole role, const PdfMargins& pageMargins, const std::vector<PdfBlock>& blocks) {
    for (const PdfBlock& block : blocks) leftOut.count(block, place);
    flow.centredPage(role, pageMargins, blocks);
  };

  std::vector<PdfBlock> title{centred(job.book.title, PdfFace::heading, 28)};
  if (present(job.book.subtitle)) title.push_back(centred(*job.book.subtitle, PdfFace::italic, 16, 12));
  if (present(job.authorName)) title.push_back(centred(QStringLiteral("by ") + *job.authorName, PdfFace::regular, 14, 32));
  place = QStringLiteral("the title page");
  centredPage(PdfPageRole::title, PdfMargins{}, title);

  // The notes of a chapter or a matter page, numbered, under a short rule at its end.
  const auto addNotes = [&](const QStringList& footnotes) {
    // Without notes nothing is added, so no rule or heading stands alone at the end of a chapter.
    if (footnotes.isEmpty()) return;
    add(PdfBlock::space(20));
    PdfBlock rule;
    rule.kind = PdfBlock::Kind::rule;
    rule.heightPt = 16;
    rule.ruleEndInsetPt = 200;
    rule.ruleWidthPt = 0.5;
    add(rule);
    add(PdfBlock::paragraph({PdfSpan{QStringLiteral("Notes"), PdfFace::heading, 12}}, Qt::AlignLeft));
    add(PdfBlock::space(6));
    // Numbers start at 1 for each call, and each call gets the list of one chapter or one matter
    // page: the first note reads "1. " followed by its text.
    for (qsizetype n = 0; n < footnotes.size(); ++n) {
      add(PdfBlock::paragraph(
          {PdfSpan{QString::number(n + 1) + QStringLiteral(". ") + footnotes[n], PdfFace::regular, 10}},
          Qt::AlignLeft, 3));
    }
  };
  const BookMatterPageSections matter = splitBookMatterPages(job.bookMatterPages);
  const auto matterSection = [&](const FrontMatterPage& matterPage, PdfPageRole role) {
    flow.beginSection(role, margins);
    if (present(matterPage.title))
      place = QStringLiteral("the page ") + quoted(*matterPage.title);
    else
      place = role == PdfPageRole::backMatter ? QStringLiteral("the back matter") : QStringLiteral("the front matter");
    QStringList footnotes;
    for (const PdfBlock& block : PdfRichText::blocks(matterPage.content, matterStyle, &footnotes)) add(block);
    addNotes(footnotes);
  };
  // A book printed on facing pages (mirrored margins) opens its front matter, its parts and its
  // chapters on right-hand pages, so odd numbers fall on the right as a printer expects.
  const bool facingPages = spec.mirrorMargins;
  for (std::size_t i = 0; i < matter.front.size(); ++i) {
    // Only the first front matter page is forced to the right; the others simply follow on the
    // next page. With a cover as page 1 and the title as page 2, it lands on page 3 at once;
    // without a cover the title is page 1, and a blank page 2 comes between.
    if (i == 0 && facingPages) flow.toRightHandPage();
    matterSection(matter.front[i], PdfPageRole::frontMatter);
  }

  // The scene break: the picture when the style asks for one and one was given, else the text.
  PdfBlock sceneBreak;
  QImage ornament;
  if (spec.sceneBreakStyle == SceneBreakStyle::custom && job.ornamentPng) ornament = QImage::fromData(*job.ornamentPng);
  // A null picture means none was asked for, none was given or its bytes did not decode; all three
  // end in the text break.
  if (!ornament.isNull()) {
    sceneBreak.kind = PdfBlock::Kind::image;
    sceneBreak.image = ornament;
    // The height follows the text size: with 10 point text the picture gets a box 16 points high.
    sceneBreak.heightPt = 1.6 * size;
  } else {
    PdfSpan glyphs{spec.sceneBreakText(), PdfFace::regular, 12};
    glyphs.symbolFallback = true;
    sceneBreak = PdfBlock::paragraph({glyphs}, Qt::AlignHCenter);
  }

  std::optional<std::int64_t> dropCapLines;
  // Keeps the height of the capital within 1 to 10 lines: 0 becomes 1 and 25 becomes 10. With drop
  // caps off the value stays empty and no scene asks for one.
  if (spec.dropCapEnabled) dropCapLines = std::clamp<std::int64_t>(spec.dropCapLines, 1, 10);
  std::optional<Uuid> previousPart;
  for (const Chapter& chapter : sortedBySortOrder(job.chapters)) {
    // A part page is printed when a chapter's part differs from that of the chapter before it, in
    // sorted order. Chapters of parts A, A, none, A therefore print the page of A twice, before
    // the first and the last of them. An id that matches no part prints no page, and the chapter
    // follows as usual.
    if (chapter.partId != previousPart && chapter.partId) {
      const auto part = std::find_if(job.parts.begin(), job.parts.end(),
                                     [&](const BookPart& p) { return p.id == *chapter.partId; });
      if (part != job.parts.end()) {
        std::vector<PdfBlock> blocks{centred(part->title, PdfFace::heading, 26)};
        if (present(part->subtitle)) blocks.push_back(centred(*part->subtitle, PdfFace::italic, 15, 12));
        if (facingPages) flow.toRightHandPage();
        place = QStringLiteral("the part ") + quoted(part->title);
        centredPage(PdfPageRole::part, margins, blocks);
      }
    }
    previousPart = chapter.partId;

    PdfPageFlow::HeaderText header;
    if (spec.runningHeaderEnabled && spec.runningHeaderContent != RunningHeaderContent::none) {
      // The function captures copies because the flow keeps it and calls it for each new page of
      // the chapter. The chapter's opening page gets no header; after that, the book's title goes
      // on odd pages and the author on even ones, or the title again when there is no author.
      header = [content = spec.runningHeaderContent, bookTitle = job.book.title, author = job.authorName,
                chapterTitle = chapter.title](int documentPage, bool first) -> QString {
        if (first) return {};
        if (content == RunningHeaderContent::chapter) return chapterTitle;
        return documentPage % 2 == 1 ? bookTitle : author.value_or(bookTitle);
      };
    }
    if (facingPages) flow.toRightHandPage();
    try {
      flow.beginSection(PdfPageRole::chapter, margins, header);
      place = QStringLiteral("the chapter ") + quoted(chapter.title);
      const QString chapterTitle =
          spec.chapterHeadingStyle == ChapterHeadingStyle::plain ? chapter.title : chapter.title.toUpper();
      PdfBlock heading = PdfBlock::paragraph({PdfSpan{chapterTitle, PdfFace::heading, 20}},
                                             headingAlignment(spec.chapterHeadingAlign), 28);
      if (spec.chapterHeadingStyle == ChapterHeadingStyle::uppercase) heading.letterSpacingPt = 1.5;
      add(heading);

      QStringList footnotes;
      // A chapter without a scene list is still printed, with its heading alone.
      const std::vector<Scene> scenes = chapter.scenes ? sortedBySortOrder(*chapter.scenes) : std::vector<Scene>();
      for (std::size_t i = 0; i < scenes.size(); ++i) {
        // Breaks stand between scenes only: three scenes give two breaks, and none comes before
        // the first or after the last.
        if (i > 0) {
          add(PdfBlock::space(14));
          add(sceneBreak);
          add(PdfBlock::space(14));
        }
        const auto text = job.sceneDeltas.find(scenes[i].id);
        // A scene with no entry is treated like one whose content is empty: it adds no text of its
        // own, but the break before it is still printed.
        const std::optional<QString> content = text == job.sceneDeltas.end() ? std::nullopt : text->second;
        PdfRichTextStyle style = matterStyle;
        // Only the chapter's opening scene gets the drop cap; the style is copied for each scene
        // so that this does not carry over to the next.
        if (i == 0) style.dropCapLines = dropCapLines;
        for (const PdfBlock& block : PdfRichText::blocks(content, style, &footnotes)) add(block);
      }
      addNotes(footnotes);
    } catch (const PdfUndrawableCharacter& e) {
      const char32_t code = e.code();
      // Rewrites the error so that the author learns which chapter to look in. The code point is
      // shown in capitals with at least four hex digits: 0xE9 becomes U+00E9. All three values go
      // into one arg() call, so a percent sign in the chapter's title is not taken for a marker.
      throw Error(QStringLiteral("The character \u201C%1\u201D (U+%2) in the chapter \u201C%3\u201D cannot be drawn "
                                 "with the book's fonts.")
                      .arg(QString::fromUcs4(&code, 1),
                           QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'), chapter.title));
    }
  }

  for (const FrontMatterPage& matterPage : matter.back) matterSection(matterPage, PdfPageRole::backMatter);

  // Taken before finish() closes the document, and it includes the cover and the blank pages.
  const int pages = canvas.pageCount();
  return ProsePdfResult{canvas.finish(), pages, leftOut.notes()};
}

}  // namespace
}  // namespace pdf_generator

// Checks the format, loads the fonts, then hands the layout to a worker and waits. The parameters
// are taken by value because the coroutine is suspended while fonts load, and references to the
// caller's objects might not last that long.
QCoro::Task<ProsePdfResult> PdfGenerator::generateResult(std::shared_ptr<FontBytesLoader> fonts,
                                                         std::optional<QString> authorName, Book book,
                                                         std::vector<Chapter> chapters, FormatSpec spec,
                                                         std::vector<FrontMatterPage> bookMatterPages,
                                                         bool includeCover, std::vector<BookPart> parts,
                                                         std::optional<QByteArray> ornamentPng,
                                                         SceneDeltas sceneDeltas,
                                                         std::optional<QByteArray> coverImageBytes) {
  using namespace pdf_generator;
  // Comes first, so a format that cannot work is refused before any font is loaded.
  checkFormat(spec);
  auto job = std::make_shared<Job>();
  PdfFontSet& set = job->fonts;
  set.regular = co_await PdfFontCache::font(fonts, spec.bodyFont.regularFile);
  set.bold = co_await PdfFontCache::font(fonts, spec.bodyFont.boldFile);
  set.italic = co_await PdfFontCache::font(fonts, spec.bodyFont.italicFile);
  set.boldItalic = co_await PdfFontCache::font(fonts, spec.bodyFont.boldItalicFile);
  set.heading = co_await PdfFontCache::font(fonts, spec.headingFont.boldFile);
  // The heading font serves for drop caps unless the format turns them on and names a font of
  // their own.
  set.dropCap = set.heading;
  if (spec.dropCapEnabled && spec.dropCapFont) set.dropCap = co_await PdfFontCache::font(fonts, spec.dropCapFont->boldFile);
  // The symbol font always; the two behind it only when the book has characters that the book's fonts
  // and the fonts loaded so far cannot draw. Each character the book holds is asked about once.
  set.symbols.push_back(co_await PdfFontCache::font(fonts, symbolFontFiles[0]));
  set.fallBackEverywhere = true;
  std::vector<char32_t> lacking;
  for (const char32_t code : charactersOf(authorName, book, chapters, spec, bookMatterPages, parts, sceneDeltas)) {
    // White space leaves no mark and noncharacters are dropped from the text, so neither should
    // cause a font to be loaded.
    if (QChar::isSpace(code) || QChar::isNonCharacter(code)) continue;
    const PdfFont* faces[] = {set.regular.get(), set.bold.get(), set.italic.get(), set.boldItalic.get(),
                              set.heading.get(), set.dropCap.get()};
    // One face without the character is enough, because the text may use it in any of them: a
    // letter that the regular face has but the heading face lacks still needs a fallback for
    // titles.
    if (std::any_of(std::begin(faces), std::end(faces), [code](const PdfFont* f) { return !f->supportsCharacter(code); }))
      lacking.push_back(code);
  }
  for (std::size_t next = 1; next < std::size(symbolFontFiles); ++next) {
    // Drops what the fonts loaded so far can draw before deciding on the next file, so a book that
    // needs nothing more stops here without loading it.
    std::erase_if(lacking, [&](char32_t code) {
      return std::any_of(set.symbols.begin(), set.symbols.end(), [code](const auto& f) { return f->supportsCharacter(code); });
    });
    if (lacking.empty()) break;
    set.symbols.push_back(co_await PdfFontCache::font(fonts, symbolFontFiles[next]));
  }
  // What the bundled fonts cannot draw comes from the installed fonts that can, one font per script
  // as a rule: each loaded font settles every character it has.
  const auto drawnBy = [&set](char32_t code) {
    return std::any_of(set.symbols.begin(), set.symbols.end(), [code](const auto& f) { return f->supportsCharacter(code); });
  };
  // The loop above tests before it loads, so the last font it added has not been asked yet.
  std::erase_if(lacking, drawnBy);
  while (!lacking.empty()) {
    const char32_t code = lacking.front();
    // Removed before the search, so the list gets shorter on every pass and the loop ends even
    // when no installed font has the character.
    lacking.erase(lacking.begin());
    QCoro::Task<std::shared_ptr<const PdfFont>> finding = PdfFontCache::systemFontFor(code);
    std::shared_ptr<const PdfFont> system = co_await std::move(finding);
    if (!system) continue;  // the setting names it when it is met
    set.symbols.push_back(std::move(system));
    std::erase_if(lacking, drawnBy);
  }

  // The parameters are moved only now, because the font names and the character scan above still
  // read them; below this point they are no longer usable.
  job->authorName = std::move(authorName);
  job->book = std::move(book);
  job->chapters = std::move(chapters);
  job->spec = std::move(spec);
  job->bookMatterPages = std::move(bookMatterPages);
  job->includeCover = includeCover;
  job->parts = std::move(parts);
  job->ornamentPng = std::move(ornamentPng);
  job->sceneDeltas = std::move(sceneDeltas);
  job->coverImageBytes = std::move(coverImageBytes);
  // The lambda holds its own share of the job, which keeps the data alive for as long as the
  // worker runs. Exceptions are caught and carried as a value, so the caller gets the original one
  // with its type.
  QFuture<Outcome> running = QtConcurrent::run([job]() -> Outcome {
    try {
      return {layOut(*job), {}};
    } catch (...) {
      return {std::nullopt, std::current_exception()};
    }
  });
  Outcome outcome = co_await running;
  if (outcome.error) std::rethrow_exception(outcome.error);
  co_return std::move(*outcome.result);
}

}  // namespace qv

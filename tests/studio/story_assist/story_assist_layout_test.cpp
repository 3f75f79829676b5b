// Story Assist's pure parts: the script reader and its fingerprint, the proposal values, the layout
// rules for comics and picture books, the provider's runs and the records accepted pages become.

#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "client/protocol/definitions/picture_book_page.h"
#include "client/protocol/definitions/picture_book_page_element.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/state/container.h"
#include "studio/services/story_assist/layout_suggestion_engine.h"
#include "studio/services/story_assist/story_assist_accept.h"
#include "studio/services/story_assist/story_assist_provider.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using Span = SourceSpan;

// Runs short scripts through the parser and the layout engine, checks the beats, pages, panels and
// frames that come out, then passes the pages to the accept step and reads back the JSON in the
// records. Engine tests take their beats from beat(), which leaves the source span empty unless
// one is given, or from the parser where page and panel markers matter. The provider test follows
// a single state container through generate, re-run and failure, so its steps depend on their
// order. The other tests share nothing but the constant page size.
StoryBeatInput beat(const char* kind, const char* text, std::optional<QString> speaker = std::nullopt, Span span = {}) {
  return StoryBeatInput{QString::fromLatin1(kind), std::move(speaker), QString::fromUtf8(text), span};
}

// The margin is 36/576 = 0.0625 of each side, which leaves 1 - 2 * 0.0625 = 0.875. Both fractions
// are exact in binary, so rectangles built from this page can be compared without a tolerance.
const PageSizeMetrics kSquare{576, 576, 36};

// Each row gives a raw line and the beat expected from it. A speaker may hold ASCII letters,
// digits, spaces and marks such as . ' - + _, while a comma, an accented letter or a curly
// apostrophe before the colon leaves the whole line as narration. The first colon splits, so
// "Time: 10:30 sharp" keeps its second colon in the text. A prefix with nothing after it, such as
// "Hero:" or "//", stays narration, prefix included.
TEST(StoryBeatParser, ReadsEachLineFormInOrder) {
  const struct {
    const char* line;
    const char* kind;
    const char* text;
    std::optional<QString> speaker;
  } cases[] = {
      {"// Wide shot of the harbour", "illustration_note", "Wide shot of the harbour", std::nullopt},
      {"#Close-up", "illustration_note", "Close-up", std::nullopt},
      {"//", "narration", "//", std::nullopt},
      {"#", "narration", "#", std::nullopt},
      {"Hero: We have to go back!", "dialogue", "We have to go back!", "Hero"},
      {"The King's Guard No. 2: Halt!", "dialogue", "Halt!", "The King's Guard No. 2"},
      {"Time: 10:30 sharp", "dialogue", "10:30 sharp", "Time"},
      {"It was late: the moon rose.", "dialogue", "the moon rose.", "It was late"},
      {"Se\u00F1or: Hola", "narration", "Se\u00F1or: Hola", std::nullopt},
      {"Well, then: go", "narration", "Well, then: go", std::nullopt},
      {"The King\u2019s Guard: Halt!", "narration", "The King\u2019s Guard: Halt!", std::nullopt},
      {"Hero:", "narration", "Hero:", std::nullopt},
      {"[PAGE2]", "narration", "[PAGE2]", std::nullopt},
      {"[ PAGE 2 ]", "narration", "[ PAGE 2 ]", std::nullopt},
      {"  A-1 +x_y: spaced out  ", "dialogue", "spaced out", "A-1 +x_y"},
      // Scripts mark captions and sounds like speakers; they are lettered, not spoken.
      {"CAPTION: Dusk, the night of the storm.", "narration", "Dusk, the night of the storm.", std::nullopt},
      {"caption:Later", "narration", "Later", std::nullopt},
      {"SFX: KRAKOOM", "sound_effect", "KRAKOOM", std::nullopt},
      {"Captain: Hold fast!", "dialogue", "Hold fast!", "Captain"},
      {"SFX:", "narration", "SFX:", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto beats = StoryBeatParser::parseFreeformText(QString::fromUtf8(c.line));
    // The size is asserted, not just expected, because the reads of element 0 below need it. The
    // streamed line names the row that failed.
    ASSERT_EQ(beats.size(), 1u) << c.line;
    EXPECT_EQ(beats[0].kind, c.kind) << c.line;
    EXPECT_EQ(beats[0].text, QString::fromUtf8(c.text)) << c.line;
    EXPECT_EQ(beats[0].speaker, c.speaker) << c.line;
  }
}

// Markers yield no beat of their own; they set the position that later lines carry. A page marker
// also clears the panel, so "Under the page" has page 2 and no panel although [panel 4] came
// earlier. Letter case, outer spaces and leading zeros do not matter: "[PAGE 02]" reads as page 2.
TEST(StoryBeatParser, KeepsPageAndPanelMarkersAsSpans) {
  const QString text = QStringLiteral(
      "Before anything\r\n[panel 4]\nLoose panel\n[PAGE 02]\r\nUnder the page\n  [Panel 1]  \nFirst panel\n\n\n[PAGE 3]\nNo panel");
  const auto beats = StoryBeatParser::parseFreeformText(text);
  ASSERT_EQ(beats.size(), 5u);
  EXPECT_EQ(beats[0].span, (Span{}));
  EXPECT_EQ(beats[0].text, "Before anything");  // the carriage return is trimmed
  EXPECT_EQ(beats[1].span, (Span{std::nullopt, 4}));
  EXPECT_EQ(beats[2].span, (Span{2, std::nullopt}));
  EXPECT_EQ(beats[3].span, (Span{2, 1}));
  EXPECT_EQ(beats[4].span, (Span{3, std::nullopt}));

  EXPECT_TRUE(StoryBeatParser::parseFreeformText({}).empty());
  EXPECT_TRUE(StoryBeatParser::parseFreeformText(QStringLiteral("\n  \n[PAGE 1]\n[PANEL 2]\n")).empty());
  // A carriage return alone does not end a line, so this is one beat, not two.
  EXPECT_EQ(StoryBeatParser::parseFreeformText(QStringLiteral("one\rtwo")).size(), 1u);
  // Marker numbers must fit a signed 64-bit integer. The largest, 9223372036854775807, is accepted
  // below, and one more throws instead of wrapping round or falling back to narration.
  EXPECT_THROW(StoryBeatParser::parseFreeformText(QStringLiteral("[PAGE 99999999999999999999]")), FormatError);
  EXPECT_THROW(StoryBeatParser::parseFreeformText(QStringLiteral("[PANEL 9223372036854775808]")), FormatError);
  EXPECT_EQ(StoryBeatParser::parseFreeformText(QStringLiteral("[PAGE 9223372036854775807]\nx"))[0].span.page,
            9223372036854775807LL);

  // A missing half is left out of the JSON, and a span with neither half gives no JSON at all, not
  // an empty object.
  EXPECT_EQ(Span{}.toJson(), std::nullopt);
  EXPECT_EQ((Span{2, std::nullopt}).toJson(), "{\"page\":2}");
  EXPECT_EQ((Span{std::nullopt, 3}).toJson(), "{\"panel\":3}");
  EXPECT_EQ((Span{2, 3}).toJson(), "{\"page\":2,\"panel\":3}");
}

TEST(StoryBeatParser, FingerprintsTheTextExactly) {
  const QString digest = StorySourceModel::computeContentDigest(QStringLiteral("abc"));
  // The standard SHA-256 digest of the three bytes "abc" in lower-case hex. A fixed value pins the
  // algorithm and the spelling, which comparing two computed digests could not do.
  EXPECT_EQ(digest, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(StorySourceModel::computeContentDigest(QStringLiteral("a\nb")), StorySourceModel::computeContentDigest(QStringLiteral("a\nb")));
  // A trailing space or another line ending changes the digest even though the parser trims both
  // and would return the same beats. Re-runs depend on this: such an edit counts as a changed
  // source.
  EXPECT_NE(StorySourceModel::computeContentDigest(QStringLiteral("a\nb ")), StorySourceModel::computeContentDigest(QStringLiteral("a\nb")));
  EXPECT_NE(StorySourceModel::computeContentDigest(QStringLiteral("a\r\nb")), StorySourceModel::computeContentDigest(QStringLiteral("a\nb")));
  // 32 bytes are 64 hex digits, whatever the length of the text or the characters in it.
  EXPECT_EQ(StorySourceModel::computeContentDigest(QStringLiteral("\u00E9")).size(), 64);
}

TEST(LayoutProposal, ComparesDeeplyAndClampsTheSafeArea) {
  ProposalElement a;
  a.id = QStringLiteral("x");
  a.payload.insert(QStringLiteral("speaker"), QStringLiteral("Hero"));
  a.payload.insert(QStringLiteral("note"), QVariantMap{{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}});
  ProposalElement b = a;
  b.payload.clear();
  // The entries go in the other way round from a, at the top level and in the nested map, so
  // equality and hash have to depend on content alone. Equal values must hash alike or hashed
  // containers would miss them.
  b.payload.insert(QStringLiteral("note"), QVariantMap{{QStringLiteral("a"), 2}, {QStringLiteral("b"), 1}});
  b.payload.insert(QStringLiteral("speaker"), QStringLiteral("Hero"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  b.payload.insert(QStringLiteral("speaker"), QStringLiteral("Other"));
  EXPECT_NE(a, b);

  EXPECT_EQ(kSquare.safeArea(), (NormalizedRect{0.0625, 0.0625, 0.875, 0.875}));
  // The side margin would be 60/100 = 0.6, more than half the page, so it is held at 0.49 and 1 -
  // 0.98 = 0.02 of the width remains. The top margin, 60/200 = 0.3, is below that limit and stays
  // as it is.
  const NormalizedRect wide = PageSizeMetrics{100, 200, 60}.safeArea();
  EXPECT_DOUBLE_EQ(wide.x, 0.49);
  EXPECT_NEAR(wide.width, 0.02, 1e-12);
  EXPECT_DOUBLE_EQ(wide.y, 0.3);
  EXPECT_EQ((PageSizeMetrics{100, 100, 0}).safeArea(), (NormalizedRect{0, 0, 1, 1}));
  EXPECT_EQ(LayoutProposal{}, LayoutProposal{});
}

TEST(LayoutSuggestionEngine, CutsComicsIntoPagesAndPanels) {
  // Eight plain lines: one page, six panels, the last three lines merged.
  std::vector<StoryBeatInput> eight;
  // These beats carry no panel number, so each one asks for a panel of its own. beat() copies the
  // characters into a QString, so the temporary byte array need not outlive the call.
  for (int i = 1; i <= 8; ++i) eight.push_back(beat("narration", QByteArray::number(i).constData()));
  const LayoutProposal merged = LayoutSuggestionEngine::suggestForComic(eight, kSquare, QStringLiteral("leftToRight"));
  ASSERT_EQ(merged.pages.size(), 1u);
  EXPECT_EQ(merged.warnings, QStringList{QStringLiteral(
                                 "Page 1 has 8 panels; only 6 fit on a comic page. Extra panels were merged into the last panel.")});
  ASSERT_EQ(merged.pages[0].panels.size(), 6u);
  const ProposalPanel& sixth = merged.pages[0].panels[5];
  ASSERT_EQ(sixth.elements.size(), 4u);
  EXPECT_EQ(sixth.elements[1].text, "6");
  EXPECT_EQ(sixth.elements[3].text, "8");
  // This is the last cell of a grid of two columns and three rows with margins and gutters of
  // 0.03. Its x is 0.03 + 0.455 + 0.03 = 0.515, and its y is 0.03 + 2 * (0.2933 + 0.03) = 0.677 to
  // three places.
  EXPECT_EQ(sixth.frame, (NormalizedRect{0.515, 0.677, 0.455, 0.293}));

  const auto beats = StoryBeatParser::parseFreeformText(QStringLiteral(
      "[PAGE 1]\nA: one\n[PAGE 2]\n[PANEL 1]\n// harbour\n// at dusk\nB: hi\nC: there\nD: again\nE: fourth\n"
      "Narrator\n[PANEL 2]\nx\n[PANEL 1]\ny\n[PAGE 2]\nsame page\n[PAGE 1]\nback again"));
  const LayoutProposal p = LayoutSuggestionEngine::suggestForComic(beats, kSquare, QStringLiteral("leftToRight"));
  // A page ends where the page number changes; beats are not gathered by number. The script runs
  // 1, 2, 1, so the closing [PAGE 1] opens a third page instead of adding to the first.
  ASSERT_EQ(p.pages.size(), 3u);
  EXPECT_EQ(p.pages[1].pageNumber, 2);
  ASSERT_EQ(p.pages[1].panels.size(), 3u);  // markers 1, 2, 1 give three panels; the repeated page continues
  const ProposalPanel& first = p.pages[1].panels[0];
  EXPECT_EQ(first.id, "panel-2-0");
  ASSERT_EQ(first.elements.size(), 6u);
  EXPECT_EQ(first.elements[0].id, "art-2-0");
  EXPECT_EQ(first.elements[0].payload.value(QStringLiteral("note")).toString(), "harbour at dusk");
  EXPECT_TRUE(first.elements[0].isPlaceholder);
  // Five texts: slots 0, 1, 2 then round again; the fourth and fifth read with their slot.
  QStringList order;
  for (const ProposalElement& e : first.elements) order << e.id;
  // Text i takes slot i mod 3 but keeps i in its id. Reading slot by slot after the art gives 0
  // and 3, then 1 and 4, then 2. "Narrator" has no colon, so text 4 is narration and becomes a
  // caption among the balloons.
  EXPECT_EQ(order, (QStringList{"art-2-0", "balloon-2-0-0", "balloon-2-0-3", "balloon-2-0-1", "caption-2-0-4", "balloon-2-0-2"}));
  EXPECT_EQ(first.elements[1].frame, first.elements[2].frame);
  EXPECT_EQ(first.elements[1].payload.value(QStringLiteral("speaker")).toString(), "B");
  EXPECT_EQ(first.elements[1].sourceRef, (ProposalSourceRef{"dialogue", "hi", 2, 1}));
  const NormalizedRect f = first.frame;
  // Proposal frames are fractions of the page, so a slot is scaled by the frame of its panel.
  // Slots are inset by 6% and share the remaining 88% of the height in thirds, which starts slot 1
  // at 0.06 + 0.88/3, about 0.353 of the way down the panel.
  const NormalizedRect slot1 = first.elements[3].frame;
  EXPECT_NEAR(slot1.x, f.x + 0.06 * f.width, 1e-12);
  EXPECT_NEAR(slot1.y, f.y + 0.06 * f.height + 0.88 * f.height / 3, 1e-12);
  EXPECT_NEAR(slot1.width, 0.88 * f.width, 1e-12);
  EXPECT_EQ(p.pages[1].panels[2].elements[1].text, "y");
  // The second [PAGE 2] cleared the panel number without changing the page, so this line joins the
  // panel that was open instead of starting a fourth.
  EXPECT_EQ(p.pages[1].panels[2].elements[2].text, "same page");

  // Right to left: the first of two groups takes the right-hand column.
  const auto two = StoryBeatParser::parseFreeformText(QStringLiteral("[PANEL 1]\na\n[PANEL 2]\nb"));
  const LayoutProposal rtl = LayoutSuggestionEngine::suggestForComic(two, kSquare, QStringLiteral("rightToLeft"));
  EXPECT_DOUBLE_EQ(rtl.pages[0].panels[0].frame.x, 0.515);
  // A direction the engine does not know is laid out from left to right.
  EXPECT_DOUBLE_EQ(LayoutSuggestionEngine::suggestForComic(two, kSquare, QStringLiteral("other")).pages[0].panels[0].frame.x, 0.03);

  // Ids are built from positions in the layout, so running the same beats again has to give an
  // equal proposal.
  EXPECT_EQ(LayoutSuggestionEngine::suggestForComic(beats, kSquare, QStringLiteral("leftToRight")), p);
  EXPECT_TRUE(LayoutSuggestionEngine::suggestForComic({}, kSquare, QStringLiteral("leftToRight")).pages.empty());
  const auto notes = StoryBeatParser::parseFreeformText(QStringLiteral("[PANEL 1]\n// only art"));
  const auto onlyArt = LayoutSuggestionEngine::suggestForComic(notes, kSquare, {});
  // A panel with notes and no text holds its placeholder alone.
  ASSERT_EQ(onlyArt.pages[0].panels[0].elements.size(), 1u);
  EXPECT_EQ(onlyArt.artPlaceholderCount(), 1);
}

TEST(LayoutSuggestionEngine, PacksPictureBooksByTextWeight) {
  std::vector<StoryBeatInput> six;
  for (int i = 0; i < 6; ++i) six.push_back(beat("narration", "Short line."));
  const LayoutProposal packed = LayoutSuggestionEngine::suggestForPictureBook(six, kSquare);
  ASSERT_EQ(packed.pages.size(), 2u);
  // Five short lines fill a page and the sixth moves to the next. The five share the safe area in
  // equal strips of 0.875/5 = 0.175, so the last one starts at 0.0625 + 0.7 = 0.7625.
  EXPECT_EQ(packed.pages[0].elements.size(), 5u);
  EXPECT_EQ(packed.pages[1].elements.size(), 1u);
  EXPECT_EQ(packed.pages[1].elements[0].id, "txt-2-0");
  const NormalizedRect top = packed.pages[0].elements[0].frame;
  EXPECT_DOUBLE_EQ(top.x, 0.0625);
  EXPECT_DOUBLE_EQ(top.height, 0.875 / 5);
  EXPECT_DOUBLE_EQ(packed.pages[0].elements[4].frame.y, 0.0625 + 4 * 0.875 / 5);

  const QString longText = QString(300, QLatin1Char('w'));
  const std::vector<StoryBeatInput> mixed{beat("illustration_note", " a fox "), beat("narration", longText.toUtf8().constData()),
                                          beat("dialogue", "Hello there", QStringLiteral("Fox")),
                                          beat("illustration_note", "lantern")};
  const LayoutProposal p = LayoutSuggestionEngine::suggestForPictureBook(mixed, PageSizeMetrics{500, 500, 0});
  ASSERT_EQ(p.pages.size(), 3u);  // the heavy paragraph stands alone
  // The oversized beat is reported on the proposal, cut to its opening characters, while the
  // dialogue notice below belongs to its page and is absent here. Neither warning keeps the beat
  // from being placed.
  EXPECT_EQ(p.warnings, QStringList{QStringLiteral("Beat \"wwwwwwwwwwwwwwwwwwwww\u2026\" is oversized for a picture-book page.")});
  EXPECT_EQ(p.pages[0].elements[0].id, "img-1-0");
  EXPECT_EQ(p.pages[0].elements[0].payload.value(QStringLiteral("note")).toString(), "a fox");
  EXPECT_EQ(p.pages[2].warnings, QStringList{QStringLiteral("Dialogue by \"Fox\" on a picture-book page.")});
  // The speaker is an attribute on the spoken words only, so the closing line feed needs an insert
  // of its own. Narration has no attributes and fits in a single insert, as the _deltaFor check
  // shows.
  EXPECT_EQ(p.pages[2].elements[0].delta, "[{\"insert\":\"Hello there\",\"attributes\":{\"speaker\":\"Fox\"}},{\"insert\":\"\\n\"}]");
  // Images and texts are numbered separately on a page: this image is the second element but still
  // image 0.
  EXPECT_EQ(p.pages[2].elements[1].id, "img-3-0");
  EXPECT_EQ(p.pages[2].elements[0].frame, (NormalizedRect{0, 0, 1, 0.5}));  // a zero margin: the whole page
  EXPECT_EQ(p.artPlaceholderCount(), 2);
  EXPECT_EQ(LayoutSuggestionEngine::_deltaFor(beat("narration", "Once")), "[{\"insert\":\"Once\\n\"}]");
  EXPECT_EQ(LayoutSuggestionEngine::suggestForPictureBook({beat("narration", "short enough to show whole")}, kSquare).warnings,
            QStringList{});
  // A beat of 211 characters is long enough to draw a warning, while the 26 characters above draw
  // none.
  const auto exact = LayoutSuggestionEngine::suggestForPictureBook({beat("narration", QString(211, 'x').toUtf8().constData())}, kSquare);
  EXPECT_EQ(exact.warnings.size(), 1);
}

// The notifier and the state are both reached through one container, so what assist() does shows
// up in the next current(). A new fixture starts with no proposal.
struct ProviderFixture {
  std::shared_ptr<state::Container> container = std::make_shared<state::Container>();
  StoryAssistProvider& assist() { return container->notifier(storyAssistProvider); }
  const StoryAssistState& current() { return container->read(storyAssistProvider); }
};

TEST(StoryAssistProvider, GeneratesAndRerunsByDigest) {
  ProviderFixture f;
  EXPECT_EQ(f.current().readingDirection, "leftToRight");
  EXPECT_THROW(qvtest::await(f.assist().rerun(QStringLiteral("x"))), Error);
  // The check above already demands the throw; this second call is there to read the message.
  try {
    qvtest::await(f.assist().rerun(QStringLiteral("x")));
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "No proposal to re-run. Call generate() first.");
  }
  const LayoutProposal first =
      qvtest::await(f.assist().generate(QStringLiteral("comic"), kSquare, QStringLiteral("A: hi\n"), QStringLiteral("Tide Book"),
                                          QStringLiteral("rightToLeft")));
  // generate() numbers its proposal 1, and a re-run that replaces it adds one. The successful
  // generate() near the end therefore goes back to 1 although revision 2 had been reached.
  EXPECT_EQ(first.revision, 1);
  EXPECT_EQ(first.sourceDigest, StorySourceModel::computeContentDigest(QStringLiteral("A: hi\n")));
  EXPECT_EQ(f.current().source->title, "Tide Book");
  EXPECT_EQ(f.current().source->text, "A: hi\n");
  EXPECT_EQ(f.current().readingDirection, "rightToLeft");

  // The same text gives the same digest, so nothing is rebuilt and the revision stays at 1.
  const StoryAssistRerunResult same = qvtest::await(f.assist().rerun(QStringLiteral("A: hi\n")));
  EXPECT_EQ(same.status, StoryAssistRerunStatus::unchanged);
  EXPECT_EQ(same.message, "Source unchanged \u2014 the layout is still up to date.");
  EXPECT_EQ(f.current().proposal->revision, 1);
  // The added space yields no beat, yet the digest differs, so the layout is built again. The
  // title is not passed to rerun() and has to survive from the earlier source.
  const StoryAssistRerunResult changed = qvtest::await(f.assist().rerun(QStringLiteral("A: hi\n ")));
  EXPECT_EQ(changed.status, StoryAssistRerunStatus::replaced);
  EXPECT_EQ(changed.proposal->revision, 2);
  EXPECT_EQ(f.current().proposal, changed.proposal);
  EXPECT_EQ(f.current().source->title, "Tide Book");

  // A failed generation keeps the previous run and records its text.
  EXPECT_THROW(qvtest::await(f.assist().generate(QStringLiteral("picture-book"), kSquare,
                                                   QStringLiteral("[PAGE 99999999999999999999]"), QStringLiteral("T"))),
               FormatError);
  // The failure reaches the caller as an exception and is also kept in the state, beside the
  // untouched proposal. The next successful run clears it.
  EXPECT_EQ(f.current().proposal->revision, 2);
  ASSERT_TRUE(f.current().error);
  EXPECT_TRUE(f.current().error->contains("too large"));
  qvtest::await(f.assist().generate(QStringLiteral("picture-book"), kSquare, QStringLiteral("x"), QStringLiteral("T")));
  EXPECT_EQ(f.current().error, std::nullopt);
  EXPECT_EQ(f.current().proposal->revision, 1);
  EXPECT_EQ(f.current().proposal->pages[0].bookKind, "picture-book");

  // The state is copied, stripped of its page size and set back. The re-run uses "y" because the
  // last source was "x", and equal text could end as unchanged.
  StoryAssistState noSize = f.current();
  noSize.pageSize.reset();
  f.assist().setState(noSize);
  try {
    qvtest::await(f.assist().rerun(QStringLiteral("y")));
    ADD_FAILURE() << "a re-run without a page size went through";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "No page size recorded for the pending proposal.");
  }
}

// Records keep their JSON as text. Parsing it lets a test read one key, or dump it again so that
// spacing does not matter.
Json payloadOf(const QString& text) { return parseJson(text.toUtf8()); }

TEST(StoryAssistAccept, MakesComicRecordsCountedOverThePage) {
  const auto beats = StoryBeatParser::parseFreeformText(
      QStringLiteral("A: loose line\n[PAGE 2]\n[PANEL 1]\n// big sky\nB: one\nC: two\n[PANEL 2]\nNarration here\n[PAGE 3]\nx\n[PAGE 4]\ny"));
  const LayoutProposal p = LayoutSuggestionEngine::suggestForComic(beats, kSquare, {});
  // The line above [PAGE 2] does not get a page to itself but opens page 2, so markers 2, 3 and 4
  // make three pages.
  ASSERT_EQ(p.pages.size(), 3u);
  ComicBookDocument doc{};
  doc.id = Uuid::mint();
  doc.defaultBackground = QStringLiteral("#FAFAF0");
  const Timestamp at = Timestamp::fromMillis(1'760'000'000'000);
  const std::vector<ComicBookSpread> spreads = StoryAssistAccept::comicSpreads(doc, p.pages, at);
  ASSERT_EQ(spreads.size(), 3u);
  for (std::size_t i = 0; i < spreads.size(); ++i) {
    EXPECT_EQ(spreads[i].sortOrder, std::int64_t(i));
    EXPECT_EQ(spreads[i].layout, "single");
    EXPECT_EQ(spreads[i].createdAt, at);
    EXPECT_EQ(spreads[i].documentId, doc.id);
    ASSERT_EQ(spreads[i].pages->size(), 1u);
    EXPECT_EQ(spreads[i].pages->front().sortOrder, 0);
    EXPECT_EQ(spreads[i].pages->front().backgroundColor, "#FAFAF0");
  }
  const ComicBookPage& page = spreads[0].pages->front();
  ASSERT_EQ(page.panels->size(), 3u);  // the line above the first panel marker is a panel of its own
  EXPECT_EQ((*page.panels)[2].readingOrder, 2);
  EXPECT_EQ((*page.panels)[2].sortOrder, 2);
  // This compares text, so key order counts as well as the values.
  EXPECT_EQ(QString::fromUtf8(dumpJson(payloadOf((*page.panels)[0].styleJson))),
            "{\"borderColor\":\"#000000\",\"borderWidth\":2,\"cornerRadius\":0,\"gutter\":8,\"clipContent\":true,"
            "\"backgroundColor\":\"#FFFFFF\"}");
  const std::vector<ComicElement>& els = *page.elements;
  ASSERT_EQ(els.size(), 7u);  // art, loose line | art, one, two | art, narration
  // The count runs on from panel to panel: the art of the second panel is number 2, not 0.
  for (std::size_t k = 0; k < els.size(); ++k) {
    EXPECT_EQ(els[k].sortOrder, std::int64_t(k));
    EXPECT_EQ(els[k].readingOrder, std::int64_t(k));
  }
  EXPECT_EQ(els[3].panelId, (*page.panels)[1].id);
  EXPECT_EQ(els[6].panelId, (*page.panels)[2].id);
  // No illustration line belongs to the first panel, so its placeholder has no note key at all,
  // not an empty one.
  EXPECT_FALSE(payloadOf(els[0].payloadJson).contains("note"));
  const Json art = payloadOf(els[2].payloadJson);
  EXPECT_EQ(art["assetId"], "");
  EXPECT_EQ(art["note"], "big sky");
  EXPECT_EQ(art["crop"]["width"], 1.0);
  EXPECT_FALSE(art.contains("sourceRef"));
  EXPECT_EQ(QString::fromUtf8(dumpJson(payloadOf(els[2].geometryJson))),
            "{\"x\":0.0,\"y\":0.0,\"width\":1.0,\"height\":1.0,\"rotationDegrees\":0}");
  const Json loose = payloadOf(els[1].payloadJson);
  EXPECT_EQ(loose["shape"], "speech");
  EXPECT_EQ(loose["speaker"], "A");
  EXPECT_EQ(loose["tail"]["y"], 1.0);
  // The source reference records what the script said, not where the text landed: this line sits
  // on page 2 but came before any marker, so it has neither page nor panel.
  EXPECT_EQ(QString::fromUtf8(dumpJson(loose["sourceRef"])), "{\"beatKind\":\"dialogue\",\"body\":\"loose line\"}");
  const Json marked = payloadOf(els[4].payloadJson);
  EXPECT_EQ(QString::fromUtf8(dumpJson(marked["sourceRef"])), "{\"beatKind\":\"dialogue\",\"body\":\"two\",\"page\":2,\"panel\":1}");
  // Accepting turns page fractions into panel fractions. The proposal placed this balloon at f.x +
  // 0.06 * f.width, and taking out the panel's frame leaves 0.06. The tolerance absorbs rounding
  // from that conversion.
  const Json slot1 = payloadOf(els[4].geometryJson);
  EXPECT_NEAR(slot1["x"].get<double>(), 0.06, 1e-9);
  EXPECT_NEAR(slot1["y"].get<double>(), 0.06 + 0.88 / 3, 1e-9);
  EXPECT_NEAR(slot1["width"].get<double>(), 0.88, 1e-9);
  const Json caption = payloadOf(els[6].payloadJson);
  EXPECT_EQ(caption["style"], Json({{"bold", true}}));
  EXPECT_EQ(els[6].type, "caption");

  EXPECT_TRUE(StoryAssistAccept::comicSpreads(doc, {}, at).empty());
}

TEST(StoryAssistAccept, MakesPictureBookRecordsWithDeltaText) {
  const auto beats = StoryBeatParser::parseFreeformText(QStringLiteral("Once upon a time.\n// a fox\n[PAGE 2]\nFox: Hello"));
  LayoutProposal p = LayoutSuggestionEngine::suggestForPictureBook(beats, kSquare);
  // Page markers do not cut a picture book: three light beats share one page. The marker still
  // survives as page 2 in the source reference of the dialogue.
  ASSERT_EQ(p.pages.size(), 1u);
  // This element has neither text nor delta, to show what accepting writes when there is nothing
  // to letter.
  ProposalElement bare;
  bare.id = QStringLiteral("txt-1-9");
  bare.kind = QStringLiteral("text");
  p.pages[0].elements.push_back(bare);
  PictureBookDocument doc{};
  doc.id = Uuid::mint();
  const std::vector<PictureBookSpread> spreads = StoryAssistAccept::pictureBookSpreads(doc, p.pages, Timestamp::fromMillis(5));
  ASSERT_EQ(spreads.size(), 1u);
  const std::vector<PictureBookPageElement>& els = *spreads[0].pages->front().elements;
  ASSERT_EQ(els.size(), 4u);
  EXPECT_EQ(els[0].type, "text");
  const Json text = payloadOf(els[0].payloadJson);
  // The delta is stored as a string that itself holds JSON, not as a nested array, so a reader has
  // to parse it a second time.
  ASSERT_TRUE(text["delta"].is_string());
  EXPECT_EQ(text["delta"], "[{\"insert\":\"Once upon a time.\\n\"}]");
  EXPECT_EQ(text["style"]["fontSize"], 22);
  EXPECT_EQ(text["alignment"], "left");
  EXPECT_EQ(text["sourceRef"]["beatKind"], "narration");
  const Json image = payloadOf(els[1].payloadJson);
  EXPECT_EQ(els[1].type, "image");
  EXPECT_EQ(image["note"], "a fox");
  EXPECT_EQ(image["assetId"], "");
  EXPECT_EQ(payloadOf(els[2].payloadJson)["sourceRef"]["page"], 2);
  EXPECT_EQ(payloadOf(els[3].payloadJson)["delta"], "[{\"insert\":\"\\n\"}]");  // a Delta ends with its line feed
  EXPECT_EQ(els[3].sortOrder, 3);
  // Picture-book pages have no panels, so the geometry stays a fraction of the page.
  EXPECT_EQ(payloadOf(els[0].geometryJson)["x"], 0.0625);

  // Quotes, back slashes and control characters in the author's text survive as they were typed.
  const QString awkward = QStringLiteral("She said \"go\" \\ then\tleft \u0001 caf\u00E9");
  const LayoutProposal q = LayoutSuggestionEngine::suggestForPictureBook({beat("narration", awkward.toUtf8().constData())}, kSquare);
  const auto one = StoryAssistAccept::pictureBookSpreads(doc, q.pages, Timestamp::fromMillis(5));
  const Json payload = payloadOf(one[0].pages->front().elements->front().payloadJson);
  EXPECT_EQ(jsonToQString(payload["sourceRef"]["body"].get<std::string>()), awkward);
  // The delta was encoded once by itself and again as a string in the payload. Parsing the payload
  // removes the outer layer only, so the expected value is the inner JSON with its escapes.
  EXPECT_EQ(payload["delta"], dumpJson(Json::array({Json{{"insert", (awkward + "\n").toStdString()}}})).toStdString());
}

}  // namespace
}  // namespace qv::test

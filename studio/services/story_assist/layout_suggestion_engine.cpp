/*
 * Turns an ordered list of story beats into a proposed layout, without changing a book. Both entry
 * points split the beats into pages and then build each page on its own: comics split at changes
 * of source page and then of panel, picture books fill pages by text weight. Note beats become
 * artwork hints or image placeholders, the others become placed text. Order is kept while
 * grouping, and new pages are numbered from 1 whatever numbers the source used, so ids stay unique
 * within a proposal.
 */
#include "studio/services/story_assist/layout_suggestion_engine.h"

#include "export/fixed_layout/comic_panel_templates.h"
#include "export/fixed_layout/reading_order.h"
#include "platform/json/json.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace qv {

namespace layout_suggestion_engine {
namespace {

using Beats = std::vector<StoryBeatInput>;

// Keeps the beat's untrimmed text and its original page and panel numbers, which may differ from
// those of the proposal.
ProposalSourceRef sourceRefOf(const StoryBeatInput& beat) {
  return ProposalSourceRef{beat.kind, beat.text, beat.span.page, beat.span.panel};
}

// Joins the numbers with hyphens after the prefix: "sfx-" with 2, 0 and 1 gives "sfx-2-0-1".
QString joinedId(const char* prefix, std::initializer_list<qint64> parts) {
  QString id = QString::fromLatin1(prefix);
  bool first = true;
  for (qint64 p : parts) {
    if (!first) id += QLatin1Char('-');
    id += QString::number(p);
    first = false;
  }
  return id;
}

// Pages change where two beats that both carry a page number carry different ones.
std::vector<Beats> comicPageGroups(const Beats& beats) {
  std::vector<Beats> groups;
  Beats current;
  for (const StoryBeatInput& beat : beats) {
    if (!current.empty() && beat.span.page && current.back().span.page && *beat.span.page != *current.back().span.page) {
      groups.push_back(std::move(current));
      // A moved-from vector has an unspecified content, so it is cleared before it collects the
      // next page.
      current.clear();
    }
    current.push_back(beat);
  }
  if (!current.empty()) groups.push_back(std::move(current));
  return groups;
}

// Without a panel number on the page, each beat becomes a panel of its own. Otherwise a new number
// opens a panel and beats without one join the panel before them: none, 1, 1, none, 2 gives three
// panels, [none], [1, 1, none] and [2]. A number that returns after another opens a new panel
// again.
std::vector<Beats> panelGroups(const Beats& page) {
  std::vector<Beats> groups;
  const bool anyPanel = std::any_of(page.begin(), page.end(), [](const StoryBeatInput& b) { return b.span.panel.has_value(); });
  if (!anyPanel) {
    for (const StoryBeatInput& beat : page) groups.push_back({beat});
    return groups;
  }
  std::optional<std::int64_t> currentNumber;
  Beats current;
  for (const StoryBeatInput& beat : page) {
    if (beat.span.panel && beat.span.panel != currentNumber) {
      if (!current.empty()) groups.push_back(std::move(current));
      current.clear();
      currentNumber = beat.span.panel;
    }
    current.push_back(beat);
  }
  if (!current.empty()) groups.push_back(std::move(current));
  return groups;
}

// Five panels use the six-cell grid too and leave its last cell unused. The caller has already
// limited the count, and a page has at least one panel.
ComicPanelTemplate templateFor(std::size_t panels) {
  switch (panels) {
    case 1: return ComicPanelTemplate::single;
    case 2: return ComicPanelTemplate::verticalHalves;
    case 3: return ComicPanelTemplate::horizontalThirds;
    case 4: return ComicPanelTemplate::fourGrid;
    default: return ComicPanelTemplate::sixGrid;
  }
}

// The template's panel frames in reading order, made once for every template and direction.
const std::vector<NormalizedRect>& templateFrames(ComicPanelTemplate panelTemplate, ReadingDirection direction) {
  // The table is filled by casting integers to the enums, so `splashInsets` has to stay the last
  // template and the two directions have to be 0 and 1, with right-to-left as 1. The returned
  // reference stays valid because the table is static.
  constexpr int kTemplates = int(ComicPanelTemplate::splashInsets) + 1;
  static const auto table = [] {
    std::array<std::array<std::vector<NormalizedRect>, 2>, kTemplates> t;
    for (int i = 0; i < kTemplates; ++i)
      for (int d = 0; d < 2; ++d)
        for (const ComicPanelData& panel : ComicPanelTemplates::create(ComicPanelTemplate(i), ReadingDirection(d)))
          t[std::size_t(i)][std::size_t(d)].push_back(panel.frame);
    return t;
  }();
  return table[std::size_t(panelTemplate)][direction == ReadingDirection::rightToLeft ? 1 : 0];
}

// Text slot k of a panel: three rows filling the inner 88 % from the top, then round again.
NormalizedRect elementFrame(const NormalizedRect& f, int k) {
  // In a panel of full page height a row is 0.293 high, so slot 1 starts at 0.06 + 0.293 = 0.353.
  // Slot 3 gets the same frame as slot 0.
  const double s = 0.88 * f.height / 3;
  return NormalizedRect{f.x + 0.06 * f.width, f.y + 0.06 * f.height + (k % 3) * s, 0.88 * f.width, std::clamp(s, 0.01, 1.0)}
      .clamp();
}

ProposalPage comicPage(const Beats& beats, int p, ReadingDirection direction, QStringList& warnings) {
  std::vector<Beats> groups = panelGroups(beats);
  if (groups.size() > std::size_t(LayoutSuggestionEngine::kMaxPanelsPerPage)) {
    warnings << QStringLiteral("Page %1 has %2 panels; only %3 fit on a comic page. Extra panels were merged into the last panel.")
                    .arg(p)
                    .arg(groups.size())
                    .arg(LayoutSuggestionEngine::kMaxPanelsPerPage);
    // The surplus beats are appended in order to the last permitted panel before the list is cut,
    // so no text is lost. With a limit of 6, eight groups would put the beats of groups 7 and 8
    // into panel 6. The warning comes first because it reports the count before the cut.
    Beats& last = groups[LayoutSuggestionEngine::kMaxPanelsPerPage - 1];
    for (std::size_t g = LayoutSuggestionEngine::kMaxPanelsPerPage; g < groups.size(); ++g)
      last.insert(last.end(), groups[g].begin(), groups[g].end());
    groups.resize(LayoutSuggestionEngine::kMaxPanelsPerPage);
  }
  // Chosen after merging, since the template must offer a cell for each remaining group.
  const std::vector<NormalizedRect>& cells = templateFrames(templateFor(groups.size()), direction);
  ProposalPage page;
  page.pageNumber = p;
  page.bookKind = QStringLiteral("comic");
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const NormalizedRect frame = cells[i];
    QStringList notes;
    std::vector<ProposalElement> texts;
    for (const StoryBeatInput& beat : groups[i]) {
      if (beat.kind == kBeatNote) {
        // Notes take no text slot; they are gathered for the artwork placeholder of this panel.
        notes << beat.text.trimmed();
        continue;
      }
      // One counter serves balloons, captions and sounds, so it gives both the slot and a number
      // unique within the panel: a balloon followed by a caption gets 0 and 1.
      const int k = int(texts.size());
      ProposalElement e;
      const bool balloon = beat.kind == kBeatDialogue;
      const bool sound = beat.kind == kBeatSoundEffect;
      e.id = joinedId(balloon ? "balloon-" : sound ? "sfx-" : "caption-", {p, qint64(i), k});
      e.kind = balloon ? QStringLiteral("balloon") : sound ? QStringLiteral("sfx") : QStringLiteral("caption");
      e.frame = elementFrame(frame, k);
      e.text = beat.text.trimmed();
      // The key is present on each balloon, with an empty name when the beat has no speaker.
      if (balloon) e.payload.insert(QStringLiteral("speaker"), beat.speaker.value_or(QString()));
      e.sourceRef = sourceRefOf(beat);
      texts.push_back(std::move(e));
    }
    std::vector<ReadingOrderItem> items;
    for (const ProposalElement& e : texts) items.push_back({e.id, e.frame.x, e.frame.y});
    ProposalElement art;
    art.id = joinedId("art-", {p, qint64(i)});
    art.kind = QStringLiteral("artwork");
    art.frame = frame;
    art.isPlaceholder = true;
    art.assetId = QString();
    if (!notes.isEmpty()) art.payload.insert(QStringLiteral("note"), notes.join(QLatin1Char(' ')));
    ProposalPanel panel;
    panel.id = joinedId("panel-", {p, qint64(i)});
    panel.index = int(i);
    panel.frame = frame;
    // The artwork goes in before the texts and stays out of the sort, which keeps it first
    // whatever the reading direction.
    panel.elements.push_back(std::move(art));
    for (const ReadingOrderItem& item : sortReadingOrder(items, direction)) {
      // The sort returns only ids and positions, so the element is found again by its id. The
      // lookup relies on the ids being unique and on the sort giving back the ids it received.
      const auto it = std::find_if(texts.begin(), texts.end(), [&](const ProposalElement& e) { return e.id == item.id; });
      panel.elements.push_back(*it);
    }
    page.panels.push_back(std::move(panel));
  }
  return page;
}

qint64 weightOf(const StoryBeatInput& beat) {
  if (beat.kind == kBeatNote) return 1;
  const qint64 length = beat.text.size();
  // Rounds up: a text of exactly one unit weighs 1, one character more weighs 2. The clamp below
  // makes an empty text weigh 1, so each beat takes some room on the page.
  const qint64 units = (length + LayoutSuggestionEngine::kWeightUnit - 1) / LayoutSuggestionEngine::kWeightUnit;
  return std::clamp<qint64>(units, 1, qint64(1) << 30);
}

QString excerpt(const QString& text) {
  const QString trimmed = text.trimmed();
  // Up to 24 characters stay whole; a text of 25 becomes its first 21 and an ellipsis.
  return trimmed.size() > 24 ? trimmed.left(21) + QChar(0x2026) : trimmed;
}

QStringList pageWarnings(const Beats& page) {
  QStringList warnings;
  for (const StoryBeatInput& beat : page)
    if (beat.kind == kBeatDialogue)
      warnings << QStringLiteral("Dialogue by \"%1\" on a picture-book page.").arg(beat.speaker.value_or(QString()));
  return warnings;
}

ProposalPage pictureBookPage(const Beats& beats, int p, const NormalizedRect& safe) {
  ProposalPage page;
  page.pageNumber = p;
  page.bookKind = QStringLiteral("picture-book");
  page.warnings = pageWarnings(beats);
  // Beats share the safe height equally, whatever their length: four beats in a height of 0.8 get
  // 0.2 each, and the third starts 0.4 below the top. The page must hold at least one beat, which
  // the caller's grouping ensures.
  const double h = std::clamp(safe.height / double(beats.size()), 0.01, 1.0);
  int images = 0, texts = 0;
  for (std::size_t j = 0; j < beats.size(); ++j) {
    const StoryBeatInput& beat = beats[j];
    ProposalElement e;
    e.frame = NormalizedRect{safe.x, safe.y + double(j) * h, safe.width, h}.clamp();
    e.sourceRef = sourceRefOf(beat);
    if (beat.kind == kBeatNote) {
      // Images and texts count separately, so note, text, text on page 1 become img-1-0, txt-1-0
      // and txt-1-1.
      e.id = joinedId("img-", {p, images++});
      e.kind = QStringLiteral("image");
      e.isPlaceholder = true;
      e.payload.insert(QStringLiteral("note"), beat.text.trimmed());
    } else {
      e.id = joinedId("txt-", {p, texts++});
      e.kind = QStringLiteral("text");
      e.delta = LayoutSuggestionEngine::_deltaFor(beat);
    }
    page.elements.push_back(std::move(e));
  }
  return page;
}

}  // namespace
}  // namespace layout_suggestion_engine

using namespace layout_suggestion_engine;

// The page size goes unused because panel frames come from templates as page fractions. A
// direction other than the exact word "rightToLeft" reads left to right.
LayoutProposal LayoutSuggestionEngine::suggestForComic(const std::vector<StoryBeatInput>& beats, const PageSizeMetrics&,
                                                       const QString& readingDirection) {
  const ReadingDirection direction =
      readingDirection == QStringLiteral("rightToLeft") ? ReadingDirection::rightToLeft : ReadingDirection::leftToRight;
  LayoutProposal proposal;
  int p = 0;
  for (const Beats& group : comicPageGroups(beats)) proposal.pages.push_back(comicPage(group, ++p, direction, proposal.warnings));
  return proposal;
}

LayoutProposal LayoutSuggestionEngine::suggestForPictureBook(const std::vector<StoryBeatInput>& beats,
                                                             const PageSizeMetrics& pageSize) {
  LayoutProposal proposal;
  std::vector<Beats> pages;
  Beats current;
  qint64 total = 0;
  for (const StoryBeatInput& beat : beats) {
    const qint64 weight = weightOf(beat);
    // The page closes before the beat that would exceed the limit; an exact fit stays. With a
    // limit of 10, weights 4, 6 and 1 give pages [4, 6] and [1]. A beat over the limit is never
    // split: it closes the page before it, and the next beat, weighing at least 1, closes its own,
    // so it stands alone.
    if (!current.empty() && total + weight > kWeightPerPage) {
      pages.push_back(std::move(current));
      current.clear();
      total = 0;
    }
    current.push_back(beat);
    total += weight;
    if (beat.kind != kBeatNote && weight > kWeightPerPage)
      proposal.warnings << QStringLiteral("Beat \"%1\" is oversized for a picture-book page.").arg(excerpt(beat.text));
  }
  if (!current.empty()) pages.push_back(std::move(current));
  const NormalizedRect safe = pageSize.safeArea();
  int p = 0;
  for (const Beats& page : pages) proposal.pages.push_back(pictureBookPage(page, ++p, safe));
  return proposal;
}

// Writes a JSON list of insert operations that ends in a newline, as a Delta document requires.
QString LayoutSuggestionEngine::_deltaFor(const StoryBeatInput& beat) {
  Json ops = Json::array();
  if (beat.kind == kBeatDialogue) {
    Json first = Json::object();
    first["insert"] = beat.text.toStdString();
    // The attribute sits on the spoken text only, which is why the newline is an operation of its
    // own. Without a speaker it is left out altogether, unlike the empty name in a balloon's
    // payload.
    if (beat.speaker) first["attributes"] = Json{{"speaker", beat.speaker->toStdString()}};
    ops.push_back(std::move(first));
    ops.push_back(Json{{"insert", "\n"}});
  } else {
    ops.push_back(Json{{"insert", (beat.text + QLatin1Char('\n')).toStdString()}});
  }
  return QString::fromUtf8(dumpJson(ops));
}

}  // namespace qv

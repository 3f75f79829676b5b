/*
 * Turns a plot record into what the plot views draw: acts with their chapters, sorted lists of
 * books, parts and chapters, and the wording and colour of a scene's status. The template
 * functions read one static table by enum value, and groupIntoActs cuts the chapters by that
 * table's acts when none of them is labelled. PlotLists keeps only a reference to the plot and
 * sorts again on each call, so the plot must outlive it. allChapterRefs sets the reading order
 * that allChapters copies and sceneById searches.
 */
#include "studio/planning/plotting/plot_structure.h"

#include <algorithm>

#include "platform/text/number_text.h"
#include "studio/theme/theme.h"

namespace qv::plotting {

namespace {

struct TemplateAct {
  const char* name;
  const char* description;
};

struct TemplateInfo {
  StructureTemplate value;
  const char* name;
  const char* displayName;
  const char* description;
  // Must hold exactly one act more than splitFractions returns boundaries for the template:
  // three-act has 2 fractions and 3 acts. groupIntoActs indexes its bounds by act, so change both
  // together.
  std::vector<TemplateAct> acts;  // the proportional split's acts
  // Repeats the act names for the templates that have labels. Custom has none here, although its
  // acts hold the single "All Chapters".
  QStringList actLabels;
};

const std::vector<TemplateInfo>& templates() {
  static const std::vector<TemplateInfo> table = {
      {StructureTemplate::threeAct, "threeAct", "Three-Act Structure",
       "The classic framework. Act I establishes your world and characters. Act II raises the stakes through "
       "escalating conflict and complications. Act III delivers the climax and resolves the story.",
       {{"Act I", "Setup — the world before the change"},
        {"Act II", "Confrontation — rising stakes and complications"},
        {"Act III", "Resolution — climax and aftermath"}},
       {"Act I", "Act II", "Act III"}},
      {StructureTemplate::saveTheCat, "saveTheCat", "Save the Cat",
       "The Save the Cat beat sheet, devised by a screenwriter for a guide to story structure. Act I sets up the "
       "ordinary world and breaks into a new one. Act IIA explores that new world with fun and games. Act IIB raises pressure toward "
       "an \"All Is Lost\" moment. Act III delivers the finale and closing image.",
       {{"Act I", "Opening Image → Break Into Two"},
        {"Act IIA", "Fun and Games → Midpoint"},
        {"Act IIB", "Bad Guys Close In → All Is Lost"},
        {"Act III", "Finale → Final Image"}},
       {"Act I", "Act IIA", "Act IIB", "Act III"}},
      {StructureTemplate::herosJourney, "herosJourney", "Hero's Journey",
       "The monomyth, as a scholar of comparative mythology described it. Departure takes your hero from the "
       "ordinary world through the threshold of adventure. Initiation covers trials, allies, and transformation. "
       "Return shows the hero coming home changed, bearing a gift for their community.",
       {{"Departure", "Ordinary World → Crossing the Threshold"},
        {"Initiation", "Tests, Allies, Enemies → Supreme Ordeal"},
        {"Return", "Reward → Return with the Elixir"}},
       {"Departure", "Initiation", "Return"}},
      {StructureTemplate::custom, "custom", "Custom",
       "No predefined acts — label chapters however suits your story, or leave them ungrouped. Works well for "
       "non-linear narratives or any structure that doesn't fit a standard template.",
       {{"All Chapters", ""}},
       {}},
  };
  return table;
}

// Uses the enum value as a row index without a check, so the table needs a row for each
// enumerator, in the enum's order. A row added or moved in only one of the two would hand out
// another template's texts.
const TemplateInfo& info(StructureTemplate t) {
  return templates()[static_cast<std::size_t>(t)];
}

// Boundaries of the proportional split as fractions of the chapter count.
std::vector<double> splitFractions(StructureTemplate t) {
  switch (t) {
    case StructureTemplate::threeAct: return {0.25, 0.75};
    case StructureTemplate::saveTheCat: return {0.25, 0.5, 0.75};
    case StructureTemplate::herosJourney: return {0.33, 0.66};
    case StructureTemplate::custom: return {};
  }
  return {};
}

// Takes the list by value, so the plot's own list keeps its stored order. The sort is stable:
// items with equal sortOrder stay as stored and do not swap places between calls.
template <typename T>
std::vector<T> sortedBySortOrder(std::vector<T> items) {
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.sortOrder < b.sortOrder; });
  return items;
}

}  // namespace

const std::vector<StructureTemplate>& allStructureTemplates() {
  static const std::vector<StructureTemplate> all = {StructureTemplate::threeAct, StructureTemplate::saveTheCat,
                                                     StructureTemplate::herosJourney, StructureTemplate::custom};
  return all;
}

QString templateName(StructureTemplate t) { return QString::fromUtf8(info(t).name); }
QString templateDisplayName(StructureTemplate t) { return QString::fromUtf8(info(t).displayName); }
QString templateDescription(StructureTemplate t) { return QString::fromUtf8(info(t).description); }
QStringList templateActLabels(StructureTemplate t) { return info(t).actLabels; }

// Compares with the table's name column, which is also what templateName returns, so a renamed
// entry would make plots stored under the old name fall back to three-act. Case counts:
// "SaveTheCat" gives threeAct.
StructureTemplate templateFromString(const std::optional<QString>& text) {
  if (text) {
    for (const TemplateInfo& entry : templates()) {
      if (*text == QLatin1String(entry.name)) return entry.value;
    }
  }
  return StructureTemplate::threeAct;
}

std::vector<ActGroup> groupIntoActs(const std::vector<PlotChapter>& chapters, StructureTemplate t) {
  std::vector<ActGroup> groups;
  // A plot without chapters gives no groups at all, not a row of empty acts.
  if (chapters.empty()) return groups;

  const bool labelled = std::any_of(chapters.begin(), chapters.end(), [](const PlotChapter& c) {
    return c.actLabel && !c.actLabel->isEmpty();
  });
  if (labelled) {
    for (const PlotChapter& chapter : chapters) {
      const QString key =
          chapter.actLabel && !chapter.actLabel->isEmpty() ? *chapter.actLabel : QStringLiteral("Unassigned");
      auto group = std::find_if(groups.begin(), groups.end(), [&](const ActGroup& g) { return g.label == key; });
      if (group == groups.end()) {
        groups.push_back(ActGroup{key, QString(), {}});
        // push_back may reallocate the vector and invalidate the iterator, so it is taken again
        // before use.
        group = std::prev(groups.end());
      }
      group->chapters.push_back(chapter);
    }
    return groups;
  }

  const std::vector<TemplateAct>& acts = info(t).acts;
  std::vector<std::size_t> bounds{0};
  const double n = static_cast<double>(chapters.size());
  for (double fraction : splitFractions(t)) {
    // The clamp keeps each boundary within the list, and the max below keeps it from falling
    // behind the previous one, so the iterator ranges are valid. Five chapters in three acts give
    // 1.25 and 3.75, rounded to 1 and 4: bounds 0, 1, 4, 5, so the acts get 1, 3 and 1 chapters.
    const auto bound = std::clamp<std::int64_t>(roundHalfAwayFromZero(fraction * n), 0,
                                                static_cast<std::int64_t>(chapters.size()));
    bounds.push_back(std::max(bounds.back(), static_cast<std::size_t>(bound)));
  }
  // Closing with the full count gives the last act whatever rounding left over, so no chapter is
  // dropped. For custom this makes the bounds 0 and n, one act with everything.
  bounds.push_back(chapters.size());
  for (std::size_t i = 0; i < acts.size(); ++i) {
    ActGroup group{QString::fromUtf8(acts[i].name), QString::fromUtf8(acts[i].description), {}};
    group.chapters.assign(chapters.begin() + static_cast<std::ptrdiff_t>(bounds[i]),
                          chapters.begin() + static_cast<std::ptrdiff_t>(bounds[i + 1]));
    groups.push_back(std::move(group));
  }
  return groups;
}

const QStringList& sceneStatuses() {
  static const QStringList statuses = {"outlined", "planned", "drafted", "revised", "final"};
  return statuses;
}

// Accepts more spellings than the menu offers, so "Final" or "completed" still gets the colour of
// a final scene while statusMenuValue shows it as "outlined". An unknown or empty status gets the
// last colour.
QColor statusColor(const Theme& theme, const QString& status) {
  const QString s = status.toLower();
  if (s == u"outline" || s == u"outlined" || s == u"planned") return theme.mist;
  if (s == u"drafted" || s == u"draft") return theme.info;
  if (s == u"revised" || s == u"revising") return QColor::fromRgba(0xFFB88A3B);
  if (s == u"final" || s == u"complete" || s == u"completed") return QColor::fromRgba(0xFF5C8A64);
  return QColor::fromRgba(0xFF9698B4);
}

QString statusMenuValue(const QString& status) {
  return sceneStatuses().contains(status) ? status : QStringLiteral("outlined");
}

QString statusLabel(const QString& status) {
  if (status.isEmpty()) return QStringLiteral("—");
  return status.left(1).toUpper() + status.mid(1);
}

// One decimal is shown below 10000 and none from there on. Negative numbers take the first branch
// and are written in full, so -5000 stays "-5000".
QString fmt(std::int64_t n) {
  if (n < 1000) return QString::number(n);
  // Qt's fixed formatting rounds the double's exact binary value, which is the rounding wanted here.
  return QString::number(static_cast<double>(n) / 1000.0, 'f', n < 10000 ? 1 : 0) + QLatin1Char('k');
}

std::vector<PlotBook> PlotLists::books() const {
  return plot_.books ? sortedBySortOrder(*plot_.books) : std::vector<PlotBook>{};
}

std::vector<PlotPart> PlotLists::parts() const {
  return plot_.parts ? sortedBySortOrder(*plot_.parts) : std::vector<PlotPart>{};
}

std::vector<PlotPart> PlotLists::ungroupedParts() const {
  std::vector<PlotPart> result;
  for (PlotPart& part : parts()) {
    // parts() returned copies, so moving out of them leaves the plot untouched.
    if (!part.plotBookId) result.push_back(std::move(part));
  }
  return result;
}

std::vector<PlotChapter> PlotLists::chapters() const {
  return plot_.chapters ? sortedBySortOrder(*plot_.chapters) : std::vector<PlotChapter>{};
}

// The first stored book with the id decides, even if it has no chapters. An unknown id gives an
// empty list, the same as a book without chapters.
std::vector<PlotChapter> PlotLists::chaptersForBook(const Uuid& bookId) const {
  if (!plot_.books) return {};
  for (const PlotBook& book : *plot_.books) {
    if (book.id == bookId) return book.chapters ? sortedBySortOrder(*book.chapters) : std::vector<PlotChapter>{};
  }
  return {};
}

std::vector<PlotPart> PlotLists::partsForBook(const Uuid& bookId) const {
  std::vector<PlotPart> result;
  for (PlotPart& part : parts()) {
    // Compares an optional with a plain id: a part in no book holds no value and so matches none.
    if (part.plotBookId == bookId) result.push_back(std::move(part));
  }
  return result;
}

// The pointers lead into the plot itself, so they hold only while the plot lives and its book,
// chapter and scene lists are not changed. Use allChapters for copies that may outlast it.
std::vector<const PlotChapter*> PlotLists::allChapterRefs() const {
  std::vector<const PlotChapter*> order;
  auto addSorted = [&order](const std::vector<PlotChapter>& chapters) {
    // Only the stretch added by this call is sorted, which keeps each group in its place: a
    // plot-level chapter with sortOrder 5 stays ahead of a book's chapters 2 and 1, giving 5, 1,
    // 2.
    const std::size_t first = order.size();
    for (const PlotChapter& chapter : chapters) order.push_back(&chapter);
    std::stable_sort(order.begin() + std::ptrdiff_t(first), order.end(),
                     [](const PlotChapter* x, const PlotChapter* y) { return x->sortOrder < y->sortOrder; });
  };
  if (plot_.chapters) addSorted(*plot_.chapters);
  if (!plot_.books) return order;
  std::vector<const PlotBook*> books;
  for (const PlotBook& book : *plot_.books) books.push_back(&book);
  std::stable_sort(books.begin(), books.end(),
                   [](const PlotBook* x, const PlotBook* y) { return x->sortOrder < y->sortOrder; });
  for (const PlotBook* book : books) {
    // A book id held twice lists the first such book's chapters each time, as chaptersForBook does.
    const PlotBook* holder = book;
    for (const PlotBook& candidate : *plot_.books) {
      if (candidate.id == book->id) {
        holder = &candidate;
        break;
      }
    }
    if (holder->chapters) addSorted(*holder->chapters);
  }
  return order;
}

std::vector<PlotChapter> PlotLists::allChapters() const {
  std::vector<PlotChapter> result;
  const std::vector<const PlotChapter*> order = allChapterRefs();
  result.reserve(order.size());
  for (const PlotChapter* chapter : order) result.push_back(*chapter);
  return result;
}

// Returns a copy of the first match in the order of allChapterRefs, walking the chapters by
// pointer so that their scene lists are not copied for a lookup. No id, or an id not found, gives
// nothing.
std::optional<PlotScene> PlotLists::sceneById(const std::optional<Uuid>& id) const {
  if (!id) return std::nullopt;
  for (const PlotChapter* chapter : allChapterRefs()) {
    if (!chapter->scenes) continue;
    for (const PlotScene& scene : *chapter->scenes) {
      if (scene.id == *id) return scene;
    }
  }
  return std::nullopt;
}

std::vector<PlotChapter> chaptersInPart(const std::vector<PlotChapter>& scopeChapters, const Uuid& partId) {
  std::vector<PlotChapter> result;
  for (const PlotChapter& chapter : scopeChapters) {
    if (chapter.plotPartId == partId) result.push_back(chapter);
  }
  return result;
}

// Complements chaptersInPart: pass the same scope's parts here as are shown there, or a chapter
// could appear twice or in neither place. With no parts in scope, each chapter is returned,
// whatever its plotPartId.
std::vector<PlotChapter> chaptersWithoutPart(const std::vector<PlotChapter>& scopeChapters,
                                             const std::vector<PlotPart>& scopeParts) {
  std::vector<PlotChapter> result;
  for (const PlotChapter& chapter : scopeChapters) {
    const bool inScopePart =
        chapter.plotPartId && std::any_of(scopeParts.begin(), scopeParts.end(),
                                          [&](const PlotPart& part) { return part.id == *chapter.plotPartId; });
    if (!inScopePart) result.push_back(chapter);
  }
  return result;
}

}  // namespace qv::plotting

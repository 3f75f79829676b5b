// The planning documents of the project archive: plots and notes as Markdown, mind maps and research
// boards as Mermaid flowcharts, timelines as Mermaid timelines.
#include "export/project/mind_map_content.h"
#include "export/project/project_export_generator.h"
#include "export/project/project_export_text.h"
#include "export/project/research_board_content.h"
#include "platform/text/number_text.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace qv {

namespace project_export {
namespace {

// Markdown knows six heading levels. The deepest used here is 5: a book at 2, its part at 3, a
// chapter at 4 and a scene at 5.
QString hashes(int level) { return QString(level, QLatin1Char('#')); }

bool absentOrBlank(const std::optional<QString>& text) { return !text || isBlank(*text); }

// The pointers lead into the given records, which must stay alive and unchanged while the result
// is used. Equal keys keep the stored order.
template <class T>
std::vector<const T*> sortedBy(const std::vector<T>& records, auto key) {
  std::vector<const T*> out;
  for (const T& record : records) out.push_back(&record);
  std::stable_sort(out.begin(), out.end(), [&](const T* a, const T* b) { return key(*a) < key(*b); });
  return out;
}

void writePlotChapters(QString& out, const std::vector<const PlotChapter*>& chapters, int level) {
  // Sorts a copy of the pointers, so the caller's list keeps its order.
  std::vector<const PlotChapter*> sorted = chapters;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const PlotChapter* a, const PlotChapter* b) { return a->sortOrder < b->sortOrder; });
  for (const PlotChapter* chapter : sorted) {
    out += hashes(level) + QLatin1Char(' ') + chapter->title;
    if (!absentOrBlank(chapter->actLabel)) out += QStringLiteral(" — ") + *chapter->actLabel;
    out += QStringLiteral("\n\n");
    if (!absentOrBlank(chapter->summary)) out += *chapter->summary + QStringLiteral("\n\n");
    // Scenes are the last thing written for a chapter, so skipping to the next chapter loses
    // nothing else.
    if (!chapter->scenes) continue;
    for (const PlotScene* scene : sortedBy(*chapter->scenes, [](const PlotScene& s) { return s.sortOrder; })) {
      out += hashes(level + 1) + QLatin1Char(' ') + scene->title + QStringLiteral("\n\n");
      // Pairs each label with a pointer to its field, which avoids copying the texts. The order
      // here is the order of the bullets.
      const std::pair<const char*, const std::optional<QString>*> bullets[] = {{"**POV:** ", &scene->povCharacter},
                                                                               {"**Beat:** ", &scene->beatTag},
                                                                               {"**Goal:** ", &scene->goal},
                                                                               {"**Conflict:** ", &scene->conflict},
                                                                               {"**Outcome:** ", &scene->outcome}};
      bool anyBullet = false;
      for (const auto& [label, value] : bullets) {
        if (absentOrBlank(*value)) continue;
        out += QStringLiteral("- ") + QString::fromUtf8(label) + **value + QLatin1Char('\n');
        anyBullet = true;
      }
      // The blank line closes the list; without it Markdown would take the summary as a
      // continuation of the last bullet. With no bullets, the heading's own blank line is enough.
      if (anyBullet) out += QLatin1Char('\n');
      if (!absentOrBlank(scene->summary)) out += *scene->summary + QStringLiteral("\n\n");
    }
  }
}

// Chapters grouped under their parts at `level`; chapters in no part follow at the same level.
void writePlotScope(QString& out, const std::vector<const PlotChapter*>& chapters,
                    const std::vector<const PlotPart*>& parts, int level) {
  // Without parts there is nothing to group by, so every chapter is written at this level,
  // whatever its part id says.
  if (parts.empty()) {
    writePlotChapters(out, chapters, level);
    return;
  }
  std::vector<const PlotPart*> sortedParts = parts;
  std::stable_sort(sortedParts.begin(), sortedParts.end(),
                   [](const PlotPart* a, const PlotPart* b) { return a->sortOrder < b->sortOrder; });
  for (const PlotPart* part : sortedParts) {
    // The heading is written even for a part that no chapter belongs to.
    out += hashes(level) + QStringLiteral(" Part: ") + part->title;
    if (!absentOrBlank(part->subtitle)) out += QStringLiteral(": ") + *part->subtitle;
    out += QStringLiteral("\n\n");
    std::vector<const PlotChapter*> inPart;
    for (const PlotChapter* chapter : chapters) {
      // An absent part id equals no part's id, so chapters without a part are passed over here and
      // gathered further down.
      if (chapter->plotPartId == part->id) inPart.push_back(chapter);
    }
    // With level 3, a part is "###", its chapters are "####" and their scenes "#####", while a
    // chapter in no part is "###" like the parts.
    writePlotChapters(out, inPart, level + 1);
  }
  std::vector<const PlotChapter*> outside;
  for (const PlotChapter* chapter : chapters) {
    if (!chapter->plotPartId) outside.push_back(chapter);
  }
  writePlotChapters(out, outside, level);
}

// Gives pointers into the plot's own chapters, so the plot must outlive them; an absent list gives
// an empty result.
std::vector<const PlotChapter*> pointers(const std::optional<std::vector<PlotChapter>>& chapters) {
  std::vector<const PlotChapter*> out;
  if (chapters) {
    for (const PlotChapter& chapter : *chapters) out.push_back(&chapter);
  }
  return out;
}

// The two percent signs start a Mermaid comment, so the name is kept in the text but not drawn.
// The comment ends with its line, so the name has to fit on one.
QString flowchartHeader(const QString& name) {
  return QStringLiteral("%% ") + lineText(name) + QStringLiteral("\nflowchart TD\n");
}

// Inside the quotes a label may hold brackets and other characters that Mermaid would otherwise
// read as syntax.
QString flowchartNode(const QString& id, QStringView label) {
  return QStringLiteral("  ") + id + QStringLiteral("[\"") + nodeLabel(label) + QStringLiteral("\"]\n");
}

// A diagram id per stored id: "n" + position, a later duplicate taking over.
template <class T, class IdOf>
QHash<QString, QString> diagramIds(const std::vector<T>& entries, IdOf idOf) {
  // Made-up ids are used because a stored one may hold characters that Mermaid does not accept.
  // For stored ids a, b, a the result is a to n2 and b to n1, so n0 goes unused and links to a
  // lead to n2.
  QHash<QString, QString> ids;
  for (std::size_t i = 0; i < entries.size(); ++i)
    ids.insert(idOf(entries[i]), QStringLiteral("n") + QString::number(i));
  return ids;
}

// Where an event sits on the timeline, for sorting; none sorts last.
struct EventPosition {
  // Set only in numeric mode, and only when the event has a start value.
  std::optional<double> value;
  // Set only in the other coordinate modes. The two are never both set.
  std::optional<std::int64_t> micros;
};

EventPosition positionOf(const Timeline& timeline, const TimelineEvent& event) {
  // Timestamps are ignored in numeric mode, so an event that has only a date counts as having no
  // position.
  if (timeline.coordinateMode == TimelineCoordinateMode::numeric) return {event.startValue, std::nullopt};
  // The start timestamp takes precedence and the date is the fallback. coordinateLabel chooses in
  // the same way, which keeps the sorting in step with the labels shown.
  const auto start = event.startTimestamp ? event.startTimestamp : event.date;
  return {std::nullopt, start ? std::optional<std::int64_t>(start->micros()) : std::nullopt};
}

// -1, 0 or 1; a missing position after every present one, not-a-number after every number.
int comparePositions(const EventPosition& a, const EventPosition& b) {
  const bool hasA = a.value || a.micros;
  const bool hasB = b.value || b.micros;
  if (hasA != hasB) return hasA ? -1 : 1;
  if (!hasA) return 0;
  // Both positions must come from one timeline and so from one mode. Since both are present here,
  // b then has micros whenever a has.
  if (a.micros) return a.micros < b.micros ? -1 : (a.micros > b.micros ? 1 : 0);
  // Every less-than test with not-a-number is false, which would make it tie with all numbers and
  // break the consistent order a sort needs. The values 5, NaN, 3 and a missing one sort as 3, 5,
  // NaN, missing.
  const bool nanA = std::isnan(*a.value);
  const bool nanB = std::isnan(*b.value);
  if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? 1 : -1);
  return *a.value < *b.value ? -1 : (*a.value > *b.value ? 1 : 0);
}

// An absent prefix or suffix adds nothing. The parts are joined without a space, so a prefix such
// as "Day " has to bring its own.
QString numericText(const Timeline& timeline, double value) {
  return timeline.valuePrefix.value_or(QString()) + numericLabel(value) + timeline.valueSuffix.value_or(QString());
}

// The label is also the key by which timelineMermaid groups events, so events whose positions read
// alike share one line.
QString coordinateLabel(const Timeline& timeline, const TimelineEvent& event) {
  if (timeline.coordinateMode == TimelineCoordinateMode::numeric) {
    if (event.startValue) return lineText(numericText(timeline, *event.startValue));
  } else if (const auto start = event.startTimestamp ? event.startTimestamp : event.date) {
    return utcDate(*start);
  }
  // Reached in either mode when the event has no position. Such events sort last, so this group
  // closes the diagram.
  return QStringLiteral("Unscheduled");
}

// Builds the form "title (description) [end=...; lane=...; scenes=...; worldNodes=...]", leaving
// out the description and details that are absent.
QString eventText(const Timeline& timeline, const TimelineEvent& event) {
  QString text = event.title;
  if (!isBlank(event.description)) text += QStringLiteral(" (") + event.description + QLatin1Char(')');
  QStringList details;
  if (timeline.coordinateMode == TimelineCoordinateMode::numeric) {
    if (event.endValue) details << QStringLiteral("end=") + numericText(timeline, *event.endValue);
  } else if (event.endTimestamp) {
    details << QStringLiteral("end=") + utcDate(*event.endTimestamp);
  }
  // The lane falls back step by step: "Main" without a lane id, the id's text when no lane matches
  // it, and otherwise the lane's name. As a lane is always listed, the brackets are never empty.
  QString lane = QStringLiteral("Main");
  if (event.laneId) {
    lane = event.laneId->toString();
    if (timeline.lanes) {
      const auto found = std::find_if(timeline.lanes->begin(), timeline.lanes->end(),
                                      [&](const TimelineLane& l) { return l.id == *event.laneId; });
      if (found != timeline.lanes->end()) lane = found->name;
    }
  }
  details << QStringLiteral("lane=") + lane;
  if (event.sceneLinks && !event.sceneLinks->empty()) {
    QStringList titles;
    for (const TimelineEventSceneLink& link : *event.sceneLinks) {
      // A link without its loaded scene still shows up, by its id.
      titles << (link.scene ? link.scene->title : link.sceneId.toString());
    }
    // Sorting makes the text independent of the order in which the links were stored.
    std::sort(titles.begin(), titles.end());
    details << QStringLiteral("scenes=") + titles.join(QStringLiteral(", "));
  }
  if (event.worldNodeLinks && !event.worldNodeLinks->empty()) {
    QStringList names;
    for (const TimelineEventWorldNodeLink& link : *event.worldNodeLinks) {
      names << (link.worldNode ? link.worldNode->name : link.worldNodeId.toString());
    }
    std::sort(names.begin(), names.end());
    details << QStringLiteral("worldNodes=") + names.join(QStringLiteral(", "));
  }
  // Colons are replaced only once everything is joined, so those from lane names, scene titles and
  // number prefixes are covered too: "Act 1: Start" becomes "Act 1- Start".
  text += QStringLiteral(" [") + details.join(QStringLiteral("; ")) + QLatin1Char(']');
  // A colon would end the event inside a timeline line.
  text.replace(QLatin1Char(':'), QLatin1Char('-'));
  return lineText(text);
}

}  // namespace
}  // namespace project_export

QString ProjectExportGenerator::noteMarkdown(const Note& note) {
  using namespace project_export;
  QString out = QStringLiteral("# ") + note.name + QStringLiteral("\n\n");
  const QString content = convertContent(note.content);
  // A note without content is still written, as its heading alone.
  if (!content.isEmpty()) out += content + QLatin1Char('\n');
  return trimmedEnd(out) + QLatin1Char('\n');
}

QString ProjectExportGenerator::plotMarkdown(const Plot& plot) {
  using namespace project_export;
  QString out = QStringLiteral("# ") + plot.name + QStringLiteral("\n\n");
  if (!absentOrBlank(plot.structureTemplate))
    out += QStringLiteral("**Structure:** ") + *plot.structureTemplate + QStringLiteral("\n\n");
  if (!absentOrBlank(plot.description)) out += *plot.description + QStringLiteral("\n\n");
  // Gives the reference below something to bind to when the plot has no parts list, without
  // copying the list when it has one. It must live as long as that reference.
  const std::vector<PlotPart> noParts;
  const std::vector<PlotPart>& parts = plot.parts ? *plot.parts : noParts;
  const bool hasBooks = plot.books && !plot.books->empty();
  if (hasBooks) {
    for (const PlotBook* book : sortedBy(*plot.books, [](const PlotBook& b) { return b.bookNumber; })) {
      out += QStringLiteral("## Book ") + QString::number(book->bookNumber) + QStringLiteral(": ") + book->title +
             QStringLiteral("\n\n");
      std::vector<const PlotPart*> bookParts;
      for (const PlotPart& part : parts) {
        // Only this book's parts are passed on, so parts of other books do not show up as empty
        // headings under it.
        if (part.plotBookId == book->id) bookParts.push_back(&part);
      }
      writePlotScope(out, pointers(book->chapters), bookParts, 3);
    }
  }
  // These are the chapters held by the plot itself, not by one of its books.
  if (plot.chapters && !plot.chapters->empty()) {
    // Without this heading the chapters would read as part of the last book. In a plot without
    // books they need none and move up one level, from 3 to 2.
    if (hasBooks) out += QStringLiteral("## Chapters\n\n");
    std::vector<const PlotPart*> plotParts;
    for (const PlotPart& part : parts) {
      // Parts tied to a book were handled with that book, so only those tied to none are used
      // here.
      if (!part.plotBookId) plotParts.push_back(&part);
    }
    writePlotScope(out, pointers(plot.chapters), plotParts, hasBooks ? 3 : 2);
  }
  return trimmedEnd(out) + QLatin1Char('\n');
}

QString ProjectExportGenerator::mindMapMermaid(const MindMap& mindMap) {
  using namespace project_export;
  QString out = flowchartHeader(mindMap.name);
  const MindMapContent content = MindMapContent::deserialize(mindMap.content);
  // A map without readable nodes becomes a single box with its name, so the flowchart is not
  // empty.
  if (content.nodes.empty()) return out + flowchartNode(QStringLiteral("n0"), mindMap.name);
  const auto ids = diagramIds(content.nodes, [](const MindMapNode& node) { return node.id; });
  for (const MindMapNode& node : content.nodes) out += flowchartNode(ids.value(node.id), node.text);
  for (const MindMapLink& link : content.links) {
    const auto from = ids.constFind(link.fromNodeId);
    const auto to = ids.constFind(link.toNodeId);
    // A link with an end that is not among the nodes is dropped. The iterators may be read only
    // after this test, and Mermaid would draw an unknown id as an extra box.
    if (from == ids.constEnd() || to == ids.constEnd()) continue;
    out += QStringLiteral("  ") + *from + QStringLiteral(" --> ") + *to + QLatin1Char('\n');
  }
  return out;
}

QString ProjectExportGenerator::researchBoardMermaid(const ResearchBoard& board) {
  using namespace project_export;
  QString out = flowchartHeader(board.name);
  const ResearchBoardContent content = ResearchBoardContent::deserialize(board.content);
  // As with mind maps, an empty board is drawn as one box with its name, and its connections are
  // not looked at.
  if (content.elements.empty()) return out + flowchartNode(QStringLiteral("n0"), board.name);
  const auto ids = diagramIds(content.elements, [](const CanvasElement& element) { return element.id; });
  for (const CanvasElement& element : content.elements) {
    QString label = trimmed(element.content);
    // An element without text is labelled with the name of its type, so its box is not blank.
    if (label.isEmpty()) {
      const std::string_view type = elementTypeName(element.type);
      label = QString::fromLatin1(type.data(), qsizetype(type.size()));
    }
    out += flowchartNode(ids.value(element.id), label);
  }
  for (const CanvasConnection& connection : content.connections) {
    const auto from = ids.constFind(connection.fromId);
    const auto to = ids.constFind(connection.toId);
    if (from == ids.constEnd() || to == ids.constEnd()) continue;
    // A blank label gives a plain arrow, "n0 --> n1". Any other is written between pipes and
    // quotes, as in n0 -->|"causes"| n1.
    if (isBlank(connection.label)) {
      out += QStringLiteral("  ") + *from + QStringLiteral(" --> ") + *to + QLatin1Char('\n');
    } else {
      out += QStringLiteral("  ") + *from + QStringLiteral(" -->|\"") + nodeLabel(connection.label) +
             QStringLiteral("\"| ") + *to + QLatin1Char('\n');
    }
  }
  return out;
}

QString ProjectExportGenerator::timelineMermaid(const Timeline& timeline) {
  using namespace project_export;
  QString out = QStringLiteral("timeline\n    title ") + lineText(timeline.name) + QLatin1Char('\n');
  // Without events the result is only the header and the title.
  if (!timeline.events || timeline.events->empty()) return out;
  // Holds an event with its sort keys, worked out once so that the comparisons don't build the
  // id's text again and again.
  struct Sorted {
    const TimelineEvent* event;
    EventPosition position;
    QString id;
  };
  std::vector<Sorted> events;
  for (const TimelineEvent& event : *timeline.events)
    events.push_back({&event, positionOf(timeline, event), event.id.toString()});
  std::stable_sort(events.begin(), events.end(), [](const Sorted& a, const Sorted& b) {
    const int order = comparePositions(a.position, b.position);
    // Events at the same position, or without one, are ordered by id, so the result does not
    // depend on the stored order.
    return order != 0 ? order < 0 : a.id < b.id;
  });
  // The vector keeps the groups in the order their first event appears after sorting; the hash,
  // which has no order of its own, only finds a label's place in it.
  std::vector<std::pair<QString, QStringList>> groups;
  QHash<QString, std::size_t> groupOf;
  for (const Sorted& sorted : events) {
    const QString label = coordinateLabel(timeline, *sorted.event);
    auto found = groupOf.constFind(label);
    if (found == groupOf.constEnd()) {
      // The size is taken before the new group is added, so it is the index that group is about to
      // get.
      found = groupOf.insert(label, groups.size());
      groups.push_back({label, {}});
    }
    groups[*found].second << eventText(timeline, *sorted.event);
  }
  // Each group becomes one line with its events divided by colons: two events at "Day 1" give "Day
  // 1 : A [lane=Main] : B [lane=Main]".
  for (const auto& [label, texts] : groups) {
    out +=
        QStringLiteral("    ") + label + QStringLiteral(" : ") + texts.join(QStringLiteral(" : ")) + QLatin1Char('\n');
  }
  return out;
}

}  // namespace qv

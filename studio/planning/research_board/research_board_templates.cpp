/*
 * Builds the starting layouts for a new research board. Small helpers make single cards, shapes
 * and connections with fresh ids; hub() and investigation() combine them into whole boards, and
 * all() lists them with their names. The list holds build functions rather than finished boards,
 * so ids are minted when a layout is built and not when the list is made.
 */
#include "studio/planning/research_board/research_board_templates.h"

#include <array>

namespace qv {

namespace {

// Cards of 250 × 100 on a grid with gaps of 24: columns at x = 80, 354, 628, 902; rows at y = 80,
// 204, 328.
CanvasElement note(int column, int row, const QString& text) {
  // The steps are card size plus gap, 250 + 24 = 274 and 100 + 24 = 124, so note(2, 1) sits at
  // (628, 204).
  return CanvasElement(newBoardId(), ElementType::text, QPointF(80 + 274 * column, 80 + 124 * row), QSizeF(250, 100),
                       text);
}

// Stands in column 3 of the top row, 80 + 3 × 274 = 902. At 160 high it reaches y = 240, past the
// start of the next row at 204, so the cell below it has to stay free.
CanvasElement imagePlaceholder() {
  ElementProperties properties;
  properties.setBool(QStringLiteral("placeholder"), true);
  return CanvasElement(newBoardId(), ElementType::image, QPointF(902, 80), QSizeF(250, 160), {}, std::nullopt,
                       std::nullopt, std::move(properties));
}

// Takes the cell at column 1, row 1, which investigation() leaves without a card between its two
// suspects.
CanvasElement lineShape() {
  ElementProperties properties;
  properties.setString(QStringLiteral("shape"), QStringLiteral("line"));
  return CanvasElement(newBoardId(), ElementType::shape, QPointF(354, 204), QSizeF(250, 24), {}, std::nullopt,
                       std::nullopt, std::move(properties));
}

// Stores only the ids of the two ends, so both elements must already have theirs, and copies of
// them serve as well as the originals.
CanvasConnection connection(const CanvasElement& from, const CanvasElement& to, const QString& label = {}) {
  return CanvasConnection{newBoardId(), from.id, to.id, label, std::nullopt};
}

// A centre card above six cards in two rows, all joined to the centre, and an image slot.
ResearchBoardContent hub(const char* centre, const std::array<const char*, 6>& topics) {
  // Column and row for each topic in order, left to right: topic 3 goes to (0, 2). Row 0 is left
  // to the centre card.
  static constexpr std::array<std::pair<int, int>, 6> kCells{{{0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}};
  ResearchBoardContent content;
  content.elements.push_back(note(1, 0, QString::fromUtf8(centre)));
  for (std::size_t i = 0; i < topics.size(); ++i) {
    content.elements.push_back(note(kCells[i].first, kCells[i].second, QString::fromUtf8(topics[i])));
  }
  // Added after the topics, because the loop below relies on the centre being element 0 and the
  // topics being elements 1 to 6. The image slot gets no connection.
  content.elements.push_back(imagePlaceholder());
  for (std::size_t i = 1; i <= topics.size(); ++i) {
    content.connections.push_back(connection(content.elements[0], content.elements[i]));
  }
  return content;
}

ResearchBoardContent investigation() {
  ResearchBoardContent content;
  // The cards are named first and then copied into the board. Copying keeps their ids, so the
  // connections made from these variables refer to the copies in the list.
  const CanvasElement theCase = note(1, 0, QStringLiteral("The Case"));
  const CanvasElement suspect1 = note(0, 1, QStringLiteral("Suspect 1"));
  const CanvasElement suspect2 = note(2, 1, QStringLiteral("Suspect 2"));
  const CanvasElement clue1 = note(0, 2, QStringLiteral("Clue"));
  const CanvasElement clue2 = note(2, 2, QStringLiteral("Clue"));
  content.elements = {theCase, suspect1, suspect2, clue1, clue2, lineShape()};
  const QString lead = QStringLiteral("lead"), evidence = QStringLiteral("evidence");
  content.connections = {connection(theCase, suspect1, lead), connection(theCase, suspect2, lead),
                         connection(suspect1, clue1, evidence), connection(suspect2, clue2, evidence)};
  return content;
}

ResearchBoardTemplate make(const char* id, const char* name, const char* description,
                           std::function<ResearchBoardContent()> build) {
  return {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(description), std::move(build)};
}

}  // namespace

const std::vector<ResearchBoardTemplate>& ResearchBoardTemplate::all() {
  // Made once, on the first call, and shared afterwards; the returned reference stays valid until
  // the program ends.
  static const std::vector<ResearchBoardTemplate> templates{
      make("blank", "Blank", "Empty board", [] { return ResearchBoardContent::empty(); }),
      make("character", "Character Profile", "Appearance, backstory, arc",
           [] {
             return hub("Character", {"Physical Appearance", "Personality & Voice", "Backstory", "Goals & Motivation",
                                      "Relationships", "Character Arc"});
           }),
      make("worldbuilding", "World Building", "Setting, culture, history",
           [] {
             return hub("World", {"Geography & Setting", "Culture & Society", "History & Lore", "Magic / Technology",
                                  "Politics & Factions", "Economy & Trade"});
           }),
      make("scene", "Scene Research", "Location, period, sensory",
           [] {
             return hub("Scene", {"Location Details", "Time Period", "Weather & Atmosphere", "Sensory Details",
                                  "Technical Accuracy", "Cultural Context"});
           }),
      make("mood", "Mood Board", "Tone, themes, atmosphere",
           [] {
             return hub("Mood", {"Visual Tone", "Themes", "Atmosphere", "Character Voice", "Story Symbols",
                                 "Reader Experience"});
           }),
      make("investigation", "Investigation", "Suspects, clues, red-string connections", investigation),
  };
  return templates;
}

}  // namespace qv

/*
 * Builds each board template and compares the result with the layout written out in the tests.
 * Elements are reduced to content, place, size and type, because ids are new on every build and
 * can never be compared with fixed values. Connections are therefore checked through the elements
 * they join, by index or by looking the ids up in the same content. The last test covers the ids
 * themselves: unique within a build, and not shared between two builds.
 */
#include "studio/planning/research_board/research_board_templates.h"

#include "platform/json/json.h"

#include <QSet>

#include <gtest/gtest.h>

namespace qv {
namespace {

// What two builds of one template must have in common. Ids are left out on purpose, since they
// differ each time.
struct Placed {
  QString content;
  QPointF position;
  QSizeF size;
  ElementType type;
  bool operator==(const Placed&) const = default;
};

std::vector<Placed> placed(const ResearchBoardContent& content) {
  std::vector<Placed> out;
  for (const auto& e : content.elements) out.push_back({e.content, e.position, e.size, e.type});
  return out;
}

const ResearchBoardTemplate& byId(const char* id) {
  for (const auto& t : ResearchBoardTemplate::all())
    if (t.id == QLatin1String(id)) return t;
  // An unknown id throws, which gtest reports as a failed test, so callers can use the reference
  // without a check.
  throw std::runtime_error(id);
}

TEST(ResearchBoardTemplate, SixTemplatesInOrderWithBlankFirst) {
  QStringList ids, names;
  for (const auto& t : ResearchBoardTemplate::all()) {
    ids << t.id;
    names << t.name;
  }
  EXPECT_EQ(ids, (QStringList{"blank", "character", "worldbuilding", "scene", "mood", "investigation"}));
  EXPECT_EQ(names, (QStringList{"Blank", "Character Profile", "World Building", "Scene Research", "Mood Board",
                                "Investigation"}));
  EXPECT_EQ(ResearchBoardTemplate::all()[5].description, QStringLiteral("Suspects, clues, red-string connections"));
  const auto blank = byId("blank").build();
  EXPECT_TRUE(blank.elements.empty());
  EXPECT_TRUE(blank.connections.empty());
}

TEST(ResearchBoardTemplate, HubLayoutsPlaceEightElementsJoinedFromTheCentre) {
  const auto content = byId("character").build();
  // The places form a grid with gaps of 24. Columns are 250 + 24 = 274 apart (80, 354, 628, 902)
  // and rows 100 + 24 = 124 apart (80, 204, 328). The hub comes first in the list, at the top of
  // the middle column.
  const std::vector<Placed> expected{
      {"Character", {354, 80}, {250, 100}, ElementType::text},
      {"Physical Appearance", {80, 204}, {250, 100}, ElementType::text},
      {"Personality & Voice", {354, 204}, {250, 100}, ElementType::text},
      {"Backstory", {628, 204}, {250, 100}, ElementType::text},
      {"Goals & Motivation", {80, 328}, {250, 100}, ElementType::text},
      {"Relationships", {354, 328}, {250, 100}, ElementType::text},
      {"Character Arc", {628, 328}, {250, 100}, ElementType::text},
      {"", {902, 80}, {250, 160}, ElementType::image},
  };
  EXPECT_EQ(placed(content), expected);
  EXPECT_TRUE(content.elements[7].properties.isTrue("placeholder"));
  ASSERT_EQ(content.connections.size(), 6u);
  // Connection i runs from element 0 to element i + 1, so the six of them reach elements 1 to 6.
  // The image, element 7, is joined to nothing.
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(content.connections[i].fromId, content.elements[0].id);
    EXPECT_EQ(content.connections[i].toId, content.elements[i + 1].id);
    // QString compares null and empty as equal, so this accepts both; the serialised form below
    // has to be an empty string.
    EXPECT_EQ(content.connections[i].label, QString());
  }
  for (const char* id : {"worldbuilding", "scene", "mood"}) {
    const auto other = byId(id).build();
    EXPECT_EQ(other.elements.size(), 8u) << id;
    EXPECT_EQ(other.connections.size(), 6u) << id;
  }
  EXPECT_EQ(byId("mood").build().elements[6].content, QStringLiteral("Reader Experience"));
  const Json written = parseJson(content.serialize().toUtf8());
  EXPECT_EQ(written["elements"].size(), 8u);
  for (const Json& c : written["connections"]) EXPECT_EQ(c["label"], "");
}

TEST(ResearchBoardTemplate, InvestigationHasLabelledLeadsAndALineInTheMiddleCell) {
  const auto content = byId("investigation").build();
  const std::vector<Placed> expected{
      {"The Case", {354, 80}, {250, 100}, ElementType::text},
      {"Suspect 1", {80, 204}, {250, 100}, ElementType::text},
      {"Suspect 2", {628, 204}, {250, 100}, ElementType::text},
      {"Clue", {80, 328}, {250, 100}, ElementType::text},
      {"Clue", {628, 328}, {250, 100}, ElementType::text},
      {"", {354, 204}, {250, 24}, ElementType::shape},
  };
  EXPECT_EQ(placed(content), expected);
  // The line has this one property only, so it does not carry the placeholder mark of the image
  // above.
  EXPECT_EQ(content.elements[5].properties.keys(), QStringList{"shape"});
  EXPECT_EQ(content.elements[5].properties.string("shape"), QStringLiteral("line"));
  std::vector<std::tuple<QString, QString, QString>> joins;
  for (const auto& c : content.connections) {
    // Both clue cards have the same content, so the target is named by its place instead. The join
    // from Suspect 1 to the left clue becomes {"Suspect 1", "80,328", "evidence"}. The element at
    // (354, 80) is the hub and is written as "case".
    joins.emplace_back(content.find(c.fromId)->position == QPointF(354, 80) ? "case" : content.find(c.fromId)->content,
                       QString::number(content.find(c.toId)->position.x()) + "," +
                           QString::number(content.find(c.toId)->position.y()),
                       c.label);
  }
  EXPECT_EQ(joins, (std::vector<std::tuple<QString, QString, QString>>{{"case", "80,204", "lead"},
                                                                       {"case", "628,204", "lead"},
                                                                       {"Suspect 1", "80,328", "evidence"},
                                                                       {"Suspect 2", "628,328", "evidence"}}));
}

TEST(ResearchBoardTemplate, EachBuildHasFreshIdsOfItsOwn) {
  for (const auto& t : ResearchBoardTemplate::all()) {
    const auto first = t.build(), second = t.build();
    EXPECT_EQ(placed(first), placed(second)) << t.id.toStdString();
    QSet<QString> firstIds, secondIds;
    for (const auto& e : first.elements) firstIds.insert(e.id);
    for (const auto& c : first.connections) firstIds.insert(c.id);
    for (const auto& e : second.elements) secondIds.insert(e.id);
    for (const auto& c : second.connections) secondIds.insert(c.id);
    // The set holds element and connection ids together, so its size matches the sum only if none
    // repeats, not even between the two kinds. For the blank template both sides are 0.
    EXPECT_EQ(firstIds.size(), qsizetype(first.elements.size() + first.connections.size()));
    EXPECT_FALSE(firstIds.intersects(secondIds)) << t.id.toStdString();
    for (const auto& c : second.connections) {
      // Both ends must be found in the same build, so a connection may not keep the id of an
      // element from another one.
      EXPECT_TRUE(second.find(c.fromId) && second.find(c.toId));
    }
    for (const auto& e : first.elements) EXPECT_FALSE(e.groupId || e.color);
  }
}

}  // namespace
}  // namespace qv

/*
 * Pins down how workspace tabs and their saved state are written as text and read back. A tab
 * travels as an id of the form kind:target and as a JSON object, and the layout store nests those
 * objects beside a layout string under one preference key per project. The section sizes are a
 * separate JSON number list under a key of their own. Both readers give back nothing for damaged
 * input, while the tab's own JSON reader throws. The expected strings are the stored form itself,
 * so a change to one of them means that values already saved no longer read the same way.
 */
#include "studio/workspace/workspace_tab.h"

#include "platform/json/json.h"
#include "platform/prefs/memory_preferences.h"
#include "studio/workspace/workspace_layout_store.h"

#include <gtest/gtest.h>

namespace {

using qv::WorkspaceTab;
using K = qv::WorkspaceTabKind;

// Lower case matters here: ids and preference keys are built by joining this text, and parsed
// targets are compared with it after their letters are lowered.
const QString kTarget = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// The index is cast straight to the enum, so the list has to follow the enum's order. The count
// check comes first and is fatal, because a kind missing from the list would otherwise go
// untested.
TEST(WorkspaceTabKind, NamesAreTheStoredMemberNamesInOrder) {
  const QStringList names = {"book", "pictureBook", "comicBook", "screenplayProject", "screenplayDocument", "scene",
                             "chapter", "worldNode", "mindMap", "timeline", "researchBoard", "plot", "note",
                             "corkboard", "plotGrid", "blogPost"};
  ASSERT_EQ(names.size(), qv::kWorkspaceTabKindCount);
  for (int i = 0; i < names.size(); ++i) {
    EXPECT_EQ(qv::workspaceTabKindName(K(i)), names[i]);
    EXPECT_EQ(qv::workspaceTabKindFromName(names[i]), K(i));
  }
}

// The kind must match a stored name letter for letter, but the target is lower-cased and is not
// checked for being a UUID at this stage. An empty target is still a parsed id: "note:" yields the
// kind with an empty string, whereas "scene" without a colon yields nothing.
TEST(WorkspaceTab, ParsesIdsStrictlyOnTheKind) {
  struct Case {
    const char* id;
    std::optional<std::pair<K, QString>> parsed;
  };
  const Case cases[] = {
      {"scene:0F8FAD5B-D9CB", std::make_pair(K::scene, QStringLiteral("0f8fad5b-d9cb"))},
      {"mindMap:a:b", std::make_pair(K::mindMap, QStringLiteral("a:b"))},  // split at the first ":"
      {"note:", std::make_pair(K::note, QString())},
      {"scene", std::nullopt},
      {"Scene:abc", std::nullopt},  // other letter case
      {"scenes:abc", std::nullopt},
      {":abc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(WorkspaceTab::parseId(QString::fromLatin1(c.id)), c.parsed);
  }
}

TEST(WorkspaceTab, WritesAndReadsItsJsonForm) {
  WorkspaceTab node{K::worldNode, qv::Uuid::parse(kTarget), QStringLiteral("Ilse \"the Bold\""), qv::WorldNodeType::character};
  EXPECT_EQ(node.id(), "worldNode:" + kTarget);
  // The whole text is compared, so the order of the keys and the escaping of the quotes in the
  // title are part of the expectation.
  EXPECT_EQ(qv::dumpJson(node.toJson()),
            QByteArray(R"({"kind":"worldNode","targetId":")") + kTarget.toLatin1() +
                R"(","title":"Ilse \"the Bold\"","worldNodeType":"character"})");
  const WorkspaceTab back = WorkspaceTab::fromJson(node.toJson());
  EXPECT_EQ(back.id(), node.id());
  EXPECT_EQ(back.title, node.title);
  EXPECT_EQ(back.worldNodeType, qv::WorldNodeType::character);
  EXPECT_EQ(node.icon().name, "person");
  // The copy gets a new title but must keep the world-node type, since the "person" icon follows
  // from it.
  EXPECT_EQ(node.copyWith(QStringLiteral("Ilse")).icon().name, "person");

  const WorkspaceTab scene{K::scene, qv::Uuid::parse(kTarget), QStringLiteral("Opening"), {}};
  // A tab without a world-node type leaves the key out altogether instead of writing a null.
  EXPECT_FALSE(scene.toJson().contains("worldNodeType"));
  EXPECT_EQ(scene.icon().name, "description");
}

// Reading is strict in everything but the letter case of the target. A missing title, a title of
// the wrong type and an unknown world-node type each make the whole tab unreadable; no default is
// put in their place.
TEST(WorkspaceTab, RefusesJsonThatIsNotExactlyItsForm) {
  const QString upper = kTarget.toUpper();
  struct Case {
    const char* name;
    QString json;
    bool readable;
  };
  const Case cases[] = {
      {"an upper-case target is lower-cased", QString::fromUtf8(R"({"kind":"note","targetId":"%1","title":"N"})").arg(upper), true},
      {"a kind in other letter case", QString::fromUtf8(R"({"kind":"Note","targetId":"%1","title":"N"})").arg(kTarget), false},
      {"an unknown kind", QString::fromUtf8(R"({"kind":"spaceship","targetId":"%1","title":"N"})").arg(kTarget), false},
      {"a title that is a number", QString::fromUtf8(R"({"kind":"note","targetId":"%1","title":5})").arg(kTarget), false},
      {"no title", QString::fromUtf8(R"({"kind":"note","targetId":"%1"})").arg(kTarget), false},
      {"a target that is no UUID", QString::fromUtf8(R"({"kind":"note","targetId":"abc","title":"N"})"), false},
      {"an unknown world-node type",
       QString::fromUtf8(R"({"kind":"worldNode","targetId":"%1","title":"N","worldNodeType":"dragon"})").arg(kTarget), false},
      {"not an object", QStringLiteral("[]"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The text is parsed outside the expectation, so a mistake in a case's JSON can't pass for a
    // refusal by the tab's reader.
    const qv::Json json = qv::parseJson(c.json.toUtf8());
    if (c.readable) {
      EXPECT_EQ(WorkspaceTab::fromJson(json).targetId.toString(), kTarget);
    } else {
      EXPECT_ANY_THROW(WorkspaceTab::fromJson(json));
    }
  }
}

TEST(WorkspaceLayoutStore, KeepsOneSnapshotPerProject) {
  qv::MemoryPreferences prefs;
  const auto p1 = qv::Uuid::parse(kTarget);
  // Differs from the first id in its first digit alone, which shows that the whole id takes part
  // in the key.
  const auto p2 = qv::Uuid::parse(QStringLiteral("1f8fad5b-d9cb-469f-a165-70867728950e"));
  const WorkspaceTab tab{K::scene, p1, QStringLiteral("Opening"), {}};
  const QString layout = "V1:1:1(I;42;" + tab.id() + ";;F)";
  qv::WorkspaceLayoutStore::save(prefs, p1, {layout, {tab}});
  EXPECT_EQ(prefs.getString("workspace_layout_" + kTarget),
            R"({"layout":")" + layout + R"(","tabs":[{"kind":"scene","targetId":")" + kTarget + R"(","title":"Opening"}]})");
  // Loading under the first project finds the snapshot, loading under the second finds nothing,
  // and clearing removes the key itself instead of storing an empty value.
  const auto loaded = qv::WorkspaceLayoutStore::load(prefs, p1);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->layout, layout);
  ASSERT_EQ(loaded->tabs.size(), 1u);
  EXPECT_EQ(loaded->tabs[0].id(), tab.id());
  EXPECT_FALSE(qv::WorkspaceLayoutStore::load(prefs, p2));
  qv::WorkspaceLayoutStore::clear(prefs, p1);
  EXPECT_FALSE(prefs.getString("workspace_layout_" + kTarget));
}

// One bad part discards the whole snapshot: both members must be there, the layout must be a
// string, the tabs must be an array, and a tab that can't be read isn't just skipped. The caller
// gets an empty optional and no exception.
TEST(WorkspaceLayoutStore, ReadsNothingFromDamagedValues) {
  const char* const values[] = {
      "not json", "[]", R"({"layout":"V1:0:"})", R"({"tabs":[]})", R"({"layout":5,"tabs":[]})",
      R"({"layout":"V1:0:","tabs":{}})", R"({"layout":"V1:0:","tabs":[5]})",
  };
  for (const char* value : values) {
    SCOPED_TRACE(value);
    EXPECT_FALSE(qv::WorkspaceLayoutStore::decode(QString::fromLatin1(value)));
  }
}

TEST(WorkspaceSectionSizes, ReadsNumbersAndTreatsDamageAsAbsent) {
  qv::MemoryPreferences prefs;
  const auto project = qv::Uuid::parse(kTarget);
  EXPECT_FALSE(qv::WorkspaceSectionSizes::load(prefs, project));
  qv::WorkspaceSectionSizes::save(prefs, project, {0.5, 0.25, 0.25});
  EXPECT_EQ(prefs.getString("workspace_section_sizes_" + kTarget), "[0.5,0.25,0.25]");
  EXPECT_EQ(qv::WorkspaceSectionSizes::load(prefs, project), (std::vector<double>{0.5, 0.25, 0.25}));
  // In the first value the number 1 is good, yet the list as a whole counts as absent because its
  // second element is a string.
  for (const char* damaged : {"[1, \"two\"]", "{}", "three"}) {
    SCOPED_TRACE(damaged);
    prefs.setString("workspace_section_sizes_" + kTarget, QString::fromLatin1(damaged));
    EXPECT_FALSE(qv::WorkspaceSectionSizes::load(prefs, project));
  }
  // Whole numbers are accepted as doubles, and the sizes come back as stored: 1 and 2 aren't
  // scaled to add up to 1.
  prefs.setString("workspace_section_sizes_" + kTarget, QStringLiteral("[1, 2]"));
  EXPECT_EQ(qv::WorkspaceSectionSizes::load(prefs, project), (std::vector<double>{1.0, 2.0}));
}

}  // namespace

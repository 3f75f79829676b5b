// The scene inspector in its two looks: the status menu's selection and writes, what each look shows for
// missing and empty fields, and the actions reaching the editor.

#include "studio/planning/plotting/plot_scene_inspector.h"
#include "studio/planning/plotting/plot_status_widgets.h"

#include "platform/state/container.h"
#include "studio/planning/plotting/plot_structure.h"
#include "studio/theme/theme.h"
#include "tests/studio/planning/plotting/plot_canvas_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::plotting {
namespace {

using test::makeScene;

// Builds the status menu and the inspector's two looks, feeds them scenes through showScene, and
// reads back the child widgets found by object name. A null from label() means no such child
// exists, which is how the tests tell a field left out from one shown with a placeholder or as
// blank text. Menu picks and button clicks are recorded by lambdas that hold references to local
// vectors, so each vector is declared before the widget that calls back into it. Each panel or
// card likewise comes after the state container it is built from.
QLabel* label(QWidget* root, const char* name) { return root->findChild<QLabel*>(QString::fromLatin1(name)); }

// Gathers text from labels at any depth, for captions the tests look up by wording instead of by
// object name.
QStringList texts(QWidget* root) {
  QStringList result;
  for (QLabel* l : root->findChildren<QLabel*>())
    if (!l->text().isEmpty()) result << l->text();
  return result;
}

TEST(SceneStatusMenu, SelectsOnlyExactMembersAndWritesOnlyChanges) {
  // The match is case-sensitive and takes no near misses: "Drafted" and "draft" both fall back to
  // "outlined", just as an empty status does.
  const std::vector<std::pair<QString, QString>> shown = {{"drafted", "drafted"}, {"final", "final"},
                                                          {"Drafted", "outlined"}, {"draft", "outlined"},
                                                          {"revising", "outlined"}, {"", "outlined"}};
  for (const auto& [stored, selected] : shown) EXPECT_EQ(statusMenuValue(stored), selected) << stored.toStdString();

  struct Case {
    QString stored, picked;
    bool writes;
  };
  // A write depends on the pick differing from the stored text, not from the shown entry. For
  // "draft" the menu already shows "outlined", yet choosing "outlined" is written because it
  // replaces "draft"; "Drafted" to "drafted" is written for the case change alone.
  for (const Case& c : {Case{"drafted", "drafted", false}, Case{"draft", "outlined", true},
                        Case{"outlined", "final", true}, Case{"Drafted", "drafted", true}}) {
    std::vector<QString> written;
    StatusDropdown menu(Theme::classic(), c.stored, [&](const QString& s) { written.push_back(s); });
    EXPECT_EQ(menu.shownStatus(), statusMenuValue(c.stored));
    menu.choose(c.picked);
    EXPECT_EQ(written, c.writes ? std::vector<QString>{c.picked} : std::vector<QString>{})
        << c.stored.toStdString() << " -> " << c.picked.toStdString();
  }
}

TEST(SceneInspector, SidePanelShowsEveryFieldWithItsPlaceholders) {
  PlotScene scene = makeScene(4, 4, QStringLiteral("<b>Tide</b> turns"));
  scene.goal = QString();  // stored but empty: an empty row, not "Add…"
  // Assigning an empty string still fills the optional, so this counts as having a tag; only
  // reset() further down makes it absent.
  scene.beatTag = QString();
  scene.targetWordCount = 1000;
  // The id belongs to no scene in this test, so the link line has to come from the id merely being
  // set.
  scene.linkedSceneId = Uuid::mint();
  state::Container container;
  SceneInspectorPanel panel(container.ref().shared_from_this(), PlotViewHandlers{}, {});
  panel.showScene(scene);
  // isHidden() reads the widget's own hidden flag, so this holds once showScene shows the panel.
  EXPECT_FALSE(panel.isHidden());
  EXPECT_EQ(panel.width(), 380);

  QLabel* title = label(&panel, "inspectorTitle");
  ASSERT_NE(title, nullptr);
  // text() returns the raw string in either format, so only this check proves that the <b> in a
  // title is displayed as typed and not rendered as bold.
  EXPECT_EQ(title->textFormat(), Qt::PlainText);
  EXPECT_EQ(title->text(), "<b>Tide</b> turns");
  EXPECT_EQ(label(&panel, "inspectorBadge")->text(), "SCENE 4");
  EXPECT_EQ(label(&panel, "inspectorSummary")->text(), "Add a summary…");
  EXPECT_EQ(label(&panel, "inspectorPovText")->text(), "Unset");
  EXPECT_EQ(label(&panel, "inspectorLocationText")->text(), "Unset");
  EXPECT_EQ(label(&panel, "inspectorSceneTypeText")->text(), "Unset");
  ASSERT_NE(label(&panel, "inspectorBeatTag"), nullptr) << "an empty beat tag is still a tag";
  EXPECT_EQ(label(&panel, "inspectorNoBeat"), nullptr);
  EXPECT_EQ(label(&panel, "inspectorGOAL")->text(), "");
  EXPECT_EQ(label(&panel, "inspectorCONFLICT")->text(), "Add…");
  EXPECT_EQ(label(&panel, "inspectorOUTCOME")->text(), "Add…");
  EXPECT_EQ(label(&panel, "inspectorTarget")->text(), "1.0k words");
  EXPECT_TRUE(texts(&panel).contains("Linked to a manuscript scene"));
  EXPECT_TRUE(texts(&panel).contains("SCENE TYPE"));
  EXPECT_EQ(panel.findChild<QToolButton*>("inspectorClose")->toolTip(), "Close inspector");
  EXPECT_EQ(panel.findChild<QPushButton*>("inspectorDelete")->text(), "Delete scene");

  // The same panel is shown again with fewer fields, so rows from the previous scene have to go.
  scene.beatTag.reset();
  scene.targetWordCount.reset();
  scene.linkedSceneId.reset();
  panel.showScene(scene);
  EXPECT_EQ(label(&panel, "inspectorNoBeat")->text(), "No beat assigned");
  // findChild still finds a widget that awaits deferred deletion while it keeps its parent, so the
  // old label must have left the tree by the time showScene returns.
  EXPECT_EQ(label(&panel, "inspectorTarget"), nullptr);
  EXPECT_FALSE(texts(&panel).contains("Linked to a manuscript scene"));

  panel.showScene(std::nullopt);
  EXPECT_TRUE(panel.isHidden());
}

TEST(SceneInspector, CanvasCardShowsOnlyWhatIsSet) {
  PlotScene scene = makeScene(2);
  // Stored but empty, which is enough to bring up the box for goal, conflict and outcome, though
  // no row inside it.
  scene.goal = QString();
  state::Container container;
  CanvasSceneOverlay card(container.ref().shared_from_this(), {});
  card.showScene(scene);
  EXPECT_EQ(card.width(), 306);
  EXPECT_LE(card.height(), 460);
  EXPECT_EQ(label(&card, "inspectorSummary"), nullptr);
  EXPECT_EQ(label(&card, "inspectorPovText"), nullptr) << "no POV and location row when neither is set";
  EXPECT_EQ(label(&card, "inspectorSceneTypeText"), nullptr);
  ASSERT_NE(card.findChild<QWidget*>("inspectorGmc"), nullptr) << "a stored goal, even empty, shows the box";
  EXPECT_EQ(label(&card, "inspectorGOAL"), nullptr) << "but rows without text are hidden";
  EXPECT_EQ(label(&card, "inspectorCONFLICT"), nullptr);
  EXPECT_FALSE(texts(&card).contains("BEAT"));
  EXPECT_EQ(card.findChild<QPushButton*>("inspectorDelete")->text(), "Delete");

  // Now the goal is absent, and with none of the three fields stored the whole box disappears.
  scene.goal.reset();
  // One of the pair is enough for the POV and location row; the POV that is still missing then
  // reads as a dash.
  scene.location = QStringLiteral("Quay");
  scene.beatTag = QStringLiteral("Midpoint");
  // The sentence is 50 characters with its trailing space, so twelve copies give 600, well past
  // four lines at the card's width.
  scene.summary = QStringLiteral("Fog rolls in over the quay while the ferry waits. ").repeated(12);
  card.showScene(scene);
  EXPECT_EQ(card.findChild<QWidget*>("inspectorGmc"), nullptr);
  EXPECT_EQ(label(&card, "inspectorPovText")->text(), "—");
  EXPECT_EQ(label(&card, "inspectorLocationText")->text(), "Quay");
  EXPECT_EQ(label(&card, "inspectorBeatTag")->text(), "Midpoint");
  const QString summary = label(&card, "inspectorSummary")->text();
  EXPECT_TRUE(summary.endsWith(QStringLiteral("…"))) << "a long summary is cut to four lines";
  // The cut is made in the label's text itself, not just while painting, so the string must be
  // shorter than the stored 600 characters.
  EXPECT_LT(summary.size(), scene.summary->size());
}

TEST(SceneInspector, WordTargetsReadAsShortCounts) {
  // Zero is a target that is set, so it still gets a label. From 1000 the count is in thousands
  // with one decimal (2500 gives 2.5k), and from 10000 the decimal goes (12000 gives 12k).
  const std::vector<std::pair<std::int64_t, QString>> cases = {
      {0, "0 words"}, {999, "999 words"}, {1000, "1.0k words"}, {2500, "2.5k words"}, {12000, "12k words"}};
  for (const auto& [n, text] : cases) {
    PlotScene scene = makeScene(1);
    scene.targetWordCount = n;
    state::Container container;
    CanvasSceneOverlay card(container.ref().shared_from_this(), {});
    card.showScene(scene);
    EXPECT_EQ(label(&card, "inspectorTarget")->text(), text);
  }
}

TEST(SceneInspector, PanelActionsReachTheEditorWithTheScene) {
  std::vector<QString> log;
  PlotViewHandlers h;
  h.editScene = [&](const PlotScene& s) { log.push_back("edit " + s.title); };
  h.deleteScene = [&](const PlotScene& s) { log.push_back("delete " + s.title); };
  h.updateSceneStatus = [&](const PlotScene& s, const QString& status) { log.push_back("status " + s.title + " " + status); };
  state::Container container;
  // Closing has its own callback beside the handlers, since it concerns the panel and carries no
  // scene.
  SceneInspectorPanel panel(container.ref().shared_from_this(), h, [&] { log.push_back("close"); });
  PlotScene scene = makeScene(1, 1, QStringLiteral("Harbour lights"));
  // The capital letter makes this a status the menu can only show as "outlined".
  scene.status = QStringLiteral("Drafted");
  panel.showScene(scene);
  QTest::mouseClick(panel.findChild<QPushButton*>("inspectorEdit"), Qt::LeftButton);
  QTest::mouseClick(panel.findChild<QPushButton*>("inspectorDelete"), Qt::LeftButton);
  QTest::mouseClick(panel.findChild<QToolButton*>("inspectorClose"), Qt::LeftButton);
  auto* status = panel.findChild<StatusDropdown*>();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->shownStatus(), "outlined");
  // The menu already shows this entry, but the stored text is "Drafted", so the pick still reaches
  // updateSceneStatus.
  status->choose(QStringLiteral("outlined"));
  // Comparing the whole log also catches a handler that fires twice, out of order, or with another
  // scene's title.
  EXPECT_EQ(log, (std::vector<QString>{"edit Harbour lights", "delete Harbour lights", "close",
                                       "status Harbour lights outlined"}));
}

}  // namespace
}  // namespace qv::plotting

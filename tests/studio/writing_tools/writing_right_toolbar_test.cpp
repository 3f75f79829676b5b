// The writing-tools rail: what it remembers, how taps and requests move it, its badges and its sizes.

#include "studio/providers/appearance_notifiers.h"
#include "studio/writing_tools/scaled_panel_host.h"
#include "studio/writing_tools/writing_tool_info.h"
#include "tests/studio/writing_tools/rail_fixture.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <map>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;
using namespace qvtest::writing_tools;

namespace {

// Drives the rail by clicks, request channels, new inputs and stored preferences, and checks which
// tool, panel, badge and size result. Clicks and direct calls act at once and are checked on the
// next line, while channel requests, preference reads and counts arrive through the event loop and
// are waited for. Where nothing should change, tests settle pending work first and then compare.
// Tool, panel and collapse state are kept under three preference keys, the tool as its number.
// Animations run on the fixture's clock, so times can be checked exactly.
std::optional<int> stored(RailFixture& f, const char* key) { return f.prefs.getInt(QString::fromLatin1(key)); }
// Gives nullopt for a key that was not written, which lets a test tell that apart from a stored
// false.
std::optional<bool> storedFlag(RailFixture& f, const char* key) { return f.prefs.getBool(QString::fromLatin1(key)); }

TEST(WritingRightToolbar, ATapKeepsItsToolOpenWhileAShortcutTogglesItAndExpandsTheRail) {
  RailFixture f;
  WritingToolRequests requests;
  auto inputs = f.workspaceInputs();
  inputs.requests = &requests;
  WritingRightToolbar* rail = f.rail(inputs);
  ASSERT_TRUE(pumpUntil([&] { return rail->panelOpen(); })) << "a missing toolbar_panel_open reads as open";

  // A tap picks a tool but does not close it, so the second tap below must leave the panel as it
  // is. A request for the tool on show does toggle it.
  rail->railButton(WritingTool::tags)->click();
  EXPECT_EQ(rail->activeTool(), WritingTool::tags);
  rail->railButton(WritingTool::tags)->click();
  EXPECT_TRUE(rail->panelOpen()) << "tapping the tool on show leaves it open";

  requests.requestTool(WritingTool::tags);
  ASSERT_TRUE(pumpUntil([&] { return !rail->panelOpen(); })) << "the shortcut of the tool on show closes it";
  EXPECT_EQ(rail->activeTool(), WritingTool::tags);

  rail->toggleRail();
  ASSERT_TRUE(rail->railCollapsed());
  // The panel is closed and the rail collapsed at this point, so one request has to undo both.
  requests.requestTool(WritingTool::tags);
  ASSERT_TRUE(pumpUntil([&] { return rail->panelOpen(); }));
  EXPECT_FALSE(rail->railCollapsed()) << "a request expands a collapsed rail";

  requests.requestComments();
  ASSERT_TRUE(pumpUntil([&] { return rail->activeTool() == WritingTool::comments; }));
  EXPECT_TRUE(rail->panelVisible());
  // Collapsing hides the panel without closing it: the open flag and the content both survive.
  requests.requestToolbarToggle();
  ASSERT_TRUE(pumpUntil([&] { return rail->railCollapsed(); }));
  EXPECT_TRUE(rail->panelOpen()) << "collapsing keeps the panel open behind the rail";
  EXPECT_NE(rail->panelContent(), nullptr) << "a collapsed rail keeps the panel's content";
}

TEST(WritingRightToolbar, TheFirstRunOpensAfterThePreferenceReadAndStoresOnlyAfterATransition) {
  RailFixture f;
  WritingRightToolbar* rail = f.rail(f.workspaceInputs());
  EXPECT_EQ(rail->activeTool(), WritingTool::goals);
  // The preference read has not finished yet. The panel opens below once it turns out that nothing
  // was stored.
  EXPECT_FALSE(rail->panelOpen()) << "the first frame uses the host's panelInitiallyOpen";
  EXPECT_EQ(rail->panelContent(), nullptr) << "a closed panel holds no content";
  ASSERT_TRUE(pumpUntil([&] { return rail->panelOpen(); }));
  EXPECT_EQ(rail->panelIdentity(), QStringLiteral("goals"));
  EXPECT_FALSE(stored(f, "toolbar_active_tool")) << "nothing is written at start";
  EXPECT_FALSE(storedFlag(f, "toolbar_panel_open"));

  rail->railButton(WritingTool::timeline)->click();
  // The timeline is stored as its number, 4. One click writes all three keys, including the
  // collapse state it did not change.
  EXPECT_EQ(stored(f, "toolbar_active_tool"), 4);
  EXPECT_EQ(storedFlag(f, "toolbar_panel_open"), true);
  EXPECT_EQ(storedFlag(f, "toolbar_rail_collapsed"), false);
  rail->closePanel();
  EXPECT_EQ(storedFlag(f, "toolbar_panel_open"), false);
  EXPECT_EQ(rail->panelContent(), nullptr);

  // A rail made again (back from another tab) starts from the process memory in its first frame.
  delete rail;
  // Makes the two sources disagree: the process remembers the timeline, while the preferences now
  // say 2, the tags. The first frame must follow the memory, and the later read must win.
  f.prefs.setInt(QStringLiteral("toolbar_active_tool"), 2);
  WritingRightToolbar* again = f.rail(f.workspaceInputs());
  EXPECT_EQ(again->activeTool(), WritingTool::timeline);
  EXPECT_FALSE(again->panelOpen());
  ASSERT_TRUE(pumpUntil([&] { return again->activeTool() == WritingTool::tags; })) << "then the stored state applies";
}

TEST(WritingRightToolbar, AStoredToolComesBackOnlyWhenItIsValidAndItsSwitchAllowsIt) {
  struct Case {
    const char* name;
    // nullopt leaves the key unwritten.
    std::optional<int> index;
    bool ai;
    bool quests;
    WritingTool expected;
  };
  // Valid numbers run from 0 to 15, and -1 and 16 fall back to the goals. The AI tools, 11 and 12,
  // also fall back while AI is off. The quest tracker, 1, is restored even with quests off.
  const Case cases[] = {
      {"AI assist while AI is off", 11, false, true, WritingTool::goals},
      {"AI chat while AI is off", 12, false, true, WritingTool::goals},
      {"AI assist while AI is on", 11, true, true, WritingTool::aiAssist},
      {"quest tracker while quests are off", 1, false, false, WritingTool::questTracker},
      {"below the range", -1, false, true, WritingTool::goals},
      {"past the range", 16, false, true, WritingTool::goals},
      {"the last tool", 15, false, true, WritingTool::style},
      {"nothing stored", std::nullopt, false, true, WritingTool::goals},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RailFixture f;
    f.ai = c.ai;
    f.quests = c.quests;
    if (c.index) f.prefs.setInt(QStringLiteral("toolbar_active_tool"), *c.index);
    // A closed panel holds no content, so the case looks at the choice of tool without building
    // its panel.
    f.prefs.setBool(QStringLiteral("toolbar_panel_open"), false);
    WritingRightToolbar* rail = f.rail(f.workspaceInputs());
    // Settled rather than waited for: the rail starts on the goals, so a wait for that tool would
    // end before the preference had been read.
    f.settle();
    EXPECT_EQ(rail->activeTool(), c.expected);
  }
}

TEST(WritingRightToolbar, SwitchedOffToolsAreHiddenAndTheirRequestsIgnored) {
  RailFixture f;
  f.quests = false;
  WritingToolRequests requests;
  auto inputs = f.workspaceInputs();
  inputs.requests = &requests;
  WritingRightToolbar* rail = f.rail(inputs);
  f.settle();
  // The button's parent is what gets hidden. isHidden() is true for an explicit hide, whereas
  // isVisible() would also be false just because an ancestor is not shown.
  EXPECT_TRUE(rail->railButton(WritingTool::aiAssist)->parentWidget()->isHidden());
  EXPECT_TRUE(rail->railButton(WritingTool::aiChat)->parentWidget()->isHidden());
  EXPECT_TRUE(rail->railButton(WritingTool::questTracker)->parentWidget()->isHidden());
  // A tool without a switch, to show that the buttons are not simply all hidden.
  EXPECT_FALSE(rail->railButton(WritingTool::readAloud)->parentWidget()->isHidden());

  requests.requestTool(WritingTool::aiChat);
  requests.requestTool(WritingTool::questTracker);
  f.settle();
  EXPECT_EQ(rail->activeTool(), WritingTool::goals);
  // The ignored requests must not block the channel: the next one, for a tool that is switched on,
  // still works.
  requests.requestTool(WritingTool::search);
  ASSERT_TRUE(pumpUntil([&] { return rail->activeTool() == WritingTool::search; }));
}

TEST(WritingRightToolbar, BadgesShowCountsUpTo99ThenNinetyNinePlus) {
  RailFixture f;
  WritingRightToolbar* rail = f.rail(f.workspaceInputs());
  f.settle();
  EXPECT_EQ(rail->badgeText(WritingTool::comments), QString()) << "no badge while the comments load";
  struct Case {
    int count;
    const char* text;
  };
  // The cases lie on both sides of the limit: 99 is shown as it is and 100 becomes "99+". Zero
  // shows no badge.
  for (const Case& c : {Case{0, ""}, Case{1, "1"}, Case{99, "99"}, Case{100, "99+"}, Case{250, "99+"}}) {
    SCOPED_TRACE(c.count);
    f.setComments(c.count);
    ASSERT_TRUE(pumpUntil([&] { return rail->badgeText(WritingTool::comments) == QString::fromLatin1(c.text); }));
  }
  // The number is read as alpha, red, green and blue, so this is an opaque red.
  EXPECT_EQ(rail->badgeColor(WritingTool::spellcheck), QColor::fromRgba(0xFFD32F2F));

  // Without a scene the comments button has no badge.
  rail->setInputs(f.workspaceInputs(std::nullopt));
  // Checked without waiting, so the old scene's count must go as soon as the inputs change.
  EXPECT_EQ(rail->badgeText(WritingTool::comments), QString());
}

TEST(WritingRightToolbar, TrackedChangesFollowTheEditorsRevisionAndRebuildOnlyOnAChange) {
  RailFixture f;
  DocumentEditorState editor(f.ref(), DocumentEditorConfig{});
  auto handle = std::make_shared<TestEditorRef>(1, &editor);
  auto inputs = f.workspaceInputs();
  inputs.editorRef = handle;
  f.tracked = 3;
  WritingRightToolbar* rail = f.rail(inputs);
  ASSERT_TRUE(pumpUntil([&] { return rail->trackChangesCount() == 3; }));
  EXPECT_EQ(rail->badgeText(WritingTool::trackChanges), QStringLiteral("3"));
  // Refreshes still pending from the first count must finish before the number is taken as a
  // baseline.
  f.settle();

  const int before = rail->railRefreshes();
  // The revision makes the rail count again, but 3 equals 3, so no refresh may follow.
  editor.bumpRevision();  // same count: the rail is not rebuilt
  f.settle();
  EXPECT_EQ(rail->railRefreshes(), before);

  f.tracked = 5;
  editor.bumpRevision();
  ASSERT_TRUE(pumpUntil([&] { return rail->trackChangesCount() == 5; }));
  // Exactly one more: a changed count costs a single rebuild.
  EXPECT_EQ(rail->railRefreshes(), before + 1);

  // An editor that is gone reads 0 after the next change of editor.
  rail->setInputs([&] {
    // A copy of the inputs with just the editor handle replaced, so the drop to 0 cannot come from
    // another field.
    auto next = inputs;
    // The handle itself exists but leads to no editor.
    next.editorRef = std::make_shared<TestEditorRef>(2, nullptr);
    return next;
  }());
  ASSERT_TRUE(pumpUntil([&] { return rail->trackChangesCount() == 0; }));
  EXPECT_EQ(rail->badgeText(WritingTool::trackChanges), QString());
}

TEST(WritingRightToolbar, TheSpellBadgeFollowsTheFocusedScenesCheckerAndOnlyIt) {
  RailFixture f;
  // Counts and change signals are kept per checker, so the test can raise the number of one scene
  // without touching the other. A checker with no entry reads as 0.
  std::map<SceneSpellChecker*, int> issues;
  std::map<SceneSpellChecker*, QObject*> notifiers;
  f.custom.spellIssueCount = [&](SceneSpellChecker& checker) { return issues[&checker]; };
  f.custom.onSpellIssuesChanged = [&](SceneSpellChecker& checker, QObject* context, std::function<void()> onChange) {
    // Made on the first subscription, so a checker nobody has followed yet has no notifier.
    if (!notifiers[&checker]) notifiers[&checker] = new QObject(&f.window);
    // Renaming the QObject serves as the change signal. The connection is returned so that the
    // subscriber can end it, and it also ends when the context object is destroyed.
    return QObject::connect(notifiers[&checker], &QObject::objectNameChanged, context, [onChange] { onChange(); });
  };
  // The count is stored before the rename, because the rename calls the subscriber directly and it
  // may read the count at once. Qt emits the signal only for a changed name, so consecutive counts
  // for one checker must differ. The checker must already have been followed, or its notifier is
  // null.
  auto notify = [&](SceneSpellChecker* checker, int count) {
    issues[checker] = count;
    notifiers[checker]->setObjectName(QString::number(count));
  };
  DocumentEditorState editor(f.ref(), DocumentEditorConfig{});
  // Both scenes get their controllers before their checkers are asked for.
  editor.ensureController(uuid(11));
  editor.ensureController(uuid(12));
  SceneSpellChecker* first = editor.spellCheckerFor(uuid(11));
  SceneSpellChecker* second = editor.spellCheckerFor(uuid(12));
  ASSERT_TRUE(first && second);
  issues[first] = 3;
  auto inputs = f.workspaceInputs();
  inputs.editorRef = std::make_shared<TestEditorRef>(1, &editor);
  WritingRightToolbar* rail = f.rail(inputs);
  f.settle();
  // The first checker already has 3 issues, so 0 shows that an unfocused scene is not counted.
  EXPECT_EQ(rail->spellErrorCount(), 0) << "no scene has the focus yet";

  editor.onSceneFocused(uuid(11));
  ASSERT_TRUE(pumpUntil([&] { return rail->spellErrorCount() == 3; }));
  notify(first, 5);
  ASSERT_TRUE(pumpUntil([&] { return rail->spellErrorCount() == 5; }));
  EXPECT_EQ(rail->badgeText(WritingTool::spellcheck), QStringLiteral("5"));

  editor.onSceneFocused(uuid(12));
  // The second checker has no stored count and reads 0, so the first one's 5 must disappear.
  ASSERT_TRUE(pumpUntil([&] { return rail->spellErrorCount() == 0; }));
  notify(first, 7);
  // The change must have no effect, so pending work is run out before the count is read.
  f.settle();
  EXPECT_EQ(rail->spellErrorCount(), 0) << "the checker of a scene that lost the focus is no longer followed";
  notify(second, 120);
  ASSERT_TRUE(pumpUntil([&] { return rail->badgeText(WritingTool::spellcheck) == QStringLiteral("99+"); }));
}

TEST(WritingRightToolbar, AWorldNodeRequestWhileCollapsedSelectsWorldBuildingBehindTheRail) {
  RailFixture f;
  // Both flags are stored before the rail is built, so it comes up collapsed with its panel
  // closed.
  f.prefs.setBool(QStringLiteral("toolbar_rail_collapsed"), true);
  f.prefs.setBool(QStringLiteral("toolbar_panel_open"), false);
  f.extra.push_back(linkedWorldNodesProvider(uuid(11)).overrideWith(
      [](state::Ref&) { return ready(std::vector<WorldNode>{}); }));
  WorldNodeRequestChannel channel;
  auto inputs = f.workspaceInputs();
  inputs.worldNodeRequests = &channel;
  WritingRightToolbar* rail = f.rail(inputs);
  f.settle();
  ASSERT_TRUE(rail->railCollapsed());

  channel.request(uuid(77));
  ASSERT_TRUE(pumpUntil([&] { return rail->activeTool() == WritingTool::world; }));
  EXPECT_TRUE(rail->panelOpen());
  EXPECT_TRUE(rail->railCollapsed()) << "the rail's collapse state is left alone";
  EXPECT_FALSE(rail->panelVisible());
  EXPECT_EQ(rail->focusWorldNodeId(), uuid(77));
  // The panel is open but hidden behind the collapsed rail, so it must claim no width.
  EXPECT_EQ(rail->panelTargetWidth(), 0);
  // The world tool is stored as 3, even though its panel cannot be seen yet.
  EXPECT_EQ(f.prefs.getInt(QStringLiteral("toolbar_active_tool")), 3);

  channel.request(std::nullopt);
  f.settle();
  EXPECT_EQ(rail->focusWorldNodeId(), uuid(77)) << "a request for none changes nothing";
  // Expanding the rail is enough to reveal the panel that the request opened.
  rail->toggleRail();
  EXPECT_TRUE(rail->panelVisible());
}

// A panel that counts the scenes it was handed.
struct ProbePanel {
  QPointer<QLabel> label;
  std::shared_ptr<QStringList> scenes = std::make_shared<QStringList>();
};

TEST(WritingRightToolbar, CtrlFOpensTheSearchAndPutsTheCaretInItsField) {
  RailFixture f;
  auto builders = std::make_shared<WritingPanelBuilders>();
  (*builders)[WritingTool::search] = [](state::Ref&, const WritingPanelInputs&, QWidget* parent) {
    // The field sits inside a container, so the rail has to look for it within the content instead
    // of focusing the panel's top widget.
    auto* box = new QWidget(parent);
    auto* field = new QLineEdit(box);
    field->setObjectName(QStringLiteral("searchQuery"));
    // The update callback does nothing because this panel shows no scene data.
    return WritingPanel{box, [](const WritingPanelInputs&) {}};
  };
  f.extra.push_back(writingPanelBuildersProvider.overrideWithValue(std::shared_ptr<const WritingPanelBuilders>(builders)));
  WritingToolRequests requests;
  auto inputs = f.workspaceInputs();
  inputs.requests = &requests;
  WritingRightToolbar* rail = f.rail(inputs);
  f.settle();
  rail->window()->show();
  // A field reports keyboard focus only in an active window, so the window is shown and activated
  // first.
  rail->window()->activateWindow();
  // Twice: a second Ctrl+F keeps the search open instead of closing it.
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(press);
    requests.requestSearch();
    ASSERT_TRUE(pumpUntil([&] { return rail->activeTool() == WritingTool::search && rail->panelOpen(); }));
    ASSERT_TRUE(pumpUntil([&] {
      // Looked up afresh on each try, since the panel may not have its content yet.
      auto* field = rail->panelContent() ? rail->panelContent()->findChild<QLineEdit*>() : nullptr;
      return field && field->hasFocus();
    })) << "the typed word would land in the manuscript";
  }
}

TEST(WritingRightToolbar, ASceneChangeReplacesTheCommentsPanelButKeepsTheSearchPanel) {
  RailFixture f;
  // Shared lists, because the builder and update lambdas keep their own hold on what they record
  // into.
  auto built = std::make_shared<QStringList>();
  auto updates = std::make_shared<QStringList>();
  auto builders = std::make_shared<WritingPanelBuilders>();
  // Both tools get the same builder, so a difference in behaviour comes from the rail and not from
  // the panels.
  for (WritingTool tool : {WritingTool::comments, WritingTool::search}) {
    (*builders)[tool] = [tool, built, updates](state::Ref&, const WritingPanelInputs& inputs, QWidget* parent) {
      const QString name = writingToolName(tool) + QLatin1Char(' ') + (inputs.sceneId ? inputs.sceneId->toString() : QString());
      *built << name;
      auto* label = new QLabel(name, parent);
      return WritingPanel{label, [tool, updates](const WritingPanelInputs& next) {
                            *updates << writingToolName(tool) + QLatin1Char(' ') + next.sceneId->toString();
                          }};
    };
  }
  f.extra.push_back(writingPanelBuildersProvider.overrideWithValue(std::shared_ptr<const WritingPanelBuilders>(builders)));
  // Stored before the rail is made, so that it starts on the comments.
  f.prefs.setInt(QStringLiteral("toolbar_active_tool"), writingToolIndex(WritingTool::comments));
  WritingRightToolbar* rail = f.rail(f.workspaceInputs(uuid(11)));
  f.settle();
  ASSERT_EQ(rail->panelIdentity(), QStringLiteral("comments_") + uuid(11).toString());
  // A QPointer turns null when its widget is deleted, which is how the old panel's end is seen
  // below.
  QPointer<QWidget> first = rail->panelContent();

  rail->setInputs(f.workspaceInputs(uuid(12)));
  EXPECT_EQ(rail->panelIdentity(), QStringLiteral("comments_") + uuid(12).toString());
  EXPECT_NE(rail->panelContent(), first.data());
  // deleteLater() leaves the widget alive until its event is delivered, so the deferred deletions
  // are sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "the old comments panel goes";
  // One build for each of the two scenes, with no extra one in between.
  EXPECT_EQ(built->size(), 2);

  rail->railButton(WritingTool::search)->click();
  QPointer<QWidget> search = rail->panelContent();
  rail->setInputs(f.workspaceInputs(uuid(13)));
  EXPECT_EQ(rail->panelContent(), search.data()) << "the search panel stays";
  // The kept panel learns of the new scene through its update callback instead of being built
  // again.
  EXPECT_EQ(updates->last(), QStringLiteral("search ") + uuid(13).toString());

  rail->setInputs(f.workspaceInputs(std::nullopt));
  rail->railButton(WritingTool::comments)->click();
  // With no scene the identity ends in "null", so it differs from that of a real scene.
  EXPECT_EQ(rail->panelIdentity(), QStringLiteral("comments_null"));
}

TEST(WritingRightToolbar, SizesFollowTheDisplayScaleAndThePanelIsMagnifiedFrom320) {
  struct Case {
    const char* scale;
    int panel;
    int rail;
    int toggle;
  };
  // The panel widths give the factors: 368 / 320 = 1.15 and 288 / 320 = 0.9. Sizes end as whole
  // pixels, so a toggle of 14 becomes 16 from 16.1 and 13 from 12.6.
  for (const Case& c : {Case{"larger", 368, 57, 16}, Case{"normal", 320, 50, 14}, Case{"smaller", 288, 45, 13}}) {
    SCOPED_TRACE(c.scale);
    RailFixture f;
    f.prefs.setString(QString::fromLatin1(appearance_keys::kUiScale), QString::fromLatin1(c.scale));
    WritingRightToolbar* rail = f.rail(f.workspaceInputs());
    // Wide enough that the panel is not shrunk to fit, which leaves the display scale as the one
    // influence on its size.
    f.window.resize(1600, 900);
    ASSERT_TRUE(pumpUntil([&] { return rail->panelOpen(); }));
    f.settle();
    EXPECT_EQ(rail->panelArea()->width(), c.panel);
    EXPECT_EQ(rail->railArea()->width(), c.rail);
    EXPECT_EQ(rail->collapseToggle()->width(), c.toggle);
    ASSERT_NE(rail->panelHost()->content(), nullptr);
    EXPECT_EQ(rail->panelHost()->content()->width(), 320) << "the content is laid out at 320 and scaled";

    EXPECT_EQ(rail->collapseToggle()->property("chevronAngle").toDouble(), 180.0) << "points left while expanded";
    rail->toggleRail();
    // Half of the turn from 180 to 0 degrees. At an even pace the angle would be 90 now; easing
    // out runs faster at first, so it must be below that.
    f.clock.advance(std::chrono::milliseconds(110));
    const double halfway = rail->collapseToggle()->property("chevronAngle").toDouble();
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 90.0) << "an ease-out turn is past its middle at half time";
    f.settle();
    EXPECT_EQ(rail->collapseToggle()->property("chevronAngle").toDouble(), 0.0);
    EXPECT_EQ(rail->panelArea()->width(), 0);
    EXPECT_EQ(rail->railArea()->width(), 0);
    EXPECT_EQ(rail->collapseToggle()->toolTip(), QStringLiteral("Expand toolbar"));
  }
}

TEST(WritingRightToolbar, OnANarrowWindowTheOpenPanelIsShownWholeBesideTheEditor) {
  RailFixture f;
  WritingRightToolbar* rail = f.rail(f.workspaceInputs());
  f.window.resize(1400, 900);
  ASSERT_TRUE(pumpUntil([&] { return rail->panelOpen(); }));
  f.settle();
  EXPECT_EQ(rail->panelArea()->width(), 320);
  // With 240 pixels kept for the editor, the rail's parts may take 320 at a width of 560 and 280
  // at 520. If the toggle and rail keep 14 and 50, that leaves the panel 256 and 216.
  for (const int width : {560, 520}) {
    SCOPED_TRACE(width);
    f.window.resize(width, 800);
    f.settle();
    // The toggle, the panel and the rail all fit, and leave the editor a readable column.
    const int taken = rail->collapseToggle()->width() + rail->panelArea()->width() + rail->railArea()->width();
    EXPECT_LE(taken, width - 240);
    ASSERT_NE(rail->panelHost()->content(), nullptr);
    EXPECT_EQ(rail->panelHost()->content()->width(), 320) << "the same layout, shown smaller";
    // The drawn width is the layout width times the scale, and it has to fit within the area the
    // panel was given.
    EXPECT_LE(std::lround(320 * rail->panelScale()), rail->panelArea()->width()) << "nothing of the panel is cut off";
    EXPECT_LT(rail->panelScale(), 1.0);
  }
  f.window.resize(1400, 900);
  f.settle();
  // Widening the window again must restore the full size, so the shrinking leaves nothing behind.
  EXPECT_EQ(rail->panelArea()->width(), 320);
  EXPECT_EQ(rail->panelScale(), 1.0);
}

TEST(WritingRightToolbar, ARailButtonChangesItsLookOver160ms) {
  RailFixture f;
  WritingRightToolbar* rail = f.rail(f.workspaceInputs());
  ASSERT_TRUE(pumpUntil([&] { return rail->panelOpen(); }));
  f.settle();
  const WritingTool before = rail->activeTool();
  // Picks a tool other than the one on show, whichever that is, since a click on the active tool
  // would change no look.
  const WritingTool next = before == WritingTool::tags ? WritingTool::timeline : WritingTool::tags;
  ASSERT_EQ(rail->railButtonLook(before), 1.0);
  ASSERT_EQ(rail->railButtonLook(next), 0.0);

  rail->railButton(next)->click();
  EXPECT_EQ(rail->railButtonLook(next), 0.0) << "the change starts from the old look";
  // Half of 160 ms: the change is linear, so the button coming in and the one going out meet at
  // 0.5.
  f.clock.advance(std::chrono::milliseconds(80));
  EXPECT_DOUBLE_EQ(rail->railButtonLook(next), 0.5);
  EXPECT_DOUBLE_EQ(rail->railButtonLook(before), 0.5);
  f.clock.advance(std::chrono::milliseconds(80));
  EXPECT_EQ(rail->railButtonLook(next), 1.0);
  EXPECT_EQ(rail->railButtonLook(before), 0.0);
}

TEST(WritingRightToolbar, TheCollapseToggleExplainsItselfAfter400ms) {
  RailFixture f;
  WritingRightToolbar* rail = f.rail(f.workspaceInputs());
  f.settle();
  QWidget* toggle = rail->collapseToggle();
  EXPECT_EQ(toggle->toolTip(), QStringLiteral("Collapse toolbar"));
  // The pointer's arrival is sent as an event, so the test does not depend on where the real mouse
  // is.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QCoreApplication::sendEvent(toggle, &enter);
  // One millisecond short of the delay, so together with the next step this pins it to exactly 400
  // ms.
  f.clock.advance(std::chrono::milliseconds(399));
  EXPECT_FALSE(QToolTip::isVisible());
  f.clock.advance(std::chrono::milliseconds(1));
  // The clock has reached the delay, but showing the tip may still need the event loop.
  ASSERT_TRUE(pumpUntil([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Collapse toolbar"));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(toggle, &leave);
  ASSERT_TRUE(pumpUntil([] { return !QToolTip::isVisible(); }));
}

// These numbers are what the preferences hold, so moving a tool within the enum would bring back a
// different tool for existing users.
TEST(WritingRightToolbar, ToolsKeepTheirStoredIndexAndTitles) {
  EXPECT_EQ(writingToolIndex(WritingTool::goals), 0);
  EXPECT_EQ(writingToolIndex(WritingTool::settings), 10);
  EXPECT_EQ(writingToolIndex(WritingTool::aiAssist), 11);
  EXPECT_EQ(writingToolIndex(WritingTool::style), 15);
  EXPECT_EQ(writingToolTitle(WritingTool::revisions), QStringLiteral("Snapshots"));
  EXPECT_EQ(writingToolTitle(WritingTool::goals), QStringLiteral("Goals & Insights"));
  // A panel tied to a scene carries the scene's id in its identity and is replaced when the scene
  // changes. The search has a plain name and is kept.
  EXPECT_EQ(writingToolPanelIdentity(WritingTool::trackChanges, uuid(5)), QStringLiteral("track_changes_") + uuid(5).toString());
  EXPECT_EQ(writingToolPanelIdentity(WritingTool::search, uuid(5)), QStringLiteral("search"));
}

}  // namespace

/*
 * Drives the documentation dialog and the help views through their real widgets, found by object
 * name, and reads back what a user would see. Dialogs built directly are told the surrounding
 * window's size with setWindowSize, which decides between two panes side by side and one at a
 * time. The tests that go through showDocumentation or the help button take the open dialog from
 * the window's DialogHost. There the AI switch reaches the dialog through a provider override
 * rather than a direct setAiEnabled call.
 */
#include "platform/state/container.h"
#include "platform/state/notifier.h"
#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/highlight_fade.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/help/documentation_dialog.h"
#include "studio/help/help_icon_button.h"
#include "studio/help/help_section_view.h"
#include "studio/help/help_topic_view.h"
#include "studio/help/help_topics.h"
#include "studio/help/show_help.h"
#include "studio/theme/theme.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace qv {
namespace {

QString titleOf(const DocumentationDialog& dialog) {
  return dialog.findChild<QLabel*>("title")->text();
}

// The search covers all descendants, not just direct children, and a name that matches nothing
// gives an empty list. Tests use that to show a part is absent.
QStringList labelTexts(const QWidget& widget, const char* name) {
  QStringList texts;
  for (auto* label : widget.findChildren<QLabel*>(name)) texts.append(label->text());
  return texts;
}

// Empty when the detail pane holds no topicTitle label, as in a narrow window where the header
// shows the title instead.
QString shownTopicTitle(const DocumentationDialog& dialog) {
  auto* detail = dialog.findChild<QScrollArea*>("detail");
  const auto titles = labelTexts(*detail->widget(), "topicTitle");
  return titles.isEmpty() ? QString() : titles.first();
}

TEST(DocumentationDialog, ClickingATopicSwapsTheDetailFromItsTop) {
  DocumentationDialog dialog(true);
  dialog.setWindowSize(QSize(1200, 900));
  dialog.show();
  auto* list = dialog.findChild<QListWidget*>("topics");
  ASSERT_EQ(list->count(), 15);
  EXPECT_EQ(list->item(0)->text(), "Dashboard");
  EXPECT_EQ(titleOf(dialog), "Documentation");
  EXPECT_EQ(shownTopicTitle(dialog), "Dashboard");

  // The new topic must start at the top, so the pane is first scrolled to its end. Events are
  // processed before that because the scroll bar's maximum is only right once the new content is
  // laid out. The ASSERT keeps the later check for 0 from passing on a pane that never scrolled.
  auto* detail = dialog.findChild<QScrollArea*>("detail");
  dialog._selectTopic(5);  // Workspace: long enough to scroll
  QApplication::processEvents();
  detail->verticalScrollBar()->setValue(detail->verticalScrollBar()->maximum());
  ASSERT_GT(detail->verticalScrollBar()->value(), 0);

  // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
  // the list itself.
  const QRect tile = list->visualItemRect(list->item(7));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, tile.center());
  EXPECT_EQ(shownTopicTitle(dialog), "Planning");
  EXPECT_EQ(detail->verticalScrollBar()->value(), 0);
  EXPECT_EQ(titleOf(dialog), "Documentation");
  EXPECT_FALSE(dialog.findChild<QToolButton*>("back")->isVisible());
}

// Moves the tiles' fade on to `fraction` of its course; at 1 it has finished.
void advanceTileFade(const DocumentationDialog& dialog, double fraction) {
  // Sets the animation's clock directly, so no test waits on real time: a 200 ms fade at 0.5 would
  // jump to 100 ms. Reaching the full duration ends the animation. With no fade running the call
  // does nothing, so it is fine to use where a change may not have started one.
  QVariantAnimation* fade = dialog.tileHighlight().animation();
  if (fade->state() == QAbstractAnimation::Running) fade->setCurrentTime(qRound(fade->duration() * fraction));
}

// Which tiles have a background, and how opaque it is.
std::vector<int> tileAlphas(const QListWidget& list) {
  // One entry per row, with 0 for a tile without a brush, so a whole list compares against a
  // single expected vector.
  std::vector<int> alphas;
  for (int i = 0; i < list.count(); ++i) {
    const QBrush background = list.item(i)->background();
    alphas.push_back(background.style() == Qt::NoBrush ? 0 : background.color().alpha());
  }
  return alphas;
}

TEST(DocumentationDialog, TheSelectedTilesBackgroundFadesAndEndsOnTheSelectedTileAlone) {
  DocumentationDialog dialog(true);
  dialog.setWindowSize(QSize(1200, 900));
  auto* list = dialog.findChild<QListWidget*>("topics");
  // The expected opacity is read back from a QColor given the same 0.14, so QColor's own rounding
  // to a whole alpha applies to it.
  QColor selected = QColor::fromRgba(0xFF6366F1);
  selected.setAlphaF(0.14);
  std::vector<int> expected(size_t(list->count()), 0);
  expected[0] = selected.alpha();
  EXPECT_EQ(tileAlphas(*list), expected);  // the first topic opens selected, without a fade

  // Halfway, the old tile must be strictly between clear and full while the new one has begun to
  // show, so both carry a background at once.
  dialog._selectTopic(4);
  advanceTileFade(dialog, 0.5);
  EXPECT_GT(tileAlphas(*list)[0], 0);
  EXPECT_LT(tileAlphas(*list)[0], selected.alpha());
  EXPECT_GT(tileAlphas(*list)[4], 0);
  // Another tile before the fade ends: only that one keeps a background, in the exact colour.
  dialog._selectTopic(6);
  advanceTileFade(dialog, 1);
  expected.assign(expected.size(), 0);
  expected[6] = selected.alpha();
  EXPECT_EQ(tileAlphas(*list), expected);
  EXPECT_EQ(list->item(6)->background().color().rgb(), selected.rgb());

  // A narrow window marks no tile.
  dialog.setWindowSize(QSize(500, 800));
  advanceTileFade(dialog, 1);
  EXPECT_EQ(tileAlphas(*list), std::vector<int>(expected.size(), 0));
}

TEST(DocumentationDialog, NarrowWindowGoesFromListToDetailAndBack) {
  DocumentationDialog dialog(true);
  dialog.setWindowSize(QSize(500, 800));
  dialog.show();
  auto* list = dialog.findChild<QListWidget*>("topics");
  auto* detail = dialog.findChild<QScrollArea*>("detail");
  auto* back = dialog.findChild<QToolButton*>("back");
  EXPECT_TRUE(list->isVisible());
  EXPECT_FALSE(detail->isVisible());

  // isVisible is true only when the ancestors are shown too, which is why the dialog is shown
  // before the panes are compared.
  dialog._selectTopic(2);
  EXPECT_FALSE(list->isVisible());
  EXPECT_TRUE(detail->isVisible());
  EXPECT_EQ(titleOf(dialog), "Storybooks");
  EXPECT_TRUE(shownTopicTitle(dialog).isEmpty());  // the header carries the title

  // Going back changes the pane and the title but not the model: topic 2 stays selected behind the
  // list.
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(titleOf(dialog), "Documentation");
  EXPECT_EQ(dialog.model().selectedIndex(), 2);

  // Widening the window after a selection shows both panes at once.
  dialog._selectTopic(3);
  dialog.setWindowSize(QSize(1000, 800));
  EXPECT_TRUE(list->isVisible());
  EXPECT_TRUE(detail->isVisible());
  EXPECT_EQ(shownTopicTitle(dialog), "Comic Books");
  // The dialog stops at 900 by 700 even though the window offers 1000 by 800.
  EXPECT_EQ(dialog.size(), QSize(900, 700));
}

TEST(DocumentationDialog, TheAiSwitchShortensTheListAndKeepsASelection) {
  DocumentationDialog dialog(true);
  dialog.setWindowSize(QSize(1200, 900));
  dialog._selectTopic(14);  // Settings, the last topic with AI on
  auto* detail = dialog.findChild<QScrollArea*>("detail");
  EXPECT_TRUE(labelTexts(*detail->widget(), "sectionHeading").contains("AI API keys"));

  // Tools leaves the list, so 15 topics become 14 and Settings moves from row 14 to 13. The
  // selection has to follow the topic, not the row number.
  dialog.setAiEnabled(false);
  auto* list = dialog.findChild<QListWidget*>("topics");
  ASSERT_EQ(list->count(), 14);
  EXPECT_EQ(shownTopicTitle(dialog), "Settings");
  EXPECT_FALSE(labelTexts(*detail->widget(), "sectionHeading").contains("AI API keys"));
  for (int i = 0; i < list->count(); ++i) EXPECT_NE(list->item(i)->text(), "Tools");
}

// Stands in for the author's AI switch.
class AiSwitch : public state::Notifier<bool> {
 public:
  // Starts on, so the dialog opens with all 15 topics before the test turns the switch off.
  bool build(state::Ref&) override { return true; }
  void set(bool on) { setState(on); }
};
const state::NotifierProvider<AiSwitch> testAiSwitch;

TEST(DocumentationDialog, OpensInTheWindowFollowsTheAiSwitchAndClosesWithItsCross) {
  // The override watches testAiSwitch, so set(false) on its notifier recomputes aiSwitchProvider
  // and reaches the open dialog without reopening it.
  state::Container container{{aiSwitchProvider.overrideWith([](state::Ref& ref) { return ref.watch(testAiSwitch); })}};
  QWidget window;
  window.resize(1200, 900);
  window.show();
  auto showing = showDocumentation(&window, container.ref().shared_from_this());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  auto* dialog = qobject_cast<DocumentationDialog*>(DialogHost::of(&window)->topDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->size(), QSize(900, 700));
  auto* list = dialog->findChild<QListWidget*>("topics");
  ASSERT_EQ(list->count(), 15);
  dialog->_selectTopic(14);  // Settings, the last topic while AI is on

  // Switched off while open: the list shortens and the selection stays on a listed topic.
  container.notifier(testAiSwitch).set(false);
  ASSERT_EQ(list->count(), 14);
  EXPECT_EQ(dialog->model().selectedIndex(), 13);
  EXPECT_EQ(shownTopicTitle(*dialog), "Settings");

  // In a small window the dialog shrinks with it: 700 by 500 leaves 676 by 420, which is 24 less
  // across and 80 less down.
  window.resize(700, 500);
  QApplication::processEvents();
  EXPECT_EQ(dialog->size(), QSize(676, 420));

  // The result stays pending for as long as the dialog is open and becomes ready only after the
  // cross is clicked and events have run.
  EXPECT_FALSE(showing.isReady());
  QTest::mouseClick(dialog->findChild<QToolButton*>("close"), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(showing.isReady());
  EXPECT_EQ(DialogHost::of(&window)->openCount(), 0);
}

TEST(HelpViews, ShowOnlyWhatASectionHas) {
  HelpSection bare{false, "Plain", "Just text.", {}, std::nullopt};
  HelpSectionView plain(bare);
  EXPECT_TRUE(plain.findChildren<QLabel*>("stepNumber").isEmpty());
  EXPECT_EQ(plain.findChild<HelpScreenshot*>(), nullptr);

  // The markup in the text must appear literally, so every label has to be plain text. The named
  // picture cannot be loaded, which brings up the placeholder with its file name and a height of
  // 150 at width 500.
  HelpSection full{false, "Full", "<b>not bold</b>", {"one", "two"}, QString("missing_picture.png")};
  HelpSectionView view(full);
  EXPECT_EQ(labelTexts(view, "stepNumber"), (QStringList{"1", "2"}));
  EXPECT_EQ(labelTexts(view, "stepText"), (QStringList{"one", "two"}));
  for (auto* label : view.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
  auto* shot = view.findChild<HelpScreenshot*>();
  ASSERT_NE(shot, nullptr);
  EXPECT_FALSE(shot->hasPicture());
  EXPECT_EQ(shot->placeholderText(), "Screenshot: missing_picture.png");
  EXPECT_EQ(shot->heightForWidth(500), 150);

  // Shortcuts show only for topics that have them.
  HelpTopicView tasks(topicById("tasks"), true);
  EXPECT_TRUE(labelTexts(tasks, "shortcutsTitle").isEmpty());
  HelpTopicView planning(topicById("planning"), true);
  EXPECT_EQ(labelTexts(planning, "shortcutsTitle"), QStringList{"Keyboard Shortcuts"});
  EXPECT_EQ(planning.findChildren<QLabel*>("keyChip").size(), 10);
}

TEST(HelpViews, HelpButtonOpensItsTopicInTheDialogFrameAndUnknownIdsShowTheDashboard) {
  state::Container container;
  QWidget window;
  window.resize(900, 700);
  auto* button =
      new HelpIconButton(container.ref().shared_from_this(), "activity_log", [] { return false; }, std::nullopt, &window);
  window.show();
  EXPECT_EQ(button->toolTip(), "Help");
  QSignalSpy requested(button, &HelpIconButton::helpRequested);
  button->click();
  EXPECT_EQ(requested.count(), 1);
  // Shown inside the window, not as a window of its own with a nested loop.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  auto* shown = qobject_cast<HelpTopicDialog*>(DialogHost::of(&window)->topDialog());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->findChild<QLabel*>("quorvantaDialogTitle")->text(), "Activity Log");
  EXPECT_EQ(shown->width(), HelpTopicDialog::kWidth);
  EXPECT_FALSE(shown->hasActions());
  shown->closeButton()->click();
  EXPECT_EQ(DialogHost::of(&window)->openCount(), 0);

  // topicById answers an unknown id with the Dashboard topic, so the dialog still has something to
  // show.
  HelpTopicDialog unknown(Theme::classic(), topicById("no-such-topic"), true);
  EXPECT_EQ(unknown.windowTitle(), "Dashboard");

  // An AI-only topic keeps its summary when AI is off, without its AI sections.
  HelpTopicDialog workspace(Theme::classic(), topicById("workspace"), true);
  // Looks the body widget up afresh on each call, so it holds no pointer to content from before
  // the AI switch changed.
  auto headings = [&] { return labelTexts(*workspace.bodyArea()->widget(), "sectionHeading"); };
  EXPECT_TRUE(headings().contains("AI panels"));
  workspace.setAiEnabled(false);
  EXPECT_FALSE(headings().contains("AI panels"));
  EXPECT_FALSE(labelTexts(*workspace.bodyArea()->widget(), "topicSummary").isEmpty());
}

}  // namespace
}  // namespace qv

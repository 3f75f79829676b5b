// The plot tab: the spinner until the project and the plot have loaded, then the editor; the missing
// text for a plot the server does not have.

#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/frame/workspace_tabs/workspace_tab_widgets.h"
#include "studio/planning/plotting/plotting_tab_content.h"
#include "tests/studio/planning/plotting/plot_editor_fixture.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::plotting;
using namespace qv::test;

namespace {

// Both cases run the builder that addPlottingTabContent registers for the plot kind and wait for
// what it shows. A new fixture per case keeps the deletion in the first from reaching the second.
TEST(PlottingTab, ShowsTheEditorOnceLoadedAndTheMissingTextForAnUnknownPlot) {
  struct Case {
    const char* name;
    Uuid target;
    bool editor;
  };
  for (const Case& c : {Case{"a plot of the project", kPlotId, true}, Case{"an unknown plot", Uuid::mint(), false}}) {
    SCOPED_TRACE(c.name);
    PlotEditorFixture f;
    WorkspaceTabContentBuilders builders;
    addPlottingTabContent(builders);
    ASSERT_NE(builders.find(WorkspaceTabKind::plot), nullptr);
    int closed = 0;
    WorkspaceTabContentContext context;
    context.ref = &f.ref();
    context.kind = WorkspaceTabKind::plot;
    context.tabId = QStringLiteral("plot-tab");
    context.targetId = c.target;
    context.projectId = kProjectId;
    // Counts the requests to close, so the check after the deletion catches a tab that closes
    // twice as well as one that stays open.
    context.closeSelf = [&closed] { ++closed; };
    const WorkspaceTabContent content = (*builders.find(WorkspaceTabKind::plot))(context, &f.window);
    // isVisible() is true only while the ancestors are shown too, so the content has to sit in the
    // window before the missing text is waited for.
    f.window.layout()->addWidget(content.widget);
    if (c.editor) {
      PlottingEditor* editor = nullptr;
      // The condition stores what it finds, so a successful wait leaves editor set, and a failed
      // one ends the test before the pointer is used.
      ASSERT_TRUE(pumpUntil([&] { return (editor = content.widget->findChild<PlottingEditor*>()) != nullptr; }));
      EXPECT_EQ(editor->nameLabel()->text(), "Main Arc");
      // The tab's own editor asks with the real dialog: answer it.
      auto deleting = qvtest::start(editor->deletePlot());
      auto* confirm = f.dialog<ConfirmDeleteDialog>();
      ASSERT_NE(confirm, nullptr);
      QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
      ASSERT_TRUE(pumpUntil([&] { return deleting.done(); }));
      EXPECT_EQ(closed, 1) << "a deleted plot closes its tab";
    } else {
      WorkspaceTabMessage* message = nullptr;
      // The message is looked up again on each pass and must be visible, since finding the widget
      // alone would not show that its text is on screen.
      ASSERT_TRUE(pumpUntil([&] {
        message = content.widget->findChild<WorkspaceTabMessage*>();
        return message && message->isVisible();
      }));
      EXPECT_EQ(message->text(), "Plot not found");
    }
  }
}

}  // namespace

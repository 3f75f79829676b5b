/*
 * Checks the studio's look and its own coverage in three tests. One compares the dialog classes
 * found in the sources with the rows of the audit's tables, another plants faults on a small page
 * to prove that the checks report them, and the last drives one signed-in studio through sections,
 * tools, shared books, tabs, menus and dialogs at two window sizes. In that last test each screen
 * is brought up, left to settle, then handed to one Auditor, which gathers findings until they are
 * compared with a list of tolerated ones at the end. The same studio serves both sizes, so steps
 * that change its state put it back before later screens are measured.
 */
#include "studio/app/my_app.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/elided_label.h"
#include "studio/components/snack_bar_host.h"
#include "studio/frame/title_bar/project_selector.h"
#include "client/protocol/client.h"
#include "client/protocol/definitions/new_project_request.h"
#include "studio/manuscript/shared_book_view.h"
#include "studio/screens/home/home_sections.h"
#include "studio/screens/home/tasks_section.h"
#include "studio/providers/navigation_providers.h"
#include "studio/screens/home/my_home_page.h"
#include "studio/screenplay/screenplay_right_toolbar.h"
#include "studio/screenplay/season_board.h"
#include "studio/tools/tools_section.h"
#include "studio/workspace/workspace_controller.h"
#include "tests/ui_audit/audit_checks.h"
#include "tests/ui_audit/audit_screens.h"
#include "tests/ui_audit/audit_studio.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace qvtest::audit {
namespace {

using namespace qv;

// Cuts the namespaces off the meta-object's name, so that it compares with the bare names in the
// tables: "qv::NoteDialog" has its last colon at 3 and gives "NoteDialog". Without a colon
// lastIndexOf gives -1, and mid(0) returns the whole name. It relies on Q_OBJECT in the class,
// since otherwise the name is that of the nearest base that has it.
QString classNameOf(const QObject* o) {
  QString name = QString::fromLatin1(o->metaObject()->className());
  return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

// Joins the dialogs the audit opens with those listed as not opened, so a row in either table is
// enough for a class to count as known, both to the source scan and to strangers().
QSet<QString> knownDialogClasses() {
  QSet<QString> known;
  for (const DialogRow& row : dialogRows()) known.insert(QString::fromLatin1(row.className));
  for (const NotOpened& row : notOpened()) known.insert(QString::fromLatin1(row.className));
  return known;
}

// The dialog classes the studio's sources declare: whatever derives, step by step, from OverlayDialog.
QSet<QString> dialogClassesInSources() {
  // An unset variable would make the root "/studio" on the machine itself, which is why the
  // calling test asserts the variable before it calls this.
  const QString root = QString::fromLocal8Bit(qgetenv("QV_SOURCE_DIR"));
  QMap<QString, QStringList> basesOf;
  // Captures the class name and its first base, and only when that base is public; a leading qv::
  // on the base is dropped, so `class A final : public qv::B` gives A and B. Forward declarations
  // have no colon after the name and do not match. A dialog must name its dialog base first to be
  // found.
  static const QRegularExpression declaration(
      QStringLiteral(R"(class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(?:qv::)?(\w+))"));
  QDirIterator it(root + QStringLiteral("/studio"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(file.readAll());
    for (auto m = declaration.globalMatch(text); m.hasNext();) {
      const auto match = m.next();
      // Bases are kept as a list because the same class name may be declared in more than one
      // source file; one dialog base among them is enough.
      basesOf[match.captured(1)] << match.captured(2);
    }
  }
  QSet<QString> dialogs{QStringLiteral("OverlayDialog")};
  // Repeats until a pass adds nothing, because the map runs in name order and not from base to
  // derived. With A from B and B from OverlayDialog, the first pass meets A too early and adds
  // only B, the second adds A, and the third adds nothing and ends the loop. The set only grows
  // and the names are finite, so it terminates.
  for (bool grew = true; grew;) {
    grew = false;
    for (auto c = basesOf.cbegin(); c != basesOf.cend(); ++c) {
      if (dialogs.contains(c.key())) continue;
      for (const QString& base : c.value()) {
        if (dialogs.contains(base)) {
          dialogs.insert(c.key());
          grew = true;
        }
      }
    }
  }
  // OverlayDialog itself is part of the result, so the tables need a row for it as well.
  return dialogs;
}

TEST(UiAudit, EveryDialogClassOfTheStudioHasARow) {
  ASSERT_FALSE(qgetenv("QV_SOURCE_DIR").isEmpty());
  const QSet<QString> declared = dialogClassesInSources();
  // Guards against a scan that read the wrong directory or matched nothing: it would return just
  // OverlayDialog, and the comparison below would then prove nothing.
  ASSERT_GT(declared.size(), 40);
  const QSet<QString> known = knownDialogClasses();
  QStringList missing;
  for (const QString& name : declared) {
    if (!known.contains(name)) missing << name;
  }
  // A QSet has no fixed order; sorting keeps the failure message the same from run to run.
  missing.sort();
  EXPECT_TRUE(missing.isEmpty()) << "dialog classes the audit does not open (add a row to audit_screens.cpp): "
                                 << missing.join(QStringLiteral(", ")).toStdString();
}

// Each check finds the fault it is written for, on a small planted screen, and names the widget.
TEST(UiAudit, ChecksFindPlantedFaults) {
  QTemporaryDir artifacts;
  // The exemption pairs a widget's object name with one check. exemptLabel has the same white text
  // as faintLabel, so the exemption alone accounts for one being reported and the other not.
  Auditor auditor(artifacts.path(), {{"exemptLabel", "contrast", "planted"}});
  QWidget page;
  page.setObjectName(QStringLiteral("plantedPage"));
  page.setAutoFillBackground(true);
  QPalette light = page.palette();
  // A fixed light background keeps the contrast results independent of the palette of the machine
  // the test runs on.
  light.setColor(QPalette::Window, QColor(0xF2, 0xF2, 0xF7));
  page.setPalette(light);
  page.resize(400, 300);
  auto* layout = new QVBoxLayout(&page);
  auto* faint = new QLabel(QStringLiteral("White on light"), &page);
  faint->setObjectName(QStringLiteral("faintLabel"));
  faint->setStyleSheet(QStringLiteral("color: white;"));
  auto* exempt = new QLabel(QStringLiteral("Also white"), &page);
  exempt->setObjectName(QStringLiteral("exemptLabel"));
  exempt->setStyleSheet(QStringLiteral("color: white;"));
  auto* readable = new QLabel(QStringLiteral("Dark on light"), &page);
  readable->setObjectName(QStringLiteral("readableLabel"));
  readable->setStyleSheet(QStringLiteral("color: #202030;"));
  auto* squeezed = new QPushButton(QStringLiteral("Corkboard view"), &page);
  squeezed->setObjectName(QStringLiteral("squeezedButton"));
  // Far narrower than the text needs, so the label of the button is cut with no ellipsis to show
  // it.
  squeezed->setFixedWidth(40);
  auto* elided = new QLabel(QStringLiteral("A long title cut on purpose…"), &page);
  elided->setObjectName(QStringLiteral("elidedLabel"));
  // Also too narrow for its text, but the text ends in an ellipsis, which the check is expected to
  // take as a deliberate cut.
  elided->setFixedWidth(60);
  // An eliding label may cut its last line, but not the lines above it.
  auto* shortLines = new ElidedLabel(QStringLiteral("The ferry runs late and the tide will not wait for anyone aboard"), 3, &page);
  shortLines->setObjectName(QStringLiteral("shortLines"));
  // The text wraps at 90 pixels, but the height holds one line where up to three are allowed, so
  // lines above the last are cut too and a finding is due. oneLine below is as narrow but allows a
  // single line, so its cut is the permitted one.
  shortLines->setFixedSize(90, shortLines->fontMetrics().lineSpacing());
  auto* oneLine = new ElidedLabel(QStringLiteral("The ferry runs late and the tide will not wait"), 1, &page);
  oneLine->setObjectName(QStringLiteral("oneLine"));
  oneLine->setFixedWidth(90);
  // The casts give the braced list one element type, without which the loop would not compile. The
  // buttons created below stay out of the layout on purpose, as it would move them from the
  // positions set by hand.
  for (QWidget* w : {static_cast<QWidget*>(faint), static_cast<QWidget*>(exempt), static_cast<QWidget*>(readable),
                     static_cast<QWidget*>(squeezed), static_cast<QWidget*>(elided), static_cast<QWidget*>(shortLines),
                     static_cast<QWidget*>(oneLine)}) {
    layout->addWidget(w);
  }
  auto* first = new QPushButton(QStringLiteral("One"), &page);
  first->setObjectName(QStringLiteral("firstButton"));
  auto* second = new QPushButton(QStringLiteral("Two"), &page);
  second->setObjectName(QStringLiteral("secondButton"));
  // Spans x from 20 to 100, while the second button spans 60 to 140 at the same height, so the two
  // share a strip 40 pixels wide.
  first->setGeometry(20, 240, 80, 30);
  second->setGeometry(60, 240, 80, 30);
  auto* stray = new QPushButton(QStringLiteral("Out"), &page);
  stray->setObjectName(QStringLiteral("strayButton"));
  // Reaches x 440 and y 310 in a page of 400 by 300, so it sticks out on the right and at the
  // bottom.
  stray->setGeometry(360, 280, 80, 30);
  page.show();
  ASSERT_TRUE(pumpUntil([&] { return page.isVisible() && first->isVisible(); }));

  auditor.audit(QStringLiteral("planted"), &page);
  // Keyed as "faintLabel/contrast". A repeated key keeps only the last figure, which is enough
  // because the test asks just whether a key is present.
  QMap<QString, QString> found;
  for (const Finding& f : auditor.findings()) found.insert(f.widget + QLatin1Char('/') + f.check, f.figure);
  EXPECT_TRUE(found.contains(QStringLiteral("faintLabel/contrast"))) << auditor.report().toStdString();
  EXPECT_FALSE(found.contains(QStringLiteral("exemptLabel/contrast")));
  EXPECT_FALSE(found.contains(QStringLiteral("readableLabel/contrast")));
  EXPECT_TRUE(found.contains(QStringLiteral("squeezedButton/clipped")));
  EXPECT_FALSE(found.contains(QStringLiteral("elidedLabel/clipped")));
  EXPECT_TRUE(found.contains(QStringLiteral("shortLines/clipped")));
  EXPECT_FALSE(found.contains(QStringLiteral("oneLine/clipped")));
  EXPECT_TRUE(found.contains(QStringLiteral("firstButton/overlap")));
  EXPECT_TRUE(found.contains(QStringLiteral("strayButton/outside parent")));
  // Must be an ASSERT: front() on an empty list is undefined, so the test has to stop here.
  ASSERT_FALSE(auditor.findings().empty());
  EXPECT_TRUE(QFile::exists(auditor.findings().front().frame));

  // A see-through card shows the page behind it; a filled one does not.
  auto* glass = new QWidget(&page);
  glass->setGeometry(0, 0, 400, 300);
  auto* card = new QLabel(QStringLiteral("Card"), glass);
  card->setObjectName(QStringLiteral("glassCard"));
  card->setGeometry(100, 50, 200, 150);
  // A child created after its parent was shown stays hidden until it is shown itself; this call
  // shows the card inside it too.
  glass->show();
  auditor.checkSolid(QStringLiteral("planted dialog"), glass, card);
  EXPECT_EQ(auditor.findings().back().check, QStringLiteral("see-through"));
  // The filled card must add no finding, so the count is taken between the two calls to compare
  // with.
  const auto before = auditor.findings().size();
  card->setAutoFillBackground(true);
  auditor.checkSolid(QStringLiteral("planted dialog"), glass, card);
  EXPECT_EQ(auditor.findings().size(), before);
}

// The part of a dialog that must hide the page: the frame's card, else a child named as a card (a
// sheet leaves the page above it in view on purpose), else the whole dialog.
QWidget* cardOf(OverlayDialog* dialog) {
  // The order matters: a framed dialog names its own card, and the search by object name is the
  // fallback. That search looks at direct children only and takes the first whose name ends in
  // "Card", with the capital C, so a card nested deeper leaves the whole dialog to be measured.
  if (auto* framed = qobject_cast<QuorvantaDialog*>(dialog)) return framed->card();
  for (auto* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->objectName().endsWith(QStringLiteral("Card"))) return child;
  }
  return dialog;
}

// The visible dialogs of the window whose class no row of the table opens.
QStringList strangers(QWidget* window) {
  // Hidden dialogs are passed over, and the search follows object parents, so it sees dialogs at
  // any depth under the window. The same class may be returned for many screens; the caller drops
  // the duplicates at the end.
  const QSet<QString> known = knownDialogClasses();
  QStringList out;
  for (auto* dialog : window->findChildren<OverlayDialog*>()) {
    if (dialog->isVisible() && !known.contains(classNameOf(dialog))) out << classNameOf(dialog);
  }
  return out;
}

// The id is looked up through a function, not stored, so the table can be built and counted before
// there is a studio with seeded data. An empty target means the kind is skipped, and the row then
// carries the reason.
struct TabTarget {
  WorkspaceTabKind kind;
  std::function<std::optional<Uuid>(const AuditProject&)> target;
  const char* reasonWhenNone = nullptr;
};

// Keep one row per tab kind, since the test compares the number of rows with the number of kinds.
// Some kinds have no item of their own: the corkboard and the plot grid open on the draft's id,
// and the screenplay project on the project's.
std::vector<TabTarget> tabTargets() {
  return {
      {WorkspaceTabKind::book, [](const AuditProject& p) { return p.book.id; }},
      {WorkspaceTabKind::pictureBook, [](const AuditProject&) { return std::nullopt; }, "no picture book editor yet"},
      {WorkspaceTabKind::comicBook, [](const AuditProject& p) { return p.comic.id; }},
      {WorkspaceTabKind::screenplayProject, [](const AuditProject& p) { return p.project.id; }},
      {WorkspaceTabKind::screenplayDocument, [](const AuditProject& p) { return p.screenplay.id; }},
      {WorkspaceTabKind::scene, [](const AuditProject& p) { return p.scene.id; }},
      {WorkspaceTabKind::chapter, [](const AuditProject& p) { return p.chapter.id; }},
      {WorkspaceTabKind::worldNode, [](const AuditProject& p) { return p.character.id; }},
      {WorkspaceTabKind::mindMap, [](const AuditProject& p) { return p.mindMap.id; }},
      {WorkspaceTabKind::timeline, [](const AuditProject& p) { return p.timeline.id; }},
      {WorkspaceTabKind::researchBoard, [](const AuditProject& p) { return p.researchBoard.id; }},
      {WorkspaceTabKind::plot, [](const AuditProject& p) { return p.plot.id; }},
      {WorkspaceTabKind::note, [](const AuditProject& p) { return p.note.id; }},
      {WorkspaceTabKind::corkboard, [](const AuditProject& p) { return p.draft.id; }},
      {WorkspaceTabKind::plotGrid, [](const AuditProject& p) { return p.draft.id; }},
      {WorkspaceTabKind::blogPost, [](const AuditProject& p) { return p.blogPost.id; }},
  };
}

// Every section, editor tab and dialog at a desktop and a narrow window size, over real data.
TEST(UiAudit, EveryScreenIsReadableAndWholeAtBothSizes) {
  // Fails at once when a tab kind is added without a row, before the slow start of the studio.
  ASSERT_EQ(int(tabTargets().size()), kWorkspaceTabKindCount);
  // Declared ahead of the studio so that it is in place while the studio is built and started, and
  // is destroyed after it.
  WarningLog warnings;
  Auditor auditor(artifactDir(), exemptions());
  AuditStudio studio;
  ASSERT_TRUE(studio.start(QSize(1280, 800)));
  QStringList unknown;

  // The title bar may hide its picker at one of the sizes, so one sighting over both passes is
  // enough.
  bool pickerAudited = false;
  for (const QSize size : {QSize(1280, 800), QSize(560, 900)}) {
    studio.resize(size);
    const QString at = QStringLiteral(" at %1x%2").arg(size.width()).arg(size.height());
    MyHomePage* page = studio.app()->homePage();
    for (QuorvantaSection section : kAllSections) {
      await(page->_navigateToSection(section));
      studio.settle();
      auditor.audit(QStringLiteral("section ") + sectionTitle(section) + at, studio.window());
      unknown << strangers(studio.window());
      // The Social section's blog page, over the seeded blog and its post.
      if (section == QuorvantaSection::social) {
        auto& subPage = studio.container().notifier(socialSubSectionProvider);
        subPage.set(SocialSubSection::myBlog);
        studio.settle();
        auditor.audit(QStringLiteral("section Social blog") + at, studio.window());
        // Put back so that the second pass measures the authors page under the plain section name,
        // and not the blog again.
        subPage.set(SocialSubSection::authors);
        studio.settle();
      }
      // Each tool the Tools section opens in place of its cards.
      if (auto* tools = studio.window()->findChild<ToolsSection*>(); tools && section == QuorvantaSection::tools) {
        for (const QString& title : ToolsSection::toolTitles()) {
          tools->_handleToolTap(title);
          // No active screen after the tap means the tool has nothing to open yet.
          QWidget* screen = tools->activeScreen();
          if (!screen) {
            // A tool still to come says so in a snack bar: measured here, then put away so that it
            // does not lie over the screens measured after it.
            studio.settle();
            auditor.audit(QStringLiteral("tool ") + title + at, studio.window());
            SnackBarHost::hideCurrent(studio.window());
            continue;
          }
          studio.settle();
          auditor.audit(QStringLiteral("tool ") + title + at, studio.window());
          unknown << strangers(studio.window());
          // Returns to the cards so that the next title is tapped from there. A tool screen must
          // therefore hold a QToolButton of this name, as the result is used directly.
          screen->findChild<QToolButton*>(QStringLiteral("toolBackButton"))->click();
          studio.settle();
        }
      }
    }
    // The books another author shared: the "Shared with Me" list scrolled into view, with an invitation
    // and a book taken up, then that book open in the workspace under its header.
    await(page->_navigateToSection(QuorvantaSection::collaboration));
    studio.settle();
    auto* shared = studio.window()->findChild<QWidget*>(QStringLiteral("sharedWithMeList"));
    auto* collaborationScroll = studio.window()->findChild<QScrollArea*>(QStringLiteral("collaborationScroll"));
    ASSERT_TRUE(shared && collaborationScroll);
    // Two cards are the accepted share and the pending invitation; they come with a server answer,
    // so the test waits for both before it scrolls.
    EXPECT_TRUE(pumpUntil([&] { return shared->findChildren<QWidget*>(QStringLiteral("sharedWithMeCard")).size() == 2; }));
    collaborationScroll->ensureWidgetVisible(shared);
    studio.settle();
    auditor.audit(QStringLiteral("section Collaboration shared with me") + at, studio.window());
    // The shared book is chosen before the workspace is requested, so it is already set when that
    // section comes up.
    studio.container().notifier(activeSharedCollaborationProvider).set(studio.data().acceptedShare);
    studio.container().notifier(requestedSectionProvider).set(QuorvantaSection::workspace);
    EXPECT_TRUE(pumpUntil([&] {
      auto* view = studio.window()->findChild<SharedBookView*>();
      return view && view->isVisible();
    }));
    studio.settle();
    auditor.audit(QStringLiteral("shared book open") + at, studio.window());
    unknown << strangers(studio.window());
    // Cleared so that the workspace tabs further down, and the second pass, do not run with the
    // shared book still active.
    studio.container().notifier(activeSharedCollaborationProvider).set(std::nullopt);
    studio.settle();
    // The Tasks page of an author whose current project is gone: the hint and the picker it offers,
    // open with the author's projects in it. The project comes back as current afterwards.
    studio.asTheAuthor([](Client& client, const AuthorProfile& me) {
      NewProjectRequest spare;
      spare.authorProfile = me;
      spare.name = QStringLiteral("A Harbour Left Behind");
      // The order makes the state wanted: the project must exist to be made current, and deleting
      // it afterwards leaves the author's current project pointing at nothing. Each pass creates
      // its own, as the one before is deleted.
      const Project gone = await(client.projects.createProject(spare));
      await(client.projects.setAuthorCurrentProject(me, gone.id));
      await(client.projects.deleteProject(gone.id));
    });
    await(page->_navigateToSection(QuorvantaSection::tasks));
    studio.settle();
    auto* tasks = studio.window()->findChild<TasksSection*>();
    ASSERT_TRUE(tasks);
    EXPECT_TRUE(pumpUntil([&] { return tasks->hint()->isVisible() && tasks->projectPicker()->comboBox()->count() > 0; }));
    studio.settle();
    auditor.audit(QStringLiteral("section Tasks without a project") + at, studio.window());
    QComboBox* taskPicker = tasks->projectPicker()->comboBox();
    taskPicker->showPopup();
    EXPECT_TRUE(pumpUntil([&] { return taskPicker->view()->window()->isVisible(); }));
    studio.settle();
    // A combo box shows its list in a pop-up window of its own, so that window is measured and not
    // the studio's.
    auditor.checkMenu(QStringLiteral("tasks project picker list") + at, taskPicker->view()->window());
    taskPicker->hidePopup();
    // The seeded project must be current again before the title bar's picker and the workspace
    // tabs are measured.
    const Uuid current = studio.data().project.id;
    studio.asTheAuthor([current](Client& client, const AuthorProfile& me) {
      await(client.projects.setAuthorCurrentProject(me, current));
    });
    // The title bar's project picker, open over the page with the author's project in it.
    if (auto* selector = studio.window()->findChild<ProjectSelector*>(); selector && selector->isVisible()) {
      QComboBox* picker = selector->comboBox();
      picker->showPopup();
      EXPECT_TRUE(pumpUntil([&] { return picker->view()->window()->isVisible(); }));
      studio.settle();
      auditor.checkMenu(QStringLiteral("project picker list") + at, picker->view()->window());
      pickerAudited = true;
      picker->hidePopup();
    }
    await(page->_navigateToSection(QuorvantaSection::workspace));
    auto& workspace = studio.container().notifier(workspaceControllerProvider);
    for (const TabTarget& tab : tabTargets()) {
      const auto target = tab.target(studio.data());
      if (!target) continue;
      // Only the world node tab carries a node type, which matches the seeded character; the other
      // kinds pass none.
      workspace.openTab(WorkspaceTab{tab.kind, *target, workspaceTabKindName(tab.kind),
                                     tab.kind == WorkspaceTabKind::worldNode
                                         ? std::optional<WorldNodeType>(WorldNodeType::character)
                                         : std::nullopt});
      studio.settle();
      auditor.audit(QStringLiteral("tab ") + workspaceTabKindName(tab.kind) + at, studio.window());
      unknown << strangers(studio.window());
      // The pop-up menus of the tab's tool buttons, shown one at a time.
      for (auto* button : studio.window()->findChildren<QToolButton*>()) {
        // The search covers the whole window, including tabs left open behind the current one, so
        // the visibility test below is what limits it to buttons on screen.
        QMenu* menu = button->menu();
        if (!menu || !button->isVisible() || menu->actions().isEmpty()) continue;
        // popup() returns at once, where exec() would block the test until the menu closed. The
        // point is the button's lower left corner, so the menu opens under it.
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        if (pumpUntil([&] { return menu->isVisible(); })) {
          auditor.checkMenu(QStringLiteral("tab ") + workspaceTabKindName(tab.kind) + QStringLiteral(" menu ") +
                                (button->objectName().isEmpty() ? button->toolTip() : button->objectName()) + at,
                            menu);
        }
        // Hidden even when it never became visible in time, so that a late menu does not cover the
        // next screen.
        menu->hide();
      }
      // The plot editor's views (cards, outline, corkboard, beat grid) each get a frame of their own.
      for (auto* view : studio.window()->findChildren<QPushButton*>()) {
        // The prefix is 8 characters long, so mid(8) below leaves the view's own name:
        // "viewTab_outline" is reported as "outline".
        if (!view->objectName().startsWith(QStringLiteral("viewTab_")) || !view->isVisible()) continue;
        view->click();
        studio.settle();
        auditor.audit(QStringLiteral("tab plot view ") + view->objectName().mid(8) + at, studio.window());
      }
    }
    // An episode's script with the season board open beside it, the open episode marked.
    workspace.openTab(WorkspaceTab{WorkspaceTabKind::screenplayDocument, studio.data().episode.id,
                                   studio.data().episode.title, std::nullopt});
    studio.settle();
    // The tab shown (the other script's tab stays open behind it).
    const auto shownIn = [&](auto* none) {
      // The null argument only carries the type to look for, and doubles as the result when no
      // such widget is visible. A plain findChild could return the toolbar of the other screenplay
      // tab, which is open but hidden.
      for (auto* widget : studio.window()->findChildren<std::remove_pointer_t<decltype(none)>*>())
        if (widget->isVisible()) return widget;
      return none;
    };
    auto* seasonRail = shownIn(static_cast<ScreenplayRightToolbar*>(nullptr));
    ASSERT_TRUE(seasonRail);
    seasonRail->selectPanel(ScreenplayToolbarPanel::series);
    // The board is looked up afresh on each try, as it may not exist yet right after the panel is
    // selected. Two cards stand for the season's two episodes.
    EXPECT_TRUE(pumpUntil([&] {
      auto* board = shownIn(static_cast<SeasonBoard*>(nullptr));
      return board && board->cards().size() == 2;
    }));
    studio.settle();
    auditor.audit(QStringLiteral("tab screenplayDocument season board") + at, studio.window());
    for (const DialogRow& row : dialogRows()) {
      // The dialogs open over the episode tab left from above. The dialog itself is audited, not
      // the window, so faults of the page behind it are not counted again under the dialog's name.
      OverlayDialog* dialog = studio.show(row.build(studio));
      studio.settle();
      const QString screen = QStringLiteral("dialog ") + QString::fromLatin1(row.className) + at;
      auditor.audit(screen, dialog);
      auditor.checkSolid(screen, dialog, cardOf(dialog));
      unknown << strangers(studio.window());
      studio.closeDialog();
    }
  }
  EXPECT_TRUE(pickerAudited) << "the title bar's project picker was not shown";
  unknown.removeDuplicates();
  EXPECT_TRUE(unknown.isEmpty()) << "dialogs on screen that no row of the table opens: "
                                 << unknown.join(QStringLiteral(", ")).toStdString();
  // Findings of the first run that are still being fixed at their causes: tolerated while they last.
  // Entries no longer seen are printed to be taken off (some depend on load timing, so not a failure).
  QFile knownFile(QString::fromLocal8Bit(qgetenv("QV_SOURCE_DIR")) + QStringLiteral("/tests/ui_audit/known_findings.txt"));
  ASSERT_TRUE(knownFile.open(QIODevice::ReadOnly));
  QSet<QString> known;
  // Lines are compared exactly, without trimming, so a stray space or a carriage return at the end
  // of an entry keeps it from matching.
  for (const QString& line : QString::fromUtf8(knownFile.readAll()).split(QLatin1Char('\n'))) {
    if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) known.insert(line);
  }
  QSet<QString> seen;
  QStringList fresh;
  for (const Finding& f : auditor.findings()) {
    // The key is the widget's name, a tab and the check, without screen or size. One entry in the
    // file therefore tolerates that fault wherever the name occurs, at both sizes.
    const QString key = f.widget + QLatin1Char('\t') + f.check;
    seen.insert(key);
    if (!known.contains(key)) fresh << f.text();
  }
  QStringList gone;
  for (const QString& key : known) {
    if (!seen.contains(key)) gone << key;
  }
  gone.sort();
  EXPECT_TRUE(fresh.isEmpty()) << fresh.size() << " findings:\n" << fresh.join(QLatin1Char('\n')).toStdString();
  if (!gone.isEmpty()) {
    std::fprintf(stderr, "not seen this run, take off known_findings.txt when fixed:\n%s\n",
                 qPrintable(gone.join(QLatin1Char('\n'))));
  }
  QStringList said = warnings.takeAll();
  // The offscreen platform the suite runs on notes what it cannot do for each window and pop-up it
  // shows (size hints, raise, keyboard grabs); a desktop platform does not.
  said.removeIf([](const QString& w) { return w.startsWith(QStringLiteral("This plugin does not support ")); });
  // Repeated warnings are folded into one line with a count, in text order.
  QMap<QString, int> counts;
  for (const QString& w : said) ++counts[w];
  QStringList lines;
  // The count is filled in first, so a percent sign followed by a digit inside the warning's own
  // text is not taken for a placeholder.
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) lines << QStringLiteral("%1× %2").arg(it.value()).arg(it.key());
  EXPECT_TRUE(said.isEmpty()) << "Qt warnings during the audit:\n" << lines.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace qvtest::audit

/*
 * Builds real card dialogs and reads back their size, colours, style sheets and results. Dialogs
 * under test for layout or theme are made on the stack and measured directly, while those tested
 * for their ending are handed to showOverlayDialog, whose task is awaited after the dialog has
 * been answered, closed or destroyed. A small subclass records which of its own receivers hear the
 * ending. The theme tests compare a fixed Theme with a container's Ref, changing the accent in
 * between to see which of them follows.
 */
#include "studio/components/dialogs/quorvanta_dialog.h"

#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace qvtest {
namespace {
using namespace qv;

// The minimum height keeps the layout from squeezing the content, so a body area lower than this
// has to scroll.
QWidget* tallContent(int height) {
  auto* content = new QWidget;
  content->setMinimumHeight(height);
  return content;
}

TEST(QuorvantaDialog, TheCardKeepsClearOfTheWindowEdges) {
  struct Case { int preferred; QSize window; int width; };
  // The card takes its preferred width but leaves 32 pixels of the window free: 400 gives 368 and
  // 1000 gives 968, while 1200 has room for the full 450.
  const Case cases[] = {{450, {400, 800}, 368}, {450, {1200, 800}, 450}, {1320, {1000, 800}, 968}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window.width());
    QuorvantaDialog dialog(Theme::classic(), QStringLiteral("Rename"), new QLabel(QStringLiteral("Body")), std::nullopt, c.preferred);
    dialog.fitTo(c.window);
    EXPECT_EQ(dialog.width(), c.width);
  }
}

TEST(QuorvantaDialog, ALowWindowLimitsTheBodyTo200PixelsAndScrollsIt) {
  QuorvantaDialog dialog(Theme::classic(), QStringLiteral("Export"), tallContent(1000), std::vector<QWidget*>{});
  // 450 minus 300 would leave 150 for the body, so the lower limit of 200 applies. The whole card
  // stays 80 below the window's height, here 370.
  dialog.fitTo(QSize(800, 450));
  EXPECT_EQ(dialog.bodyArea()->maximumHeight(), 200);
  EXPECT_LE(dialog.height(), 370);
  // With 1000 pixels of content in a body of 200, the rest is out of reach unless the scroll bar
  // may appear.
  EXPECT_NE(dialog.bodyArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  dialog.fitTo(QSize(800, 900));
  EXPECT_EQ(dialog.bodyArea()->maximumHeight(), 600) << "the window's height minus 300";
  EXPECT_LE(dialog.height(), 820);
}

TEST(QuorvantaDialog, ActionsAreOptionalAndTheCloseButtonClosesWithoutAResult) {
  // The action list is left out altogether here, and the dialog reports no actions.
  QuorvantaDialog bare(Theme::classic(), QStringLiteral("Help"), new QLabel(QStringLiteral("Body")));
  EXPECT_FALSE(bare.hasActions());

  QWidget window;
  window.resize(800, 600);
  window.show();
  auto* ok = QuorvantaDialog::actionButton(QStringLiteral("OK"));
  // Made with new because the window it is shown in takes it along when it goes, unlike the stack
  // dialogs that are never shown there.
  auto* dialog = new QuorvantaDialog(Theme::classic(), QStringLiteral("Confirm"), new QLabel(QStringLiteral("Sure?")),
                                     std::vector<QWidget*>{ok});
  EXPECT_TRUE(dialog->hasActions());
  // The task is taken before the click, so the ending happens while somebody is waiting for it.
  auto shown = showOverlayDialog(&window, dialog);
  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  EXPECT_EQ(await(std::move(shown)), std::nullopt);
}

TEST(QuorvantaDialog, TheAwaitingCodeHearsOfEveryEnding) {
  // An answer, a close without one, and the dialog going away with its window unanswered.
  for (const int ending : {0, 1, 2}) {
    SCOPED_TRACE(ending);
    auto window = std::make_unique<QWidget>();
    window->resize(800, 600);
    window->show();
    auto* dialog = new QuorvantaDialog(Theme::classic(), QStringLiteral("Confirm"), new QLabel(QStringLiteral("Sure?")));
    auto shown = showOverlayDialog(window.get(), dialog);
    if (ending == 0) dialog->closeWith(QVariant(7));
    if (ending == 1) dialog->closeWithoutResult();
    // Destroys the dialog while its task is still pending. The await below must then return an
    // empty result and not hang.
    if (ending == 2) window.reset();
    const std::optional<QVariant> result = await(std::move(shown));
    // Only the answered ending carries a value; closing and destruction look the same to the
    // awaiting code.
    EXPECT_EQ(result.has_value(), ending == 0);
    if (result) {
      EXPECT_EQ(result->toInt(), 7);
    }
  }
}

// A dialog that hears its own ending through receivers of its own: itself and one of its parts.
class SelfHearingDialog : public OverlayDialog {
 public:
  explicit SelfHearingDialog(std::shared_ptr<QStringList> heard) : m_heard(std::move(heard)) {
    // This receiver reads m_name, which is destroyed before the base class destructor runs. A
    // signal delivered from there would touch a dead string, which is why destruction must stay
    // unheard here.
    connect(this, &OverlayDialog::finished, this,
            [this](const std::optional<QVariant>& r) { m_heard->append(m_name + (r ? " answered" : " closed")); });
    // The receiver is a child object of the dialog, so this connection stands for any part that
    // listens to the dialog owning it.
    connect(this, &OverlayDialog::finished, new QObject(this), [this] { m_heard->append(m_name + " part"); });
  }

 private:
  QString m_name = QStringLiteral("Thistle");
  // Shared with the test, which still reads the list after the dialog has been destroyed.
  std::shared_ptr<QStringList> m_heard;
};

TEST(OverlayDialog, ADialogDestroyedUnansweredTellsOnlyTheListenersOutsideIt) {
  // By the time the base class says goodbye, the subclass's part is gone: its own receivers hear of a
  // close, never of the destruction; the awaiting code hears of every ending.
  struct Case {
    int ending;  // 0 answered, 1 closed without an answer, 2 destroyed with its window
    QStringList heard;
    bool answered;
  };
  // The entries follow the order of the two connections, the dialog first and then its part.
  // Destruction leaves the list empty and still ends the awaited task without an answer.
  const Case cases[] = {{0, {"Thistle answered", "Thistle part"}, true},
                        {1, {"Thistle closed", "Thistle part"}, false},
                        {2, {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    auto heard = std::make_shared<QStringList>();
    auto window = std::make_unique<QWidget>();
    window->resize(800, 600);
    window->show();
    auto* dialog = new SelfHearingDialog(heard);
    auto shown = showOverlayDialog(window.get(), dialog);
    if (c.ending == 0) dialog->closeWith(QVariant(3));
    if (c.ending == 1) dialog->closeWithoutResult();
    if (c.ending == 2) window.reset();
    EXPECT_EQ(await(std::move(shown)).has_value(), c.answered);
    EXPECT_EQ(*heard, c.heard);
  }
}

TEST(QuorvantaDialog, TheBodyIsOpaqueOverThePageBehind) {
  // A loud page behind, no style sheet: whatever shows inside the card is the card's own surface.
  QWidget window;
  window.resize(800, 600);
  window.setAutoFillBackground(true);
  QPalette loud = window.palette();
  loud.setColor(QPalette::Window, Qt::red);
  window.setPalette(loud);
  auto* dialog = new QuorvantaDialog(Theme::classic(), QStringLiteral("Rename"), tallContent(120), std::vector<QWidget*>{});
  // The dialog becomes a child before the window is shown, so that showing the window shows it
  // too.
  dialog->setParent(&window);
  dialog->fitTo(window.size());
  dialog->move(100, 100);
  window.show();
  // Until the layout has run, the body may have no real height and its centre would not be a
  // meaningful place to sample.
  ASSERT_TRUE(pumpUntil([&] { return dialog->isVisible() && dialog->bodyArea()->height() > 40; }));
  // The card's shadow draws through a pixmap the offscreen grab does not fill; without it the card
  // paints straight onto the window.
  QWidget* card = dialog->findChild<QWidget*>(QStringLiteral("quorvantaDialogCard"));
  ASSERT_TRUE(card);
  card->setGraphicsEffect(nullptr);
  const QImage shot = window.grab().toImage();
  const QPoint inBody = dialog->bodyArea()->mapTo(&window, dialog->bodyArea()->rect().center());
  // The grab is measured in device pixels and the point in logical ones: at a ratio of 2 the point
  // (400, 300) is found at (800, 600).
  const QColor seen = shot.pixelColor(inBody * shot.devicePixelRatio());
  EXPECT_NE(seen, QColor(Qt::red)) << "the page shows through the dialog's body";
  EXPECT_EQ(seen, QuorvantaTheme::lightEditorial(Theme::classic()).dialogBackground);
}

TEST(QuorvantaDialog, ActionButtonsIgnoreClicksWhileLoadingOrWithoutAnAction) {
  struct Case { const char* name; bool primary; bool loading; bool hasAction; bool enabled; bool labelShown; };
  // A button is enabled only with an action and while not loading. Loading hides the label of the
  // primary button but not that of the secondary one.
  const Case cases[] = {
      {"primary", true, false, true, true, true},
      {"primary loading", true, true, true, false, false},
      {"secondary loading", false, true, true, false, true},
      {"primary without action", true, false, false, false, true},
      {"secondary without action", false, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int presses = 0;
    // Left empty, the function stands for a button without an action.
    std::function<void()> action;
    if (c.hasAction) action = [&presses] { ++presses; };
    // The button has no parent here, so the test owns it and deletes it after each case.
    std::unique_ptr<QPushButton> button(QuorvantaDialog::actionButton(QStringLiteral("Save"), action, c.primary, c.loading));
    button->resize(120, 40);
    button->show();
    QTest::mouseClick(button.get(), Qt::LeftButton);
    EXPECT_EQ(presses, c.enabled ? 1 : 0);
    EXPECT_EQ(button->isEnabled(), c.enabled);
    EXPECT_EQ(button->text() == "Save", c.labelShown);
    EXPECT_EQ(button->property("actionKind").toString(), c.primary ? "primary" : "secondary");
  }
}

TEST(QuorvantaDialog, InputDecorationNamesTheFieldAndPrefersTheHintAsPlaceholder) {
  QLineEdit labelled;
  // Without a hint the label serves twice, as the accessible name and as the placeholder.
  QuorvantaDialog::inputDecoration(Theme::classic(), &labelled, QStringLiteral("Title"));
  EXPECT_EQ(labelled.accessibleName(), "Title");
  EXPECT_EQ(labelled.placeholderText(), "Title");
  QLineEdit hinted;
  QuorvantaDialog::inputDecoration(Theme::classic(), &hinted, QStringLiteral("Title"), QStringLiteral("Chapter one"));
  EXPECT_EQ(hinted.placeholderText(), "Chapter one");
  EXPECT_FALSE(hinted.styleSheet().isEmpty()) << "the theme's field look, whatever the dialog's local style";
}

TEST(QuorvantaDialog, ADecoratedFieldFollowsANewAccentWhenTheApplicationRestyles) {
  // Declared before the container, which is given a pointer to it, so that it is destroyed after
  // the container.
  MemoryPreferences prefs;
  state::Container container{{preferencesProvider.overrideWithValue(&prefs)}};
  qApp->setStyleSheet(QStringLiteral("QWidget { }"));
  QLineEdit field;
  QuorvantaDialog::inputDecoration(container.ref(), &field, QStringLiteral("Name"));
  field.show();
  flushEvents();
  const QColor fresh = QColor::fromRgba(0xFFE11D48);
  // Makes sure the new accent is not in the sheet already, otherwise the last check would prove
  // nothing.
  EXPECT_FALSE(field.styleSheet().contains(cssColor(fresh)));
  await(container.notifier(accentColorProvider).setColor(fresh.rgba()));
  // The container must serve the new accent before the application restyles, since the field takes
  // its colours from there.
  ASSERT_EQ(themeOf(container.ref()).accent, fresh);
  // The added newline changes no rule: the call is there to make the widgets restyle.
  qApp->setStyleSheet(QStringLiteral("QWidget { }\n"));
  EXPECT_TRUE(field.styleSheet().contains(cssColor(fresh)));
  // The application's style sheet is shared by the whole process and would leak into later tests.
  qApp->setStyleSheet(QString());
}

TEST(QuorvantaDialog, TheCardAndItsFieldsTakeTheThemeTheyAreGiven) {
  // A field decorated without a Ref keeps the theme it was handed, whatever the application does.
  Theme rose = Theme::classic();
  rose.accent = QColor::fromRgba(0xFFE11D48);
  rose.scale = 1.15;
  QLineEdit field;
  QuorvantaDialog::inputDecoration(rose, &field, QStringLiteral("Name"));
  const QString sheet = field.styleSheet();
  EXPECT_TRUE(sheet.contains(cssColor(rose.accent)));
  // The expected padding goes through the theme's own scaled(), so the check depends on the scale
  // of 1.15 without repeating how it rounds.
  EXPECT_TRUE(sheet.contains(QStringLiteral("padding: %1px %2px").arg(rose.scaled(13)).arg(rose.scaled(15))));
  // The same kind of restyle that updates a field decorated with a Ref must leave this sheet
  // exactly as it was.
  qApp->setStyleSheet(QStringLiteral("QWidget { }"));
  EXPECT_EQ(field.styleSheet(), sheet);
  qApp->setStyleSheet(QString());

  // A dialog made with a Ref reads the theme the container serves now, not the one it was made under.
  MemoryPreferences prefs;
  state::Container container{{preferencesProvider.overrideWithValue(&prefs)}};
  QuorvantaDialog served(container.ref(), QStringLiteral("Rename"), new QLabel(QStringLiteral("Body")));
  EXPECT_EQ(served.theme(), themeOf(container.ref()));
  // The dialog already exists when the accent changes, so the next check fails if it kept a copy
  // of the theme from its construction.
  await(container.notifier(accentColorProvider).setColor(rose.accent.rgba()));
  EXPECT_EQ(served.theme().accent, rose.accent);
  QuorvantaDialog fixed(rose, QStringLiteral("Rename"), new QLabel(QStringLiteral("Body")));
  EXPECT_EQ(fixed.theme(), rose);
}

}  // namespace
}  // namespace qvtest

// The questions of the fixed-layout studios, answered through their buttons.

#include "studio/components/dialogs/layout_dialogs.h"

#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/theme/theme.h"
#include "tests/support/await_task.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// One question's parent window. Making a new one for each case keeps a dialog left over from an
// earlier case out of the way of topDialog().
struct Asked {
  QWidget window;
  Asked() {
    window.resize(900, 700);
    window.show();
  }
  // Pumps events until the window's host has a dialog on top, so it can be called right after the
  // question is asked. On a timeout the expectation records the failure and the result is null.
  OverlayDialog* dialog() {
    EXPECT_TRUE(pumpUntil([&] { return DialogHost::of(&window)->topDialog() != nullptr; }));
    return DialogHost::of(&window)->topDialog();
  }
  // Matches the exact label. Null means that no such button exists, which the replace test uses to
  // tell a button that was left out from one that is merely disabled.
  QPushButton* button(const QString& text) {
    for (QPushButton* b : dialog()->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
};

TEST(LayoutDialogs, AltTextComesBackAsTypedAndCancelGivesNone) {
  Asked asked;
  IllustrationAsset asset{};
  asset.altText = QStringLiteral("A gull");
  // The outer optional says whether the question has ended, the inner one holds the answer. A
  // cancel is therefore a set outer value around an empty inner one.
  std::optional<std::optional<QString>> out;
  // The task and the slot are parameters, not captures: parameters live in the coroutine's frame,
  // while captures would die with this temporary lambda at the first suspension.
  [](QCoro::Task<std::optional<QString>> t, std::optional<std::optional<QString>>* result) -> QCoro::Task<void> {
    *result = co_await std::move(t);
  }(askIllustrationAltText(Theme::classic(), &asked.window, asset), &out);
  auto* field = asked.dialog()->findChild<QPlainTextEdit*>(QStringLiteral("illustrationAltText"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->toPlainText(), QStringLiteral("A gull"));
  EXPECT_EQ(field->placeholderText(), QStringLiteral("Describe what the illustration shows."));
  // The leading spaces and the final newline would be lost if the answer were trimmed.
  field->setPlainText(QStringLiteral("  A gull on the lamp\n"));
  asked.button(QStringLiteral("Save alt text"))->click();
  ASSERT_TRUE(pumpUntil([&] { return out.has_value(); }));
  EXPECT_EQ(*out, QStringLiteral("  A gull on the lamp\n"));

  // Without the reset the next pumpUntil would be satisfied at once by the first answer.
  out.reset();
  [](QCoro::Task<std::optional<QString>> t, std::optional<std::optional<QString>>* result) -> QCoro::Task<void> {
    *result = co_await std::move(t);
  }(askIllustrationAltText(Theme::classic(), &asked.window, asset), &out);
  asked.button(QStringLiteral("Cancel"))->click();
  ASSERT_TRUE(pumpUntil([&] { return out.has_value(); }));
  // Tests the inner optional: the question has ended, but without a text.
  EXPECT_FALSE(*out);
}

TEST(LayoutDialogs, ReplaceIsOfferedOnlyWhenThereIsAnotherIllustration) {
  // A comic shows the replace button disabled without another illustration; a picture book leaves it out.
  const IllustrationInUseButtons pictureBook{.remove = QStringLiteral("Remove placements"),
                                             .replace = QStringLiteral("Replace placements"),
                                             .hideReplaceWhenImpossible = true};
  struct Case {
    IllustrationInUseButtons buttons;
    bool canReplace;
    bool replaceShown;
  };
  const Case cases[] = {{{}, false, true}, {{}, true, true}, {pictureBook, false, false}, {pictureBook, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons.remove.toStdString() + (c.canReplace ? " with another" : " alone"));
    Asked asked;
    std::optional<std::optional<QString>> out;
    [](QCoro::Task<std::optional<QString>> t, std::optional<std::optional<QString>>* result) -> QCoro::Task<void> {
      *result = co_await std::move(t);
    }(askIllustrationInUse(Theme::classic(), &asked.window, illustrationInUseText(1, QStringLiteral("comic")), c.canReplace, c.buttons),
      &out);
    QPushButton* replace = asked.button(c.buttons.replace);
    // For the picture book without another illustration button() gives null and the enabled check
    // below is skipped. With the default buttons the same situation must still find a button, and
    // a disabled one.
    ASSERT_EQ(replace != nullptr, c.replaceShown);
    if (replace) {
      EXPECT_EQ(replace->isEnabled(), c.canReplace);
    }
    // Removing works in each case, and the answer is the fixed word "remove" whatever label the
    // button carries.
    asked.button(c.buttons.remove)->click();
    ASSERT_TRUE(pumpUntil([&] { return out.has_value(); }));
    EXPECT_EQ(*out, QStringLiteral("remove"));
  }
}

TEST(LayoutDialogs, APictureBookNamesThePlacementsOfTheIllustration) {
  // The count changes only the noun, "1 placement" against "2 placements"; the rest of the
  // sentence stays the same.
  EXPECT_EQ(illustrationPlacementsText(1, QStringLiteral("harbour.png")),
            QStringLiteral("1 placement in this book reference harbour.png. Replace or remove those placements before "
                           "deleting it."));
  EXPECT_EQ(illustrationPlacementsText(2, QStringLiteral("harbour.png")),
            QStringLiteral("2 placements in this book reference harbour.png. Replace or remove those placements before "
                           "deleting it."));
}

TEST(LayoutDialogs, AReplacementIsChosenByItsFileName) {
  Asked asked;
  IllustrationAsset harbour{};
  harbour.id = Uuid::mint();
  harbour.originalFileName = QStringLiteral("harbour.png");
  // The copy gets its own id and name below, so the final comparison can tell the two assets
  // apart.
  IllustrationAsset lighthouse = harbour;
  lighthouse.id = Uuid::mint();
  lighthouse.originalFileName = QStringLiteral("lighthouse.png");
  std::optional<std::optional<Uuid>> out;
  [](QCoro::Task<std::optional<Uuid>> t, std::optional<std::optional<Uuid>>* result) -> QCoro::Task<void> {
    *result = co_await std::move(t);
  }(chooseReplacementIllustration(Theme::classic(), &asked.window, {harbour, lighthouse}), &out);
  // The button is found by file name, yet the answer is the id of the asset behind it.
  asked.button(QStringLiteral("lighthouse.png"))->click();
  ASSERT_TRUE(pumpUntil([&] { return out.has_value(); }));
  EXPECT_EQ(*out, lighthouse.id);
}

}  // namespace
}  // namespace qvtest

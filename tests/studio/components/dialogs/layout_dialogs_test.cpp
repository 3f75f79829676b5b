// The questions of the fixed-layout studios, answered through their buttons.

#include "studio/components/dialogs/layout_dialogs.h"

#include "studio/components/dialogs/dialog_host.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "tests/support/await_task.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

struct Asked {
  QWidget window;
  Asked() {
    window.resize(900, 700);
    window.show();
  }
  OverlayDialog* dialog() {
    EXPECT_TRUE(pumpUntil([&] { return DialogHost::of(&window)->topDialog() != nullptr; }));
    return DialogHost::of(&window)->topDialog();
  }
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
  std::optional<std::optional<QString>> out;
  [](QCoro::Task<std::optional<QString>> t, std::optional<std::optional<QString>>* result) -> QCoro::Task<void> {
    *result = co_await std::move(t);
  }(askIllustrationAltText(&asked.window, asset), &out);
  auto* field = asked.dialog()->findChild<QPlainTextEdit*>(QStringLiteral("illustrationAltText"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->toPlainText(), QStringLiteral("A gull"));
  EXPECT_EQ(field->placeholderText(), QStringLiteral("Describe what the illustration shows."));
  field->setPlainText(QStringLiteral("  A gull on the lamp\n"));
  asked.button(QStringLiteral("Save alt text"))->click();
  ASSERT_TRUE(pumpUntil([&] { return out.has_value(); }));
  EXPECT_EQ(*out, QStringLiteral("  A gull on the lamp\n"));

  out.reset();
  [](QCoro::Task<std::optional<QString>> t, std::optional<std::optional<QString>>* result) -> QCoro::Task<void> {
    *result = co_await std::move(t);
  }(askIllustrationAltText(&asked.window, asset), &out);
  asked.button(QStringLiteral("Cancel"))->click();
  ASSERT_TRUE(pumpUntil([&] { return out.has_value(); }));
  EXPECT_FALSE(*out);
}

TEST(LayoutDialogs, ReplaceIsOfferedOnlyWhenThereIsAnotherIllustration) {
  for (const bool canReplace : {false, true}) {
    Asked asked;
    std::optional<std::optional<QString>> out;
    [](QCoro::Task<std::optional<QString>> t, std::optional<std::optional<QString>>* result) -> QCoro::Task<void> {
      *result = co_await std::move(t);
    }(askIllustrationInUse(&asked.window, illustrationInUseText(1, QStringLiteral("comic")),
                           QStringLiteral("Remove from comic and delete"), canReplace),
      &out);
    QPushButton* replace = asked.button(QStringLiteral("Replace with another illustration"));
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(replace->isEnabled(), canReplace);
    asked.button(QStringLiteral("Remove from comic and delete"))->click();
    ASSERT_TRUE(pumpUntil([&] { return out.has_value(); }));
    EXPECT_EQ(*out, QStringLiteral("remove"));
  }
}

TEST(LayoutDialogs, AReplacementIsChosenByItsFileName) {
  Asked asked;
  IllustrationAsset harbour{};
  harbour.id = Uuid::mint();
  harbour.originalFileName = QStringLiteral("harbour.png");
  IllustrationAsset lighthouse = harbour;
  lighthouse.id = Uuid::mint();
  lighthouse.originalFileName = QStringLiteral("lighthouse.png");
  std::optional<std::optional<Uuid>> out;
  [](QCoro::Task<std::optional<Uuid>> t, std::optional<std::optional<Uuid>>* result) -> QCoro::Task<void> {
    *result = co_await std::move(t);
  }(chooseReplacementIllustration(&asked.window, {harbour, lighthouse}), &out);
  asked.button(QStringLiteral("lighthouse.png"))->click();
  ASSERT_TRUE(pumpUntil([&] { return out.has_value(); }));
  EXPECT_EQ(*out, lighthouse.id);
}

}  // namespace
}  // namespace qvtest

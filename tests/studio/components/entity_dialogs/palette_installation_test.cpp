// The palette's creation commands reach the entity dialogs through the installed dialogs.

#include "platform/core/not_available.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/app/studio_palette_dialogs.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include "tests/support/await_task.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

TEST(PaletteDialogs, TheCreationCommandsOpenTheEntityDialogs) {
  EntityDialogFixture f;
  f.extraOverrides = {studioPaletteDialogsOverride()};
  f.restart();
  f.loadProject();
  const auto dialogs = f.ref().read(paletteDialogsProvider);
  ASSERT_NE(dialogs, nullptr);
  auto opened = start(dialogs->newChapter(&f.window, kDraftId));
  auto* d = f.dialog<NewChapterDialog>();
  ASSERT_NE(d, nullptr);
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("From the palette"));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return opened.done(); }));
  EXPECT_FALSE(findNode(f.tree.project(), "title", "From the palette").is_null());
}

// Without the studio's dialogs, a command fails with a message the palette shows as it stands; the
// studio's leave the areas not yet there that way.
TEST(PaletteDialogs, TheCommandsOfAreasNotInstalledSayTheyAreNotAvailableYet) {
  EntityDialogFixture f;
  const auto dialogs = f.ref().read(paletteDialogsProvider);
  try {
    qvtest::await(dialogs->newPictureBook(&f.window, kProjectId));
    ADD_FAILURE() << "no failure";
  } catch (const NotAvailableError& e) {
    EXPECT_EQ(e.message(), "Picture books are not available yet.");
  }
  EXPECT_THROW(qvtest::await(dialogs->exportEpub(&f.window)), NotAvailableError);
  f.extraOverrides = {studioPaletteDialogsOverride()};
  f.restart();
  EXPECT_THROW(qvtest::await(f.ref().read(paletteDialogsProvider)->newComicBook(&f.window, kProjectId)),
               NotAvailableError);
}

}  // namespace

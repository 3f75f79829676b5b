// The palette's creation commands reach the entity dialogs through the installed dialogs.

#include "platform/core/not_available.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/components/dialogs/entity/visual_book_dialogs.h"
#include "studio/app/studio_palette_dialogs.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include "tests/support/await_task.h"
#include "tests/support/server_double/visual_book_server.h"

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

// Without the studio's dialogs, a command fails with a message the palette shows as it stands.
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
  EXPECT_THROW(qvtest::await(dialogs->newComicBook(&f.window, kProjectId)), NotAvailableError);
}

// The palette's book commands only create: the book is on the server and no tab opens.
TEST(PaletteDialogs, TheVisualBookCommandsCreateTheBookWithTheirDialogs) {
  EntityDialogFixture f;
  VisualBookServer books{f.server};
  f.extraOverrides = {studioPaletteDialogsOverride()};
  f.restart();
  const auto dialogs = f.ref().read(paletteDialogsProvider);
  auto comic = start(dialogs->newComicBook(&f.window, kProjectId));
  auto* c = f.dialog<NewComicBookDialog>();
  ASSERT_NE(c, nullptr);
  EntityDialogFixture::type(c->titleField()->edit(), QStringLiteral("Gull Patrol"));
  c->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return comic.done(); }));
  auto picture = start(dialogs->newPictureBook(&f.window, kProjectId));
  auto* p = f.dialog<NewPictureBookDialog>();
  ASSERT_NE(p, nullptr);
  EntityDialogFixture::type(p->titleField()->edit(), QStringLiteral("Puddle Parade"));
  p->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return picture.done(); }));
  EXPECT_EQ(books.comicDocuments().size(), 1u);
  EXPECT_EQ(books.pictureBooks().size(), 1u);
}

}  // namespace

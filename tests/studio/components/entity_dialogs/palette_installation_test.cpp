// The palette's creation commands reach the entity dialogs through the runs the dialogs register.

#include "platform/core/not_available.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/components/dialogs/entity/visual_book_dialogs.h"
#include "studio/frame/palette_commands/dialog_palette_commands.h"
#include "studio/frame/palette_commands/palette_command_registry.h"
#include "studio/screens/palette/power_bar_result.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include "tests/support/await_task.h"
#include "tests/support/server_double/visual_book_server.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

// What the palette runs for the fixed row of `key`, over the fixture's window, into `target`.
QCoro::Task<void> runCommand(EntityDialogFixture& f, const char* key, Uuid target) {
  for (const PaletteCommand& command : _kCommands())
    if (command.key == QLatin1String(key)) {
      PaletteCommandContext context;
      context.anchor = &f.window;
      context.ref = f.ref().shared_from_this();
      context.command = &command;
      context.target = target;
      return paletteCommandRun(command)(std::move(context));
    }
  throw std::logic_error(key);
}

// Only the entity dialogs' runs, registered as the start-up does; the others' are put back after.
struct EntityCommands {
  PaletteCommandsScope scope{true};
  EntityCommands() { registerEntityPaletteCommands(); }
};

TEST(PaletteDialogs, TheCreationCommandsOpenTheEntityDialogs) {
  EntityDialogFixture f;
  EntityCommands registered;
  f.loadProject();
  auto opened = start(runCommand(f, "newChapter", kDraftId));
  auto* d = f.dialog<NewChapterDialog>();
  ASSERT_NE(d, nullptr);
  EntityDialogFixture::type(d->nameField()->edit(), QStringLiteral("From the palette"));
  d->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return opened.done(); }));
  EXPECT_FALSE(findNode(f.tree.project(), "title", "From the palette").is_null());
}

// Without the dialogs' runs, a command fails with a message the palette shows as it stands.
TEST(PaletteDialogs, TheCommandsOfAreasNotInstalledSayTheyAreNotAvailableYet) {
  EntityDialogFixture f;
  const PaletteCommandsScope none{true};
  try {
    qvtest::await(runCommand(f, "newPictureBook", kProjectId));
    ADD_FAILURE() << "no failure";
  } catch (const NotAvailableError& e) {
    EXPECT_EQ(e.message(), "Picture books are not available yet.");
  }
  EXPECT_THROW(qvtest::await(runCommand(f, "exportEpub", Uuid())), NotAvailableError);
  EXPECT_THROW(qvtest::await(runCommand(f, "newComicBook", kProjectId)), NotAvailableError);
}

// The palette's book commands only create: the book is on the server and no tab opens.
TEST(PaletteDialogs, TheVisualBookCommandsCreateTheBookWithTheirDialogs) {
  EntityDialogFixture f;
  VisualBookServer books{f.server};
  f.restart();
  EntityCommands registered;
  auto comic = start(runCommand(f, "newComicBook", kProjectId));
  auto* c = f.dialog<NewComicBookDialog>();
  ASSERT_NE(c, nullptr);
  EntityDialogFixture::type(c->titleField()->edit(), QStringLiteral("Gull Patrol"));
  c->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return comic.done(); }));
  auto picture = start(runCommand(f, "newPictureBook", kProjectId));
  auto* p = f.dialog<NewPictureBookDialog>();
  ASSERT_NE(p, nullptr);
  EntityDialogFixture::type(p->titleField()->edit(), QStringLiteral("Puddle Parade"));
  p->primaryButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return picture.done(); }));
  ASSERT_EQ(books.comicDocuments().size(), 1u);
  EXPECT_EQ(books.comicDocuments()[0]["title"], "Gull Patrol");
  ASSERT_EQ(books.pictureBooks().size(), 1u);
  EXPECT_EQ(books.pictureBooks()[0]["title"], "Puddle Parade");
}

}  // namespace

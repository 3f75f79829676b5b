// The palette's creation commands reach the entity dialogs through the installed dialogs.

#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/screens/palette/palette_dialogs.h"
#include "tests/studio/components/entity_dialogs/entity_fixture.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;
using namespace qvtest;

namespace {

TEST(PaletteDialogs, TheCreationCommandsOpenTheEntityDialogs) {
  EntityDialogFixture f;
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

}  // namespace

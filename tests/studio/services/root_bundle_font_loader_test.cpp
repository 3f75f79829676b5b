// The studio's font files: the exact bytes of the asset, read afresh on each load, and a failure (never
// empty bytes) for a name that is missing or reaches outside the font folder.

#include "studio/services/root_bundle_font_loader.h"

#include "platform/core/errors.h"
#include "studio/theme/assets_directory.h"
#include "tests/support/await_task.h"
#include "tests/support/required_asset.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

TEST(RootBundleFontLoader, GivesTheAssetsBytesAndFailsForAnythingElse) {
  const QString path = assetsDirectory() + QStringLiteral("/fonts/LiberationSerif-Regular.ttf");
  QV_REQUIRE_INSTALLED(QFileInfo::exists(path), "The font assets (scripts/setup copies them)");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray expected = file.readAll();

  const std::shared_ptr<FontBytesLoader> loader = RootBundleFontLoader::shared();
  EXPECT_EQ(loader.get(), RootBundleFontLoader::shared().get()) << "one loader for every export";
  EXPECT_EQ(await(loader->load(QStringLiteral("LiberationSerif-Regular.ttf"))), expected);

  for (const char* name : {"NoSuchFont-Regular.ttf", "", "..", "../config.json", "sub/LiberationSerif-Regular.ttf",
                           "..\\config.json"}) {
    try {
      const QByteArray bytes = await(loader->load(QString::fromLatin1(name)));
      ADD_FAILURE() << name << " loaded " << bytes.size() << " bytes";
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), QStringLiteral("The font file \"%1\" could not be read.").arg(QLatin1String(name)));
    }
  }
}

}  // namespace
}  // namespace qvtest

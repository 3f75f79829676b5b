// The picture loader: web addresses on allowed hosts only, and a bounded number of pictures kept.

#include "studio/components/avatar/avatar_image_loader.h"

#include "tests/support/await_task.h"
#include "tests/support/picture_host.h"

#include <gtest/gtest.h>

namespace qv::test::avatar_image_loader_test {
namespace {

// The loader answers at once with what it has: a null picture at first, and the picture itself
// after the event loop has delivered it. The last constructor argument, 2, is how many pictures it
// keeps.
TEST(AvatarImageLoader, KeepsTheNewestPicturesUpToItsBoundAndFetchesOnlyAllowedWebAddresses) {
  qvtest::PictureHost host(qvtest::pngBytes(Qt::darkRed));
  AvatarImageLoader loader(nullptr, nullptr, 2);
  loader.setAllowedHosts({QStringLiteral("127.0.0.1")});
  const QString first = host.url("first.png");
  const QString second = host.url("second.png");
  const QString third = host.url("third.png");
  // Loading one after the other makes the first picture the oldest. The repeated calls while
  // waiting must not start further requests, or the count of 3 would be exceeded.
  for (const QString& url : {first, second, third}) {
    loader.image(url);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !loader.image(url).isNull(); })) << url.toStdString();
  }
  EXPECT_EQ(host.requests, 3);
  EXPECT_FALSE(loader.image(third).isNull());
  EXPECT_FALSE(loader.image(second).isNull());
  EXPECT_EQ(host.requests, 3) << "kept pictures are not fetched again";
  // This call also starts the new fetch that the next line waits for.
  EXPECT_TRUE(loader.image(first).isNull()) << "the oldest went beyond the bound";
  ASSERT_TRUE(qvtest::pumpUntil([&] { return !loader.image(first).isNull(); }));
  EXPECT_EQ(host.requests, 4) << "and is fetched again when asked for";

  // The ftp address names the allowed host, so it is refused for its scheme alone; the http
  // address is refused for its host. Each has failed by the time image returns, without the event
  // loop running.
  for (const char* refused : {"file:///etc/hostname", "qrc:/images/a.png", "http://pictures.invalid/a.png", "ftp://127.0.0.1/a.png"}) {
    EXPECT_TRUE(loader.image(QString::fromLatin1(refused)).isNull());
    EXPECT_TRUE(loader.hasFailed(QString::fromLatin1(refused))) << refused;
  }
  EXPECT_EQ(host.requests, 4);
}

}  // namespace
}  // namespace qv::test::avatar_image_loader_test

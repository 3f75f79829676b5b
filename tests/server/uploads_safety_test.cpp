// Uploads are pictures only, checked by decoding them, and each is served as the kind it decodes as,
// with browsers told not to guess another.

#include "tests/server/server_fixture.h"
#include "tests/support/qstring_print.h"

#include "client/protocol/remote_call_exception.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace qvtest {
namespace {

using namespace qv;

// Uploads over HTTP, with what the server answers about them.
class UploadSafety : public LocalServerTest {
 protected:
  struct Served {
    int status = 0;
    QByteArray contentType;
    QByteArray nosniff;
    QByteArray body;
  };
  // Pumps the event loop until the reply has finished. A request that got no HTTP response gives
  // status 0, and a missing header gives an empty array, so the checks on the result fail plainly.
  Served get(const QString& url) {
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    EXPECT_TRUE(pumpUntil([&] { return reply->isFinished(); }));
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("Content-Type"),
            reply->rawHeader("X-Content-Type-Options"), reply->readAll()};
  }
  static QByteArray picture(const char* format) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
  }
};

TEST_F(UploadSafety, OnlyPicturesAreKeptAndEachIsServedAsTheKindItIs) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const QByteArray png = picture("PNG");
  const QByteArray jpeg = picture("JPEG");
  struct Case {
    const char* what;
    QByteArray bytes;
    const char* fileName;
    const char* servedAs;  // null: refused
  };
  // Names and bytes disagree on purpose: a JPEG called harbour.png must come back as image/jpeg.
  // The cut PNG keeps 40 bytes, which covers the 8-byte signature and the 25-byte header chunk but
  // no picture data, so looking at the opening bytes alone would not refuse it.
  const std::vector<Case> cases{
      {"a PNG", png, "harbour.png", "image/png"},
      {"a JPEG named as a PNG", jpeg, "harbour.png", "image/jpeg"},
      {"a JPEG without an extension", jpeg, "harbour", "image/jpeg"},
      {"a web page named as a picture", "<html><script>alert(document.cookie)</script></html>", "avatar.png", nullptr},
      {"a drawing with a script", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><script>x()</script></svg>",
       "avatar.svg", nullptr},
      {"the first bytes of a PNG only", png.left(40), "cut.png", nullptr},
      {"nothing", QByteArray(), "empty.png", nullptr},
  };
  for (const Case& c : cases) {
    // Each case goes through both the avatar and the cover upload, so the two must apply the same
    // rule.
    for (const bool cover : {false, true}) {
      std::optional<QString> url;
      std::optional<QString> failure;
      // When await throws, url stays empty and failure holds the message. Only the server's
      // refusals are caught; another exception fails the test.
      try {
        url = await(cover ? ada->client->fileUpload.uploadCover(c.bytes, QString::fromLatin1(c.fileName))
                          : ada->client->fileUpload.uploadAvatar(c.bytes, QString::fromLatin1(c.fileName)));
      } catch (const RemoteCallException& e) {
        failure = e.message();
      }
      if (!c.servedAs) {
        EXPECT_FALSE(url) << c.what << " was kept";
        // The wording is checked too, so that an upload refused for some other reason does not
        // pass as this refusal.
        EXPECT_TRUE(failure && failure->contains(QStringLiteral("not a picture"))) << c.what;
        continue;
      }
      // This has to stop the test, because the address is dereferenced on the next line.
      ASSERT_TRUE(url) << c.what << ": " << failure.value_or(QString()).toStdString();
      const Served served = get(*url);
      EXPECT_EQ(served.status, 200) << c.what;
      EXPECT_EQ(served.contentType, c.servedAs) << c.what;
      EXPECT_EQ(served.nosniff, "nosniff") << c.what;
      // Equal bytes show that the picture is stored as sent and not encoded again.
      EXPECT_EQ(served.body, c.bytes) << c.what;
    }
  }
}

}  // namespace
}  // namespace qvtest

// Link cards read by the local server: which addresses it may reach, what it reads from a page, and a
// page server on this computer to read from (allowed here, as `--allow-private-fetch` allows it).

#include "server/local/link_previews.h"
#include "tests/server/server_fixture.h"

#include "client/protocol/definitions/link_metadata.h"
#include "client/protocol/endpoints/planning_endpoints.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace qvtest {
namespace {

using namespace qv;
using server::LinkPreviews;

TEST(LinkPreviewAddresses, OnlyAddressesOfTheOpenInternetArePublic) {
  const struct {
    const char* address;
    bool isPublic;
  } cases[] = {
      {"93.184.216.34", true},      {"2606:4700::1111", true},     {"127.0.0.1", false},        {"127.9.9.9", false},
      {"::1", false},               {"0.0.0.0", false},            {"::", false},               {"10.1.2.3", false},
      {"172.16.0.1", false},        {"172.31.255.255", false},     {"172.32.0.1", true},        {"192.168.1.20", false},
      {"100.64.0.1", false},        {"169.254.169.254", false},    {"fe80::1", false},          {"fd12:3456::1", false},
      {"224.0.0.251", false},       {"255.255.255.255", false},    {"::ffff:127.0.0.1", false}, {"::ffff:10.0.0.1", false},
      {"::ffff:93.184.216.34", true}, {"64:ff9b::7f00:1", false},  {"2002:7f00:1::", false},    {"198.18.0.1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(server::isPublicAddress(QHostAddress(QString::fromLatin1(c.address))), c.isPublic) << c.address;
  }
}

// The page address is the base for relative pictures, so /img/moon.png comes back on the page's
// own host. The rows mix attribute order, both quote styles, an unquoted value and upper-case
// tags, and runs of white space shrink to one space. In the last row &#1; and &#xD800; vanish,
// while &#0; and the unknown &bogus; stay as written.
TEST(LinkPreviewPages, ACardComesFromTheSocialTagsElseTheTitleAndDescription) {
  const QUrl page(QStringLiteral("https://harbour.example/notes/tides.html"));
  const struct {
    const char* name;
    const char* html;
    const char* title;
    const char* description;
    const char* image;
  } cases[] = {
      {"social tags first",
       R"(<html><head><title>Plain</title><meta property="og:title" content="Tide Tables &amp; Moons">
          <meta name="description" content="plain words"><meta property='og:description' content='Which tides, when'>
          <meta content="/img/moon.png" property="og:image"></head></html>)",
       "Tide Tables & Moons", "Which tides, when", "https://harbour.example/img/moon.png"},
      {"title and description tags",
       "<TITLE>\n  The   Ferry\tLog </TITLE><META NAME=Description CONTENT=\"Crossings &#8211; 1890&#x2013;1902\">",
       "The Ferry Log", "Crossings \u2013 1890\u20131902", nullptr},
      {"a picture that would run code is left out",
       R"x(<title>Gulls</title><meta property="og:image" content="javascript:alert(1)">)x", "Gulls", nullptr, nullptr},
      {"a picture address naming no host is left out",
       R"(<title>Gulls</title><meta property="og:image" content="https://">)", "Gulls", nullptr, nullptr},
      {"references to nothing printable are dropped", "<title>A&#0;B&#1;C&#xD800;D&bogus;</title>", "A&#0;BCD&bogus;",
       nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const auto card = LinkPreviews::metadataOf(QByteArray(c.html), page);
    ASSERT_TRUE(card.has_value()) << c.name;
    // A null expectation stands for a field that is missing or empty; the comparison does not tell
    // the two apart.
    EXPECT_EQ(card->title.value_or(QString()).toStdString(), c.title ? c.title : "") << c.name;
    EXPECT_EQ(card->description.value_or(QString()).toStdString(), c.description ? c.description : "") << c.name;
    EXPECT_EQ(card->image.value_or(QString()).toStdString(), c.image ? c.image : "") << c.name;
  }
  // With no title and no meta tags there is no card at all, rather than a card of empty fields.
  EXPECT_FALSE(LinkPreviews::metadataOf("<html><body><p>No head at all</p></body></html>", page).has_value());
}

// Pages on this computer: a card, a redirect chain, a page too large to read whole, one that is no web
// page, and one that never answers. It keeps the Host line of every request it was sent.
class PageServer : public QTcpServer {
 public:
  QStringList hosts;
  PageServer() {
    // No port is given, so the system picks a free one; url() and the tests ask serverPort() for
    // it.
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        // A request may arrive in several pieces, so the buffer is shared with the handler and
        // outlives this pass of the loop.
        auto head = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
          head->append(socket->readAll());
          // The blank line ends the request head. Until it has come, nothing is recorded or
          // answered.
          if (!head->contains("\r\n\r\n")) return;
          // The path is the second word of the request line: "GET /card HTTP/1.1" gives "/card".
          const QByteArray path = head->split(' ').value(1);
          for (const QByteArray& line : head->split('\n')) {
            // Five characters are the length of "host:"; trimming also drops the carriage return
            // that splitting at line feeds leaves behind.
            if (line.toLower().startsWith("host:")) hosts << QString::fromLatin1(line.mid(5).trimmed());
          }
          answer(socket, path);
        });
      }
    });
  }
  QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QLatin1String(path)); }

 private:
  // Any extra header must end with its own line break, because "Connection: close" follows it
  // directly. disconnectFromHost() lets the written bytes go out before the socket closes, so even
  // the large page is sent whole.
  static void send(QTcpSocket* socket, const QByteArray& status, const QByteArray& type, const QByteArray& body,
                   const QByteArray& extra = {}) {
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\n" + extra + "Connection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
  }
  void answer(QTcpSocket* socket, const QByteArray& path) {
    if (path == "/card") return send(socket, "200 OK", "text/html; charset=utf-8", "<title>Salt Marsh Almanac</title>");
    if (path.startsWith("/hop")) {
      // Counts down to the card: /hop3 leads to /hop2, /hop1 and then /card, which makes three
      // redirects, and /hop4 makes four. The Location is a bare path, so the reader must resolve
      // it against the current address.
      const int n = path.mid(4).toInt();
      const QByteArray next = n <= 1 ? QByteArray("/card") : "/hop" + QByteArray::number(n - 1);
      return send(socket, "302 Found", "text/html", {}, "Location: " + next + "\r\n");
    }
    // The title stands before three megabytes of filler, so a reader that stops early can still
    // make a card.
    if (path == "/big")
      return send(socket, "200 OK", "text/html", "<title>Long Page</title>" + QByteArray(3 * 1024 * 1024, 'x'));
    if (path == "/data") return send(socket, "200 OK", "application/json", R"({"title":"not a page"})");
    // "/slow": never answered.
  }
};

class LinkCardsOverLocalServer : public LocalServerTest {
 protected:
  // Static because it runs to build the base class's argument, before the members of this class
  // exist.
  static server::LocalServerOptions allowingThisComputer() {
    server::LocalServerOptions options = memoryServerOptions();
    options.linkPreviews.allowPrivateAddresses = true;
    // This limit decides how long the "/slow" case takes to give up.
    options.linkPreviews.timeoutMs = 1500;
    return options;
  }
  LinkCardsOverLocalServer() : LocalServerTest(allowingThisComputer()) {}
  std::optional<LinkMetadata> card(StudioSession& s, const QString& url) { return await(s.client->researchBoard.scrapeMetadata(url)); }
  PageServer pages;
};

TEST_F(LinkCardsOverLocalServer, ACardIsReadThroughAtMostThreeRedirectsFromAPageThatAnswersInTime) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  const auto direct = card(*ada, pages.url("/card"));
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(direct->title, QStringLiteral("Salt Marsh Almanac"));
  EXPECT_EQ(direct->url, pages.url("/card"));

  // An empty LinkMetadata stands in for a missing card, so a failure shows as a wrong title
  // instead of reading an empty optional.
  EXPECT_EQ(card(*ada, pages.url("/hop3")).value_or(LinkMetadata{}).title, QStringLiteral("Salt Marsh Almanac"));
  EXPECT_FALSE(card(*ada, pages.url("/hop4")).has_value()) << "a fourth redirect is not followed";
  EXPECT_EQ(card(*ada, pages.url("/big")).value_or(LinkMetadata{}).title, QStringLiteral("Long Page"));
  // "/data" is refused although it answers 200, since its content type is not a web page.
  for (const char* path : {"/data", "/slow"}) EXPECT_FALSE(card(*ada, pages.url(path)).has_value()) << path;
  // Other schemes, text that is no address and an address carrying a user name and password give
  // no card, not an exception.
  for (const char* address : {"file:///etc/hostname", "ftp://127.0.0.1/", "not an address", "http://user:pw@127.0.0.1/"})
    EXPECT_FALSE(card(*ada, QString::fromLatin1(address)).has_value()) << address;

  // A name is resolved once and that address is the one connected to; the page still hears its own name.
  pages.hosts.clear();
  const QString byName = QStringLiteral("http://localhost:%1/card").arg(pages.serverPort());
  EXPECT_EQ(card(*ada, byName).value_or(LinkMetadata{}).title, QStringLiteral("Salt Marsh Almanac"));
  // Comparing the whole list also proves that one request was made, since the list was cleared
  // just before.
  EXPECT_EQ(pages.hosts, QStringList{QStringLiteral("localhost:%1").arg(pages.serverPort())});
}

class LinkCardsOnADefaultServer : public LocalServerTest {
 protected:
  PageServer pages;
};

TEST_F(LinkCardsOnADefaultServer, PagesOnThisComputerAreNotReadAndACallerMustBeSignedIn) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  for (const QString& url : {pages.url("/card"), QStringLiteral("http://localhost:%1/card").arg(pages.serverPort()),
                             QStringLiteral("http://[::1]:%1/card").arg(pages.serverPort())}) {
    EXPECT_FALSE(await(ada->client->researchBoard.scrapeMetadata(url)).has_value()) << url.toStdString();
  }
  // A missing card alone could also come from a failed read; the empty list shows that nothing was
  // requested.
  EXPECT_TRUE(pages.hosts.isEmpty()) << "no request reached the page server";
  const int before = int(pages.hosts.size());
  // This client never signs in. Its call must throw, unlike a refused address, which quietly gives
  // no card.
  Client stranger(server.apiUrl().toString(), &ada->clock);
  EXPECT_ANY_THROW(await(stranger.researchBoard.scrapeMetadata(pages.url("/card"))));
  EXPECT_EQ(int(pages.hosts.size()), before);
}

}  // namespace
}  // namespace qvtest

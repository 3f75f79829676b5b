// With a certificate and key the server speaks HTTPS and WSS only: the studio's client signs in, calls
// and streams over them, and a plain HTTP request gets no answer.

#include "tests/server/server_fixture.h"
#include "tests/support/required_asset.h"

#include "client/protocol/remote_call_exception.h"
#include "client/protocol/streams/method_stream.h"
#include "client/protocol/definitions/project_entity_update.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace qvtest {
namespace {

using namespace qv;

// A self-signed certificate for 127.0.0.1 made with the openssl tool, trusted by this process only.
struct Certificate {
  // Both PEM files live here and are deleted with the struct, so it must outlive whatever reads
  // them by path.
  QTemporaryDir folder;
  bool made = false;
  QString cert() const { return folder.filePath(QStringLiteral("cert.pem")); }
  QString key() const { return folder.filePath(QStringLiteral("key.pem")); }
  Certificate() {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) return;
    // This blocks until openssl exits. A negative result means it could not start or crashed, so
    // only exit code 0 counts as made. The key is written without a passphrase (-nodes), and
    // subjectAltName carries the address so that the certificate matches the host the client
    // connects to.
    made = QProcess::execute(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                                       QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                                       QStringLiteral("-keyout"), key(), QStringLiteral("-out"), cert()}) == 0;
  }
};

struct CertificateHolder {
  CertificateHolder() {
    if (!certificate.made) return;
    // The certificate is added to a copy, so authorities already trusted stay trusted and the old
    // default can be put back unchanged.
    previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = previous;
    trusting.addCaCertificates(QSslCertificate::fromPath(certificate.cert()));
    QSslConfiguration::setDefaultConfiguration(trusting);
  }
  ~CertificateHolder() {
    // Without a certificate the constructor returned before filling previous, and setting it here
    // would replace the process default with an empty configuration.
    if (certificate.made) QSslConfiguration::setDefaultConfiguration(previous);
  }
  Certificate certificate;
  QSslConfiguration previous;
};

// If no certificate was made the options stay plain, so the fixture can still be built and the
// test body checks made itself.
server::LocalServerOptions withTls(const Certificate& certificate) {
  auto options = memoryServerOptions();
  if (certificate.made) {
    options.tlsCertificatePath = certificate.cert();
    options.tlsKeyPath = certificate.key();
  }
  return options;
}

// The order of the bases matters: CertificateHolder is built first, so certificate is ready when
// withTls reads it, and is destroyed last, so the files and the changed trust outlast the server
// fixture.
class Tls : public CertificateHolder, public LocalServerTest {
 protected:
  Tls() : LocalServerTest(withTls(certificate)) {}
};

TEST_F(Tls, TheStudiosClientCallsAndStreamsOverHttpsAndWss) {
  QV_REQUIRE_INSTALLED(certificate.made, "The openssl tool");
  ASSERT_TRUE(server.apiUrl().toString().startsWith(QStringLiteral("https://127.0.0.1:")));
  auto desk = signUp(QStringLiteral("ada@example.test"));
  auto laptop = signIn(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7"));
  const Project project = projectWithBook(*desk);
  TypedStream<ProjectEntityUpdate> updates = laptop->client->projectUpdates.connect<ProjectEntityUpdate>(project.id);
  int heard = 0;
  updates.onValue(&updates.raw(), [&](const ProjectEntityUpdate&) { ++heard; });
  // The rename waits until the hub counts the laptop's stream, since an update sent earlier could
  // go unheard.
  ASSERT_TRUE(pumpUntil([&] { return server.hub().openStreams() == 1; }));
  await(desk->client->projects.renameBook(project.books->front().id, QStringLiteral("Ledger")));
  ASSERT_TRUE(pumpUntil([&] { return heard == 1; }));

  // Plain HTTP on the same port is not answered.
  QUrl plain = server.apiUrl();
  plain.setScheme(QStringLiteral("http"));
  // The credentials are the ones that signed the laptop in above, so a wrong password cannot
  // explain the exception.
  Client bare(plain.toString());
  EXPECT_THROW(await(bare.emailIdp.login(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7")),
                     std::chrono::seconds(30)),
               std::exception);
}

}  // namespace
}  // namespace qvtest

// A connector asks the local server in this process for access; the author opens the studio with the
// address its page shows, reads the request on the consent screen and allows or denies it; the connector
// then gets a token for what was shown, or the refusal.

#include "studio/connectors/oauth_consent_gate.h"
#include "studio/connectors/oauth_consent_redirect.h"
#include "studio/connectors/oauth_consent_request.h"
#include "studio/connectors/oauth_consent_screen.h"
#include "studio/providers/app_session.h"
#include "tests/server/test_connector.h"
#include "tests/studio/project/studio_over_local_server.h"

#include "client/protocol/client.h"
#include "platform/json/json.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

using namespace qv;

// Puts the consent gate between a test connector and the local server. A test signs the studio in,
// lets the connector request scopes, opens the gate on the address from the connector's page,
// clicks an answer, and then checks what the connector receives and which tokens the server
// stored.
class ConnectorConsentOverLocalServer : public StudioOverLocalServer {
 protected:
  // The studio's session as the gate reads it, signed in as the author.
  void openStudio() {
    restart();
    signedIn = signIn(QStringLiteral("wren.ashby@example.test"), QStringLiteral("Quiet#Harbour7"));
    auto session = std::make_shared<AppSession>();
    // The client moves into the app session, so signedIn->client must not be used after this. The
    // session has to be set before a gate is built, since the gate reads it.
    session->client = std::move(signedIn->client);
    container->notifier(appSessionProvider).set(session);
  }
  void TearDown() override {
    // The gate uses the container's Ref and has the window as parent, so it goes before the base
    // fixture takes those down.
    gate.reset();
    StudioOverLocalServer::TearDown();
  }

  // The gate the home page builds for the address the connector's page shows.
  OAuthConsentScreen* consentFor(const TestConnector::Page& page) {
    const auto request = OAuthConsentRequest::fromUri(TestConnector::studioAddressOf(page));
    // ASSERT_TRUE can't be used in a function that returns a value, so the failure is recorded
    // here and null is returned; callers assert on the pointer.
    EXPECT_TRUE(request);
    if (!request) return nullptr;
    gate = std::make_unique<OAuthConsentGate>(ref(), request, new QWidget, redirectToConsentCallback, window.get());
    gate->resize(900, 700);
    gate->show();
    // Null as well if the consent page doesn't appear in time.
    if (!pumpUntil([&] { return gate->page() == OAuthConsentGate::Page::consent; })) return nullptr;
    return gate->consentScreen();
  }

  std::unique_ptr<StudioSession> signedIn;
  std::unique_ptr<OAuthConsentGate> gate;
};

TEST_F(ConnectorConsentOverLocalServer, AllowingOnTheConsentScreenGivesTheConnectorATokenForWhatItShowed) {
  openStudio();
  TestConnector connector(server);
  const TestConnector::Page page = connector.authorize(QStringLiteral("workspace:read workspace:write"));
  ASSERT_EQ(page.status, 200) << page.body.toStdString();
  OAuthConsentScreen* screen = consentFor(page);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->clientLabel()->text(), "margin-notes-helper");
  EXPECT_EQ(screen->resourceLabel()->text(), server.apiUrl().toString());
  // The two requested scopes become one readable line each, in the order asked.
  EXPECT_EQ(screen->scopesLabel()->text(), "• Read your Quorvanta workspace\n• Create and edit Quorvanta content");
  EXPECT_TRUE(connector.answerOf(TestConnector::requestIdOf(page)).isEmpty()) << "nothing before the author decides";

  screen->allowButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return screen->outcomeLabel()->text() == u"Access allowed."; }));
  EXPECT_FALSE(screen->hasFailed());

  const QUrl answer = connector.answerOf(TestConnector::requestIdOf(page));
  // The state comes back unchanged, with its space and ampersand, so it has to be escaped properly
  // on its way through the address.
  EXPECT_EQ(TestConnector::item(answer, "state"), "xyz 1&2");
  const TestConnector::Page token = connector.exchange(TestConnector::item(answer, "code"));
  ASSERT_EQ(token.status, 200) << token.body.toStdString();
  EXPECT_EQ(parseJson(token.body.toUtf8()).value("scope", std::string()), "workspace:read workspace:write");
  // The stored row ties the token to the author who allowed it, the connector that asked, and
  // exactly the scopes shown.
  QSqlQuery stored = server.store().run(QStringLiteral("SELECT profile_id, client_id, scopes FROM connector_tokens"));
  ASSERT_TRUE(stored.next());
  EXPECT_EQ(stored.value(0).toString(), author->profile.id.toString());
  EXPECT_EQ(stored.value(1).toString(), "margin-notes-helper");
  EXPECT_EQ(stored.value(2).toString(), "workspace:read workspace:write");
}

TEST_F(ConnectorConsentOverLocalServer, DenyingSendsTheConnectorTheRefusalAndASecondLookFindsNoRequest) {
  openStudio();
  TestConnector connector(server);
  const TestConnector::Page page = connector.authorize(QStringLiteral("workspace:delete"));
  OAuthConsentScreen* screen = consentFor(page);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->scopesLabel()->text(), "• Permanently delete Quorvanta content");
  screen->denyButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return screen->outcomeLabel()->text() == u"Access denied."; }));
  const QUrl answer = connector.answerOf(TestConnector::requestIdOf(page));
  EXPECT_EQ(TestConnector::item(answer, "error"), "access_denied");
  // A refusal carries an error and no code, so the connector has nothing to exchange, and the
  // query below finds no token row.
  EXPECT_TRUE(TestConnector::item(answer, "code").isEmpty());
  EXPECT_FALSE(server.store().run(QStringLiteral("SELECT 1 FROM connector_tokens")).next());

  // The same address opened again: the request is answered.
  gate.reset();
  // The address still parses, because parsing only reads the address itself. That the request was
  // already answered shows up later, when the gate turns to its invalid page.
  const auto request = OAuthConsentRequest::fromUri(TestConnector::studioAddressOf(page));
  ASSERT_TRUE(request);
  gate = std::make_unique<OAuthConsentGate>(ref(), request, new QWidget, redirectToConsentCallback, window.get());
  gate->show();
  ASSERT_TRUE(pumpUntil([&] { return gate->page() == OAuthConsentGate::Page::invalid; }));
  EXPECT_EQ(gate->invalidLabel()->text(), "This consent request is invalid or has expired.");
}

}  // namespace
}  // namespace qvtest

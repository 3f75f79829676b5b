// The AI keys card over the local server, with the hosted platforms and a local model server as loopback
// stubs: the five rows, saving, checking and removing keys, connecting local servers, and the list's
// reloads. The double only fails the notifier's calls.

#include "studio/settings_section/api_keys_settings_card.h"

#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/settings_section/settings_accent_theme.h"
#include "tests/studio/tools/tools_over_local_server.h"
#include "tests/studio/settings_section/settings_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "tests/support/qstring_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

// Everything Qt logs while it lives.
struct LogCapture {
  // Qt's message handler is a plain function pointer and cannot carry an object, so the target
  // list is reached through this static. It follows that only one capture can be live at a time.
  static inline QStringList* sink = nullptr;
  QStringList lines;
  QtMessageHandler previous;
  LogCapture() {
    // The target is set before the handler is installed, so the first message already has
    // somewhere to go. Messages are not passed on to the previous handler while the capture lives.
    sink = &lines;
    previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
      if (sink) *sink << text;
    });
  }
  ~LogCapture() {
    // The order matters: the old handler is put back first, so that no message is sent to a list
    // that is about to be destroyed.
    qInstallMessageHandler(previous);
    sink = nullptr;
  }
};

// The card over the local server in this process, which keeps the keys and connections and gives the
// verdict on them. The server checks a hosted platform's key itself, by listing that platform's models
// with the key (on every save, and when asked), so the verdict comes from outside: the hosted platforms
// are a loopback stub of their OpenAI-compatible interface behind the real server, and a key the
// platform refuses is the stub's 401, never an answer made up for the server. A model server of the
// author's own is a second stub, which the studio asks for its models and the server checks when it can
// reach it.
class ApiKeysCardOverLocalServer : public ModelStub, public StudioOverLocalServer {
 protected:
  // Base classes are built in the order they are declared, so the stub for the hosted platforms is
  // there before the server that is to call it. Keep ModelStub first.
  ApiKeysCardOverLocalServer() : StudioOverLocalServer(hostingPlatformsAt(modelBase, served)) {}
  FakeLocalModel local;
  ApiKeysSettingsCard* card = nullptr;

  void SetUp() override {
    StudioOverLocalServer::SetUp();
    restart();
    // The starting state for each test is a platform that answers with one model and so accepts a
    // key. A test that needs a refusal changes the status and reply itself.
    model->listReply = R"({"object":"list","data":[{"id":"harbour-large","object":"model"}]})";
  }
  void open() {
    card = new ApiKeysSettingsCard(state::SharedRef(ref()), window.get());
    card->resize(700, 900);
    card->show();
    // Rows appear only once the key list has loaded, and row() gives null until then. The helpers
    // below use the row without checking, so open() has to come first.
    ASSERT_TRUE(pumpUntil([&] { return card->row(AiPlatform::ollama) != nullptr; }));
  }
  template <class T>
  T* in(AiPlatform p, const char* name) {
    // Object names repeat from row to row, so the search is limited to one platform's row. An
    // unknown name gives null.
    return card->row(p)->findChild<T*>(QString::fromLatin1(name));
  }
  QString statusLine(AiPlatform p) { return in<QLabel>(p, "statusLine")->text(); }
  QString result(AiPlatform p) {
    // A hidden line may still hold old text, so it is reported as empty. That lets a test wait for
    // a message with a plain check for text.
    auto* l = in<QLabel>(p, "resultLine");
    return l->isHidden() ? QString() : l->text();
  }
  bool shown(AiPlatform p, const char* name) { return in<QWidget>(p, name)->isVisibleTo(card->row(p)); }
  // The Save button stands for the whole row: it is disabled while a call runs, so waiting for it
  // shows that the row has finished.
  bool idle(AiPlatform p) { return in<QPushButton>(p, "saveButton")->isEnabled(); }
  // What the server keeps for the platform, as its own list gives it.
  std::optional<UserApiKeyStatus> stored(AiPlatform p) {
    // This asks the server through the client and not through the card's provider, so a card
    // showing something that was never stored is found out.
    for (const UserApiKeyStatus& s : await(client().userApiKeys.listKeys()))
      if (s.platform == p) return s;
    return std::nullopt;
  }
  // The model lists a stub was asked for at `path`, with the key each was asked with.
  static std::vector<FakeLocalModel::Request> listCalls(const FakeLocalModel& stub, const char* path) {
    std::vector<FakeLocalModel::Request> out;
    for (const auto& r : stub.requests)
      if (r.path == QLatin1String(path)) out.push_back(r);
    return out;
  }
  template <class T = OverlayDialog>
  T* waitForTop() {
    T* found = nullptr;
    // The predicate also stores what it finds. If the wait runs out or the top dialog is of
    // another type, the pointer is null, which callers check before using it.
    pumpUntil([&] { return (found = qobject_cast<T*>(DialogHost::of(window.get())->topDialog())) != nullptr; });
    return found;
  }
};

TEST_F(ApiKeysCardOverLocalServer, FivePlaceholderRowsWithOpenFormsAndDefaultUrls) {
  open();
  for (AiPlatform p : {AiPlatform::anthropic, AiPlatform::openAi, AiPlatform::googleGemini}) {
    EXPECT_EQ(statusLine(p), "Not added");
    EXPECT_TRUE(shown(p, "keyField"));
    EXPECT_FALSE(shown(p, "enabledSwitch")) << "a switch only once configured";
  }
  EXPECT_EQ(in<QLineEdit>(AiPlatform::openAi, "keyField")->placeholderText(), "Paste your OpenAI API key");
  EXPECT_EQ(in<QLineEdit>(AiPlatform::openAi, "keyField")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(statusLine(AiPlatform::ollama), "Not connected");
  EXPECT_EQ(in<QLineEdit>(AiPlatform::ollama, "urlField")->text(), "http://127.0.0.1:11434");
  EXPECT_EQ(in<QLineEdit>(AiPlatform::lmStudio, "urlField")->text(), "http://127.0.0.1:1234");
  EXPECT_TRUE(shown(AiPlatform::lmStudio, "modelField")) << "nothing to choose from yet";

  // Later statuses of one platform win; the rest keep declaration order.
  UserApiKeyStatus a{}, b{};
  a.platform = b.platform = AiPlatform::openAi;
  a.isConfigured = false;
  b.isConfigured = true;
  // Two statuses go in and five rows come out: platforms without a status get a placeholder. Both
  // entries are for OpenAI, and the second one, which is configured, fills the row at index 1.
  const auto rows = statusesByPlatform({a, b});
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1].platform, AiPlatform::openAi);
  EXPECT_TRUE(rows[1].isConfigured);
  EXPECT_EQ(rows[4].platform, AiPlatform::ollama);
}

TEST(ApiKeysCard, StatusLinesFollowTheTables) {
  UserApiKeyStatus s{};
  s.platform = AiPlatform::anthropic;
  s.isConfigured = true;
  s.isEnabled = true;
  s.keyHint = QStringLiteral("9f2c");
  // The validity has not been set yet, which is a state of its own and reads differently from a
  // key known to be invalid. The hint follows four bullets.
  EXPECT_EQ(keyRowStatusLine(s).text, "Not verified  \u00B7  \u2022\u2022\u2022\u20229f2c");
  s.isValid = false;
  EXPECT_EQ(keyRowStatusLine(s).text, "Invalid key  \u00B7  \u2022\u2022\u2022\u20229f2c");
  s.lastError = QStringLiteral("401 <b>bad</b>");
  EXPECT_EQ(keyRowStatusLine(s).text.left(10), "Invalid \u2014 ");
  EXPECT_EQ(keyRowStatusLine(s).color, QColor::fromRgba(0xFF8A4A4A));
  s.isEnabled = false;
  s.keyHint.reset();
  // Disabled comes before the verdict: the status is still invalid and still has its error, yet
  // neither is shown. Without a hint only the bullets remain.
  EXPECT_EQ(keyRowStatusLine(s).text, "Disabled  \u00B7  \u2022\u2022\u2022\u2022");
  s.platform = AiPlatform::ollama;
  s.isEnabled = true;
  s.isValid = true;
  // The error set earlier is still there, so this also shows that a valid connection ignores an
  // old error.
  EXPECT_EQ(localRowStatusLine(s).text, "Connected  \u00B7  no model");
  s.model = QStringLiteral("tiny");
  s.isValid = std::nullopt;
  // An unset verdict hides the old error as well. It is cleared only before the last case, where
  // false without an error reads as unreachable.
  EXPECT_EQ(localRowStatusLine(s).text, "Not checked  \u00B7  tiny");
  s.isValid = false;
  s.lastError.reset();
  EXPECT_EQ(localRowStatusLine(s).text, "Unreachable  \u00B7  tiny");
}

TEST_F(ApiKeysCardOverLocalServer, BlankKeysAreRefusedAndAKeyThePlatformRefusesStaysWithItsError) {
  open();
  const AiPlatform p = AiPlatform::anthropic;
  in<QLineEdit>(p, "keyField")->setText("   ");
  in<QPushButton>(p, "saveButton")->click();
  EXPECT_EQ(result(p), "Enter an API key first.");
  // Waiting for outstanding calls first gives a save sent by mistake time to arrive. Without this
  // the zero below could pass too early.
  ASSERT_TRUE(callsAnswered(client()));
  EXPECT_EQ(callsServed("userApiKeys.saveKey"), 0);

  // The capture starts before the key is typed and lasts to the end of the test, so the check on
  // the log lines covers the save and its failure.
  LogCapture log;
  model->listStatus = 401;
  model->listReply = R"({"error":{"type":"authentication_error","message":"invalid x-api-key"}})";
  in<QLineEdit>(p, "keyField")->setText(" sk-test-secret-1234 ");
  // Return in the field has to do the same as the Save button, which the blank key above was tried
  // with.
  QTest::keyClick(in<QLineEdit>(p, "keyField"), Qt::Key_Return);
  ASSERT_TRUE(pumpUntil([&] { return !result(p).isEmpty() && idle(p); }));
  // The server asked the platform with the trimmed key, which refused it.
  ASSERT_EQ(listCalls(*model, "/v1/models").size(), 1u);
  EXPECT_EQ(listCalls(*model, "/v1/models")[0].authorization, "Bearer sk-test-secret-1234");
  EXPECT_EQ(result(p), "The key was not accepted (HTTP 401)");
  // The status line comes from the reloaded list and may change after the result line, so it is
  // waited for on its own.
  EXPECT_TRUE(pumpUntil([&] {
    return statusLine(p) == "Invalid \u2014 The key was not accepted (HTTP 401)  \u00B7  \u2022\u2022\u2022\u20221234";
  })) << statusLine(p).toStdString();
  EXPECT_EQ(in<QLabel>(p, "statusLine")->textFormat(), Qt::PlainText) << "the server's error is shown as it is";
  EXPECT_EQ(in<QLabel>(p, "resultLine")->textFormat(), Qt::PlainText);
  EXPECT_TRUE(in<QLineEdit>(p, "keyField")->text().isEmpty());
  EXPECT_TRUE(shown(p, "verifyButton")) << "a first key shows the configured row's buttons with the error";
  EXPECT_TRUE(shown(p, "enabledSwitch"));
  const std::optional<UserApiKeyStatus> kept = stored(p);
  ASSERT_TRUE(kept.has_value());
  // The hint is the last four characters of the trimmed key. The refused key is kept with a false
  // verdict, which is why it can be checked again below without being typed anew.
  EXPECT_EQ(kept->keyHint, std::optional<QString>("1234"));
  EXPECT_EQ(kept->isValid, std::optional<bool>(false));
  for (const QString& line : log.lines) EXPECT_FALSE(line.contains("sk-test-secret")) << line.toStdString();

  // Update key, then Cancel: back to the buttons, the field empty, no message.
  in<QPushButton>(p, "updateKeyButton")->click();
  EXPECT_TRUE(shown(p, "keyField"));
  in<QLineEdit>(p, "keyField")->setText("half typed");
  in<QPushButton>(p, "cancelButton")->click();
  EXPECT_FALSE(shown(p, "keyField"));
  EXPECT_TRUE(in<QLineEdit>(p, "keyField")->text().isEmpty());
  EXPECT_TRUE(result(p).isEmpty());

  // The platform takes the key now: checked again, it is verified.
  model->listStatus = 200;
  model->listReply = R"({"object":"list","data":[{"id":"harbour-large","object":"model"}]})";
  in<QPushButton>(p, "verifyButton")->click();
  ASSERT_TRUE(pumpUntil([&] { return result(p) == "Key verified."; })) << result(p).toStdString();
  EXPECT_TRUE(pumpUntil([&] { return statusLine(p).startsWith("Verified"); })) << statusLine(p).toStdString();
  // One request from the save and one from the check. Opening the update form and cancelling it
  // has therefore asked the platform nothing.
  EXPECT_EQ(listCalls(*model, "/v1/models").size(), 2u);
  EXPECT_EQ(stored(p)->isValid, std::optional<bool>(true));
}

TEST_F(ApiKeysCardOverLocalServer, ALocalServerWithoutModelsIsSavedWithATypedNameAndCheckedByTheServer) {
  // The reply carries an empty list in both shapes, models and data, because the studio reads
  // /api/tags and the server reads /v1/models from the same stub.
  local.listReply = R"({"models":[],"object":"list","data":[]})";
  open();
  const AiPlatform p = AiPlatform::ollama;
  in<QLineEdit>(p, "urlField")->setText(local.baseUrl() + "/v1/");
  in<QPushButton>(p, "connectButton")->click();
  ASSERT_TRUE(pumpUntil([&] { return result(p).startsWith("Connected"); })) << result(p).toStdString();
  EXPECT_EQ(result(p), "Connected \u2014 0 model(s) found.");
  EXPECT_EQ(local.requests.back().path, "/api/tags") << "the /v1 and the slash are dropped";
  // With no models found there is nothing to pick, so the name has to be typed and no way back to
  // a list is offered.
  EXPECT_TRUE(shown(p, "modelField"));
  EXPECT_FALSE(shown(p, "chooseFromList"));

  in<QLineEdit>(p, "modelField")->setText(" tiny-writer ");
  // Ticking this makes the server check the connection itself after the save. The two sides can be
  // told apart by path: the studio's own request went to /api/tags.
  in<QCheckBox>(p, "serverReachableBox")->setChecked(true);
  in<QPushButton>(p, "saveButton")->click();
  ASSERT_TRUE(pumpUntil([&] { return result(p) == "Saved and connected."; })) << result(p).toStdString();
  EXPECT_EQ(callsServed("userApiKeys.verifyKey"), 1) << "reachable by the server: the server checks it";
  EXPECT_EQ(listCalls(local, "/v1/models").size(), 1u) << "the server's own check";
  const std::optional<UserApiKeyStatus> kept = stored(p);
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->model, std::optional<QString>("tiny-writer"));
  EXPECT_TRUE(kept->serverReachable);
  EXPECT_EQ(kept->isValid, std::optional<bool>(true));
  EXPECT_FALSE(kept->lastError.has_value());
  EXPECT_TRUE(pumpUntil([&] { return statusLine(p) == "Connected  \u00B7  tiny-writer"; })) << statusLine(p).toStdString();
  EXPECT_TRUE(shown(p, "testButton"));
  EXPECT_TRUE(listCalls(*model, "/v1/models").empty()) << "no hosted platform is asked about a local server";
}

TEST_F(ApiKeysCardOverLocalServer, ConnectReplacesAStaleModelAndRemovalKeepsTheTypedFields) {
  local.listReply = R"({"data":[{"id":"quill-7b"},{"id":"quill-13b"}]})";
  const AiPlatform p = AiPlatform::lmStudio;
  // The connection is stored before the card opens, with a model that the stub does not list. The
  // card must show it as stored and find the mismatch only when Connect asks for the models.
  ASSERT_EQ(await(client().userApiKeys.saveLocalConnection(p, local.baseUrl(), QStringLiteral("retired-model"), std::nullopt,
                                                          false, true, std::nullopt))
                .isValid,
            std::optional<bool>(true));
  open();
  EXPECT_EQ(statusLine(p), "Connected  \u00B7  retired-model");
  in<QPushButton>(p, "editButton")->click();
  EXPECT_FALSE(shown(p, "modelField")) << "the stored model is offered in the list";
  in<QPushButton>(p, "connectButton")->click();
  ASSERT_TRUE(pumpUntil([&] { return result(p).startsWith("Connected"); })) << result(p).toStdString();
  auto* models = in<QComboBox>(p, "modelList");
  // The stored model is missing from the two that were found, so the choice moves to the first of
  // them. The count of 2 shows that the old name was not kept as an extra entry.
  EXPECT_EQ(models->currentText(), "quill-7b") << "a model the server no longer lists gives way to the first";
  EXPECT_EQ(models->count(), 2);
  in<QPushButton>(p, "cancelButton")->click();

  // A list reload keeps the row's state: the URL typed stays.
  in<QPushButton>(p, "editButton")->click();
  // The added slash makes the typed address differ from the stored one, so the later checks can
  // tell text that was kept from text filled in again.
  in<QLineEdit>(p, "urlField")->setText(local.baseUrl() + "/");
  // The count is read before the reload is asked for and compared by difference, as the list has
  // already been fetched at least once.
  const int lists = callsServed("userApiKeys.listKeys");
  ref().invalidate(apiKeysProvider);
  ASSERT_TRUE(pumpUntil([&] { return callsServed("userApiKeys.listKeys") > lists; }));
  ASSERT_TRUE(callsAnswered(client()));  // the reloaded list has been shown
  EXPECT_EQ(in<QLineEdit>(p, "urlField")->text(), local.baseUrl() + "/");
  in<QPushButton>(p, "cancelButton")->click();

  in<QPushButton>(p, "removeButton")->click();
  auto* ask = waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(ask);
  ask->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return statusLine(p) == "Not connected"; })) << statusLine(p).toStdString();
  EXPECT_TRUE(shown(p, "urlField")) << "the form opens again";
  // Removal keeps even the slash, so the field holds what was typed, neither the address that was
  // stored nor the platform's default.
  EXPECT_EQ(in<QLineEdit>(p, "urlField")->text(), local.baseUrl() + "/");
  EXPECT_FALSE(stored(p).has_value()) << "the server no longer keeps it";
}

TEST_F(ApiKeysCardOverLocalServer, OnlyWebAddressesAreCalledOrSaved) {
  open();
  const AiPlatform p = AiPlatform::ollama;
  for (const char* url : {"file:///etc/passwd", "qrc:/assets/config.json", "ftp://127.0.0.1"}) {
    in<QLineEdit>(p, "urlField")->setText(QString::fromLatin1(url));
    in<QPushButton>(p, "connectButton")->click();
    EXPECT_EQ(result(p), "Enter an http:// or https:// URL.") << url;
    // A model name is filled in so that the address is the only reason left to refuse the save.
    // Both buttons give the same message, and without any waiting.
    in<QLineEdit>(p, "modelField")->setText("tiny");
    in<QPushButton>(p, "saveButton")->click();
    EXPECT_EQ(result(p), "Enter an http:// or https:// URL.") << url;
  }
  ASSERT_TRUE(callsAnswered(client()));
  EXPECT_EQ(callsServed("userApiKeys.saveLocalConnection"), 0);
  EXPECT_FALSE(stored(p).has_value());
  // Spaces around the address are ignored and a port is allowed, but a scheme with no host after
  // it is not enough.
  EXPECT_TRUE(isWebBaseUrl(QStringLiteral(" https://models.lan:8443 ")));
  EXPECT_FALSE(isWebBaseUrl(QStringLiteral("http://")));
}

// A list that cannot load at all (a programming error is not tried again, so it shows at once).
class BrokenKeys : public ApiKeysNotifier {
 public:
  QCoro::Task<std::vector<UserApiKeyStatus>> build(state::SharedRef) override { return fail(); }
  // The co_return is never reached, but it makes this function a coroutine. The exception is then
  // kept in the task and thrown where the task is awaited, as a failed load would be. Without it
  // the call itself would throw.
  static QCoro::Task<std::vector<UserApiKeyStatus>> fail() {
    throw std::logic_error("the key list is unreadable");
    co_return {};
  }
};

TEST(ApiKeysCard, AListThatCannotLoadIsTold) {
  SettingsWorld w;
  state::Container c({apiKeysProvider.overrideWith([] { return std::make_unique<BrokenKeys>(); })});
  ApiKeysSettingsCard card(c.ref());
  ASSERT_TRUE(pumpUntil([&] { return card.stateLabel()->isVisibleTo(&card); }));
  EXPECT_EQ(card.stateLabel()->text(), "Could not load API keys: the key list is unreadable");
  // No rows are built when the list fails, not even the placeholders, so the error cannot be
  // mistaken for five platforms without keys.
  EXPECT_FALSE(card.row(AiPlatform::anthropic));
}

TEST(ApiKeysNotifier, AFailedCallReachesTheCallerAndAFailedReloadShowsAsTheListsError) {
  SettingsWorld w;
  w.awaitProfile();
  // The local server keeps the keys here; the double only fails the calls named below.
  LocalBacking& backing = LocalBacking::of(w.server);
  backing.actAs(QString::fromLatin1(kAuthorId));
  for (const char* method : {"listKeys", "saveKey", "setEnabled"})
    backing.route(QStringLiteral("userApiKeys"), QString::fromLatin1(method), {});
  // The list may have been read before the routes were set, so it is thrown away and loaded again
  // from the store. The empty list awaited next is the starting point.
  w.ref().invalidate(apiKeysProvider);
  auto& keys = w.ref().notifier(apiKeysProvider);
  ASSERT_TRUE(await(w.ref().future(apiKeysProvider)).empty());
  w.server.expect("userApiKeys", "saveKey", FakeServer::Reply::statusOnly(500, "vault offline"));
  EXPECT_THROW(await(keys.save(AiPlatform::openAi, QStringLiteral("sk-1"))), std::exception);
  // A save that fails must leave the list with its value and without an error. The failure is
  // reported only by the exception the caller receives.
  EXPECT_TRUE(w.ref().read(apiKeysProvider).hasValue());
  EXPECT_FALSE(w.ref().read(apiKeysProvider).hasError()) << "the list is as it was";

  // This fault hits the reload that follows the save, not the save. The caller still gets the
  // saved status, and the failed reload shows up as an error on the list.
  w.server.expect("userApiKeys", "listKeys", FakeServer::Reply::statusOnly(500, "list down"));
  const UserApiKeyStatus saved = await(keys.save(AiPlatform::openAi, QStringLiteral("sk-proj-harbour-key-abcd")));
  EXPECT_EQ(saved.keyHint, QStringLiteral("abcd")) << "the save counts as done";
  EXPECT_TRUE(w.ref().read(apiKeysProvider).hasError());
  EXPECT_FALSE(w.ref().read(apiKeysProvider).isLoading());
  // The fault has been used up, so the reload after this call succeeds and clears the error left
  // by the one before.
  await(keys.setEnabled(AiPlatform::openAi, false));
  ASSERT_TRUE(w.ref().read(apiKeysProvider).hasValue());
  EXPECT_FALSE(w.ref().read(apiKeysProvider).hasError());
  EXPECT_EQ(w.ref().read(apiKeysProvider).value->size(), 1u);
  const auto held = backing.call(QStringLiteral("userApiKeys"), QStringLiteral("listKeys"), Json::object());
  ASSERT_TRUE(held && held->size() == 1u);
  const UserApiKeyStatus stored = fromJson<UserApiKeyStatus>(held->at(0));
  EXPECT_EQ(stored.platform, AiPlatform::openAi);
  EXPECT_EQ(stored.keyHint, QStringLiteral("abcd")) << "the second key, not the refused first";
  EXPECT_FALSE(stored.isEnabled);
  // The text searched for comes from the middle of the key, so the four characters of the hint,
  // which may be returned, cannot match it.
  EXPECT_EQ(held->at(0).dump().find("harbour-key"), std::string::npos) << "the key itself never comes back";
}

}  // namespace
}  // namespace qvtest

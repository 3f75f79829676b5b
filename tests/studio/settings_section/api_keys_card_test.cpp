// The AI keys card and its notifier against the server double and a fake local model server: the
// five rows, saving, checking and removing keys, connecting local servers, and the list's reloads.

#include "studio/settings_section/api_keys_settings_card.h"

#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/settings_section/settings_accent_theme.h"
#include "tests/studio/services/fake_local_model.h"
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
  static inline QStringList* sink = nullptr;
  QStringList lines;
  QtMessageHandler previous;
  LogCapture() {
    sink = &lines;
    previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
      if (sink) *sink << text;
    });
  }
  ~LogCapture() {
    qInstallMessageHandler(previous);
    sink = nullptr;
  }
};

const char* const kPlatformNames[] = {"anthropic", "openAi", "googleGemini", "lmStudio", "ollama"};
AiPlatform platformOf(const Json& name) {
  for (int i = 0; i < 5; ++i)
    if (name == kPlatformNames[i]) return AiPlatform(i);
  throw std::invalid_argument("platform");
}
Json platformJson(AiPlatform p) { return kPlatformNames[int(p)]; }

// The server's statuses, changed by the calls the card makes.
struct KeysWorld : SettingsWorld {
  std::map<AiPlatform, Json> stored;
  QString rejectWith;  // a key the server refuses, with this error
  ApiKeysSettingsCard* card = nullptr;

  KeysWorld() {
    server.handle("userApiKeys", "listKeys", [this](const FakeServer::Call&) {
      Json list = Json::array();
      for (const auto& [p, s] : stored) list.push_back(s);
      return FakeServer::Reply::json(QByteArray::fromStdString(list.dump()));
    });
    server.handle("userApiKeys", "saveKey", [this](const FakeServer::Call& call) {
      const Json args = parseJson(call.raw);
      Json s = status(args["platform"], true);
      const std::string key = args["key"].get<std::string>();
      s["keyHint"] = key.substr(key.size() - 4);
      s["isValid"] = rejectWith.isEmpty();
      if (!rejectWith.isEmpty()) s["lastError"] = rejectWith.toStdString();
      return keep(s);
    });
    server.handle("userApiKeys", "saveLocalConnection", [this](const FakeServer::Call& call) {
      const Json args = parseJson(call.raw);
      Json s = status(args["platform"], true);
      s["baseUrl"] = args["baseUrl"];
      s["model"] = args["model"];
      s["serverReachable"] = args["serverReachable"];
      s["isValid"] = args["clientVerified"];
      return keep(s);
    });
    server.handle("userApiKeys", "verifyKey", [this](const FakeServer::Call& call) {
      Json s = stored.at(platformOf(parseJson(call.raw)["platform"]));
      s["isValid"] = true;
      return keep(s);
    });
    server.handle("userApiKeys", "setEnabled", [this](const FakeServer::Call& call) {
      const Json args = parseJson(call.raw);
      Json s = stored.at(platformOf(args["platform"]));
      s["isEnabled"] = args["enabled"];
      return keep(s);
    });
    server.handle("userApiKeys", "deleteKey", [this](const FakeServer::Call& call) {
      stored.erase(platformOf(parseJson(call.raw)["platform"]));
      return FakeServer::Reply::json("null");
    });
    awaitProfile();
  }
  static Json status(const Json& platform, bool configured) {
    return Json{{"platform", platform}, {"isConfigured", configured}, {"isEnabled", configured}, {"serverReachable", false}};
  }
  FakeServer::Reply keep(const Json& s) {
    stored[platformOf(s["platform"])] = s;
    return FakeServer::Reply::json(QByteArray::fromStdString(s.dump()));
  }
  void open() {
    card = new ApiKeysSettingsCard(ref(), &window);
    card->resize(700, 900);
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return card->row(AiPlatform::ollama) != nullptr; }));
  }
  template <class T>
  T* in(AiPlatform p, const char* name) {
    return card->row(p)->findChild<T*>(QString::fromLatin1(name));
  }
  QString statusLine(AiPlatform p) { return in<QLabel>(p, "statusLine")->text(); }
  QString result(AiPlatform p) {
    auto* l = in<QLabel>(p, "resultLine");
    return l->isHidden() ? QString() : l->text();
  }
  bool shown(AiPlatform p, const char* name) { return in<QWidget>(p, name)->isVisibleTo(card->row(p)); }
  bool idle(AiPlatform p) { return in<QPushButton>(p, "saveButton")->isEnabled(); }
};

TEST(ApiKeysCard, FivePlaceholderRowsWithOpenFormsAndDefaultUrls) {
  KeysWorld w;
  w.open();
  for (AiPlatform p : {AiPlatform::anthropic, AiPlatform::openAi, AiPlatform::googleGemini}) {
    EXPECT_EQ(w.statusLine(p), "Not added");
    EXPECT_TRUE(w.shown(p, "keyField"));
    EXPECT_FALSE(w.shown(p, "enabledSwitch")) << "a switch only once configured";
  }
  EXPECT_EQ(w.in<QLineEdit>(AiPlatform::openAi, "keyField")->placeholderText(), "Paste your OpenAI API key");
  EXPECT_EQ(w.in<QLineEdit>(AiPlatform::openAi, "keyField")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(w.statusLine(AiPlatform::ollama), "Not connected");
  EXPECT_EQ(w.in<QLineEdit>(AiPlatform::ollama, "urlField")->text(), "http://127.0.0.1:11434");
  EXPECT_EQ(w.in<QLineEdit>(AiPlatform::lmStudio, "urlField")->text(), "http://127.0.0.1:1234");
  EXPECT_TRUE(w.shown(AiPlatform::lmStudio, "modelField")) << "nothing to choose from yet";

  // Later statuses of one platform win; the rest keep declaration order.
  UserApiKeyStatus a{}, b{};
  a.platform = b.platform = AiPlatform::openAi;
  a.isConfigured = false;
  b.isConfigured = true;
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
  EXPECT_EQ(keyRowStatusLine(s).text, "Not verified  \u00B7  \u2022\u2022\u2022\u20229f2c");
  s.isValid = false;
  EXPECT_EQ(keyRowStatusLine(s).text, "Invalid key  \u00B7  \u2022\u2022\u2022\u20229f2c");
  s.lastError = QStringLiteral("401 <b>bad</b>");
  EXPECT_EQ(keyRowStatusLine(s).text.left(10), "Invalid \u2014 ");
  EXPECT_EQ(keyRowStatusLine(s).color, QColor::fromRgba(0xFF8A4A4A));
  s.isEnabled = false;
  s.keyHint.reset();
  EXPECT_EQ(keyRowStatusLine(s).text, "Disabled  \u00B7  \u2022\u2022\u2022\u2022");
  s.platform = AiPlatform::ollama;
  s.isEnabled = true;
  s.isValid = true;
  EXPECT_EQ(localRowStatusLine(s).text, "Connected  \u00B7  no model");
  s.model = QStringLiteral("tiny");
  s.isValid = std::nullopt;
  EXPECT_EQ(localRowStatusLine(s).text, "Not checked  \u00B7  tiny");
  s.isValid = false;
  s.lastError.reset();
  EXPECT_EQ(localRowStatusLine(s).text, "Unreachable  \u00B7  tiny");
}

TEST(ApiKeysCard, BlankKeysAreRefusedAndARejectedKeyStaysWithItsError) {
  KeysWorld w;
  w.open();
  const AiPlatform p = AiPlatform::anthropic;
  w.in<QLineEdit>(p, "keyField")->setText("   ");
  w.in<QPushButton>(p, "saveButton")->click();
  EXPECT_EQ(w.result(p), "Enter an API key first.");
  EXPECT_EQ(w.callCount("userApiKeys", "saveKey"), 0);

  LogCapture log;
  w.rejectWith = QStringLiteral("invalid x-api-key");
  w.in<QLineEdit>(p, "keyField")->setText(" sk-test-secret-1234 ");
  QTest::keyClick(w.in<QLineEdit>(p, "keyField"), Qt::Key_Return);
  ASSERT_TRUE(pumpUntil([&] { return !w.result(p).isEmpty() && w.idle(p); }));
  EXPECT_EQ(w.lastArgs("userApiKeys", "saveKey")["key"], "sk-test-secret-1234") << "trimmed";
  EXPECT_EQ(w.result(p), "invalid x-api-key");
  EXPECT_TRUE(pumpUntil([&] { return w.statusLine(p) == "Invalid \u2014 invalid x-api-key  \u00B7  \u2022\u2022\u2022\u20221234"; }))
      << w.statusLine(p).toStdString();
  EXPECT_EQ(w.in<QLabel>(p, "statusLine")->textFormat(), Qt::PlainText) << "the server's error is shown as it is";
  EXPECT_EQ(w.in<QLabel>(p, "resultLine")->textFormat(), Qt::PlainText);
  EXPECT_TRUE(w.in<QLineEdit>(p, "keyField")->text().isEmpty());
  EXPECT_TRUE(w.shown(p, "verifyButton")) << "a first key shows the configured row's buttons with the error";
  EXPECT_TRUE(w.shown(p, "enabledSwitch"));
  for (const QString& line : log.lines) EXPECT_FALSE(line.contains("sk-test-secret")) << line.toStdString();

  // Update key, then Cancel: back to the buttons, the field empty, no message.
  w.in<QPushButton>(p, "updateKeyButton")->click();
  EXPECT_TRUE(w.shown(p, "keyField"));
  w.in<QLineEdit>(p, "keyField")->setText("half typed");
  w.in<QPushButton>(p, "cancelButton")->click();
  EXPECT_FALSE(w.shown(p, "keyField"));
  EXPECT_TRUE(w.in<QLineEdit>(p, "keyField")->text().isEmpty());
  EXPECT_TRUE(w.result(p).isEmpty());

  w.in<QPushButton>(p, "verifyButton")->click();
  ASSERT_TRUE(pumpUntil([&] { return w.result(p) == "Key verified."; })) << w.result(p).toStdString();
  EXPECT_TRUE(pumpUntil([&] { return w.statusLine(p).startsWith("Verified"); }));
}

TEST(ApiKeysCard, ALocalServerWithoutModelsIsSavedWithATypedNameAndCheckedByTheServer) {
  KeysWorld w;
  FakeLocalModel local;
  local.listReply = R"({"models":[]})";
  w.open();
  const AiPlatform p = AiPlatform::ollama;
  w.in<QLineEdit>(p, "urlField")->setText(local.baseUrl() + "/v1/");
  w.in<QPushButton>(p, "connectButton")->click();
  ASSERT_TRUE(pumpUntil([&] { return w.result(p).startsWith("Connected"); })) << w.result(p).toStdString();
  EXPECT_EQ(w.result(p), "Connected \u2014 0 model(s) found.");
  EXPECT_EQ(local.requests.back().path, "/api/tags") << "the /v1 and the slash are dropped";
  EXPECT_TRUE(w.shown(p, "modelField"));
  EXPECT_FALSE(w.shown(p, "chooseFromList"));

  w.in<QLineEdit>(p, "modelField")->setText(" tiny-writer ");
  w.in<QCheckBox>(p, "serverReachableBox")->setChecked(true);
  w.in<QPushButton>(p, "saveButton")->click();
  ASSERT_TRUE(pumpUntil([&] { return w.result(p) == "Saved and connected."; })) << w.result(p).toStdString();
  const Json sent = w.lastArgs("userApiKeys", "saveLocalConnection");
  EXPECT_EQ(sent["model"], "tiny-writer");
  EXPECT_EQ(sent["serverReachable"], true);
  EXPECT_EQ(sent["clientVerified"], true);
  EXPECT_TRUE(sent["clientError"].is_null());
  EXPECT_EQ(w.callCount("userApiKeys", "verifyKey"), 1) << "reachable by the server: the server checks it";
  EXPECT_TRUE(pumpUntil([&] { return w.statusLine(p) == "Connected  \u00B7  tiny-writer"; })) << w.statusLine(p).toStdString();
  EXPECT_TRUE(w.shown(p, "testButton"));
}

TEST(ApiKeysCard, ConnectReplacesAStaleModelAndRemovalKeepsTheTypedFields) {
  KeysWorld w;
  FakeLocalModel local;
  local.listReply = R"({"data":[{"id":"quill-7b"},{"id":"quill-13b"}]})";
  Json s = KeysWorld::status(platformJson(AiPlatform::lmStudio), true);
  s["baseUrl"] = local.baseUrl().toStdString();
  s["model"] = "retired-model";
  s["isValid"] = true;
  w.stored[AiPlatform::lmStudio] = s;
  w.open();
  const AiPlatform p = AiPlatform::lmStudio;
  EXPECT_EQ(w.statusLine(p), "Connected  \u00B7  retired-model");
  w.in<QPushButton>(p, "editButton")->click();
  EXPECT_FALSE(w.shown(p, "modelField")) << "the stored model is offered in the list";
  w.in<QPushButton>(p, "connectButton")->click();
  ASSERT_TRUE(pumpUntil([&] { return w.result(p).startsWith("Connected"); })) << w.result(p).toStdString();
  auto* models = w.in<QComboBox>(p, "modelList");
  EXPECT_EQ(models->currentText(), "quill-7b") << "a model the server no longer lists gives way to the first";
  EXPECT_EQ(models->count(), 2);
  w.in<QPushButton>(p, "cancelButton")->click();

  // A list reload keeps the row's state: the URL typed stays.
  w.in<QPushButton>(p, "editButton")->click();
  w.in<QLineEdit>(p, "urlField")->setText(local.baseUrl() + "/");
  w.ref().invalidate(apiKeysProvider);
  ASSERT_TRUE(pumpUntil([&] { return w.callCount("userApiKeys", "listKeys") >= 2; }));
  ASSERT_TRUE(qvtest::callsAnswered(*w.session->client));  // the reloaded list has been shown
  EXPECT_EQ(w.in<QLineEdit>(p, "urlField")->text(), local.baseUrl() + "/");
  w.in<QPushButton>(p, "cancelButton")->click();

  w.in<QPushButton>(p, "removeButton")->click();
  auto* ask = w.waitForTop<ConfirmDeleteDialog>();
  ASSERT_TRUE(ask);
  ask->confirmButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return w.statusLine(p) == "Not connected"; })) << w.statusLine(p).toStdString();
  EXPECT_TRUE(w.shown(p, "urlField")) << "the form opens again";
  EXPECT_EQ(w.in<QLineEdit>(p, "urlField")->text(), local.baseUrl() + "/");
}

TEST(ApiKeysCard, OnlyWebAddressesAreCalledOrSaved) {
  KeysWorld w;
  w.open();
  const AiPlatform p = AiPlatform::ollama;
  for (const char* url : {"file:///etc/passwd", "qrc:/assets/config.json", "ftp://127.0.0.1"}) {
    w.in<QLineEdit>(p, "urlField")->setText(QString::fromLatin1(url));
    w.in<QPushButton>(p, "connectButton")->click();
    EXPECT_EQ(w.result(p), "Enter an http:// or https:// URL.") << url;
    w.in<QLineEdit>(p, "modelField")->setText("tiny");
    w.in<QPushButton>(p, "saveButton")->click();
    EXPECT_EQ(w.result(p), "Enter an http:// or https:// URL.") << url;
  }
  EXPECT_EQ(w.callCount("userApiKeys", "saveLocalConnection"), 0);
  EXPECT_TRUE(isWebBaseUrl(QStringLiteral(" https://models.lan:8443 ")));
  EXPECT_FALSE(isWebBaseUrl(QStringLiteral("http://")));
}

// A list that cannot load at all (a programming error is not tried again, so it shows at once).
class BrokenKeys : public ApiKeysNotifier {
 public:
  QCoro::Task<std::vector<UserApiKeyStatus>> build(state::SharedRef) override { return fail(); }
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
  EXPECT_FALSE(card.row(AiPlatform::anthropic));
}

TEST(ApiKeysNotifier, AFailedCallReachesTheCallerAndAFailedReloadShowsAsTheListsError) {
  KeysWorld w;
  // The local server keeps the keys here; the double only fails the calls named below.
  LocalBacking& backing = LocalBacking::of(w.server);
  backing.actAs(QString::fromLatin1(kAuthorId));
  for (const char* method : {"listKeys", "saveKey", "setEnabled"})
    backing.route(QStringLiteral("userApiKeys"), QString::fromLatin1(method), {});
  w.ref().invalidate(apiKeysProvider);
  auto& keys = w.ref().notifier(apiKeysProvider);
  ASSERT_TRUE(await(w.ref().future(apiKeysProvider)).empty());
  w.server.expect("userApiKeys", "saveKey", FakeServer::Reply::statusOnly(500, "vault offline"));
  EXPECT_THROW(await(keys.save(AiPlatform::openAi, QStringLiteral("sk-1"))), std::exception);
  EXPECT_TRUE(w.ref().read(apiKeysProvider).hasValue());
  EXPECT_FALSE(w.ref().read(apiKeysProvider).hasError()) << "the list is as it was";

  w.server.expect("userApiKeys", "listKeys", FakeServer::Reply::statusOnly(500, "list down"));
  const UserApiKeyStatus saved = await(keys.save(AiPlatform::openAi, QStringLiteral("sk-proj-harbour-key-abcd")));
  EXPECT_EQ(saved.keyHint, QStringLiteral("abcd")) << "the save counts as done";
  EXPECT_TRUE(w.ref().read(apiKeysProvider).hasError());
  EXPECT_FALSE(w.ref().read(apiKeysProvider).isLoading());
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
  EXPECT_EQ(held->at(0).dump().find("harbour-key"), std::string::npos) << "the key itself never comes back";
}

}  // namespace
}  // namespace qvtest

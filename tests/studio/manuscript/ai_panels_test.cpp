// The AI Assist and AI Chat writing panels beside a scene editor: to the server's AI over the server
// double, or to a loopback fake of a local model server.

#include "client/protocol/definitions/world_node_mention.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/components/snack_bar_host.h"
#include "studio/events/app_event_bus.h"
#include "studio/manuscript/ai_assist_panel.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/services/text_clipboard.h"
#include "studio/writing_tools/ai_chat_panel.h"
#include "tests/studio/manuscript/editor/editor_fixture.h"
#include "tests/support/server_double/local_backing.h"
#include "tests/studio/services/fake_local_model.h"
#include "tests/support/static_api_keys.h"

#include <nlohmann/json.hpp>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeLocalModel;
using qvtest::FakeServer;
using qvtest::StaticApiKeysNotifier;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

QByteArray jsonText(const QString& text) { return dumpJson(Json(text.toStdString())); }

WorldNode worldNode(const char* name, WorldNodeType type, const char* notes = nullptr) {
  WorldNode n{};
  n.projectId = kProjectId;
  n.name = QString::fromUtf8(name);
  n.type = type;
  if (notes) n.notes = QString::fromUtf8(notes);
  n.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return n;
}

class RecordingClipboard : public TextClipboard {
 public:
  QStringList copied;
  QCoro::Task<void> setText(QString text) override {
    copied << text;
    co_return;
  }
};


// The double answers only for the model behind the server's relay (its text, failures and slow replies).
struct AiFixture : EditorFixture {
  FakeLocalModel local;
  std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
  std::optional<UserApiKeyStatus> ollama;  // set: the tools run on a local model the server cannot reach
  std::vector<WorldNode> linked;  // set through link()
  QStringList serverReplies;  // in order; an empty text answers with a failure
  int replyDelayMs = 0;
  DocumentEditor* editor = nullptr;
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();

  AiFixture() {
    extraOverrides.push_back(apiKeysProvider.overrideWith([this] {
      return std::make_unique<StaticApiKeysNotifier>([this] {
        std::vector<UserApiKeyStatus> statuses;
        if (ollama) statuses.push_back(*ollama);
        return statuses;
      });
    }));
    extraOverrides.push_back(textClipboardProvider.overrideWith(
        [this](state::Ref&) { return std::static_pointer_cast<TextClipboard>(clipboard); }));
    restart();
    const auto answer = [this](const FakeServer::Call&) {
      const QString next = serverReplies.isEmpty() ? QStringLiteral("A reply.") : serverReplies.takeFirst();
      Reply reply = next.isEmpty() ? Reply::statusOnly(500) : Reply::json(jsonText(next));
      reply.delayMs = replyDelayMs;
      return reply;
    };
    // The model behind the server's relay stays the double's; the author's tool choices and the scene's
    // linked nodes are the local server's.
    server.handle("aiGenerate", "generate", answer);
    server.handle("aiChat", "chat", answer);
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
    backing.route(QStringLiteral("userApiKeys"), QStringLiteral("getToolPreferences"), {});
    backing.route(QStringLiteral("worldNodeMention"), QStringLiteral("getMentionedWorldNodes"), {});
  }
  // The nodes the scene's text names, made on the local server and reported as the scene's mentions
  // through its own calls.
  void link(std::vector<WorldNode> nodes) {
    qvtest::LocalBacking& backing = qvtest::LocalBacking::of(server);
    Json mentions = Json::array();
    for (const WorldNode& node : nodes) {
      Json args = Json::object();
      args["node"] = toJson(node);
      EXPECT_TRUE(backing.call(QStringLiteral("world"), QStringLiteral("createNode"), args)) << node.name.toStdString();
      WorldNodeMention mention;
      mention.worldNodeId = node.id;
      mention.sceneId = kSceneId;
      mention.projectId = kProjectId;
      mention.charOffset = 0;
      mention.charLength = node.name.size();
      mention.matchedText = node.name;
      mention.updatedAt = node.createdAt;
      mentions.push_back(toJson(mention));
    }
    Json args = Json::object();
    args["sceneId"] = kSceneId.toString().toStdString();
    args["mentions"] = mentions;
    EXPECT_TRUE(backing.call(QStringLiteral("worldNodeMention"), QStringLiteral("syncMentions"), args));
    linked = std::move(nodes);
  }
  void useLocalModel() {
    UserApiKeyStatus s{};
    s.platform = AiPlatform::ollama;
    s.isConfigured = true;
    s.isEnabled = true;
    s.isValid = true;
    s.baseUrl = local.baseUrl() + "/v1/";
    s.model = QStringLiteral("tiny");
    ollama = s;
    c().invalidate(apiKeysProvider);
    qvtest::await(ref().future(apiKeysProvider));
  }
  std::shared_ptr<DirectEditorRef> open(const QString& words = QStringLiteral("One two three")) {
    tree.editElsewhere(kSceneId.toString(), storedText(words));
    editor = &openScene();
    window->resize(900, 700);
    window->show();
    return std::make_shared<DirectEditorRef>(&editor->state());
  }
  Json lastCall(const char* endpoint, const char* method) {
    return parseJson(server.callsOf(endpoint, method).back().raw);
  }
  int calls(const char* endpoint, const char* method) { return int(server.callsOf(endpoint, method).size()); }
  QString text() { return plainText(editor->state().controllerFor(kSceneId)->delta()); }
  void select(int start, int end) { editor->state().controllerFor(kSceneId)->setSelection({start, end}); }
  QString snack() { return SnackBarHost::of(window.get())->currentText(); }
};

// ---- AI assist ----

TEST(AiAssistPanel, RefusesRequestsThatCannotBeAnsweredInTheCheckOrder) {
  const struct {
    const char* mode;
    std::optional<QString> selection;
    const char* scene;
    const char* request;
    std::optional<QString> message;
  } cases[] = {
      {"expand", std::nullopt, "text", "typed", "Select the passage you want to expand."},
      {"expand", QString(), "text", "", "Select the passage you want to expand."},  // a selection of blanks
      {"expand", "a passage", "", "", std::nullopt},
      {"describe", std::nullopt, "text", "", "Select a subject or type what to describe."},
      {"describe", std::nullopt, "", "the lighthouse", std::nullopt},
      {"brainstorm", std::nullopt, "text", "", "Type what you want ideas for."},
      {"continue", std::nullopt, " \n ", "", "Write something first, or type a prompt."},
      {"continue", std::nullopt, " \n ", "a storm", std::nullopt},
      {"continue", std::nullopt, "text", "", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(aiAssistCheck(c.mode, c.selection, c.scene, c.request), c.message) << c.mode << " / " << c.request;

  QStringList keys;
  for (const AiGenMode& m : aiGenModes()) keys << m.key + (m.replacesSelection ? "*" : "");
  EXPECT_EQ(keys, (QStringList{"continue", "expand*", "describe", "brainstorm"}));
  EXPECT_EQ(aiTones(), (QStringList{"Neutral", "Tense", "Wistful", "Lighthearted", "Ominous", "Romantic"}));
}

TEST(AiAssistPanel, SendsTheSelectionAsSubjectAndShowsTheTrimmedResult) {
  AiFixture f;
  auto* panel = new AiAssistPanel(f.ref(), kSceneId, f.open(), f.window.get());
  f.serverReplies = {"  A word that glows.\n"};
  f.select(4, 7);  // "two"
  panel->selectMode("describe");
  panel->selectTone("Ominous");
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->result().has_value() && !panel->isBusy(); }));
  EXPECT_EQ(*panel->result(), "A word that glows.");
  const Json sent = f.lastCall("aiGenerate", "generate");
  EXPECT_EQ(sent["mode"], "describe");
  EXPECT_EQ(sent["selectedText"], "two");
  EXPECT_EQ(sent["sceneText"], "One two three\n");
  EXPECT_EQ(sent["tone"], "Ominous");
  EXPECT_EQ(sent["sceneId"], kSceneId.toString().toStdString());
  EXPECT_TRUE(!sent.contains("platform") || sent["platform"].is_null());  // no platform: the server's own AI

  // A refused request keeps the earlier result under the message.
  panel->requestField()->clear();
  f.select(0, 0);
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->error().has_value(); }));
  EXPECT_EQ(*panel->error(), "Select a subject or type what to describe.");
  EXPECT_EQ(panel->result(), std::optional<QString>("A word that glows."));
  EXPECT_EQ(f.calls("aiGenerate", "generate"), 1);

  // A failed call shows its error and frees the button.
  f.serverReplies = {""};
  panel->selectMode("continue");
  EXPECT_FALSE(panel->error().has_value());  // a new mode clears the message
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->error().has_value() && !panel->isBusy(); }));
  EXPECT_FALSE(panel->result().has_value());
  EXPECT_TRUE(panel->generateButton()->isEnabled());
  EXPECT_EQ(panel->generateButton()->text(), "Generate");
}

TEST(AiAssistPanel, SendsAtMostTheLastSixThousandUnitsOfTheScene) {
  for (int letters : {5999, 6000}) {  // plain text: the letters and the final line break
    AiFixture f;
    auto* panel = new AiAssistPanel(f.ref(), kSceneId, f.open(QString(letters, 'a')), f.window.get());
    panel->generateButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return panel->result().has_value(); }));
    const QString sent = jsonToQString(f.lastCall("aiGenerate", "generate")["sceneText"].get<std::string>());
    EXPECT_EQ(sent.size(), 6000);
    EXPECT_TRUE(sent.endsWith('\n'));
  }
}

TEST(AiAssistPanel, InsertsAfterTheSelectionOrReplacesItAndFiresTheEvent) {
  AiFixture f;
  QStringList events;
  AppEventSubscription subscription = appEventBus().subscribe([&](const AppEventPtr& e) { events << e->text(); });
  auto* panel = new AiAssistPanel(f.ref(), kSceneId, f.open(), f.window.get());

  f.serverReplies = {"Four."};
  f.select(0, 3);
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->result().has_value(); }));
  EXPECT_EQ(panel->insertButton()->text(), "Insert");
  f.select(4, 7);  // the selection at the moment Insert is pressed counts
  panel->insertButton()->click();
  EXPECT_EQ(f.text(), "One two\n\nFour. three\n");
  EXPECT_FALSE(panel->result().has_value());
  EXPECT_EQ(f.snack(), "Inserted into scene.");
  EXPECT_EQ(events, QStringList{"Used an AI continue draft"});

  f.serverReplies = {"TWO"};
  f.select(0, 3);  // "One"
  panel->selectMode("expand");
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->result().has_value(); }));
  EXPECT_EQ(panel->insertButton()->text(), "Replace");
  panel->insertButton()->click();
  EXPECT_TRUE(f.text().startsWith("TWO two")) << f.text().toStdString();
  subscription.cancel();

  // Copy puts the result on the clipboard.
  panel->selectMode("continue");
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->result().has_value(); }));
  panel->copyButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return f.snack() == "Copied."; }));
  EXPECT_EQ(f.clipboard->copied, QStringList{"A reply."});
}

TEST(AiAssistPanel, RunsOnALocalModelWithTheStoryBibleWhenTheServerCannotReachIt) {
  AiFixture f;
  f.link({worldNode("Mira Vell", WorldNodeType::character, "A lighthouse keeper"),
              worldNode("Stores", WorldNodeType::folder)});
  f.useLocalModel();
  f.local.reply = FakeLocalModel::completion(QStringLiteral("\n The lamp guttered. \n"));
  auto* panel = new AiAssistPanel(f.ref(), kSceneId, f.open(), f.window.get());
  panel->selectTone("Tense");
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->result().has_value() || panel->error().has_value(); }));
  ASSERT_EQ(panel->result(), std::optional<QString>("The lamp guttered.")) << panel->error().value_or("").toStdString();
  EXPECT_EQ(f.calls("aiGenerate", "generate"), 0);
  ASSERT_EQ(f.local.requests.size(), 1u);
  const Json body = parseJson(f.local.requests[0].body);
  EXPECT_EQ(body["model"], "tiny");
  EXPECT_EQ(body["max_tokens"], 2048);
  const QString prompt = jsonToQString(body["messages"][0]["content"].get<std::string>());
  EXPECT_TRUE(prompt.contains("- Character \u2014 Mira Vell: A lighthouse keeper\n")) << prompt.toStdString();
  EXPECT_TRUE(prompt.contains("Scene so far:\nOne two three\n"));
  EXPECT_TRUE(prompt.contains("Match this tone: Tense.\n"));

  f.local.status = 500;
  f.local.mimeType = "text/plain";
  f.local.reply = "no model";
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->error().has_value() && !panel->isBusy(); }));
  EXPECT_EQ(*panel->error(), "Local model error 500: no model");
}

TEST(AiAssistPanel, WithoutASceneShowsOnlyItsMessage) {
  AiFixture f;
  AiAssistPanel panel(f.ref(), std::nullopt, nullptr);
  const auto labels = panel.findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), "Open a scene to use AI Assist.");
}

// ---- AI chat ----

struct ChatFixture : AiFixture {
  AiChatPanel* panel = nullptr;
  void show() {
    open();
    panel = new AiChatPanel(ref(), kSceneId, window.get());
    panel->resize(320, 600);
  }
  void say(const QString& text) {
    panel->inputField()->setPlainText(text);
    panel->sendButton()->click();
  }
  bool answered() { return pumpUntil([&] { return !panel->isSending(); }); }
  Json history() { return lastCall("aiChat", "chat")["history"]; }
};

TEST(AiChatPanel, SendsTheLastTwentyMessagesAndKeepsAFailedMessage) {
  ChatFixture f;
  f.show();
  EXPECT_EQ(f.panel->shownTexts(), QStringList{"Ask about your plot, characters, or what to write next."});

  f.say("   ");
  ASSERT_TRUE(callsAnswered(f.client));
  EXPECT_EQ(f.calls("aiChat", "chat"), 0);
  EXPECT_EQ(f.panel->inputField()->toPlainText(), "   ");

  for (int i = 1; i <= 9; ++i) {
    f.say(QStringLiteral("q%1").arg(i));
    ASSERT_TRUE(f.answered());
  }
  ASSERT_EQ(f.panel->messages().size(), 18u);
  EXPECT_EQ(f.history().size(), 17u);  // 16 earlier messages and the new one
  f.say("q10");
  ASSERT_TRUE(f.answered());
  EXPECT_EQ(f.history().size(), 19u);
  f.say("q11");  // 20 already there: the first is left out
  ASSERT_TRUE(f.answered());
  const Json history = f.history();
  ASSERT_EQ(history.size(), 20u);
  EXPECT_EQ(history[0]["content"], "A reply.");
  EXPECT_EQ(history[19]["content"], "q11");
  EXPECT_EQ(history[19]["role"], "user");

  f.serverReplies = {"", "Back again."};
  f.say("lost?");
  ASSERT_TRUE(f.answered());
  EXPECT_TRUE(f.panel->error().has_value());
  EXPECT_EQ(f.panel->messages().back(), (ChatMsg{"user", "lost?"}));
  f.say("still there?");
  ASSERT_TRUE(f.answered());
  const Json next = f.history();
  EXPECT_EQ(next[next.size() - 2]["content"], "lost?");
  EXPECT_EQ(next[next.size() - 1]["content"], "still there?");
  EXPECT_FALSE(f.panel->error().has_value());
  EXPECT_EQ(f.panel->messages().back(), (ChatMsg{"assistant", "Back again."}));
}

TEST(AiChatPanel, DropsAReplyThatArrivesAfterTheConversationWasClearedOrHandedOver) {
  ChatFixture f;
  f.link({worldNode("Mira Vell", WorldNodeType::character)});
  f.show();
  f.replyDelayMs = 150;
  f.say("Hello?");
  ASSERT_TRUE(f.panel->isSending());
  f.say("ignored while waiting");
  EXPECT_EQ(f.panel->inputField()->toPlainText(), "ignored while waiting");
  EXPECT_EQ(f.panel->shownTexts(), (QStringList{"Hello?", "\u2026"}));
  f.panel->clearChat();
  ASSERT_TRUE(f.answered());
  EXPECT_TRUE(f.panel->messages().empty());

  f.say("Second try");
  ASSERT_TRUE(pumpUntil([&] { return f.panel->chip("Mira Vell") != nullptr; }));
  f.panel->chip("Mira Vell")->click();
  ASSERT_TRUE(f.answered());
  EXPECT_TRUE(f.panel->messages().empty());
  EXPECT_EQ(f.panel->shownTexts(), QStringList{"Interview Mira Vell \u2014 ask them anything."});
}

TEST(AiChatPanel, SwitchesPersonasWithTheirOwnConversations) {
  ChatFixture f;
  f.link({worldNode("Mira Vell", WorldNodeType::character, "Keeps the light"),
              worldNode("Saltmarsh", WorldNodeType::location)});
  f.show();
  ASSERT_TRUE(pumpUntil([&] { return f.panel->chipLabels() == QStringList{"Assistant", "Mira Vell", "More\u2026"}; }))
      << f.panel->chipLabels().join(",").toStdString();
  EXPECT_EQ(f.panel->selectedChip(), "Assistant");

  f.say("Who keeps the light?");
  ASSERT_TRUE(f.answered());
  f.panel->chip("Assistant")->click();  // the persona in use: the talk stays
  EXPECT_EQ(f.panel->messages().size(), 2u);

  f.panel->chip("Mira Vell")->click();
  EXPECT_TRUE(f.panel->messages().empty());
  EXPECT_EQ(f.panel->selectedChip(), "Mira Vell");
  f.say("Are you afraid of the dark?");
  ASSERT_TRUE(f.answered());
  EXPECT_EQ(f.lastCall("aiChat", "chat")["characterNodeId"], f.linked[0].id.toString().toStdString());

  // A persona chosen elsewhere that is not linked to the scene leads the character chips.
  WorldNode stranger = worldNode("Oren Dask", WorldNodeType::character, "Ferryman");
  stranger.extraFields = StringMap{{"age", " 61 "}, {"fear", " "}};
  f.panel->_selectPersona(stranger);
  EXPECT_EQ(f.panel->chipLabels(), (QStringList{"Assistant", "Oren Dask", "Mira Vell", "More\u2026"}));
  EXPECT_EQ(f.panel->selectedChip(), "Oren Dask");
  EXPECT_EQ(AiChatPanel::_personaFor(stranger), "Name: Oren Dask\nFerryman\nage: 61");
}

TEST(AiChatPanel, TalksToALocalModelWithThePersonaProfile) {
  ChatFixture f;
  f.link({worldNode("Mira Vell", WorldNodeType::character, "Keeps the light")});
  f.useLocalModel();
  f.local.reply = FakeLocalModel::completion(QStringLiteral(" I fear nothing. "));
  f.show();
  ASSERT_TRUE(pumpUntil([&] { return f.panel->chip("Mira Vell") != nullptr; }));
  f.panel->chip("Mira Vell")->click();
  f.say("Do you sleep?");
  ASSERT_TRUE(f.answered());
  EXPECT_EQ(f.panel->messages().back(), (ChatMsg{"assistant", "I fear nothing."}));
  ASSERT_EQ(f.local.requests.size(), 1u);
  const Json body = parseJson(f.local.requests[0].body);
  EXPECT_EQ(body["max_tokens"], 1024);
  const QString prompt = jsonToQString(body["messages"][0]["content"].get<std::string>());
  EXPECT_TRUE(prompt.startsWith("You are roleplaying as Mira Vell")) << prompt.toStdString();
  EXPECT_TRUE(prompt.contains("Character profile:\nName: Mira Vell\nKeeps the light\n"));
  EXPECT_TRUE(prompt.contains("Conversation so far:\nAuthor: Do you sleep?\n\nReply as Mira Vell"));
  EXPECT_EQ(f.calls("aiChat", "chat"), 0);
}

}  // namespace
}  // namespace qv::test

// The AI Assist and AI Chat writing panels beside a scene editor, over the local server in this process:
// the server's own AI is a small model server on the loopback address behind its relay, so what a panel
// shows is what that model answered through the server, and a model that fails or is slow is seen the
// way an author sees it. A local model the server cannot reach is a second loopback model server, which
// the studio asks itself; the scene, its linked world nodes and the author's connections are the server's.

#include "client/protocol/definitions/world_node.h"
#include "client/protocol/definitions/world_node_mention.h"
#include "platform/json/json.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/components/snack_bar_host.h"
#include "studio/events/app_event_bus.h"
#include "studio/manuscript/ai_assist_panel.h"
#include "studio/manuscript/document_editor.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/project_loaders.h"
#include "studio/services/text_clipboard.h"
#include "studio/writing_tools/ai_chat_panel.h"
#include "tests/studio/tools/tools_over_local_server.h"

#include <nlohmann/json.hpp>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qvtest {
namespace {

using namespace qv;

// Leaves projectId unset, because link() fills it in, and leaves notes untouched when none are
// given, so a node without notes can be told from one with empty notes.
WorldNode worldNode(const char* name, WorldNodeType type, const char* notes = nullptr) {
  WorldNode n{};
  n.id = Uuid::mint();
  n.name = QString::fromUtf8(name);
  n.type = type;
  if (notes) n.notes = QString::fromUtf8(notes);
  n.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  return n;
}

// Keeps the copied texts in a list a test can read, in place of a real clipboard. The text is
// taken by value, so the coroutine owns it for as long as it runs.
class RecordingClipboard : public TextClipboard {
 public:
  QStringList copied;
  QCoro::Task<void> setText(QString text) override {
    copied << text;
    co_return;
  }
};

// A signed-in author's project with one scene, whose text a scene editor shows; the panels beside it.
class AiPanels : public ToolsOverLocalServer {
 protected:
  // Shared between the fixture and the provider override in SetUp, so what a panel copies can be
  // read here.
  std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
  FakeLocalModel ownModel;  // the author's own model server, which the local server cannot reach
  Project project;
  Uuid sceneId;
  std::vector<WorldNode> linked;  // set through link()
  // Reset in TearDown before the base class cleans up: the window is also its parent, and a window
  // destroyed first would delete the editor and leave this pointer to delete it again.
  std::unique_ptr<DocumentEditor> editor;

  void SetUp() override {
    ToolsOverLocalServer::SetUp();
    // The override goes in before the project is loaded, so the project and all panels made later
    // belong to the restarted studio.
    restart({textClipboardProvider.overrideWith(
        [this](state::Ref&) { return std::static_pointer_cast<TextClipboard>(clipboard); })});
    currentProject();
    project = loadedProject();
    // The next line takes the front of this list, so a project without a scene has to stop the
    // set-up here.
    ASSERT_EQ(scenesOfProject(project).size(), 1u);
    sceneId = scenesOfProject(project).front().id;
    // The answer for tests that set none of their own.
    model->reply = FakeLocalModel::completion(QStringLiteral("A reply."));
  }
  void TearDown() override {
    editor.reset();
    ToolsOverLocalServer::TearDown();
  }

  // The scene's text stored on the server and shown in a new scene editor.
  std::shared_ptr<DirectEditorRef> open(const QString& words = QStringLiteral("One two three")) {
    if (editor) {
      // Closed as its tab closes: the next editor of the scene reads the stored text afresh.
      editor.reset();
      container->invalidate(sceneContentProvider(sceneId));
    }
    // A document of one insert that ends in a line break: "One two three" is stored as that text
    // plus "\n". The counts passed along below leave the break out: 3 words and 13 units.
    Json doc = Json::array();
    doc.push_back(Json{{"insert", (words + u'\n').toStdString()}});
    EXPECT_TRUE(await(ProjectActions::saveSceneContent(ref().shared_from_this(), sceneId, QString::fromUtf8(dumpJson(doc)),
                                                       words.split(u' ', Qt::SkipEmptyParts).size(), 0, words.size())));
    DocumentEditorConfig config;
    config.sceneId = sceneId;
    // The first chapter of the first draft of the first book. The lists are dereferenced without a
    // check, so the loaded project has to carry all three levels.
    config.chapter = (*(*(*project.books)[0].drafts)[0].chapters)[0];
    config.tabKey = QStringLiteral("scene:") + sceneId.toString();
    editor = std::make_unique<DocumentEditor>(ref(), config, window.get());
    editor->resize(700, 600);
    editor->show();
    // The editor loads its text asynchronously; this runs the event loop until the text is there,
    // so that text() and the panels do not look at a scene still loading.
    EXPECT_TRUE(pumpUntil([&] { return editor->state().isLoaded(sceneId); }));
    EXPECT_TRUE(text() == words + u'\n') << text().size() << " units shown, " << words.size() + 1 << " stored";
    // The reference points into the editor's state and does not own it. It holds until the next
    // open() or TearDown, so a panel built on it must not be used after that.
    return std::make_shared<DirectEditorRef>(&editor->state());
  }

  // The nodes the scene's text names, made on the server and reported as the scene's mentions through its
  // own calls.
  void link(std::vector<WorldNode> nodes) {
    // Each node is created first, because the mention needs the id from the server's answer; that
    // answer also replaces the node given. The offset is 0 whatever the scene says, so the text
    // does not have to contain the name.
    std::vector<WorldNodeMention> mentions;
    for (WorldNode& node : nodes) {
      node.projectId = project.id;
      node = await(client().world.createNode(node));
      WorldNodeMention mention;
      mention.worldNodeId = node.id;
      mention.sceneId = sceneId;
      mention.projectId = project.id;
      mention.charOffset = 0;
      mention.charLength = node.name.size();
      mention.matchedText = node.name;
      mention.updatedAt = node.createdAt;
      mentions.push_back(mention);
    }
    await(client().worldNodeMention.syncMentions(sceneId, mentions));
    linked = std::move(nodes);
  }

  // The author's own model server saved as a connection the local server cannot reach: the tools then ask
  // it from the studio.
  void useOwnModel() {
    // The address and the name "tiny" are what the studio later uses for its own requests. Both
    // assertions below matter: a connection has to be valid to be used, and one the server could
    // reach would not send the panels down the studio's own path. A failed assertion ends this
    // helper only, not the test that called it.
    const UserApiKeyStatus saved = await(client().userApiKeys.saveLocalConnection(
        AiPlatform::ollama, ownModel.baseUrl() + QStringLiteral("/v1/"), QStringLiteral("tiny"), std::nullopt, false, true,
        std::nullopt));
    ASSERT_EQ(saved.isValid, std::optional<bool>(true));
    ASSERT_FALSE(saved.serverReachable);
    // The key list may have been read before the connection was saved. It is dropped and awaited
    // again here, so a panel created afterwards finds the new connection.
    container->invalidate(apiKeysProvider);
    ASSERT_EQ(await(ref().future(apiKeysProvider)).size(), 1u);
  }

  // What the server asked its model last: the body, and the author's message in it.
  Json lastAsked() const { return chatCalls().empty() ? Json() : parseJson(chatCalls().back().body); }
  QString lastPrompt() const { return chatCalls().empty() ? QString() : lastUserMessage(chatCalls().back()); }
  // What the server's last prompt for AI assist holds as the scene and as the subject.
  QString sentScene() const { return between(QStringLiteral("Scene so far:\n"), QStringLiteral("\n\nSelected text:\n")); }
  QString sentSubject() const { return between(QStringLiteral("\n\nSelected text:\n"), QString()); }
  // Returns the text after from, up to to. An empty to, or one that is not found, means the rest
  // of the prompt, so a prompt without selected text still gives its whole scene. When from is
  // missing, the result is a message holding the prompt, which makes a failed comparison readable.
  QString between(const QString& from, const QString& to) const {
    const QString prompt = lastPrompt();
    const qsizetype at = prompt.indexOf(from);
    if (at < 0) return QStringLiteral("(no %1 in %2)").arg(from, prompt);
    const qsizetype start = at + from.size();
    const qsizetype end = to.isEmpty() ? -1 : prompt.indexOf(to, start);
    return prompt.mid(start, end < 0 ? -1 : end - start);
  }

  QString text() { return plainText(editor->state().controllerFor(sceneId)->delta()); }
  // The end is exclusive: in "One two three", 4 to 7 is "two", and equal ends select nothing.
  void select(int start, int end) { editor->state().controllerFor(sceneId)->setSelection({start, end}); }
  QString snack() { return SnackBarHost::of(window.get())->currentText(); }
  // The scene's text as the server holds it, once the editor's saves have gone out.
  QString storedText() {
    // The order matters: pending edits are pushed out, the save is waited for, and only then is
    // the server asked. Reading earlier could return the text from before the edit.
    editor->flushPendingSaves();
    EXPECT_TRUE(pumpUntil([&] { return !editor->state().isSaving(sceneId); }));
    const std::optional<QString> stored = await(client().projects.getSceneContent(sceneId));
    return stored ? plainText(parseQuillDocument(*stored)) : QStringLiteral("(nothing stored)");
  }
};

// ---- AI assist ----

TEST(AiAssistPanel, RefusesRequestsThatCannotBeAnsweredInTheCheckOrder) {
  // Each row gives the mode, selection, scene text, typed request and expected message, where no
  // message means the request may go out. Expand needs a selection even when something is typed,
  // describe takes either one, brainstorm needs typed text, and continue needs typed text or a
  // scene that is more than blanks.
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
  // A star marks the modes whose result replaces the selection, so one list pins both the order of
  // the modes and that flag.
  for (const AiGenMode& m : aiGenModes()) keys << m.key + (m.replacesSelection ? "*" : "");
  EXPECT_EQ(keys, (QStringList{"continue", "expand*", "describe", "brainstorm"}));
  EXPECT_EQ(aiTones(), (QStringList{"Neutral", "Tense", "Wistful", "Lighthearted", "Ominous", "Romantic"}));
}

// Three runs on one panel: one that succeeds, one refused before anything is sent, and one where
// the model fails. The refused run keeps the earlier result; the failed run clears it.
TEST_F(AiPanels, AssistSendsTheSelectionAsSubjectAndShowsTheModelsTrimmedAnswer) {
  auto* panel = new AiAssistPanel(ref(), sceneId, open(), window.get());
  panel->show();
  model->reply = FakeLocalModel::completion(QStringLiteral("  A word that glows.\n"));
  select(4, 7);  // "two"
  panel->selectMode("describe");
  panel->selectTone("Ominous");
  panel->generateButton()->click();
  // Waiting for a result or an error lets a failed run end the wait at once, and the next check
  // then prints the error instead of a bare timeout.
  ASSERT_TRUE(pumpUntil([&] { return (panel->result() || panel->error()) && !panel->isBusy(); }));
  ASSERT_EQ(panel->result(), std::optional<QString>("A word that glows.")) << panel->error().value_or("").toStdString();
  ASSERT_EQ(chatCalls().size(), 1u);
  // No platform named: the server's own model, asked with what the panel took from the scene.
  EXPECT_EQ(lastAsked()["model"], "harbour-small");
  EXPECT_TRUE(lastPrompt().startsWith("Task: describe. Tone: Ominous.\n")) << lastPrompt().toStdString();
  EXPECT_EQ(sentScene(), "One two three\n");
  EXPECT_EQ(sentSubject(), "two");

  // A refused request keeps the earlier result under the message and asks nobody.
  panel->requestField()->clear();
  // With the field cleared and nothing selected, describe has no subject left, though the scene
  // still has text.
  select(0, 0);
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->error().has_value(); }));
  EXPECT_EQ(*panel->error(), "Select a subject or type what to describe.");
  EXPECT_EQ(panel->result(), std::optional<QString>("A word that glows."));
  // Calls under way are finished before the count is read; otherwise a request sent by mistake
  // might not show up yet.
  ASSERT_TRUE(callsAnswered(client()));
  EXPECT_EQ(callsServed("aiGenerate.generate"), 1);

  // The model fails: the panel says so through the server and frees the button.
  model->status = 503;
  model->mimeType = "text/plain";
  model->reply = "overloaded";
  // Continue passes the check with an empty field and no selection, because the scene has text, so
  // this run does reach the failing model.
  panel->selectMode("continue");
  EXPECT_FALSE(panel->error().has_value());  // a new mode clears the message
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->error().has_value() && !panel->isBusy(); }));
  EXPECT_TRUE(panel->error()->contains("The AI server did not answer: HTTP 503")) << panel->error()->toStdString();
  EXPECT_TRUE(shownTexts(panel).contains(*panel->error())) << shownTexts(panel).join(u'|').toStdString();
  EXPECT_FALSE(panel->result().has_value());
  EXPECT_TRUE(panel->generateButton()->isEnabled());
  EXPECT_EQ(panel->generateButton()->text(), "Generate");
  // One call for the first run and one for the failed run: the refused request never reached the
  // model, and the failure was not tried again.
  EXPECT_EQ(chatCalls().size(), 2u);
  EXPECT_EQ(storedText(), "One two three\n") << "a failed run leaves the scene as it was";
}

// The limit counts the final line break. 5999 letters and the break make 6000 and go out whole;
// 6000 letters make 6001 and lose the first letter; 6001 letters lose two. Each case therefore
// sends 5999 letters and the break.
TEST_F(AiPanels, AssistSendsAtMostTheLastSixThousandUnitsOfTheScene) {
  const struct {
    int letters;
    int sentLetters;  // plain text: the letters and the final line break
  } cases[] = {{5999, 5999}, {6000, 5999}, {6001, 5999}};
  for (const auto& c : cases) {
    auto* panel = new AiAssistPanel(ref(), sceneId, open(QString(c.letters, 'a')), window.get());
    // The recorded calls add up over the cases, so each case compares with the count from before
    // its own click.
    const std::size_t asked = chatCalls().size();
    panel->generateButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return (panel->result() || panel->error()) && !panel->isBusy(); })) << c.letters;
    ASSERT_FALSE(panel->error()) << panel->error()->toStdString();
    ASSERT_EQ(chatCalls().size(), asked + 1) << c.letters;
    const QString sent = sentScene();
    EXPECT_EQ(sent, QString(c.sentLetters, 'a') + u'\n') << c.letters << ": " << sent.size();
    // The panel refers to the current editor's state, which the next open() destroys, so the panel
    // has to go first.
    delete panel;
  }
}

// The steps build on each other: each one starts from the scene text the step before it left
// behind.
TEST_F(AiPanels, AssistInsertsAfterTheSelectionOrReplacesItAndTheServerKeepsTheScene) {
  QStringList events;
  // The callback writes to the local list by reference, so the subscription must not outlive this
  // test.
  AppEventSubscription subscription = appEventBus().subscribe([&](const AppEventPtr& e) { events << e->text(); });
  auto* panel = new AiAssistPanel(ref(), sceneId, open(), window.get());
  panel->show();

  model->reply = FakeLocalModel::completion(QStringLiteral("Four."));
  select(0, 3);
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->result().has_value() || panel->error().has_value(); }));
  ASSERT_FALSE(panel->error()) << panel->error()->toStdString();
  EXPECT_EQ(panel->insertButton()->text(), "Insert");
  select(4, 7);  // the selection at the moment Insert is pressed counts
  panel->insertButton()->click();
  // The selection ends at 7, just after "two". The result goes in there behind a blank line, and
  // the rest, " three", follows it directly; the selected word stays.
  EXPECT_EQ(text(), "One two\n\nFour. three\n");
  EXPECT_FALSE(panel->result().has_value());
  EXPECT_EQ(snack(), "Inserted into scene.");
  EXPECT_EQ(events, QStringList{"Used an AI continue draft"});
  EXPECT_EQ(storedText(), "One two\n\nFour. three\n");

  model->reply = FakeLocalModel::completion(QStringLiteral("TWO"));
  select(0, 3);  // "One"
  panel->selectMode("expand");
  panel->generateButton()->click();
  // Inserting cleared the earlier result, as checked above, so this wait can only end on the
  // outcome of the new run.
  ASSERT_TRUE(pumpUntil([&] { return panel->result().has_value() || panel->error().has_value(); }));
  ASSERT_FALSE(panel->error()) << panel->error()->toStdString();
  EXPECT_EQ(sentSubject(), "One");
  EXPECT_EQ(panel->insertButton()->text(), "Replace");
  panel->insertButton()->click();
  // Expand swaps units 0 to 3, "One", for the result and adds no blank line, unlike the insert
  // above.
  EXPECT_EQ(text(), "TWO two\n\nFour. three\n");
  EXPECT_EQ(storedText(), "TWO two\n\nFour. three\n");
  subscription.cancel();

  // Copy puts the result on the clipboard; the scene stays.
  model->reply = FakeLocalModel::completion(QStringLiteral("A reply."));
  panel->selectMode("continue");
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->result().has_value() || panel->error().has_value(); }));
  ASSERT_FALSE(panel->error()) << panel->error()->toStdString();
  panel->copyButton()->click();
  // Copying finishes asynchronously. The message is awaited before the recorded texts are read.
  ASSERT_TRUE(pumpUntil([&] { return snack() == "Copied."; }));
  EXPECT_EQ(clipboard->copied, QStringList{"A reply."});
  EXPECT_EQ(storedText(), "TWO two\n\nFour. three\n");
}

// Here the studio writes the prompt itself, so the linked nodes, the scene and the tone are all
// checked in the request the author's model received.
TEST_F(AiPanels, AssistRunsOnTheAuthorsOwnModelWithTheStoryBibleWhenTheServerCannotReachIt) {
  // Linked before the panel exists, one character with notes and one folder, to show which of them
  // reaches the prompt.
  link({worldNode("Mira Vell", WorldNodeType::character, "A lighthouse keeper"), worldNode("Stores", WorldNodeType::folder)});
  useOwnModel();
  ownModel.reply = FakeLocalModel::completion(QStringLiteral("\n The lamp guttered. \n"));
  auto* panel = new AiAssistPanel(ref(), sceneId, open(), window.get());
  panel->selectTone("Tense");
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->result().has_value() || panel->error().has_value(); }));
  ASSERT_EQ(panel->result(), std::optional<QString>("The lamp guttered.")) << panel->error().value_or("").toStdString();
  ASSERT_EQ(ownModel.requests.size(), 1u);
  const Json body = parseJson(ownModel.requests[0].body);
  EXPECT_EQ(body["model"], "tiny");
  EXPECT_EQ(body["max_tokens"], 2048);
  const QString prompt = jsonToQString(body["messages"][0]["content"].get<std::string>());
  // One line for each node: its type, its name, then its notes.
  EXPECT_TRUE(prompt.contains("- Character \u2014 Mira Vell: A lighthouse keeper\n")) << prompt.toStdString();
  EXPECT_FALSE(prompt.contains("Stores")) << "a folder is no canon";
  EXPECT_TRUE(prompt.contains("Scene so far:\nOne two three\n"));
  EXPECT_TRUE(prompt.contains("Match this tone: Tense.\n"));
  ASSERT_TRUE(callsAnswered(client()));
  // Both counts are zero: neither the server's generate call nor the model behind it took part, so
  // the request went straight from the studio to the author's model.
  EXPECT_EQ(callsServed("aiGenerate.generate"), 0);
  EXPECT_TRUE(chatCalls().empty());

  ownModel.status = 500;
  ownModel.mimeType = "text/plain";
  ownModel.reply = "no model";
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->error().has_value() && !panel->isBusy(); }));
  // The studio words this error itself from the status and the body it received, where a failure
  // on the server's path reads "The AI server did not answer".
  EXPECT_EQ(*panel->error(), "Local model error 500: no model");
}

TEST_F(AiPanels, AssistWithoutASceneShowsOnlyItsMessage) {
  // Built without a scene and with a null editor reference, so the panel must not touch the editor
  // in this state.
  AiAssistPanel panel(ref(), std::nullopt, nullptr);
  const auto labels = panel.findChildren<QLabel*>();
  // A single label in the whole panel means that no other labelled control was built.
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0]->text(), "Open a scene to use AI Assist.");
}

// ---- AI chat ----

class AiChat : public AiPanels {
 protected:
  // Set by show() and owned by the window, so a test has to call show() before any other helper
  // that uses it.
  AiChatPanel* panel = nullptr;
  void show() {
    // The scene is stored and loaded before the panel is built. The chat panel takes only the
    // scene's id, so the returned editor reference is not needed.
    open();
    panel = new AiChatPanel(ref(), sceneId, window.get());
    panel->resize(320, 600);
    panel->show();
  }
  // Replaces whatever is in the field and presses send without waiting; follow it with answered()
  // when the reply matters.
  void say(const QString& message) {
    panel->inputField()->setPlainText(message);
    panel->sendButton()->click();
  }
  // Becomes true once nothing is being sent, whether a reply or an error came back, and at once
  // when the message was never sent. Tests therefore check the error or the messages as well.
  bool answered() { return pumpUntil([&] { return !panel->isSending(); }); }
  // The conversation the server's model was last given, without the server's own first message.
  Json history() const {
    // Before any call this is null and not a list, which the check below lets through unchanged.
    // Taking out the system message makes the size comparable with the limit of twenty messages.
    Json messages = lastAsked()["messages"];
    if (messages.is_array() && !messages.empty() && messages[0]["role"] == "system") messages.erase(messages.begin());
    return messages;
  }
  // Empty when the model has not been asked yet or when its first message is not a system message.
  QString systemMessage() const {
    const Json messages = lastAsked()["messages"];
    return messages.is_array() && !messages.empty() && messages[0]["role"] == "system"
               ? jsonToQString(messages[0]["content"].get<std::string>())
               : QString();
  }
};

TEST_F(AiChat, SendsTheLastTwentyMessagesAndKeepsAFailedMessage) {
  show();
  EXPECT_EQ(panel->shownTexts(), QStringList{"Ask about your plot, characters, or what to write next."});

  // A message of blanks is not sent and stays in the field.
  say("   ");
  ASSERT_TRUE(callsAnswered(client()));
  EXPECT_EQ(callsServed("aiChat.chat"), 0);
  EXPECT_EQ(panel->inputField()->toPlainText(), "   ");

  // Nine questions with their answers make 18 messages, two short of the limit.
  for (int i = 1; i <= 9; ++i) {
    say(QStringLiteral("q%1").arg(i));
    ASSERT_TRUE(answered());
    ASSERT_FALSE(panel->error()) << panel->error()->toStdString();
  }
  ASSERT_EQ(panel->messages().size(), 18u);
  EXPECT_EQ(panel->messages().back(), (ChatMsg{"assistant", "A reply."}));
  EXPECT_EQ(history().size(), 17u);  // 16 earlier messages and the new one
  say("q10");
  ASSERT_TRUE(answered());
  // The 18 messages already there and the new one make 19, so nothing is cut yet.
  EXPECT_EQ(history().size(), 19u);
  say("q11");  // 20 already there: the first is left out
  ASSERT_TRUE(answered());
  const Json sent = history();
  // 20 earlier messages and "q11" make 21, and the limit cuts that to 20. "q1" drops out, so the
  // list now starts with the assistant's answer to it.
  ASSERT_EQ(sent.size(), 20u);
  EXPECT_EQ(sent[0]["role"], "assistant");
  EXPECT_EQ(sent[0]["content"], "A reply.");
  EXPECT_EQ(sent[19]["content"], "q11");
  EXPECT_EQ(sent[19]["role"], "user");
  // q1 to q11 give one call each; the blank message added none.
  EXPECT_EQ(callsServed("aiChat.chat"), 11);

  // The model fails once: the author's message stays and goes again with the next one.
  model->status = 500;
  model->mimeType = "text/plain";
  model->reply = "model crashed";
  say("lost?");
  ASSERT_TRUE(answered());
  ASSERT_TRUE(panel->error().has_value());
  EXPECT_TRUE(panel->error()->contains("The AI server did not answer: HTTP 500")) << panel->error()->toStdString();
  // No assistant message takes the place of the missing answer, so the author's own message is the
  // last one.
  EXPECT_EQ(panel->messages().back(), (ChatMsg{"user", "lost?"}));
  model->status = 200;
  model->mimeType = "application/json";
  model->reply = FakeLocalModel::completion(QStringLiteral("  Back again. "));
  say("still there?");
  ASSERT_TRUE(answered());
  const Json next = history();
  // Two author messages now stand in a row, the failed one before the new one.
  EXPECT_EQ(next[next.size() - 2]["content"], "lost?");
  EXPECT_EQ(next[next.size() - 1]["content"], "still there?");
  EXPECT_FALSE(panel->error().has_value());
  EXPECT_EQ(panel->messages().back(), (ChatMsg{"assistant", "Back again."}));
}

// Both halves hold a reply back at the model, change the conversation while it waits, and then let
// it go. The late reply must not appear in the emptied conversation.
TEST_F(AiChat, DropsASlowReplyThatArrivesAfterTheConversationWasClearedOrHandedOver) {
  link({worldNode("Mira Vell", WorldNodeType::character)});
  show();
  model->hold = true;
  say("Hello?");
  ASSERT_TRUE(panel->isSending());
  // Waits until the request has reached the model, so that clearing really happens while an answer
  // is pending.
  ASSERT_TRUE(pumpUntil([&] { return model->heldCount() == 1; }));
  say("ignored while waiting");
  // A message typed during the wait is not sent, and the field keeps it for later.
  EXPECT_EQ(panel->inputField()->toPlainText(), "ignored while waiting");
  // The ellipsis stands in for the answer still to come.
  EXPECT_EQ(panel->shownTexts(), (QStringList{"Hello?", "\u2026"}));
  ASSERT_TRUE(panel->clearButton()->isVisibleTo(panel));
  panel->clearButton()->click();
  model->release();
  ASSERT_TRUE(answered());
  EXPECT_TRUE(panel->messages().empty());
  // Only "Hello?" reached the model; the message typed during the wait did not go out after the
  // release either.
  EXPECT_EQ(chatCalls().size(), 1u);

  model->hold = true;
  say("Second try");
  ASSERT_TRUE(pumpUntil([&] { return model->heldCount() == 1; }));
  // Chips for linked characters arrive asynchronously, so the chip has to exist before it can be
  // clicked.
  ASSERT_TRUE(pumpUntil([&] { return panel->chip("Mira Vell") != nullptr; }));
  panel->chip("Mira Vell")->click();
  model->release();
  ASSERT_TRUE(answered());
  EXPECT_TRUE(panel->messages().empty());
  // The opening line belongs to the character now, which shows that the switch took effect and
  // that no part of the old talk remains.
  EXPECT_EQ(panel->shownTexts(), QStringList{"Interview Mira Vell \u2014 ask them anything."});
}

TEST_F(AiChat, SwitchesPersonasWithTheirOwnConversationsAndTheServersModelPlaysTheCharacter) {
  WorldNode keeper = worldNode("Mira Vell", WorldNodeType::character, "Keeps the light");
  // One value with blanks around it and one of blanks only: the first should reach the profile
  // trimmed, the second not at all.
  keeper.extraFields = StringMap{{"age", " 34 "}, {"fear", " "}};
  link({keeper, worldNode("Saltmarsh", WorldNodeType::location)});
  show();
  // Saltmarsh is linked as well but is a location, and only characters get a chip.
  ASSERT_TRUE(pumpUntil([&] { return panel->chipLabels() == QStringList{"Assistant", "Mira Vell", "More\u2026"}; }))
      << panel->chipLabels().join(",").toStdString();
  EXPECT_EQ(panel->selectedChip(), "Assistant");

  say("Who keeps the light?");
  ASSERT_TRUE(answered());
  EXPECT_FALSE(systemMessage().contains("Mira Vell")) << "the assistant plays nobody";
  panel->chip("Assistant")->click();  // the persona in use: the talk stays
  EXPECT_EQ(panel->messages().size(), 2u);

  panel->chip("Mira Vell")->click();
  // The talk with the assistant does not carry over to the character.
  EXPECT_TRUE(panel->messages().empty());
  EXPECT_EQ(panel->selectedChip(), "Mira Vell");
  model->reply = FakeLocalModel::completion(QStringLiteral("Every night, and I fear the dark less than the sea."));
  say("Are you afraid of the dark?");
  ASSERT_TRUE(answered());
  ASSERT_FALSE(panel->error()) << panel->error()->toStdString();
  EXPECT_EQ(panel->messages().back(), (ChatMsg{"assistant", "Every night, and I fear the dark less than the sea."}));
  // The server looked the character up by its id and had its model speak as them.
  const QString persona = systemMessage();
  EXPECT_TRUE(persona.startsWith("You are roleplaying as Mira Vell")) << persona.toStdString();
  // The profile gives the name, then the notes, then the extra fields, so " 34 " appears as "age:
  // 34".
  EXPECT_TRUE(persona.contains("Character profile:\nName: Mira Vell\nKeeps the light\nage: 34")) << persona.toStdString();
  // This looks at the system message alone; the word does occur in the model's answer, which is
  // not part of it.
  EXPECT_FALSE(persona.contains("fear")) << persona.toStdString();
  EXPECT_EQ(history().back()["content"], "Are you afraid of the dark?");

  // A persona chosen elsewhere that is not linked to the scene leads the character chips.
  WorldNode stranger = worldNode("Oren Dask", WorldNodeType::character, "Ferryman");
  stranger.extraFields = StringMap{{"age", " 61 "}, {"fear", " "}};
  // This character was neither created on the server nor linked, so its chip can only come from
  // the selection itself.
  panel->_selectPersona(stranger);
  EXPECT_EQ(panel->chipLabels(), (QStringList{"Assistant", "Oren Dask", "Mira Vell", "More\u2026"}));
  EXPECT_EQ(panel->selectedChip(), "Oren Dask");
  // The studio's own profile follows the same rules as the server's above: name, notes, then
  // trimmed fields, with the blank "fear" left out.
  EXPECT_EQ(AiChatPanel::_personaFor(stranger), "Name: Oren Dask\nFerryman\nage: 61");
}

// On this path the studio puts the persona and the talk into a single message for the author's
// model, instead of sending a list of messages through the server.
TEST_F(AiChat, TalksToTheAuthorsOwnModelWithThePersonaProfile) {
  link({worldNode("Mira Vell", WorldNodeType::character, "Keeps the light")});
  useOwnModel();
  ownModel.reply = FakeLocalModel::completion(QStringLiteral(" I fear nothing. "));
  show();
  ASSERT_TRUE(pumpUntil([&] { return panel->chip("Mira Vell") != nullptr; }));
  panel->chip("Mira Vell")->click();
  say("Do you sleep?");
  ASSERT_TRUE(answered());
  EXPECT_EQ(panel->messages().back(), (ChatMsg{"assistant", "I fear nothing."}));
  ASSERT_EQ(ownModel.requests.size(), 1u);
  const Json body = parseJson(ownModel.requests[0].body);
  // Chat asks for at most 1024 tokens, half of the 2048 that AI Assist asks for on the same path.
  EXPECT_EQ(body["max_tokens"], 1024);
  const QString prompt = jsonToQString(body["messages"][0]["content"].get<std::string>());
  EXPECT_TRUE(prompt.startsWith("You are roleplaying as Mira Vell")) << prompt.toStdString();
  EXPECT_TRUE(prompt.contains("Character profile:\nName: Mira Vell\nKeeps the light\n"));
  // Earlier talk is written out as lines that name the speaker, and the request to answer as the
  // character comes after it.
  EXPECT_TRUE(prompt.contains("Conversation so far:\nAuthor: Do you sleep?\n\nReply as Mira Vell"));
  ASSERT_TRUE(callsAnswered(client()));
  // No chat call reached the server, so the answer shown above came from the author's model alone.
  EXPECT_EQ(callsServed("aiChat.chat"), 0);
  EXPECT_TRUE(chatCalls().empty());
}

}  // namespace
}  // namespace qvtest

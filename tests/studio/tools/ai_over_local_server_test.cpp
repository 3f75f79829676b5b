// The AI tools as an author uses them, against the local server in this process, which passes their
// calls on to a small model server on the loopback address: the AI editor's suggestions, AI assist
// replacing a selection in a stored scene, the chat panel, the name generator, and a local model
// connection saved in Settings and then used. A model server that is down is told in plain words and
// loses nothing the author typed.

#include "platform/json/json.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/manuscript/ai_assist_panel.h"
#include "studio/manuscript/document_editor.h"
#include "studio/manuscript/document_editor_state.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/providers/project_actions.h"
#include "studio/settings_section/api_keys_settings_card.h"
#include "studio/tools/ai_editor_screen.h"
#include "studio/tools/manuscript_analysis_screen.h"
#include "studio/tools/name_generator_screen.h"
#include "studio/tools/tools_section.h"
#include "studio/writing_tools/ai_chat_panel.h"
#include "tests/studio/tools/tools_over_local_server.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

namespace qvtest {
namespace {

using namespace qv;

using AiOnTheServersModel = ToolsOverLocalServer;

// Traces one suggestion from the stubbed reply to the excerpt. The screen parses the reply into a
// suggestion, the apply button swaps that suggestion's original text for the suggested one, and
// the suggestion is then marked as applied.
TEST_F(AiOnTheServersModel, TheEditorsSuggestionsComeFromTheModelAndOneIsApplied) {
  // The JSON comes inside a Markdown code fence, as chat models often send it, so the test also
  // covers a parser that has to get past the fence. The original text must occur word for word in
  // the excerpt typed below, because applying the suggestion replaces that text.
  model->reply = FakeLocalModel::completion(QStringLiteral(
      "```json\n{\"summary\": \"Brisk, with one slack phrase.\", \"suggestions\": ["
      "{\"type\": \"style\", \"original\": \"very very tired\", \"suggested\": \"bone-weary\", "
      "\"explanation\": \"The doubled adverb sags.\", \"severity\": \"moderate\"}]}\n```"));
  // The window is passed as the parent, so the raw pointer needs no delete here.
  auto* screen = new AiEditorScreen(state::SharedRef(ref()), [] {}, window.get());
  screen->resize(window->size());
  screen->show();
  // The text goes in as key events, so it takes the same path as an author's typing instead of
  // being set on the field directly.
  QTest::keyClicks(screen->excerptField(), QStringLiteral("The ferry was late. Oriel was very very tired of the quay."));
  screen->analyzeButton()->click();
  // This wait means something only once the click has switched the loading state on. The end of
  // loading covers success and failure alike, which is why the error is checked before any result
  // is read.
  ASSERT_TRUE(pumpUntil([&] { return !screen->isLoading(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  // The title keeps the plural even for a count of one, and the test pins that exact wording.
  EXPECT_EQ(screen->resultsTitle(), "1 Suggestions");
  EXPECT_EQ(screen->resultsSubtitle(), "Brisk, with one slack phrase.");
  ASSERT_EQ(chatCalls().size(), 1u);
  EXPECT_EQ(parseJson(chatCalls()[0].body)["model"], "harbour-small");
  EXPECT_TRUE(lastUserMessage(chatCalls()[0]).contains(QStringLiteral("Oriel was very very tired")));

  // The button is found by object name inside the output area. With a single suggestion there is
  // one card it can belong to, whereas with several this lookup would not say which one it had
  // found.
  QPushButton* apply = screen->output()->findChild<QPushButton*>(QStringLiteral("applyButton"));
  ASSERT_NE(apply, nullptr);
  apply->click();
  // Only the matched words change: "very very tired" becomes "bone-weary", and the text on both
  // sides stays as typed, including "of the quay."
  EXPECT_EQ(screen->excerptField()->toPlainText(), "The ferry was late. Oriel was bone-weary of the quay.");
  EXPECT_TRUE(screen->suggestions()[0].applied);
}

// Two runs share one screen. The first is answered and checked from the request through to the
// shown report. The second is left hanging so that closing the tool can be seen to end the call
// all the way down at the model server.
TEST_F(AiOnTheServersModel, ManuscriptAnalysisCritiquesTheStoredBookAndClosingTheToolDropsItsCall) {
  // The result is not used, so the call is here for its effect. Every test in this document that
  // reads loadedProject() makes this call first.
  currentProject();
  const Project project = loadedProject();
  const Uuid sceneId = scenesOfProject(project).front().id;
  // The text is stored on the server before the screen opens, because the analysis is expected to
  // quote the stored book. In the raw string, \n stays as a backslash and an n, which the JSON
  // parser turns into a line break; a real line break inside a JSON string would be invalid.
  ASSERT_TRUE(await(ProjectActions::saveSceneContent(
      ref().shared_from_this(), sceneId,
      QStringLiteral(R"([{"insert":"Oriel rowed out past the breakwater.\nThe lamp on the quay went dark.\n"}])"), 12, 60, 70)));
  // This reply has a sentence before the JSON object and no code fence, so the parser has to find
  // the object within surrounding text.
  model->reply = FakeLocalModel::completion(QStringLiteral(
      "Here is the critique.\n{\"summary\": \"A taut harbour opening.\", \"strengths\": [\"Oriel's resolve\"], "
      "\"concerns\": [\"The quay is thinly drawn\"], \"sections\": [{\"title\": \"Pacing\", \"assessment\": \"Brisk.\"}], "
      "\"nextSteps\": [\"Name the lamplighter\"]}"));

  auto* section = new ToolsSection(state::SharedRef(ref()), nullptr, window.get());
  section->resize(window->size());
  section->show();
  // The tool is opened through the section's own tap handler, not built directly, so that the back
  // button below has a section to return to and activeTool() can be checked.
  section->_handleToolTap(QStringLiteral("Manuscript Analysis"));
  auto* screen = qobject_cast<ManuscriptAnalysisScreen*>(section->activeScreen());
  ASSERT_NE(screen, nullptr);
  // The button may not exist yet while the screen loads its controls, so the condition tests the
  // pointer before asking whether it is enabled. On failure the controls' message is printed to
  // show what the screen was waiting for.
  ASSERT_TRUE(pumpUntil([&] { return screen->analyzeButton() && screen->analyzeButton()->isEnabled(); }))
      << screen->controlsMessage().toStdString();
  screen->analyzeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isAnalyzing(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  ASSERT_TRUE(screen->report().has_value());
  EXPECT_EQ(screen->report()->summary, "A taut harbour opening.");
  EXPECT_EQ(screen->report()->strengths, QStringList{QStringLiteral("Oriel's resolve")});
  EXPECT_EQ(screen->report()->nextSteps, QStringList{QStringLiteral("Name the lamplighter")});
  // The report held by the screen and the labels drawn from it are checked apart, and the labels
  // are polled because they may be updated after the report is set.
  ASSERT_TRUE(pumpUntil([&] { return shownTexts(screen->body()).contains(QStringLiteral("A taut harbour opening.")); }))
      << shownTexts(screen->body()).join(u'|').toStdString();
  // The model read the book the server holds, under its title.
  ASSERT_EQ(chatCalls().size(), 1u);
  // The request body is the evidence that the stored scene reached the model. Both paragraphs must
  // arrive in order with the line break between them, followed by a check for the book's title.
  const QString asked = lastUserMessage(chatCalls()[0]);
  EXPECT_TRUE(asked.contains(QStringLiteral("Oriel rowed out past the breakwater.\nThe lamp on the quay went dark.")))
      << asked.toStdString();
  EXPECT_TRUE(asked.contains(project.books->front().title)) << asked.toStdString();

  // A second run that the model does not answer: the author goes back, and the server drops its request.
  model->hang = true;
  screen->analyzeButton()->click();
  // The second request must have reached the model before the tool is closed; otherwise there
  // would be no open connection whose closing could be observed.
  ASSERT_TRUE(pumpUntil([&] { return chatCalls().size() == 2u; }));
  // The count is taken after the second request has arrived and before the back button is pressed.
  // Taken earlier, it could miss a connection closed after the first run, and that one would then
  // pass for the dropped call.
  const int closed = model->closedConnections();
  QToolButton* back = screen->findChild<QToolButton*>(QStringLiteral("toolBackButton"));
  ASSERT_NE(back, nullptr);
  // A QPointer turns null when its object is destroyed, so it can be tested after the screen has
  // gone, while the plain screen pointer must not be touched again.
  QPointer<ManuscriptAnalysisScreen> closing(screen);
  back->click();
  EXPECT_FALSE(section->activeTool().has_value());
  flushEvents();  // the closed screen goes, as the studio's event loop would delete it
  ASSERT_TRUE(closing.isNull());
  // Well before the server's own time-out for the model (5 s) ends the request.
  ASSERT_TRUE(pumpUntil([&] { return model->closedConnections() > closed; }, std::chrono::milliseconds(2000)));
  // Still two calls: dropping the request did not lead to another attempt at the model.
  EXPECT_EQ(chatCalls().size(), 2u);
}

// Cancelling keeps the screen open, unlike closing the tool. It must therefore return to its idle
// state without an error or a report, and the same screen must be able to run again.
TEST_F(AiOnTheServersModel, AnAnalysisTheAuthorCancelsIsDroppedByTheServerAndTheNextOneRuns) {
  currentProject();
  const Uuid sceneId = scenesOfProject(loadedProject()).front().id;
  ASSERT_TRUE(await(ProjectActions::saveSceneContent(ref().shared_from_this(), sceneId,
                                                     QStringLiteral(R"([{"insert":"The dredger worked all night.\n"}])"),
                                                     5, 30, 35)));
  // The stub is told to hang before the run starts, so the analysis stays in progress for as long
  // as the test needs to find and press the cancel button.
  model->hang = true;
  auto* screen = new ManuscriptAnalysisScreen(state::SharedRef(ref()), [] {}, window.get());
  screen->resize(window->size());
  screen->show();
  ASSERT_TRUE(pumpUntil([&] { return screen->analyzeButton() && screen->analyzeButton()->isEnabled(); }))
      << screen->controlsMessage().toStdString();
  // The cancel button exists only during a run: it is null here, present once the request is out,
  // and null again after cancelling. The pointer is therefore fetched anew at each use.
  EXPECT_EQ(screen->cancelButton(), nullptr);
  screen->analyzeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return chatCalls().size() == 1u; }));
  ASSERT_NE(screen->cancelButton(), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return screen->cancelButton()->isVisible(); }));
  EXPECT_TRUE(shownTexts(screen->body()).contains(QStringLiteral("Reading your manuscript\u2026")));
  // Read while the request is still open, so that any rise after the cancel can be put down to the
  // cancelled call.
  const int closed = model->closedConnections();
  screen->cancelButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isAnalyzing(); }));
  // A cancel is the author's own choice and must not be reported as a failure.
  EXPECT_FALSE(screen->error()) << screen->error()->toStdString();
  EXPECT_FALSE(screen->report().has_value());
  EXPECT_EQ(screen->cancelButton(), nullptr);
  EXPECT_TRUE(screen->analyzeButton()->isEnabled());
  // The idle text returns to the page, which shows that the progress view was really replaced and
  // not just that the flag was cleared.
  ASSERT_TRUE(pumpUntil([&] { return shownTexts(screen->body()).contains(QStringLiteral("Pick a book and run an analysis")); }))
      << shownTexts(screen->body()).join(u'|').toStdString();
  // The server stops waiting for the model, well before its own time-out for it (5 s).
  ASSERT_TRUE(pumpUntil([&] { return model->closedConnections() > closed; }, std::chrono::milliseconds(2000)));

  // The hang must be lifted before the next click, or the second run would wait like the first.
  model->hang = false;
  // Only the summary is given here, so the test also shows that a report is accepted when
  // strengths, concerns, sections and next steps are absent from the reply.
  model->reply = FakeLocalModel::completion(QStringLiteral(R"({"summary": "A night of work, well told."})"));
  screen->analyzeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isAnalyzing(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  ASSERT_TRUE(screen->report().has_value());
  EXPECT_EQ(screen->report()->summary, "A night of work, well told.");
  // One cancelled call and one answered call make two, so neither run was sent twice.
  EXPECT_EQ(chatCalls().size(), 2u);
}

// Follows a rewrite through its whole life: selection, model answer, replacement in the open
// editor, save, and the text read back from the server. The model server is then stopped to show
// that a failed request changes neither the editor nor the stored scene.
TEST_F(AiOnTheServersModel, AssistRewritesTheSelectionAndTheServerKeepsTheNewSceneText) {
  currentProject();
  const Project project = loadedProject();
  ASSERT_EQ(scenesOfProject(project).size(), 1u);
  const Uuid sceneId = scenesOfProject(project).front().id;
  ASSERT_TRUE(await(ProjectActions::saveSceneContent(ref().shared_from_this(), sceneId,
                                                     QStringLiteral(R"([{"insert":"The gulls cried. Night fell.\n"}])"),
                                                     5, 5, 27)));
  DocumentEditorConfig config;
  config.sceneId = sceneId;
  // Takes the first chapter of the first draft of the first book. Each step is dereferenced
  // without a check, so this relies on the project having been loaded with its drafts and chapters
  // filled in.
  config.chapter = (*(*(*project.books)[0].drafts)[0].chapters)[0];
  config.tabKey = QStringLiteral("scene:") + sceneId.toString();
  auto editor = std::make_unique<DocumentEditor>(ref(), config, window.get());
  editor->resize(700, 600);
  editor->show();
  // The scene's text arrives asynchronously. The controller is fetched only after loading, so the
  // selection and the comparisons work on the real text.
  ASSERT_TRUE(pumpUntil([&] { return editor->state().isLoaded(sceneId); }));
  RichTextEditor* text = editor->state().controllerFor(sceneId);
  ASSERT_EQ(plainText(text->delta()), "The gulls cried. Night fell.\n");

  // The spaces around the answer are deliberate. Inserted as they stand, they would leave a gap
  // before the sentence and extra spaces before "Night"; the exact comparison after the insert
  // shows that they are trimmed.
  model->reply = FakeLocalModel::completion(QStringLiteral("  The gulls wheeled and screamed over the quay.  "));
  // The panel is given the address of the editor's state, not a copy, so its insert acts on the
  // open document. The editor is therefore released only at the end, after the last use of the
  // panel.
  auto* panel = new AiAssistPanel(ref(), sceneId, std::make_shared<DirectEditorRef>(&editor->state()), window.get());
  panel->show();
  // Sixteen characters take in the full stop but not the space after it. That space survives the
  // replacement and separates the new sentence from "Night fell."
  text->setSelection({0, 16});  // "The gulls cried."
  panel->selectMode(QStringLiteral("expand"));
  panel->generateButton()->click();
  // Waiting for either a result or an error lets a failed request end the wait at once, and the
  // next line then prints its message instead of a bare timeout.
  ASSERT_TRUE(pumpUntil([&] { return panel->result().has_value() || panel->error().has_value(); }));
  ASSERT_FALSE(panel->error()) << panel->error()->toStdString();
  EXPECT_TRUE(lastUserMessage(chatCalls().back()).contains(QStringLiteral("The gulls cried.")));
  // With text selected, the button offers to replace it; the label is checked before the click
  // because it tells the author that the selection will be overwritten.
  ASSERT_EQ(panel->insertButton()->text(), "Replace");
  panel->insertButton()->click();
  EXPECT_EQ(plainText(text->delta()), "The gulls wheeled and screamed over the quay. Night fell.\n");

  // Asks for the pending save now instead of waiting for the editor's own moment. The save still
  // finishes asynchronously, hence the wait on isSaving.
  editor->flushPendingSaves();
  ASSERT_TRUE(pumpUntil([&] { return !editor->state().isSaving(sceneId); }));
  std::optional<QString> stored;
  // Polls the server's copy until the new version is there. The word "screamed" occurs in the
  // rewrite but not in the text saved at the start, so finding it cannot be mistaken for the old
  // version. The last value read stays in stored for the comparison after the failure.
  ASSERT_TRUE(pumpUntil([&] {
    stored = await(client().projects.getSceneContent(sceneId));
    return stored && stored->contains(QStringLiteral("screamed"));
  })) << (stored ? stored->toStdString() : "nothing stored");
  EXPECT_EQ(plainText(parseQuillDocument(*stored)), "The gulls wheeled and screamed over the quay. Night fell.\n");

  // The model server goes away: the panel says so and the scene keeps its text.
  stop();
  // A fresh selection over "The gulls" gives the failing request something to work on, so any
  // unwanted replacement would show in the text compared below.
  text->setSelection({0, 9});
  panel->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->error().has_value(); }));
  EXPECT_TRUE(panel->error()->contains(QStringLiteral("The AI server did not answer"))) << panel->error()->toStdString();
  // The result of the earlier, successful run must be gone as well, or the panel could still offer
  // it for insertion beside the error.
  EXPECT_FALSE(panel->result().has_value());
  EXPECT_TRUE(shownTexts(panel).join(u'|').contains(QStringLiteral("The AI server did not answer")))
      << shownTexts(panel).join(u'|').toStdString();
  EXPECT_EQ(plainText(text->delta()), "The gulls wheeled and screamed over the quay. Night fell.\n");
  editor->flushPendingSaves();
  // Compares the whole stored document, not just its plain text, with the copy read before the
  // model server went away.
  EXPECT_EQ(await(client().projects.getSceneContent(sceneId)), stored);
  editor.reset();
}

// The first question is answered and the second meets a stopped model server. The failed question
// must remain in the conversation, so the author does not have to type it again.
TEST_F(AiOnTheServersModel, TheChatShowsTheModelsAnswerAndKeepsTheQuestionWhenTheModelIsDown) {
  model->reply = FakeLocalModel::completion(QStringLiteral("Let the storm strand her on the far shore."));
  currentProject();
  const std::vector<Scene> scenes = scenesOfProject(loadedProject());
  ASSERT_EQ(scenes.size(), 1u);
  auto* panel = new AiChatPanel(ref(), scenes.front().id, window.get());
  panel->resize(420, 600);
  panel->show();
  panel->inputField()->setPlainText(QStringLiteral("How do I keep Oriel from reaching the island too soon?"));
  panel->sendButton()->click();
  // Two messages mean the question and its answer. Waiting on the error as well ends the wait
  // early when the request fails.
  ASSERT_TRUE(pumpUntil([&] { return panel->messages().size() == 2u || panel->error().has_value(); }));
  ASSERT_FALSE(panel->error()) << panel->error()->toStdString();
  EXPECT_EQ(panel->messages().back(), (ChatMsg{QStringLiteral("assistant"), QStringLiteral("Let the storm strand her on the far shore.")}));
  ASSERT_TRUE(pumpUntil([&] { return shownTexts(panel).contains(QStringLiteral("Let the storm strand her on the far shore.")); }))
      << shownTexts(panel).join(u'|').toStdString();
  // An exact match, not a search within the text: the question reaches the model as the last user
  // message with nothing added to it.
  EXPECT_EQ(lastUserMessage(chatCalls().back()), "How do I keep Oriel from reaching the island too soon?");

  stop();
  panel->inputField()->setPlainText(QStringLiteral("And after the storm?"));
  panel->sendButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return panel->error().has_value(); }));
  EXPECT_TRUE(panel->error()->contains(QStringLiteral("The AI server did not answer"))) << panel->error()->toStdString();
  const QStringList shown = shownTexts(panel);
  EXPECT_TRUE(shown.contains(*panel->error())) << shown.join(u'|').toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("And after the storm?"))) << shown.join(u'|').toStdString();
  // The message is meant for the author, so the name of an internal exception type must not show
  // through.
  EXPECT_FALSE(panel->error()->contains(QStringLiteral("Exception"))) << panel->error()->toStdString();
  // The last message is the unanswered question and the total is three: question, answer,
  // question. The error is kept apart from the conversation and does not stand in as an assistant
  // message.
  EXPECT_EQ(panel->messages().back(), (ChatMsg{QStringLiteral("user"), QStringLiteral("And after the storm?")}));
  EXPECT_EQ(panel->messages().size(), 3u);
}

TEST_F(AiOnTheServersModel, AChatPanelClosedWhileTheModelWorksDropsTheServersRequest) {
  currentProject();
  const std::vector<Scene> scenes = scenesOfProject(loadedProject());
  ASSERT_EQ(scenes.size(), 1u);
  model->hang = true;
  // Held in a QPointer because the test destroys the panel itself while the window is still its
  // parent; Qt takes a deleted child off its parent's list, so the window does not delete it
  // again.
  QPointer<AiChatPanel> panel = new AiChatPanel(ref(), scenes.front().id, window.get());
  panel->show();
  panel->inputField()->setPlainText(QStringLiteral("Where does the ferry put in?"));
  panel->sendButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return chatCalls().size() == 1u; }));
  const int closed = model->closedConnections();
  // Deleted outright instead of through the event loop, so the panel's destruction alone has to be
  // enough to drop the request in flight.
  delete panel.data();
  // Well before the server's own time-out for the model ends the request.
  ASSERT_TRUE(pumpUntil([&] { return model->closedConnections() > closed; }, std::chrono::milliseconds(2000)));
  EXPECT_EQ(chatCalls().size(), 1u);
}

// Covers the list the screen makes from a plain text answer, and then the message shown when the
// same screen asks a model server that has stopped.
TEST_F(AiOnTheServersModel, TheNameGeneratorListsTheModelsNamesAndSaysSoWhenTheModelIsDown) {
  model->reply = FakeLocalModel::completion(QStringLiteral("1. Oriel Vantry\n2. Caddo Ferne\n3. Maelis Dunmore\n"));
  auto* screen = new NameGeneratorScreen(state::SharedRef(ref()), [] {}, window.get());
  screen->resize(window->size());
  screen->show();
  screen->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->results().isEmpty() || screen->error().has_value(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  // The leading "1. ", "2. " and "3. " are stripped, and the line break at the end of the reply
  // does not produce an empty fourth name.
  EXPECT_EQ(screen->results(), (QStringList{"Oriel Vantry", "Caddo Ferne", "Maelis Dunmore"}));
  ASSERT_TRUE(pumpUntil([&] { return shownTexts(screen).contains(QStringLiteral("Caddo Ferne")); }))
      << shownTexts(screen).join(u'|').toStdString();
  ASSERT_EQ(chatCalls().size(), 1u);

  stop();
  screen->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return screen->error().has_value(); }));
  EXPECT_TRUE(screen->error()->contains(QStringLiteral("The AI server did not answer"))) << screen->error()->toStdString();
}

// Here the model server is down before the screen is even built, so the very first analysis fails.
// The excerpt must come through that failure unchanged.
TEST_F(AiOnTheServersModel, TheEditorSaysWhenTheModelIsDownAndKeepsTheExcerpt) {
  stop();
  auto* screen = new AiEditorScreen(state::SharedRef(ref()), [] {}, window.get());
  screen->resize(window->size());
  screen->show();
  QTest::keyClicks(screen->excerptField(), QStringLiteral("Oriel waited by the bollard."));
  screen->analyzeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isLoading(); }));
  ASSERT_TRUE(screen->error().has_value());
  EXPECT_TRUE(screen->error()->contains(QStringLiteral("The AI server did not answer"))) << screen->error()->toStdString();
  // The output area shows both a fixed heading and the specific reason, and the reason must be the
  // same text that error() returns.
  EXPECT_TRUE(shownTexts(screen->output()).contains(QStringLiteral("Analysis failed")));
  EXPECT_TRUE(shownTexts(screen->output()).contains(*screen->error()));
  EXPECT_EQ(screen->excerptField()->toPlainText(), "Oriel waited by the bollard.");
}

// No model of the server's own: the author's saved connection is the only road.
class AiOnTheAuthorsModel : public ModelStub, public StudioOverLocalServer {
 protected:
  AiOnTheAuthorsModel() : StudioOverLocalServer(memoryServerOptions()) {}
  // GoogleTest calls only the most derived SetUp, so the base version has to be called by name;
  // without that call the studio and its local server would not be prepared for the test.
  void SetUp() override {
    StudioOverLocalServer::SetUp();
    restart();
  }
};

// Takes one connection through connecting, saving, the server's own check, the stored status and
// finally a real request, which must name the model chosen in Settings.
TEST_F(AiOnTheAuthorsModel, AConnectionSavedInSettingsIsCheckedByTheServerAndThenUsedForNames) {
  // One reply serves two kinds of model list: Ollama's own form, with "models" and "name", and the
  // OpenAI-compatible form, with "data" and "id". Both offer the same model, so it does not matter
  // which list is asked for.
  model->listReply = R"({"models":[{"name":"quay-writer"}],"data":[{"id":"quay-writer","object":"model"}]})";
  model->reply = FakeLocalModel::completion(QStringLiteral("1. Tamsin Reeve\n2. Holt Marrow\n"));
  auto* card = new ApiKeysSettingsCard(state::SharedRef(ref()), window.get());
  card->resize(700, 900);
  card->show();
  const AiPlatform p = AiPlatform::ollama;
  ASSERT_TRUE(pumpUntil([&] { return card->row(p) != nullptr; }));
  // Looks the widget up in the current row on each call, so a row the card has rebuilt since the
  // last step is still searched correctly.
  const auto in = [&](const char* name) { return card->row(p)->findChild<QWidget*>(QString::fromLatin1(name)); };
  // A hidden result line counts as empty, so leftover text in a label that is not shown cannot
  // satisfy one of the waits below.
  const auto result = [&] {
    auto* l = qobject_cast<QLabel*>(in("resultLine"));
    return l && !l->isHidden() ? l->text() : QString();
  };
  auto* url = qobject_cast<QLineEdit*>(in("urlField"));
  ASSERT_NE(url, nullptr);
  url->setText(modelBase);
  qobject_cast<QPushButton*>(in("connectButton"))->click();
  ASSERT_TRUE(pumpUntil([&] { return result().startsWith(QStringLiteral("Connected")); })) << result().toStdString();
  // The model field is filled only if the row has one and shows it. isVisibleTo asks about
  // visibility relative to the row, so the state of the widgets further out does not matter.
  if (auto* name = qobject_cast<QLineEdit*>(in("modelField")); name && name->isVisibleTo(card->row(p)))
    name->setText(QStringLiteral("quay-writer"));
  qobject_cast<QCheckBox*>(in("serverReachableBox"))->setChecked(true);
  // Marks where the requests made by saving begin. If connecting had caused one request, asked
  // would be 1 and the search below would start at index 1, leaving that earlier request out.
  const std::size_t asked = model->requests.size();
  qobject_cast<QPushButton*>(in("saveButton"))->click();
  ASSERT_TRUE(pumpUntil([&] { return result() == QStringLiteral("Saved and connected."); })) << result().toStdString();
  // The server itself asked the model server for its models (the studio asks the other list).
  EXPECT_TRUE(pumpUntil([&] {
    for (std::size_t i = asked; i < model->requests.size(); ++i)
      if (model->requests[i].path == QStringLiteral("/v1/models")) return true;
    return false;
  }));
  // Read back through the client, so these are the values the server holds and not what the card
  // displays.
  const std::vector<UserApiKeyStatus> statuses = await(client().userApiKeys.listKeys());
  const auto stored = std::find_if(statuses.begin(), statuses.end(), [&](const auto& s) { return s.platform == p; });
  ASSERT_NE(stored, statuses.end());
  // The flag is optional, so the comparison demands an explicit true; a connection that was never
  // checked would not pass.
  EXPECT_EQ(stored->isValid, std::optional<bool>(true));
  EXPECT_TRUE(stored->serverReachable);
  EXPECT_EQ(stored->model, std::optional<QString>("quay-writer"));

  auto* names = new NameGeneratorScreen(state::SharedRef(ref()), [] {}, window.get());
  names->resize(window->size());
  names->show();
  names->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !names->results().isEmpty() || names->error().has_value(); }));
  ASSERT_FALSE(names->error()) << names->error()->toStdString();
  EXPECT_EQ(names->results(), (QStringList{"Tamsin Reeve", "Holt Marrow"}));
  // A reference into the stub's own list of requests, read here before the next generate click can
  // add to that list.
  const auto& call = model->requests.back();
  EXPECT_EQ(call.path, "/v1/chat/completions");
  EXPECT_EQ(parseJson(call.body)["model"], "quay-writer");

  stop();
  names->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return names->error().has_value(); }));
  EXPECT_TRUE(names->error()->contains(QStringLiteral("The AI server did not answer"))) << names->error()->toStdString();
  // A failed run leaves the names from the previous one in place.
  EXPECT_EQ(names->results(), (QStringList{"Tamsin Reeve", "Holt Marrow"}));
}

// Each tool that asks the author's model itself (a model server the Quorvanta server cannot reach), closed
// while the model works: the studio closes its connection to the model at once, long before the
// request's own time-out.
TEST_F(AiOnTheAuthorsModel, AToolClosedWhileTheStudioWaitsForTheAuthorsModelClosesItsConnection) {
  currentProject();
  const Project project = loadedProject();
  const Uuid sceneId = scenesOfProject(project).front().id;
  ASSERT_TRUE(await(ProjectActions::saveSceneContent(ref().shared_from_this(), sceneId,
                                                     QStringLiteral(R"([{"insert":"The tide came in.\n"}])"), 4, 17, 18)));
  // Saved through the client instead of the Settings card. The two assertions below fix the state
  // this test needs: a connection that is valid but not reachable by the server, which leaves the
  // studio to ask the model itself.
  const UserApiKeyStatus saved = await(client().userApiKeys.saveLocalConnection(
      AiPlatform::ollama, modelBase, QStringLiteral("quay-writer"), std::nullopt, false, true, std::nullopt));
  ASSERT_EQ(saved.isValid, std::optional<bool>(true));
  ASSERT_FALSE(saved.serverReachable);
  // The save went past the provider, which may still hold a list without the connection. It is
  // invalidated and awaited until it holds one entry, before any tool looks for a connection to
  // use.
  container->invalidate(apiKeysProvider);
  ASSERT_EQ(await(ref().future(apiKeysProvider)).size(), 1u);

  DocumentEditorConfig config;
  config.sceneId = sceneId;
  config.chapter = (*(*(*project.books)[0].drafts)[0].chapters)[0];
  config.tabKey = QStringLiteral("scene:") + sceneId.toString();
  auto editor = std::make_unique<DocumentEditor>(ref(), config, window.get());
  editor->resize(700, 600);
  editor->show();
  ASSERT_TRUE(pumpUntil([&] { return editor->state().isLoaded(sceneId); }));

  // Each entry opens its tool, starts one request and returns the widget to be destroyed. The
  // functions capture by reference, so the editor and the scene id must outlive the loop; the
  // assist entry works on that open editor.
  const struct {
    const char* name;
    std::function<QWidget*()> ask;  // opens the tool and asks the model
  } tools[] = {
      {"AI editor",
       [&]() -> QWidget* {
         auto* screen = new AiEditorScreen(state::SharedRef(ref()), [] {}, window.get());
         screen->show();
         QTest::keyClicks(screen->excerptField(), QStringLiteral("Oriel waited by the bollard."));
         screen->analyzeButton()->click();
         return screen;
       }},
      {"name generator",
       [&]() -> QWidget* {
         auto* screen = new NameGeneratorScreen(state::SharedRef(ref()), [] {}, window.get());
         screen->show();
         screen->generateButton()->click();
         return screen;
       }},
      {"AI assist",
       [&]() -> QWidget* {
         auto* panel = new AiAssistPanel(ref(), sceneId, std::make_shared<DirectEditorRef>(&editor->state()), window.get());
         panel->show();
         // Selects "The tide", eight characters, so that the assist panel has text to send.
         editor->state().controllerFor(sceneId)->setSelection({0, 8});
         panel->selectMode(QStringLiteral("expand"));
         panel->generateButton()->click();
         return panel;
       }},
      {"AI chat",
       [&]() -> QWidget* {
         auto* panel = new AiChatPanel(ref(), sceneId, window.get());
         panel->show();
         panel->inputField()->setPlainText(QStringLiteral("Where does the ferry put in?"));
         panel->sendButton()->click();
         return panel;
       }},
  };
  model->hang = true;
  for (const auto& tool : tools) {
    // Requests pile up across the tools, so the starting count is taken anew for each one, and
    // exactly one more is expected.
    const std::size_t asked = model->requests.size();
    QPointer<QWidget> widget = tool.ask();
    ASSERT_TRUE(pumpUntil([&] { return model->requests.size() == asked + 1; })) << tool.name;
    EXPECT_EQ(model->requests.back().path, "/v1/chat/completions") << tool.name;
    EXPECT_EQ(parseJson(model->requests.back().body)["model"], "quay-writer") << tool.name;
    // Taken once the request has arrived, so a rise after the delete belongs to this tool and not
    // to the one before it.
    const int closed = model->closedConnections();
    delete widget.data();
    // A non-fatal check, so one tool that keeps its connection open does not stop the remaining
    // tools from being tried. The tool's name in the message tells which one failed.
    EXPECT_TRUE(pumpUntil([&] { return model->closedConnections() > closed; }, std::chrono::milliseconds(2000))) << tool.name;
    flushEvents();
    // After the pending events have run, the count must be unchanged, which rules out a late retry
    // set off by the closed connection.
    EXPECT_EQ(model->requests.size(), asked + 1) << tool.name;
  }
  editor.reset();
}

// No model of the server's own, and the hosted platforms (OpenAI among them) reached at the stub.
class AiOnAHostedPlatform : public ModelStub, public StudioOverLocalServer {
 protected:
  // Here modelBase is read while the base classes are still being built. C++ builds bases in the
  // order they are declared, so ModelStub has to stay ahead of StudioOverLocalServer for the
  // address to be ready.
  AiOnAHostedPlatform() : StudioOverLocalServer(hostingPlatformsAt(modelBase)) {}
  void SetUp() override {
    StudioOverLocalServer::SetUp();
    restart();
  }
};

// Follows a hosted platform's key from the Settings card to the Authorization header of an
// analysis, and checks that the editor's own texts name that platform.
TEST_F(AiOnAHostedPlatform, AKeySavedInSettingsIsCheckedAndTheEditorRunsOnThatPlatformNamingIt) {
  const QString key = QStringLiteral("hk-Tide-Ledger-5521-Orrin");
  // The list offers a single model, and the test never picks one by hand. The model named in the
  // analysis request at the end must therefore come from this list.
  model->listReply = R"({"object":"list","data":[{"id":"harbour-large","object":"model"}]})";
  auto* card = new ApiKeysSettingsCard(state::SharedRef(ref()), window.get());
  card->resize(700, 900);
  card->show();
  const AiPlatform p = AiPlatform::openAi;
  ASSERT_TRUE(pumpUntil([&] { return card->row(p) != nullptr; }));
  const auto in = [&](const char* name) { return card->row(p)->findChild<QWidget*>(QString::fromLatin1(name)); };
  const auto result = [&] {
    auto* l = qobject_cast<QLabel*>(in("resultLine"));
    return l && !l->isHidden() ? l->text() : QString();
  };
  auto* field = qobject_cast<QLineEdit*>(in("keyField"));
  ASSERT_NE(field, nullptr);
  field->setText(key);
  qobject_cast<QPushButton*>(in("saveButton"))->click();
  // Waiting for this exact text also makes sure the check has finished before the stub's last
  // request is examined.
  ASSERT_TRUE(pumpUntil([&] { return result() == QStringLiteral("Saved and verified."); })) << result().toStdString();
  // The server checked the key with the platform's model list.
  ASSERT_FALSE(model->requests.empty());
  EXPECT_EQ(model->requests.back().path, "/v1/models");
  EXPECT_EQ(model->requests.back().authorization, "Bearer " + key.toUtf8());
  const std::vector<UserApiKeyStatus> statuses = await(client().userApiKeys.listKeys());
  // Only the platform saved here may appear, so the list must not carry entries for platforms
  // without a key.
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses.front().platform, p);
  EXPECT_EQ(statuses.front().isValid, std::optional<bool>(true));
  // The status gives back just the last four characters of the key, enough for the author to
  // recognise it.
  EXPECT_EQ(statuses.front().keyHint, key.right(4));

  model->reply = FakeLocalModel::completion(QStringLiteral(
      "{\"summary\": \"Clean.\", \"suggestions\": [{\"type\": \"style\", \"original\": \"very very\", "
      "\"suggested\": \"utterly\", \"explanation\": \"Doubling.\", \"severity\": \"minor\"}]}"));
  auto* screen = new AiEditorScreen(state::SharedRef(ref()), [] {}, window.get());
  screen->resize(window->size());
  screen->show();
  // The editor's texts name the platform the analysis runs on.
  ASSERT_TRUE(pumpUntil([&] { return screen->emptyLine().startsWith(QStringLiteral("OpenAI will review")); }))
      << screen->emptyLine().toStdString();
  // The waiting text is read before anything has been sent, so the platform's name must already be
  // settled at this point.
  EXPECT_EQ(screen->loadingLine(), "OpenAI is analyzing your text.");
  QTest::keyClicks(screen->excerptField(), QStringLiteral("Oriel was very very cold on the quay."));
  screen->analyzeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return !screen->isLoading(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  EXPECT_EQ(screen->resultsTitle(), "1 Suggestions");
  const auto& call = model->requests.back();
  EXPECT_EQ(call.path, "/v1/chat/completions");
  // The analysis must carry the same key that was typed into Settings, which shows that the stored
  // key is usable and not merely recorded.
  EXPECT_EQ(call.authorization, "Bearer " + key.toUtf8());
  EXPECT_EQ(parseJson(call.body)["model"], "harbour-large");
}

// The opposite of the successful connection: the address refuses, yet what the author typed is
// stored, marked as not working and left out when a tool picks a model.
TEST_F(AiOnTheAuthorsModel, AConnectionToAModelServerThatIsDownIsKeptAndToldAsUnreachable) {
  stop();
  auto* card = new ApiKeysSettingsCard(state::SharedRef(ref()), window.get());
  card->resize(700, 900);
  card->show();
  const AiPlatform p = AiPlatform::lmStudio;
  ASSERT_TRUE(pumpUntil([&] { return card->row(p) != nullptr; }));
  const auto in = [&](const char* name) { return card->row(p)->findChild<QWidget*>(QString::fromLatin1(name)); };
  const auto result = [&] {
    auto* l = qobject_cast<QLabel*>(in("resultLine"));
    return l && !l->isHidden() ? l->text() : QString();
  };
  qobject_cast<QLineEdit*>(in("urlField"))->setText(modelBase);
  qobject_cast<QPushButton*>(in("connectButton"))->click();
  // Waits for any result text, so an unexpected message fails the comparison on the next line with
  // its own wording instead of running into a timeout.
  ASSERT_TRUE(pumpUntil([&] { return !result().isEmpty(); }));
  EXPECT_EQ(result(), "Couldn't reach the server: Connection refused");
  auto* name = qobject_cast<QLineEdit*>(in("modelField"));
  // No model list could be fetched, so the model's name has to be typed by hand and the field must
  // be there for it.
  ASSERT_NE(name, nullptr);
  name->setText(QStringLiteral("quay-writer"));
  qobject_cast<QCheckBox*>(in("serverReachableBox"))->setChecked(true);
  qobject_cast<QPushButton*>(in("saveButton"))->click();
  // The wording differs from the one shown after connecting, so the wait cannot be satisfied by
  // that earlier message still standing in the line.
  ASSERT_TRUE(pumpUntil([&] { return result() == QStringLiteral("The server did not answer: Connection refused"); }))
      << result().toStdString();
  EXPECT_TRUE(shownTexts(card->row(p)).contains(QStringLiteral("Unreachable \u2014 The server did not answer: Connection refused  \u00B7  quay-writer")))
      << shownTexts(card->row(p)).join(u'|').toStdString();
  // The connection is kept as the author typed it, marked as not working.
  const std::vector<UserApiKeyStatus> statuses = await(client().userApiKeys.listKeys());
  const auto stored = std::find_if(statuses.begin(), statuses.end(), [&](const auto& s) { return s.platform == p; });
  ASSERT_NE(stored, statuses.end());
  EXPECT_EQ(stored->baseUrl, std::optional<QString>(modelBase));
  EXPECT_EQ(stored->model, std::optional<QString>("quay-writer"));
  // Accepts both false and unset, since all that matters here is that the connection is not marked
  // as working.
  EXPECT_NE(stored->isValid, std::optional<bool>(true));

  auto* names = new NameGeneratorScreen(state::SharedRef(ref()), [] {}, window.get());
  names->show();
  names->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return names->error().has_value(); }));
  // A connection that does not work is not chosen, and the server has no model of its own.
  EXPECT_TRUE(names->error()->contains(QStringLiteral("not available on this server"))) << names->error()->toStdString();
  EXPECT_TRUE(names->results().isEmpty());
}

// With no connection saved and no model on the server, the generator must explain itself rather
// than stay silent or keep waiting.
TEST_F(AiOnTheAuthorsModel, WithoutAnyModelTheNameGeneratorSaysItIsNotAvailable) {
  auto* names = new NameGeneratorScreen(state::SharedRef(ref()), [] {}, window.get());
  names->show();
  names->generateButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return names->error().has_value(); }));
  EXPECT_TRUE(names->error()->contains(QStringLiteral("not available on this server"))) << names->error()->toStdString();
  // The stub received nothing at all, so the message comes from the lack of a model to ask and not
  // from a failed call.
  EXPECT_TRUE(model->requests.empty());
}

}  // namespace
}  // namespace qvtest

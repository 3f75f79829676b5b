// Manuscript analysis: the lenient reading of the server's report, and the screen's book choice,
// request and states over the local server and its model. The double in front of the server
// (AnalysisWithFaults) injects one fault: books that cannot be loaded; a late answer is the model's.

#include "studio/tools/manuscript_analysis_screen.h"

#include "studio/providers/project_actions.h"
#include "tests/studio/tools/tools_over_local_server.h"

#include <nlohmann/json.hpp>

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

TEST(ManuscriptAnalysisReport, EscapesRawControlCharactersInsideStringsOnly) {
  const struct {
    QString in;
    QString out;
  } cases[] = {
      {"{\"a\": \"x\ny\"}", "{\"a\": \"x\\ny\"}"},
      {"{\n\"a\": 1}", "{\n\"a\": 1}"},  // outside a string: unchanged
      {QString("\"\b\t\f\r") + QChar(0) + QChar(11) + QChar(31) + "\"",
       "\"\\b\\t\\f\\r\\u0000\\u000b\\u001f\""},
      {"\"a\\\"\n\" \n \"\t\"", "\"a\\\"\\n\" \n \"\\t\""},  // an escaped quote does not end the string
      {"\"\\\\\"\n", "\"\\\\\"\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(_escapeJsonStringControlChars(c.in), c.out) << c.in.toStdString();
}

// The first reply has prose on both sides of the object, and a raw newline and a raw tab inside
// strings, which strict JSON forbids. Both must come back as the same characters in the summary
// and in the second assessment.
TEST(ManuscriptAnalysisReport, ReadsWhatItCanAndNeverFails) {
  AnalysisReport r = AnalysisReport::parse(
      "Here is my critique:\n{\"summary\": \"A taut\nfirst act.\", \"strengths\": [\"Voice\", 3, 2.5, true, \"  \", null, [1, \"x\"]],"
      " \"sections\": [{\"assessment\": \"Brisk.\"}, {\"title\": \"Pacing\", \"assessment\": \"\"}, 7,"
      " {\"title\": \"Dialogue\", \"assessment\": \"Crisp\tand sly.\"}], \"nextSteps\": [\" Cut the prologue \"]}\nHope it helps!");
  EXPECT_EQ(r.summary, "A taut\nfirst act.");
  // Seven entries go in and five come out: the blank string and the null are dropped, numbers and
  // the boolean become text, and the nested array is kept as compact JSON.
  EXPECT_EQ(r.strengths, (QStringList{"Voice", "3", "2.5", "true", "[1,\"x\"]"}));
  EXPECT_TRUE(r.concerns.isEmpty());
  // Of four sections two are left: the one with an empty assessment and the bare 7 are dropped,
  // while the one without a title is kept and named "Notes". The size is asserted because the next
  // lines index into the list.
  ASSERT_EQ(r.sections.size(), 2u);
  EXPECT_EQ(r.sections[0].title, "Notes");
  EXPECT_EQ(r.sections[1].assessment, "Crisp\tand sly.");
  EXPECT_EQ(r.nextSteps, QStringList{" Cut the prologue "});  // kept untrimmed

  // When nothing usable is read, the whole reply, trimmed, becomes the summary and the other
  // fields stay empty. That holds for text without an object and for broken JSON, but also for
  // valid JSON of the wrong shape: a string where a list belongs, a number as summary, a section
  // whose title is a number.
  const struct {
    const char* reply;
    const char* summary;
  } plain[] = {
      {"  No JSON here at all.  ", "No JSON here at all."},
      {"} backwards {", "} backwards {"},
      {"{\"strengths\": \"all of it\"}", "{\"strengths\": \"all of it\"}"},
      {"{\"summary\": 5}", "{\"summary\": 5}"},
      {"{\"sections\": [{\"title\": 1, \"assessment\": \"x\"}]}", "{\"sections\": [{\"title\": 1, \"assessment\": \"x\"}]}"},
      {"{broken", "{broken"},
  };
  for (const auto& c : plain) {
    r = AnalysisReport::parse(c.reply);
    EXPECT_EQ(r.summary, c.summary) << c.reply;
    EXPECT_TRUE(r.strengths.isEmpty() && r.concerns.isEmpty() && r.sections.empty() && r.nextSteps.isEmpty()) << c.reply;
  }
}

// The screen over the local server, which reads the chosen book it holds to its own model.
class AnalysisOverLocalServer : public qvtest::ToolsOverLocalServer {
 protected:
  // Null until a test calls open(), so books and faults can be set up before the screen asks for
  // anything.
  ManuscriptAnalysisScreen* screen = nullptr;
  void open() {
    screen = new ManuscriptAnalysisScreen(state::SharedRef(ref()), [] {}, window.get());
    screen->resize(window->size());
    screen->show();
  }
  // Loading ends either with the controls or with a message in their place. Waiting for both
  // outcomes lets the tests of a failed load and of no books use the same wait.
  bool ready() { return pumpUntil([&] { return screen->analyzeButton() || !screen->controlsMessage().isEmpty(); }); }
  // Polls, since the body may be rebuilt a little after the state changes. The match is on one
  // whole shown text, not on a part of it.
  bool shows(const QString& text) {
    return pumpUntil([&] { return qvtest::shownTexts(screen->body()).contains(text); });
  }
  // The one scene of a book as the server made it, given this text.
  void write(const Book& book, const QString& text) {
    // Follows the first draft, chapter and scene without checks, so the book must come from a
    // loaded project that has at least one of each.
    const Scene scene = (*(*(*book.drafts)[0].chapters)[0].scenes)[0];
    // The content is a delta of one insert that ends in a newline. The counts sent along are words
    // split at spaces, characters without that newline, and characters with it: "Every lamp in
    // Wrenfold went out at once." gives 8, 40 and 41.
    const Json delta = Json::array({Json{{"insert", (text + u'\n').toStdString()}}});
    ASSERT_TRUE(await(ProjectActions::saveSceneContent(ref().shared_from_this(), scene.id,
                                                       QString::fromUtf8(dumpJson(delta)), int(text.split(u' ').size()),
                                                       int(text.size()), int(text.size()) + 1)));
  }
};

TEST_F(AnalysisOverLocalServer, AnalysesTheChosenBookTheServerHoldsAndShowsTheReport) {
  const Project made = currentProject();
  NewBookRequest second;
  second.project = made;
  second.title = QStringLiteral("Lamps of Wrenfold");
  await(client().projects.createBook(second));
  // Read after the create, because `made` was fetched before the second book existed.
  const Project project = loadedProject();
  ASSERT_EQ(project.books->size(), 2u);
  const Book first = (*project.books)[0], other = (*project.books)[1];
  ASSERT_EQ(other.title, "Lamps of Wrenfold");
  // The two texts share no telling words: "harbour master" stands only in the first book,
  // "Wrenfold" only in the second. What the model is asked therefore shows which book the server
  // read.
  write(first, QStringLiteral("The harbour master counted the ferries twice."));
  write(other, QStringLiteral("Every lamp in Wrenfold went out at once."));

  open();
  ASSERT_TRUE(ready());
  ASSERT_NE(screen->bookBox(), nullptr) << screen->controlsMessage().toStdString();
  EXPECT_EQ(screen->bookBox()->count(), 2);
  EXPECT_EQ(screen->selectedBookId(), first.id);  // the first book, without a choice
  EXPECT_TRUE(shows("Pick a book and run an analysis"));

  model->reply = FakeLocalModel::completion(QStringLiteral(
      R"({"summary": "Strong bones.", "concerns": ["Sagging middle"], "sections": [{"title": "Structure", "assessment": "Three clean acts."}]})"));
  screen->analyzeButton()->click();
  // These three checks follow the click without pumping events: the running state has to be in
  // place when click() returns. Waiting here would race with the reply, which ends that state.
  EXPECT_TRUE(qvtest::shownTexts(screen->body()).contains("Reading your manuscript\u2026"));
  EXPECT_EQ(screen->analyzeButton()->text(), "Analyzing\u2026");
  EXPECT_FALSE(screen->bookBox()->isEnabled());
  // Waits for either outcome, so a failed run ends the wait at once and the next line can print
  // its error.
  ASSERT_TRUE(pumpUntil([&] { return screen->report().has_value() || screen->error().has_value(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  ASSERT_EQ(chatCalls().size(), 1u);
  QString asked = qvtest::lastUserMessage(chatCalls().back());
  EXPECT_TRUE(asked.contains(QStringLiteral("The harbour master counted the ferries twice."))) << asked.toStdString();
  EXPECT_TRUE(asked.contains(first.title)) << asked.toStdString();
  // The word is in the other book's title as well as in its text, so one check rules out both.
  EXPECT_FALSE(asked.contains(QStringLiteral("Wrenfold"))) << asked.toStdString();
  EXPECT_TRUE(shows("Strong bones."));
  EXPECT_TRUE(shows("STRUCTURE"));
  EXPECT_TRUE(shows("CONCERNS"));
  // The reply names no strengths, so that heading must be left out. No wait is needed, as the
  // checks above have already seen the report on show.
  EXPECT_FALSE(qvtest::shownTexts(screen->body()).contains("STRENGTHS"));

  // A report belongs to the book it was made for, so choosing another one drops it at once and
  // brings the starting prompt back.
  screen->chooseBook(other.id);
  EXPECT_FALSE(screen->report());
  EXPECT_TRUE(shows("Pick a book and run an analysis"));
  model->reply = FakeLocalModel::completion(QStringLiteral(R"({"summary": "A dark town, well lit."})"));
  screen->analyzeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return screen->report().has_value() || screen->error().has_value(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  ASSERT_EQ(chatCalls().size(), 2u);
  asked = qvtest::lastUserMessage(chatCalls().back());
  EXPECT_TRUE(asked.contains(QStringLiteral("Every lamp in Wrenfold went out at once."))) << asked.toStdString();
  EXPECT_FALSE(asked.contains(QStringLiteral("harbour master"))) << asked.toStdString();

  // The model server goes away: the error is shown and "Analyze" tries again.
  stop();
  screen->analyzeButton()->click();
  // Waits for the error alone: a report from the second run was already there before this click,
  // so finding one would prove nothing.
  ASSERT_TRUE(pumpUntil([&] { return screen->error().has_value(); }));
  EXPECT_TRUE(shows(*screen->error()));
  EXPECT_TRUE(screen->analyzeButton()->isEnabled());
}

TEST_F(AnalysisOverLocalServer, WithoutBooksOnlyAsksForOne) {
  NewProjectRequest request;
  request.authorProfile = author->profile;
  request.name = QStringLiteral("Empty Quay");
  request.type = ProjectType::fiction;
  const Project made = await(client().projects.createProject(request));
  // The project is made through the client and gets no book here. It has to be the current one
  // before open(), since the screen works on the current project.
  await(client().projects.setAuthorCurrentProject(author->profile, made.id));
  open();
  ASSERT_TRUE(ready());
  EXPECT_EQ(screen->controlsMessage(), "Create a book in your current project to analyze it.");
  EXPECT_FALSE(screen->analyzeButton());
  EXPECT_TRUE(chatCalls().empty());
}

// The same over the double in front of the server, which fails what a test scripts.
class AnalysisWithFaults : public AnalysisOverLocalServer {
 protected:
  // The flag is set first so that it already holds when the base SetUp brings the server up.
  // currentProject() is called for its effect; the project written to is the loaded one, whose
  // books and scenes write() needs.
  void SetUp() override {
    withFaults = true;
    AnalysisOverLocalServer::SetUp();
    currentProject();
    const Project project = loadedProject();
    write(project.books->front(), QStringLiteral("The harbour master counted the ferries twice."));
  }
};

// A report with nothing in it, as the server sends when its model's parts gave nothing to join.
TEST_F(AnalysisWithFaults, AnEmptyReportIsStillAReport) {
  open();
  ASSERT_TRUE(ready());
  // An object without fields still gives a report, which is not the same as having none: the
  // starting prompt must not return, or the run would look as if it had never happened.
  model->reply = FakeLocalModel::completion(QStringLiteral("{}"));
  screen->analyzeButton()->click();
  ASSERT_TRUE(pumpUntil([&] { return screen->report().has_value() || screen->error().has_value(); }));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  EXPECT_FALSE(qvtest::shownTexts(screen->body()).contains("Pick a book and run an analysis"));
}

TEST_F(AnalysisWithFaults, SaysWhenTheBooksCannotBeLoaded) {
  // Queued before open(), since the screen asks for its books on opening. ready() then ends
  // through the message, not the button.
  faults().expect("projects", "getBooksForProject", Reply::statusOnly(500));
  open();
  ASSERT_TRUE(ready());
  EXPECT_TRUE(screen->controlsMessage().startsWith("Could not load books: ")) << screen->controlsMessage().toStdString();
}

// The model answers once the screen is gone.
TEST_F(AnalysisWithFaults, DropsAReplyThatArrivesAfterItClosed) {
  open();
  ASSERT_TRUE(ready());
  model->hold = true;
  screen->analyzeButton()->click();
  // Only a held call proves that the request is under way when the screen is deleted. Deleting
  // earlier could test a screen whose request never reached the model.
  ASSERT_TRUE(pumpUntil([&] { return model->heldCount() == 1; }));
  delete screen;
  screen = nullptr;
  // The answer is set before release(), so the held call gets this one. The pointer was cleared
  // after the delete so that nothing later can use the dead screen.
  model->reply = FakeLocalModel::completion(QStringLiteral(R"({"summary": "late"})"));
  model->release();
  ASSERT_TRUE(pumpUntil([&] { return sent("manuscriptAnalysis", "analyzeBook") == 1; }));
  ASSERT_TRUE(qvtest::callsAnswered(client())) << "the late reply arrived";  // nothing to touch: no crash
}

}  // namespace
}  // namespace qv::test

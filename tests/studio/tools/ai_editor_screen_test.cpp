// The AI editor: what it sends on both roads, how it reads the reply, its filters and its edits of
// the excerpt, and the texts of its output pane. The server's road runs over the local server; the
// double (ToolScreenFixture) serves faults only: a slow reply, and a reply the local server never sends.

#include "studio/tools/ai_editor_screen.h"

#include "studio/settings_controls/tool_platform_dropdown.h"
#include "studio/theme/theme.h"
#include "tests/studio/tools/tools_fixture.h"
#include "tests/studio/tools/tools_over_local_server.h"

#include <nlohmann/json.hpp>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeLocalModel;
using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

// Wraps the object as a JSON string instead of parsing it: the double's reply is a quoted text
// that itself holds JSON, so it is decoded twice on the way to the suggestions.
QByteArray jsonText(const QByteArray& object) { return dumpJson(Json(object.toStdString())); }

// Two pacing entries and one style entry, the source of the counts in the filter chips. Severity
// and explanation are missing from some entries on purpose of coverage: a reply may leave them
// out.
const QByteArray kThreeSuggestions = R"({"summary": "Tight, but the middle drags.", "suggestions": [
  {"type": "pacing", "original": "walked slowly", "suggested": "trudged", "severity": "moderate"},
  {"type": "style", "original": "very dark", "suggested": "pitch-dark", "explanation": "Sharper."},
  {"type": "pacing", "original": "and then", "suggested": "then"}]})";

// The screen is a child of the fixture's window, which deletes it. A test that deletes it earlier
// must also clear the pointer.
struct EditorFixture : qvtest::ToolScreenFixture {
  AiEditorScreen* screen = nullptr;
  EditorFixture() {
    screen = new AiEditorScreen(state::SharedRef(ref()), [] {}, &window);
    screen->resize(window.size());
    screen->show();
  }
  // True means only that loading ended, and a failed analysis ends it too, so callers look at
  // error() or the results themselves.
  bool analyzed(const QString& excerpt) {
    screen->excerptField()->setPlainText(excerpt);
    screen->_analyze();
    return pumpUntil([&] { return !screen->isLoading(); });
  }
};

TEST(AiEditorScreen, CountsWordsAndLabelsTypes) {
  // The no-break space, the em space and U+FEFF all part words, although Unicode does not class
  // the last as white space: x, U+FEFF, y counts as 2.
  const struct {
    const char* text;
    int words;
  } counts[] = {{"", 0}, {"   \n ", 0}, {"one  two\nthree", 3}, {"a\u00A0b\u2003c", 3}, {"x\uFEFFy", 2}};
  for (const auto& c : counts) EXPECT_EQ(AiEditorScreen::_wordCount(QString::fromUtf8(c.text)), c.words) << c.text;
  // show_vs_tell has a label with a small "vs"; the other two just get their first letter raised,
  // so worldBuilding is not split into words.
  EXPECT_EQ(AiEditorScreen::_typeLabel("show_vs_tell"), "Show vs Tell");
  EXPECT_EQ(AiEditorScreen::_typeLabel("grammar"), "Grammar");
  EXPECT_EQ(AiEditorScreen::_typeLabel("worldBuilding"), "WorldBuilding");
  EXPECT_EQ(AiEditorScreen::typeColor(Theme::classic(), "pacing"), QColor::fromRgba(0xFFB88A3Bu));
  // An unknown type and an unknown severity fall back to the same grey instead of failing, since
  // both names come from a model's reply.
  EXPECT_EQ(AiEditorScreen::typeColor(Theme::classic(), "unknown"), QColor::fromRgba(0xFF9698B4u));
  EXPECT_EQ(AiEditorScreen::severityColor("significant"), QColor::fromRgba(0xFF8A4A4Au));
  EXPECT_EQ(AiEditorScreen::severityColor("odd"), QColor::fromRgba(0xFF9698B4u));
  EXPECT_EQ(AiEditorScreen::statsSubtitle(std::nullopt), "Instant on-device style stats.");
  // Digits alone give the same line as no stats at all. In the filled case below, the average of
  // 13.6 is shown rounded, as 14.
  EXPECT_EQ(AiEditorScreen::statsSubtitle(TextStats::analyze("123")), "Instant on-device style stats.");
  TextStats s;
  s.wordCount = 250;
  s.avgSentenceLength = 13.6;
  s.readingEase = 64;
  EXPECT_EQ(AiEditorScreen::statsSubtitle(s), "Plain readability \u00B7 250 words \u00B7 avg 14 words/sentence");
}

TEST(AiEditorScreen, ReadsTheReplyStrictlyAndKeepsOnlyUsableSuggestions) {
  // Where fails is set, the last two columns are not looked at. Absent and null fields count as
  // not given, but a field of the wrong JSON type throws and the whole reply is lost, as with the
  // severity of 2. Entries that cannot be used are dropped one by one: of the four in the fourth
  // row, the empty original, the missing suggestion and the bare 3 go, and the one with a null
  // type stays.
  const struct {
    const char* reply;
    bool fails;
    std::optional<QString> summary;
    int kept;
  } cases[] = {
      {R"({"summary": "Fine.", "suggestions": []})", false, "Fine.", 0},
      {R"({"suggestions": [{"original": "a", "suggested": "b"}]})", false, std::nullopt, 1},
      {R"({"summary": null, "suggestions": null})", false, std::nullopt, 0},
      {R"({"suggestions": [{"original": "", "suggested": "b"}, {"original": "a"}, 3, {"original": "a", "suggested": "b", "type": null}]})", false, std::nullopt, 1},
      {R"({"summary": 3})", true, std::nullopt, 0},
      {R"({"suggestions": {}})", true, std::nullopt, 0},
      {R"({"suggestions": [{"original": "a", "suggested": "b", "severity": 2}]})", true, std::nullopt, 0},
      {R"(["not", "an object"])", true, std::nullopt, 0},
      {R"({not json})", true, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    if (c.fails) {
      EXPECT_ANY_THROW(AiEditorScreen::parseReply(c.reply)) << c.reply;
      continue;
    }
    const auto [summary, kept] = AiEditorScreen::parseReply(c.reply);
    EXPECT_EQ(summary, c.summary) << c.reply;
    EXPECT_EQ(int(kept.size()), c.kept) << c.reply;
  }
  const auto [_, defaults] = AiEditorScreen::parseReply(R"({"suggestions": [{"original": "a", "suggested": "b"}]})");
  // An entry that names neither type nor severity is filed under these two, so filters and colours
  // have a value to work with.
  EXPECT_EQ(defaults[0].type, "style");
  EXPECT_EQ(defaults[0].severity, "minor");
}

// The server's road: the local server asks its own model and hands back what the screen shows.
class AiEditorOverLocalServer : public qvtest::ToolsOverLocalServer {
 protected:
  AiEditorScreen* screen = nullptr;
  // The base class has to run first: the window and the ref handed to the screen are used right
  // after it.
  void SetUp() override {
    ToolsOverLocalServer::SetUp();
    screen = new AiEditorScreen(state::SharedRef(ref()), [] {}, window.get());
    screen->resize(window->size());
    screen->show();
  }
  // The model's answer as a completion, the excerpt typed, and Analyze pressed.
  bool analyzed(const QByteArray& modelAnswer, const QString& excerpt) {
    // The answer has to be in place before the click that leads to the request. The field is
    // cleared because keyClicks adds to what is already there.
    model->reply = FakeLocalModel::completion(QString::fromUtf8(modelAnswer));
    screen->excerptField()->clear();
    QTest::keyClicks(screen->excerptField(), excerpt);
    screen->analyzeButton()->click();
    return pumpUntil([&] { return !screen->isLoading(); });
  }
  // Empty when the model was not asked, so a test fails on a comparison instead of reading the
  // back of an empty list.
  QString lastPrompt() const { return chatCalls().empty() ? QString() : qvtest::lastUserMessage(chatCalls().back()); }
};

TEST_F(AiEditorOverLocalServer, SendsTheFocusAreasInTheOrderChosenAndTheTrimmedExcerpt) {
  EXPECT_EQ(screen->focusAreas(), (QStringList{"Clarity", "Pacing", "Style"}));
  // Switching Pacing off and Grammar on turns Clarity, Pacing, Style into Clarity, Style, Grammar:
  // a newly chosen area goes to the end.
  screen->toggleFocusArea("Pacing");
  screen->toggleFocusArea("Grammar");
  QTest::keyClicks(screen->genreField(), QStringLiteral("  harbour noir "));
  ASSERT_TRUE(analyzed(kThreeSuggestions, QStringLiteral("  She walked slowly into the very dark hall and then stopped.  ")));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  ASSERT_EQ(chatCalls().size(), 1u);
  const QString prompt = lastPrompt();
  EXPECT_TRUE(prompt.startsWith(QStringLiteral("Genre and style: harbour noir\nFocus on: Clarity, Style, Grammar\n")))
      << prompt.toStdString();
  EXPECT_TRUE(prompt.endsWith(QStringLiteral("Excerpt:\nShe walked slowly into the very dark hall and then stopped.")))
      << prompt.toStdString();
  EXPECT_EQ(screen->resultsTitle(), "3 Suggestions");

  // No area chosen: the model is asked about everything.
  for (const QString& area : screen->focusAreas()) screen->toggleFocusArea(area);
  // Without a genre its line is left out of the prompt, which then begins with the focus.
  screen->genreField()->clear();
  ASSERT_TRUE(analyzed(R"({"summary": "ok"})", QStringLiteral("Quiet.")));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  ASSERT_EQ(chatCalls().size(), 2u);
  EXPECT_TRUE(lastPrompt().startsWith(QStringLiteral("Focus on: all aspects of the writing\n"))) << lastPrompt().toStdString();
  EXPECT_EQ(screen->summary(), std::optional<QString>("ok"));
  // A summary alone is enough for the suggestions title, even with a count of 0.
  EXPECT_EQ(screen->resultsTitle(), "0 Suggestions");
}

TEST_F(AiEditorOverLocalServer, FiltersByTypeAndAppliesEditsToTheCurrentExcerpt) {
  // The model also quotes a passage the excerpt does not hold: the server leaves it out, as it could
  // never be applied.
  QByteArray answer = kThreeSuggestions;
  // Puts a fourth suggestion in front of the last one. QByteArray::replace leaves the text as it
  // was when it finds no match, hence the check that follows.
  answer.replace("{\"type\": \"pacing\", \"original\": \"and then\"",
                 "{\"type\": \"clarity\", \"original\": \"the lighthouse\", \"suggested\": \"the beacon\"},\n"
                 "  {\"type\": \"pacing\", \"original\": \"and then\"");
  ASSERT_TRUE(answer.contains("the lighthouse"));
  ASSERT_TRUE(analyzed(answer, QStringLiteral("She walked slowly. It was very dark and then very dark again. She walked slowly.")));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  // Three of the model's four suggestions arrive, so index 2 below is the "and then" entry.
  EXPECT_EQ(screen->resultsTitle(), "3 Suggestions");
  EXPECT_EQ(screen->resultsSubtitle(), "Tight, but the middle drags.");
  EXPECT_EQ(screen->filterChips(), (QStringList{"All 3", "Pacing 2", "Style 1"}));
  screen->setFilter(QStringLiteral("pacing"));
  EXPECT_EQ(screen->_visibleSuggestions().size(), 2u);
  // The filter narrows what is visible to 2, while this label goes on counting the open
  // suggestions of every type.
  EXPECT_EQ(screen->applyAllLabel(), std::optional<QString>("Apply All (3)"));

  screen->_applySuggestion(0);  // only the first occurrence
  EXPECT_EQ(screen->excerptField()->toPlainText(),
            "She trudged. It was very dark and then very dark again. She walked slowly.");
  EXPECT_TRUE(screen->suggestions()[0].applied);
  // The author rewrites the text so that one original is gone: applying it does nothing.
  screen->excerptField()->setPlainText(QStringLiteral("She trudged. It was black and then black again."));
  // The index counts in the full list, not in the filtered one. Entry 1 is "very dark", which the
  // text no longer holds; the second visible pacing entry, "and then", is still there and would
  // have been replaced.
  screen->_applySuggestion(1);
  EXPECT_EQ(screen->excerptField()->toPlainText(), "She trudged. It was black and then black again.");
  EXPECT_FALSE(screen->suggestions()[1].applied);
  EXPECT_EQ(screen->applyAllLabel(), std::optional<QString>("Apply All (2)"));
  // Entry 1 finds no match again and stays open, so the label goes from 2 to 1 and does not
  // disappear.
  screen->_applyAll();  // of every type, whatever the filter
  EXPECT_EQ(screen->excerptField()->toPlainText(), "She trudged. It was black then black again.");
  EXPECT_TRUE(screen->suggestions()[2].applied);
  EXPECT_FALSE(screen->suggestions()[1].applied);
  EXPECT_EQ(screen->applyAllLabel(), std::optional<QString>("Apply All (1)"));
}

TEST_F(AiEditorOverLocalServer, ShowsASummaryWithoutSuggestionsAndAQuickCheckWithoutWords) {
  ASSERT_TRUE(analyzed(R"({"summary": "Clean prose.", "suggestions": []})", QStringLiteral("The tide turned. Gulls wheeled.")));
  ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
  EXPECT_EQ(screen->resultsTitle(), "0 Suggestions");
  // With no suggestions there is nothing to apply or to filter, so both the label and the chips
  // are absent. The style report is still shown beside the summary.
  EXPECT_FALSE(screen->applyAllLabel());
  EXPECT_TRUE(screen->filterChips().isEmpty());
  EXPECT_TRUE(screen->output()->findChild<QWidget*>(QStringLiteral("styleReportCard")));
  ASSERT_TRUE(pumpUntil([&] { return qvtest::shownTexts(screen->output()).contains("No suggestions for this filter."); }))
      << qvtest::shownTexts(screen->output()).join(u'|').toStdString();

  // A quick check replaces the results of the analysis before it: the title no longer counts
  // suggestions and the summary is gone from the subtitle.
  screen->excerptField()->setPlainText(QStringLiteral("123"));
  screen->quickCheckButton()->click();
  EXPECT_EQ(screen->resultsTitle(), "Style Report");
  EXPECT_EQ(screen->resultsSubtitle(), "Instant on-device style stats.");
  bool card = false;
  // findChildren also returns widgets that are hidden, so finding a card by name is not enough:
  // what counts is whether one is shown in the pane.
  for (QWidget* w : screen->output()->findChildren<QWidget*>(QStringLiteral("styleReportCard")))
    card = card || qvtest::ToolScreenFixture::shownTo(w, screen->output());
  EXPECT_FALSE(card);
  EXPECT_EQ(chatCalls().size(), 1u);  // the quick check asks nobody
}

// A reply the local server never sends (it drops an original the excerpt does not hold), which the screen
// still reads as the list it is.
TEST(AiEditorScreen, AppliesAllInListOrderOnTheTextEarlierEditsLeft) {
  EditorFixture f;
  f.server.expect("aiEditor", "analyzeText", Reply::json(jsonText(R"({"suggestions": [
    {"type": "clarity", "original": "the old boat", "suggested": "the skiff"},
    {"type": "clarity", "original": "skiff rocked", "suggested": "skiff pitched"}]})")));
  // Without a summary the title and subtitle come from the style stats, although the reply did
  // bring suggestions.
  ASSERT_TRUE(f.analyzed(QStringLiteral("At dusk the old boat rocked.")));
  EXPECT_EQ(f.screen->resultsTitle(), "Style Report");  // no summary
  EXPECT_TRUE(f.screen->resultsSubtitle().contains("readability"));
  // The text goes from "the old boat rocked" to "the skiff rocked" and then to "the skiff
  // pitched". Looking up both originals in the starting text would miss the second.
  f.screen->_applyAll();
  // The second original only exists once the first edit is made.
  EXPECT_EQ(f.screen->excerptField()->toPlainText(), "At dusk the skiff pitched.");
  EXPECT_TRUE(f.screen->suggestions()[1].applied);
  // No label remains once every suggestion is applied.
  EXPECT_FALSE(f.screen->applyAllLabel());
}

TEST(AiEditorScreen, OnALocalModelSendsTheEditorPromptAndReportsItsOwnFailures) {
  EditorFixture f;
  f.useLocalModel();
  // The JSON comes inside a Markdown code fence, which has to be taken off before the reply can be
  // parsed.
  f.local.reply = FakeLocalModel::completion(QStringLiteral("```json\n{\"summary\": \"Spare.\", \"suggestions\": []}\n```"));
  ASSERT_TRUE(f.analyzed(QStringLiteral("  The lamp guttered.  ")));
  EXPECT_EQ(f.screen->summary(), std::optional<QString>("Spare."));
  // On this road the request goes to the local model alone. The prompt is built by the screen's
  // side and words its focus line differently from the server's, but the excerpt is trimmed here
  // too.
  EXPECT_EQ(f.callsOf("aiEditor", "analyzeText"), 0);
  ASSERT_EQ(f.local.requests.size(), 1u);
  const Json body = parseJson(f.local.requests[0].body);
  EXPECT_EQ(body["max_tokens"], 4096);
  const QString prompt = QString::fromStdString(body["messages"][0]["content"].get<std::string>());
  EXPECT_TRUE(prompt.contains("Focus areas: Clarity, Pacing, Style\n")) << prompt.toStdString();
  EXPECT_TRUE(prompt.endsWith("Excerpt:\nThe lamp guttered."));

  // A completion that arrives intact but holds no JSON is reported as a format error, unlike the
  // HTTP failure below, whose message carries the status and the body.
  f.local.reply = FakeLocalModel::completion(QStringLiteral("I would rather not."));
  ASSERT_TRUE(f.analyzed(QStringLiteral("The lamp guttered.")));
  EXPECT_EQ(f.screen->error(), std::optional<QString>("Exception: Unexpected response format"));
  EXPECT_TRUE(f.shows(f.screen->output(), "Analysis failed"));
  EXPECT_TRUE(f.screen->stats());  // kept, behind the error

  f.local.status = 500;
  f.local.mimeType = "text/plain";
  f.local.reply = "model not loaded";
  ASSERT_TRUE(f.analyzed(QStringLiteral("The lamp guttered.")));
  EXPECT_EQ(f.screen->error(), std::optional<QString>("Exception: Local model error 500: model not loaded"));
}

TEST(AiEditorScreen, NamesOnlyThePlatformTheAuthorChose) {
  EditorFixture f;
  const QString wide = f.screen->emptyLine();
  EXPECT_EQ(wide, "The AI will review your excerpt and surface\nspecific, actionable improvements.");
  EXPECT_EQ(f.screen->loadingLine(), "Analyzing your text\u2026");
  f.setStatuses({qvtest::ToolScreenFixture::activeStatus(AiPlatform::googleGemini)});
  // The new status reaches the screen through the event loop, so the test waits for the line to
  // change before comparing it.
  ASSERT_TRUE(pumpUntil([&] { return f.screen->loadingLine() != "Analyzing your text\u2026"; }));
  const QString name = aiPlatformLabel(AiPlatform::googleGemini);
  EXPECT_EQ(f.screen->loadingLine(), name + " is analyzing your text.");
  EXPECT_EQ(f.screen->emptyLine(), name + " will review your excerpt and surface\nspecific, actionable improvements.");
  // At a width of 500 the short hint takes over, and it names no platform.
  f.screen->resize(500, 700);
  EXPECT_EQ(f.screen->emptyLine(), "Paste text above and tap Analyze.");

  // The loading pane while a slow reply is on its way, and the reply after the screen closed.
  Reply slow = Reply::json(jsonText(R"({"summary": "late"})"));
  // The delay keeps the reply away long enough for the loading pane to be checked.
  slow.delayMs = 150;
  f.server.expect("aiEditor", "analyzeText", slow);
  f.screen->excerptField()->setPlainText(QStringLiteral("Words here."));
  // Called directly, because analyzed() would wait until loading was over.
  f.screen->_analyze();
  EXPECT_TRUE(f.shows(f.screen->output(), "Reading your excerpt..."));
  EXPECT_EQ(f.screen->analyzeButton()->text(), "Analyzing...");
  EXPECT_FALSE(f.screen->quickCheckButton()->isEnabled());
  // The request has to reach the server before the screen is deleted; otherwise the test would not
  // cover a call that is already being worked on.
  ASSERT_TRUE(pumpUntil([&] { return f.callsOf("aiEditor", "analyzeText") == 1; }));
  // Closed while the server works on it: the call is dropped, and its answer, when it comes, is not read.
  delete f.screen;
  f.screen = nullptr;
  // Pumps events until the call is settled, with the client still alive, so that anything the late
  // answer set off in the deleted screen would happen within this test.
  ASSERT_TRUE(qvtest::callsAnswered(f.client)) << "the call is still on its way";
  EXPECT_EQ(f.callsOf("aiEditor", "analyzeText"), 1);
}

}  // namespace
}  // namespace qv::test

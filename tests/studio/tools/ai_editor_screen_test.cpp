// The AI editor: what it sends on both roads, how it reads the reply, its filters and its edits of
// the excerpt, and the texts of its output pane.

#include "studio/tools/ai_editor_screen.h"

#include "studio/settings_controls/tool_platform_dropdown.h"
#include "studio/theme/theme.h"
#include "tests/studio/tools/tools_fixture.h"

#include <nlohmann/json.hpp>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::FakeLocalModel;
using qvtest::FakeServer;
using qvtest::pumpUntil;
using Reply = FakeServer::Reply;

QByteArray jsonText(const QByteArray& object) { return dumpJson(Json(object.toStdString())); }

const QByteArray kThreeSuggestions = R"({"summary": "Tight, but the middle drags.", "suggestions": [
  {"type": "pacing", "original": "walked slowly", "suggested": "trudged", "severity": "moderate"},
  {"type": "style", "original": "very dark", "suggested": "pitch-dark", "explanation": "Sharper."},
  {"type": "pacing", "original": "and then", "suggested": "then"}]})";

struct EditorFixture : qvtest::ToolScreenFixture {
  AiEditorScreen* screen = nullptr;
  EditorFixture() {
    screen = new AiEditorScreen(state::SharedRef(ref()), [] {}, &window);
    screen->resize(window.size());
    screen->show();
  }
  bool analyzed(const QString& excerpt) {
    screen->excerptField()->setPlainText(excerpt);
    screen->_analyze();
    return pumpUntil([&] { return !screen->isLoading(); });
  }
};

TEST(AiEditorScreen, CountsWordsAndLabelsTypes) {
  const struct {
    const char* text;
    int words;
  } counts[] = {{"", 0}, {"   \n ", 0}, {"one  two\nthree", 3}, {"a\u00A0b\u2003c", 3}, {"x\uFEFFy", 2}};
  for (const auto& c : counts) EXPECT_EQ(AiEditorScreen::_wordCount(QString::fromUtf8(c.text)), c.words) << c.text;
  EXPECT_EQ(AiEditorScreen::_typeLabel("show_vs_tell"), "Show vs Tell");
  EXPECT_EQ(AiEditorScreen::_typeLabel("grammar"), "Grammar");
  EXPECT_EQ(AiEditorScreen::_typeLabel("worldBuilding"), "WorldBuilding");
  EXPECT_EQ(AiEditorScreen::typeColor(Theme::classic(), "pacing"), QColor::fromRgba(0xFFB88A3Bu));
  EXPECT_EQ(AiEditorScreen::typeColor(Theme::classic(), "unknown"), QColor::fromRgba(0xFF9698B4u));
  EXPECT_EQ(AiEditorScreen::severityColor("significant"), QColor::fromRgba(0xFF8A4A4Au));
  EXPECT_EQ(AiEditorScreen::severityColor("odd"), QColor::fromRgba(0xFF9698B4u));
  EXPECT_EQ(AiEditorScreen::statsSubtitle(std::nullopt), "Instant on-device style stats.");
  EXPECT_EQ(AiEditorScreen::statsSubtitle(TextStats::analyze("123")), "Instant on-device style stats.");
  TextStats s;
  s.wordCount = 250;
  s.avgSentenceLength = 13.6;
  s.readingEase = 64;
  EXPECT_EQ(AiEditorScreen::statsSubtitle(s), "Plain readability \u00B7 250 words \u00B7 avg 14 words/sentence");
}

TEST(AiEditorScreen, ReadsTheReplyStrictlyAndKeepsOnlyUsableSuggestions) {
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
  EXPECT_EQ(defaults[0].type, "style");
  EXPECT_EQ(defaults[0].severity, "minor");
}

TEST(AiEditorScreen, SendsTheFocusAreasInTheOrderChosenOnTheServerRoad) {
  EditorFixture f;
  EXPECT_EQ(f.screen->focusAreas(), (QStringList{"Clarity", "Pacing", "Style"}));
  f.screen->toggleFocusArea("Pacing");
  f.screen->toggleFocusArea("Grammar");
  f.screen->genreField()->setText(QStringLiteral("  harbour noir "));
  f.server.expect("aiEditor", "analyzeText", Reply::json(jsonText(kThreeSuggestions)));
  ASSERT_TRUE(f.analyzed(QStringLiteral("  She walked slowly into the very dark hall and then stopped.  ")));
  const Json sent = f.lastCall("aiEditor", "analyzeText");
  EXPECT_EQ(sent["text"], "She walked slowly into the very dark hall and then stopped.");
  EXPECT_EQ(sent["focusAreas"], Json::parse(R"(["Clarity", "Style", "Grammar"])"));
  EXPECT_EQ(sent["genreContext"], "harbour noir");
  EXPECT_TRUE(sent["platform"].is_null());
  EXPECT_TRUE(sent["sceneId"].is_null());

  for (const QString& area : f.screen->focusAreas()) f.screen->toggleFocusArea(area);
  f.server.expect("aiEditor", "analyzeText", Reply::json(jsonText(R"({"summary": "ok"})")));
  ASSERT_TRUE(f.analyzed(QStringLiteral("Quiet.")));
  EXPECT_EQ(f.lastCall("aiEditor", "analyzeText")["focusAreas"], Json::array());
}

TEST(AiEditorScreen, FiltersByTypeAndAppliesEditsToTheCurrentExcerpt) {
  EditorFixture f;
  f.server.expect("aiEditor", "analyzeText", Reply::json(jsonText(kThreeSuggestions)));
  ASSERT_TRUE(f.analyzed(QStringLiteral("She walked slowly. It was very dark and then very dark again. She walked slowly.")));
  EXPECT_EQ(f.screen->resultsTitle(), "3 Suggestions");
  EXPECT_EQ(f.screen->resultsSubtitle(), "Tight, but the middle drags.");
  EXPECT_EQ(f.screen->filterChips(), (QStringList{"All 3", "Pacing 2", "Style 1"}));
  f.screen->setFilter(QStringLiteral("pacing"));
  EXPECT_EQ(f.screen->_visibleSuggestions().size(), 2u);
  EXPECT_EQ(f.screen->applyAllLabel(), std::optional<QString>("Apply All (3)"));

  f.screen->_applySuggestion(0);  // only the first occurrence
  EXPECT_EQ(f.screen->excerptField()->toPlainText(),
            "She trudged. It was very dark and then very dark again. She walked slowly.");
  EXPECT_TRUE(f.screen->suggestions()[0].applied);
  // The author rewrites the text so that one original is gone: applying it does nothing.
  f.screen->excerptField()->setPlainText(QStringLiteral("She trudged. It was black and then black again."));
  f.screen->_applySuggestion(1);
  EXPECT_EQ(f.screen->excerptField()->toPlainText(), "She trudged. It was black and then black again.");
  EXPECT_FALSE(f.screen->suggestions()[1].applied);
  EXPECT_EQ(f.screen->applyAllLabel(), std::optional<QString>("Apply All (2)"));
  f.screen->_applyAll();  // of every type, whatever the filter
  EXPECT_EQ(f.screen->excerptField()->toPlainText(), "She trudged. It was black then black again.");
  EXPECT_TRUE(f.screen->suggestions()[2].applied);
  EXPECT_FALSE(f.screen->suggestions()[1].applied);
  EXPECT_EQ(f.screen->applyAllLabel(), std::optional<QString>("Apply All (1)"));
}

TEST(AiEditorScreen, AppliesAllInListOrderOnTheTextEarlierEditsLeft) {
  EditorFixture f;
  f.server.expect("aiEditor", "analyzeText", Reply::json(jsonText(R"({"suggestions": [
    {"type": "clarity", "original": "the old boat", "suggested": "the skiff"},
    {"type": "clarity", "original": "skiff rocked", "suggested": "skiff pitched"}]})")));
  ASSERT_TRUE(f.analyzed(QStringLiteral("At dusk the old boat rocked.")));
  EXPECT_EQ(f.screen->resultsTitle(), "Style Report");  // no summary
  EXPECT_TRUE(f.screen->resultsSubtitle().contains("readability"));
  f.screen->_applyAll();
  // The second original only exists once the first edit is made.
  EXPECT_EQ(f.screen->excerptField()->toPlainText(), "At dusk the skiff pitched.");
  EXPECT_TRUE(f.screen->suggestions()[1].applied);
  EXPECT_FALSE(f.screen->applyAllLabel());
}

TEST(AiEditorScreen, ShowsASummaryWithoutSuggestionsAndAQuickCheckWithoutWords) {
  EditorFixture f;
  f.server.expect("aiEditor", "analyzeText", Reply::json(jsonText(R"({"summary": "Clean prose.", "suggestions": []})")));
  ASSERT_TRUE(f.analyzed(QStringLiteral("The tide turned. Gulls wheeled.")));
  EXPECT_EQ(f.screen->resultsTitle(), "0 Suggestions");
  EXPECT_FALSE(f.screen->applyAllLabel());
  EXPECT_TRUE(f.screen->filterChips().isEmpty());
  EXPECT_TRUE(f.screen->output()->findChild<QWidget*>(QStringLiteral("styleReportCard")));
  EXPECT_TRUE(f.shows(f.screen->output(), "No suggestions for this filter."));

  f.screen->excerptField()->setPlainText(QStringLiteral("123"));
  f.screen->_quickStyleCheck();
  EXPECT_EQ(f.screen->resultsTitle(), "Style Report");
  EXPECT_EQ(f.screen->resultsSubtitle(), "Instant on-device style stats.");
  bool card = false;
  for (QWidget* w : f.screen->output()->findChildren<QWidget*>(QStringLiteral("styleReportCard")))
    card = card || f.shownTo(w, f.screen->output());
  EXPECT_FALSE(card);
  EXPECT_EQ(f.callsOf("aiEditor", "analyzeText"), 1);  // the quick check asks nobody
}

TEST(AiEditorScreen, OnALocalModelSendsTheEditorPromptAndReportsItsOwnFailures) {
  EditorFixture f;
  f.useLocalModel();
  f.local.reply = FakeLocalModel::completion(QStringLiteral("```json\n{\"summary\": \"Spare.\", \"suggestions\": []}\n```"));
  ASSERT_TRUE(f.analyzed(QStringLiteral("  The lamp guttered.  ")));
  EXPECT_EQ(f.screen->summary(), std::optional<QString>("Spare."));
  EXPECT_EQ(f.callsOf("aiEditor", "analyzeText"), 0);
  ASSERT_EQ(f.local.requests.size(), 1u);
  const Json body = parseJson(f.local.requests[0].body);
  EXPECT_EQ(body["max_tokens"], 4096);
  const QString prompt = QString::fromStdString(body["messages"][0]["content"].get<std::string>());
  EXPECT_TRUE(prompt.contains("Focus areas: Clarity, Pacing, Style\n")) << prompt.toStdString();
  EXPECT_TRUE(prompt.endsWith("Excerpt:\nThe lamp guttered."));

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
  ASSERT_TRUE(pumpUntil([&] { return f.screen->loadingLine() != "Analyzing your text\u2026"; }));
  const QString name = aiPlatformLabel(AiPlatform::googleGemini);
  EXPECT_EQ(f.screen->loadingLine(), name + " is analyzing your text.");
  EXPECT_EQ(f.screen->emptyLine(), name + " will review your excerpt and surface\nspecific, actionable improvements.");
  f.screen->resize(500, 700);
  EXPECT_EQ(f.screen->emptyLine(), "Paste text above and tap Analyze.");

  // The loading pane while a slow reply is on its way, and the reply after the screen closed.
  Reply slow = Reply::json(jsonText(R"({"summary": "late"})"));
  slow.delayMs = 150;
  f.server.expect("aiEditor", "analyzeText", slow);
  f.screen->excerptField()->setPlainText(QStringLiteral("Words here."));
  f.screen->_analyze();
  EXPECT_TRUE(f.shows(f.screen->output(), "Reading your excerpt..."));
  EXPECT_EQ(f.screen->analyzeButton()->text(), "Analyzing...");
  EXPECT_FALSE(f.screen->quickCheckButton()->isEnabled());
  ASSERT_TRUE(pumpUntil([&] { return f.callsOf("aiEditor", "analyzeText") == 1; }));
  // Closed while the server works on it: the call is dropped, and its answer, when it comes, is not read.
  delete f.screen;
  f.screen = nullptr;
  ASSERT_TRUE(qvtest::callsAnswered(f.client)) << "the call is still on its way";
  EXPECT_EQ(f.callsOf("aiEditor", "analyzeText"), 1);
}

}  // namespace
}  // namespace qv::test

// A whole book's critique: the book read in order, cut into parts that fit the model's context, each
// part asked for, the critiques merged into the one report the studio reads, and answers that are not
// reports handled without losing what the model said.

#include "tests/server/server_fixture.h"
#include "tests/support/server_double/fake_server.h"

#include "server/local/ai_relay.h"
#include "server/local/manuscript_analysis.h"

#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/definitions/new_scene_request.h"
#include "client/protocol/definitions/user_api_key_status.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/json/json.h"
#include "platform/richtext/document_text.h"

#include <QRegularExpression>

namespace qvtest {
namespace {

using namespace qv;
using namespace std::chrono_literals;

// The model server sits in a base class of its own so that fixtures can list it before
// LocalServerTest. Bases are built in the order listed, so the server is already there when its
// address goes into the options; as an ordinary member of the fixture it would be built too late.
struct CritiqueModel {
  FakeServer model;
};

// The context size sets how many words a part may hold, so a fixture chooses its number of parts
// through it: 8192 tokens give 4,992 words and 2048 give 384.
server::LocalServerOptions critiqueOptions(const QUrl& model, int contextTokens = 8192) {
  auto options = memoryServerOptions();
  options.ai.endpoint = model.resolved(QUrl(QStringLiteral("v1")));
  options.ai.model = QStringLiteral("story-small");
  options.ai.contextTokens = contextTokens;
  return options;
}

// Wraps the text as a chat completion: the reader finds it under the first choice's message.
// Dumping the JSON escapes quotes and line breaks, so content may itself be a JSON text.
FakeServer::Reply modelWrites(const QString& content) {
  Json body = Json::object();
  body["choices"] = Json::array({Json::object({{"message", Json::object({{"role", "assistant"}, {"content", content.toStdString()}})}})});
  return FakeServer::Reply::json(dumpJson(body));
}

// In a repeated request the last message is the complaint about the answer, not the part's text,
// and the handlers below tell the two apart by that.
QString lastUserText(const FakeServer::Call& call) {
  return QString::fromStdString(parseJson(call.raw)["messages"].back()["content"].get<std::string>());
}

// Gives the message of a failed call, or "(answered)" when it succeeded, so a test can compare
// either outcome as text. Only RemoteCallException is caught; anything else still fails the test.
template <class Task>
QString analysisFailure(Task task) {
  try {
    await(std::move(task));
  } catch (const RemoteCallException& e) {
    return e.message();
  }
  return QStringLiteral("(answered)");
}

// A paragraph of `words` words whose first word names it ("P0007").
QString paragraph(int number, int words) {
  // Padding to four digits matches the marker paragraphsIn() looks for, which holds up to number
  // 9999.
  QStringList out{QStringLiteral("P%1").arg(number, 4, 10, QLatin1Char('0'))};
  // Starts at 1 because the name is itself a word: paragraph(7, 4) gives "P0007 tide gull tide".
  for (int i = 1; i < words; ++i) out << (i % 2 ? QStringLiteral("tide") : QStringLiteral("gull"));
  return out.join(u' ');
}

// The content is a list with one insert operation, in which each paragraph, the last included,
// ends with a line break.
QString sceneContent(const QStringList& paragraphs) {
  Json ops = Json::array({Json::object({{"insert", (paragraphs.join(u'\n') + u'\n').toStdString()}})});
  return QString::fromUtf8(dumpJson(ops));
}

class BookCritique : public CritiqueModel, public LocalServerTest {
 protected:
  explicit BookCritique(int contextTokens = 8192) : LocalServerTest(critiqueOptions(model.apiUrl(), contextTokens)) {}

  // The author's book with `scenes` scenes of `paragraphs` paragraphs of `words` words each, numbered
  // from 1 in reading order.
  Uuid bookOf(StudioSession& s, int scenes, int paragraphs, int words) {
    const Project project = projectWithBook(s);
    const Book& book = project.books->front();
    const Chapter& chapter = book.drafts->front().chapters->front();
    // The new chapter already has a scene, so it takes the first place and the loop adds one fewer
    // than asked for.
    std::vector<Uuid> ids{chapter.scenes->front().id};
    for (int i = 1; i < scenes; ++i) {
      NewSceneRequest scene;
      scene.chapterId = chapter.id;
      scene.name = QStringLiteral("Scene %1").arg(i + 1);
      ids.push_back(await(s.client->projects.createScene(scene))->id);
    }
    // The count runs on across scenes: with 100 paragraphs a scene, the second scene opens at
    // P0101. That lets a test check the reading order of the whole book from the numbers alone.
    int number = 0;
    for (const Uuid& id : ids) {
      QStringList text;
      for (int p = 0; p < paragraphs; ++p) text << paragraph(++number, words);
      await(s.client->projects.saveSceneContent(id, sceneContent(text), paragraphs * words, 0, 0));
    }
    return book.id;
  }
};

// The paragraph numbers a part holds, in order.
std::vector<int> paragraphsIn(const QString& text) {
  static const QRegularExpression marker(QStringLiteral("\\bP(\\d{4})\\b"));
  std::vector<int> out;
  for (auto it = marker.globalMatch(text); it.hasNext();) out.push_back(it.next().captured(1).toInt());
  return out;
}

TEST_F(BookCritique, ABookOfTwoHundredThousandWordsIsReadInPartsThatFitAndMergedIntoOneReport) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // 20 scenes of 100 paragraphs of 100 words.
  const Uuid book = bookOf(*ada, 20, 100, 100);
  static const QRegularExpression partOf(QStringLiteral("This is part (\\d+) of (\\d+) of the book"));
  model.handle(QStringLiteral("v1/chat/completions"), QString(), [](const FakeServer::Call& call) {
    const QString asked = lastUserText(call);
    // Parts and merges arrive at the same address, so the heading before the critiques tells them
    // apart. The 11 below is the length of that heading with its line break; what follows must be
    // pure JSON.
    if (asked.contains(QStringLiteral("Critiques:\n"))) {
      const Json critiques = parseJson(asked.mid(asked.indexOf(QStringLiteral("Critiques:\n")) + 11).toUtf8());
      Json report = Json::object();
      report["summary"] = "A patient harbour saga (" + std::to_string(critiques.size()) + " parts read).";
      // Taking the first and the last critique's strength lets the final report show that the
      // critiques came in order. The concerns are left out on purpose, to see them filled in as an
      // empty list.
      report["strengths"] = Json::array({critiques.front()["strengths"][0], critiques.back()["strengths"][0]});
      report["sections"] = Json::array({Json::object({{"title", "Pacing"}, {"assessment", "Even throughout."}})});
      report["nextSteps"] = Json::array({"Tighten the middle."});
      return modelWrites(QString::fromUtf8(dumpJson(report)));
    }
    const auto match = partOf.match(asked);
    const auto first = paragraphsIn(asked.mid(asked.indexOf(QStringLiteral("Text:\n")))).front();
    // The prose before the object and the null list are there to be tolerated: the merge must
    // later see this critique without the prose and with an empty list of next steps.
    return modelWrites(QStringLiteral("Here is my critique:\n{\"summary\": \"Part %1 opens at P%2.\", \"strengths\": "
                                    "[\"Part %1 is vivid\"], \"concerns\": [], \"nextSteps\": null}")
                         .arg(match.captured(1))
                         .arg(first, 4, 10, QLatin1Char('0')));
  });

  const QString reply = await(ada->client->manuscriptAnalysis.analyzeBook(book, std::nullopt));

  const auto calls = model.callsOf(QStringLiteral("v1/chat/completions"), QString());
  ASSERT_GE(calls.size(), 2);
  // At 100 words a paragraph, 49 paragraphs make 4,900 words and a fiftieth would pass 4,992.
  // Forty parts hold 1,960 paragraphs and the remaining 40 make the forty-first.
  const int parts = int(calls.size()) - 1;  // the last call merges
  // 200,000 words in parts of at most 4,992 words (a context of 8,192 tokens less the answer and the
  // instructions), cut only at paragraph ends: 49 paragraphs a part.
  EXPECT_EQ(parts, 41);
  std::map<int, QString> byNumber;
  for (int i = 0; i < parts; ++i) {
    const QString asked = lastUserText(calls[i]);
    const auto match = partOf.match(asked);
    ASSERT_TRUE(match.hasMatch()) << i;
    // One after the other, in reading order (a model server of the operator's takes one at a time).
    EXPECT_EQ(match.captured(1).toInt(), i + 1);
    EXPECT_EQ(match.captured(2).toInt(), parts);
    const QString text = asked.mid(asked.indexOf(QStringLiteral("Text:\n")) + 6);
    EXPECT_LE(countWords(text), server::ManuscriptAnalysis::wordsPerPart(8192)) << i;
    // emplace() reports false when the number is already in the map, so a part asked for twice is
    // caught here.
    EXPECT_TRUE(byNumber.emplace(match.captured(1).toInt(), text).second) << "part " << match.captured(1).toStdString();
    const Json sent = parseJson(calls[i].raw);
    EXPECT_EQ(sent["model"], "story-small");
    EXPECT_EQ(sent["max_tokens"], server::ManuscriptAnalysis::kReplyTokens);
  }
  ASSERT_EQ(byNumber.size(), std::size_t(parts));
  EXPECT_EQ(byNumber.begin()->first, 1);
  EXPECT_EQ(byNumber.rbegin()->first, parts);
  std::vector<int> read;
  for (const auto& [number, text] : byNumber) {
    const auto numbers = paragraphsIn(text);
    read.insert(read.end(), numbers.begin(), numbers.end());
  }
  // Every paragraph once, in the book's order.
  ASSERT_EQ(read.size(), 2000u);
  // An assertion rather than an expectation, so one lost paragraph does not report every later one
  // as well.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(read[std::size_t(i)], i + 1);

  // The merge read every part's critique, in order, as the reader took it from the model.
  const QString merge = lastUserText(calls.back());
  const Json critiques = parseJson(merge.mid(merge.indexOf(QStringLiteral("Critiques:\n")) + 11).toUtf8());
  ASSERT_EQ(critiques.size(), std::size_t(parts));
  EXPECT_EQ(critiques[0]["summary"], "Part 1 opens at P0001.");
  // Part 1 holds 49 paragraphs, so part 2 must open at the fiftieth.
  EXPECT_EQ(critiques[1]["summary"], "Part 2 opens at P0050.");
  // The model wrote null here; the merge is given an empty list in its place.
  EXPECT_EQ(critiques[0]["nextSteps"], Json::array());

  const Json report = parseJson(reply.toUtf8());
  EXPECT_EQ(report["summary"], "A patient harbour saga (41 parts read).");
  EXPECT_EQ(report["strengths"], Json::array({"Part 1 is vivid", "Part 41 is vivid"}));
  EXPECT_EQ(report["concerns"], Json::array());
  EXPECT_EQ(report["sections"][0]["title"], "Pacing");
  EXPECT_EQ(report["nextSteps"], Json::array({"Tighten the middle."}));
}

// A small context: parts of 384 words, and merges of a few critiques at a time.
class SmallContextCritique : public BookCritique {
 protected:
  // With 384 words a part, two paragraphs of 300 words cannot share one, so the tests below get
  // one part for each paragraph.
  SmallContextCritique() : BookCritique(2048) {}
};

TEST_F(SmallContextCritique, AnswersThatAreNoReportAreAskedAgainOnceThenKeptAsTheyAre) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // Two parts of 300 words each.
  const Uuid book = bookOf(*ada, 1, 2, 300);
  // The handler holds this by reference, so it must live until the analysis has been awaited.
  int asked = 0;
  model.handle(QStringLiteral("v1/chat/completions"), QString(), [&asked](const FakeServer::Call& call) {
    ++asked;
    const QString text = lastUserText(call);
    if (text.contains(QStringLiteral("Critiques:\n"))) return modelWrites(QStringLiteral("Both parts are strong."));
    if (text.contains(QStringLiteral("part 1 of 2"))) {
      return modelWrites(QStringLiteral(R"({"summary": "Opens well.", "strengths": ["Voice", "Setting"], "concerns": ["Slow"]})"));
    }
    // The second answer is still prose, with blanks around it. It is not asked for a third time:
    // trimmed, it becomes the summary of part 2.
    if (text.contains(QStringLiteral("That was not the JSON object asked for"))) {
      return modelWrites(QStringLiteral("  Still prose: the ending lands.  "));
    }
    // The summary is good but the list is a text, which makes the whole answer no report; "Ends
    // well." must not reach the result.
    return modelWrites(QStringLiteral(R"({"summary": "Ends well.", "strengths": "many"})"));
  });
  const Json report = parseJson(await(ada->client->manuscriptAnalysis.analyzeBook(book, std::nullopt)).toUtf8());
  // Part 1, part 2, part 2 again (its list was a text), then the merge, whose prose is no report: the
  // critiques are joined as they came.
  EXPECT_EQ(asked, 4);
  // These keep the message counts of the first request for part 2 and of its repeat.
  std::optional<std::size_t> second, again;
  for (const FakeServer::Call& call : model.callsOf(QStringLiteral("v1/chat/completions"), QString())) {
    const Json messages = parseJson(call.raw)["messages"];
    if (lastUserText(call).contains(QStringLiteral("part 2 of 2"))) second = messages.size();
    if (lastUserText(call).contains(QStringLiteral("That was not the JSON object asked for"))) {
      again = messages.size();
      // Asked again with the answer that missed.
      EXPECT_EQ(messages[messages.size() - 2]["content"], R"({"summary": "Ends well.", "strengths": "many"})");
    }
  }
  ASSERT_TRUE(second && again);
  // The repeat adds two messages to the conversation: the answer that missed and the complaint
  // about it.
  EXPECT_EQ(*again, *second + 2);
  // Joined without the model, the summaries are set apart by a blank line and the lists follow one
  // another; part 2 brings no list entries, so part 1's stand alone.
  EXPECT_EQ(report["summary"], "Opens well.\n\nStill prose: the ending lands.");
  EXPECT_EQ(report["strengths"], Json::array({"Voice", "Setting"}));
  EXPECT_EQ(report["concerns"], Json::array({"Slow"}));
}

TEST_F(SmallContextCritique, ManyCritiquesAreMergedAFewAtATimeUntilOneIsLeft) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // Forty parts of 300 words; each critique carries about 2,500 characters, so no merge reads them all.
  const Uuid book = bookOf(*ada, 4, 10, 300);
  // Holds the number of critiques in each merge, in the order the merges were asked for.
  std::vector<int> merged;
  model.handle(QStringLiteral("v1/chat/completions"), QString(), [&merged](const FakeServer::Call& call) {
    const QString text = lastUserText(call);
    if (text.contains(QStringLiteral("Critiques:\n"))) {
      const Json critiques = parseJson(text.mid(text.indexOf(QStringLiteral("Critiques:\n")) + 11).toUtf8());
      merged.push_back(int(critiques.size()));
      // A merged critique is far shorter than the ones it was made from, roughly 250 characters
      // against 2,500, so later rounds may take more than two at a time. The test therefore fixes
      // no count for them.
      return modelWrites(QStringLiteral(R"({"summary": "Merged %1.", "strengths": ["%2"]})")
                           .arg(critiques.size())
                           .arg(QString(250, u'm')));
    }
    QStringList strengths;
    // Eight entries of about 290 characters make up the bulk of a critique. The leading number
    // keeps them distinct, as equal entries of a list are dropped.
    for (int i = 0; i < 8; ++i) strengths << QStringLiteral("\"%1 %2\"").arg(i).arg(QString(290, u's'));
    return modelWrites(QStringLiteral(R"({"summary": "A part.", "strengths": [%1]})").arg(strengths.join(u',')));
  });
  const Json report = parseJson(await(ada->client->manuscriptAnalysis.analyzeBook(book, std::nullopt)).toUtf8());
  // The first round merges the forty critiques two by two, the next rounds what those made, down to one.
  ASSERT_GT(merged.size(), 21u);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(merged[i], 2) << i;
  // A merge of a single critique would spend a call on the model without bringing the end any
  // closer.
  for (const int n : merged) EXPECT_GE(n, 2);
  EXPECT_TRUE(jsonToQString(report["summary"].get<std::string>()).startsWith(QStringLiteral("Merged ")));
}

TEST_F(BookCritique, WhatCannotBeAnalyzedSaysWhyAndAsksNoModel) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  auto bo = signUp(QStringLiteral("bo@example.test"));
  const Uuid book = bookOf(*ada, 1, 3, 20);
  // The id is copied out before the temporary project goes away at the end of the statement.
  const Uuid empty = projectWithBook(*bo).books->front().id;
  EXPECT_EQ(analysisFailure(bo->client->manuscriptAnalysis.analyzeBook(empty, std::nullopt)),
            "Bad request: This book has no text to analyze yet");
  // Another author's book is not read.
  EXPECT_NE(analysisFailure(bo->client->manuscriptAnalysis.analyzeBook(book, std::nullopt)), "(answered)");
  // A freshly minted id belongs to no book. As for another author's book, the test asks for a
  // refusal but not for its wording.
  EXPECT_NE(analysisFailure(bo->client->manuscriptAnalysis.analyzeBook(Uuid::mint(), std::nullopt)), "(answered)");
  // This must be checked before the next call, which is meant to reach the model.
  EXPECT_TRUE(model.calls().isEmpty());
  model.handle(QStringLiteral("v1/chat/completions"), QString(),
               [](const FakeServer::Call&) { return FakeServer::Reply::statusOnly(500); });
  EXPECT_EQ(analysisFailure(ada->client->manuscriptAnalysis.analyzeBook(book, std::nullopt)),
            "Bad request: The AI server did not answer: HTTP 500");
}

TEST_F(SmallContextCritique, ACallTheStudioDropsStopsTheModelsWorkForIt) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // Five parts, asked for one after the other.
  const Uuid book = bookOf(*ada, 1, 5, 300);
  // A reply that never comes keeps the first part's request open, so the cancellation meets work
  // still under way.
  model.handle(QStringLiteral("v1/chat/completions"), QString(), [](const FakeServer::Call&) { return FakeServer::Reply::hanging(); });
  CallGroup group;
  // The optional lets the task be started inside the scope below and awaited after that scope has
  // ended.
  std::optional<QCoro::Task<QString>> analysis;
  {
    // The call belongs to the group because it starts while this scope is open; cancelling the
    // group later reaches it although the scope is gone.
    Client::CallScope scope(*ada->client, group);
    analysis.emplace(ada->client->manuscriptAnalysis.analyzeBook(book, std::nullopt));
  }
  ASSERT_TRUE(pumpUntil([&] { return model.calls().size() == 1; }));
  // Counted just before the cancellation, so connections closed earlier are not taken for the
  // dropped one.
  const int closedBefore = model.closedConnections();
  group.cancel();
  EXPECT_THROW(await(std::move(*analysis)), CallCancelledError);
  // The server sees the studio's connection close and drops its request to the model; the four parts
  // left are never asked for.
  ASSERT_TRUE(pumpUntil([&] { return model.closedConnections() > closedBefore; }));
  // Gives a request for the next part the chance to show up before the calls are counted.
  flushEvents();
  EXPECT_EQ(model.calls().size(), 1);
  // The group takes new calls again, and the server still answers the author.
  model.handle(QStringLiteral("v1/chat/completions"), QString(),
               [](const FakeServer::Call&) { return modelWrites(QStringLiteral(R"({"summary": "Fine."})")); });
  Client::CallScope scope(*ada->client, group);
  EXPECT_TRUE(await(ada->client->manuscriptAnalysis.analyzeBook(book, std::nullopt)).contains(QStringLiteral("Fine.")));
}

// The author's key of a hosted platform, reached at the stub: it takes a few parts at once.
server::LocalServerOptions hostedCritiqueOptions(const QUrl& model) {
  // The same small context as above, with the hosted platform set to the same stub under another
  // model name. That name in a request shows which of the two settings was used.
  auto options = critiqueOptions(model, 2048);
  options.ai.hostedPlatforms[QStringLiteral("openAi")] = {model.resolved(QUrl(QStringLiteral("v1"))), QStringLiteral("ledger-large")};
  return options;
}

class HostedCritique : public CritiqueModel, public LocalServerTest {
 protected:
  HostedCritique() : LocalServerTest(hostedCritiqueOptions(model.apiUrl())) {}
};

TEST_F(HostedCritique, OnAHostedPlatformAFewPartsGoAtOnceAndADroppedCallStopsThemAll) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // The answer for the model list is in place before the key is saved, because the save must
  // report the key as valid.
  model.handle(QStringLiteral("v1/models"), QString(), [](const FakeServer::Call&) { return FakeServer::Reply::json(R"({"data":[]})"); });
  ASSERT_EQ(await(ada->client->userApiKeys.saveKey(AiPlatform::openAi, QStringLiteral("hk-Brine-Ledger-7741-Osk"))).isValid, true);
  const Project project = projectWithBook(*ada, QStringLiteral("Tidewater"));
  const Book& bookRecord = project.books->front();
  QStringList text;
  // Each paragraph of 300 words fills a part of its own, so the five make two parts more than are
  // sent at once.
  for (int p = 1; p <= 5; ++p) text << paragraph(p, 300);
  await(ada->client->projects.saveSceneContent(bookRecord.drafts->front().chapters->front().scenes->front().id,
                                               sceneContent(text), 1500, 0, 0));
  model.handle(QStringLiteral("v1/chat/completions"), QString(), [](const FakeServer::Call&) { return FakeServer::Reply::hanging(); });
  CallGroup group;
  std::optional<QCoro::Task<QString>> analysis;
  {
    Client::CallScope scope(*ada->client, group);
    // Naming the platform picks the hosted settings and the author's key; the tests above pass no
    // platform and reach the server's own model.
    analysis.emplace(ada->client->manuscriptAnalysis.analyzeBook(bookRecord.id, AiPlatform::openAi));
  }
  // Nothing is answered, so the count stays where the limit on parallel requests holds it: three
  // are under way and two wait.
  ASSERT_TRUE(pumpUntil([&] { return model.callsOf(QStringLiteral("v1/chat/completions"), QString()).size() == 3; }));
  for (const FakeServer::Call& call : model.callsOf(QStringLiteral("v1/chat/completions"), QString())) {
    EXPECT_EQ(parseJson(call.raw)["model"], "ledger-large");
  }
  const int closedBefore = model.closedConnections();
  group.cancel();
  EXPECT_THROW(await(std::move(*analysis)), CallCancelledError);
  // All three open requests must be closed, not just one; on failure the number that did close is
  // printed.
  ASSERT_TRUE(pumpUntil([&] { return model.closedConnections() >= closedBefore + 3; }))
      << model.closedConnections() - closedBefore;
  flushEvents();
  // The two waiting parts must not move up into the places the dropped requests left free.
  EXPECT_EQ(model.callsOf(QStringLiteral("v1/chat/completions"), QString()).size(), 3);
}

// Runs on the fixture's default options, with no model endpoint set, so the refusal comes from the
// server itself.
class NoModelToCritique : public LocalServerTest {};

TEST_F(NoModelToCritique, ManuscriptAnalysisIsNotAvailableWithoutAModelServer) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  EXPECT_EQ(analysisFailure(ada->client->manuscriptAnalysis.analyzeBook(projectWithBook(*ada).books->front().id, std::nullopt)),
            "Bad request: Manuscript analysis is not available on this server");
}

// An answer counts as a report when an object can be cut out of the text around it, it holds
// something to report and its fields have the right kinds. A wrong kind spoils the whole answer: a
// number as summary is refused, while a number inside a list is taken as text.
TEST(ManuscriptAnalysisReport, ReadsTheReportOfAModelsAnswerWithinItsBounds) {
  struct Case {
    const char* name;
    QString answer;
    bool report;
  };
  const Case cases[] = {
      {"prose", QStringLiteral("A fine book."), false},
      {"an empty object", QStringLiteral("{}"), false},
      {"braces the wrong way", QStringLiteral("} nothing {"), false},
      {"broken JSON", QStringLiteral(R"({"summary": "Fine.", "strengths": [)"), false},
      {"a list that is a text", QStringLiteral(R"({"summary": "Fine.", "strengths": "many"})"), false},
      {"a summary that is a number", QStringLiteral(R"({"summary": 5, "strengths": ["Voice"]})"), false},
      {"a summary in prose and fences", QStringLiteral("Sure:\n```json\n{\"summary\": \"Fine.\"}\n```"), true},
      {"numbers and blanks in a list", QStringLiteral(R"({"concerns": [3, " ", null, "Slow", "slow"]})"), true},
      {"a section without an assessment", QStringLiteral(R"({"sections": [{"title": "Pacing"}]})"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(server::ManuscriptAnalysis::reportOf(c.answer).has_value(), c.report) << c.name;
  }
  const Json listed = *server::ManuscriptAnalysis::reportOf(QStringLiteral(R"({"concerns": [3, " ", null, "Slow", "slow"]})"));
  // The number becomes "3", the blank and the null are dropped, and "slow" repeats "Slow" but for
  // its case, so the first spelling stays.
  EXPECT_EQ(listed["concerns"], Json::array({"3", "Slow"}));
  // A missing summary is filled in as empty text, so readers of the report need not check for the
  // field.
  EXPECT_EQ(listed["summary"], "");

  // However long the model's answer, a report stays within its bounds.
  Json huge = Json::object();
  huge["summary"] = std::string(5000, 'a');
  huge["strengths"] = Json::array();
  // The number in front makes the fifty entries differ; as duplicates they would collapse into one
  // and never reach the limit.
  for (int i = 0; i < 50; ++i) huge["strengths"].push_back(std::to_string(i) + std::string(1000, 'b'));
  huge["sections"] = Json::array();
  // The sections are equal and have no title. They are still counted one by one, and each gets the
  // title "Notes"; a missing assessment, by contrast, makes the answer no report.
  for (int i = 0; i < 50; ++i) huge["sections"].push_back(Json::object({{"assessment", std::string(5000, 'c')}}));
  const Json bounded = *server::ManuscriptAnalysis::reportOf(QString::fromUtf8(dumpJson(huge)));
  EXPECT_EQ(jsonToQString(bounded["summary"].get<std::string>()).size(), server::ManuscriptAnalysis::kMostSummary);
  EXPECT_EQ(bounded["strengths"].size(), server::ManuscriptAnalysis::kMostEntries);
  EXPECT_EQ(bounded["sections"].size(), server::ManuscriptAnalysis::kMostEntries);
  EXPECT_EQ(bounded["sections"][0]["title"], "Notes");
  EXPECT_EQ(jsonToQString(bounded["sections"][0]["assessment"].get<std::string>()).size(),
            server::ManuscriptAnalysis::kMostAssessment);
}

// With five words a part, the first two paragraphs (3 + 2) fit exactly and are joined by one line
// break, the blank line dropped. The seven-word paragraph is cut after "ten". Its rest, "eleven",
// stays a part of its own although "twelve" would have fitted beside it.
TEST(ManuscriptAnalysisParts, CutsAtParagraphEndsAndSplitsOnlyAParagraphLongerThanAPart) {
  const QString text = QStringLiteral("one two three\n\nfour five\nsix seven eight nine ten eleven\n\ntwelve");
  EXPECT_EQ(server::ManuscriptAnalysis::parts(text, 5),
            (QStringList{QStringLiteral("one two three\nfour five"), QStringLiteral("six seven eight nine ten"),
                         QStringLiteral("eleven"), QStringLiteral("twelve")}));
  // Text of nothing but white space gives no parts at all, not one empty part.
  EXPECT_TRUE(server::ManuscriptAnalysis::parts(QStringLiteral(" \n\n\t"), 5).isEmpty());
}

}  // namespace
}  // namespace qvtest

// AI text calls go to the model server the operator named, or to the author's own model server when the
// studio names it, and say plainly that they are not available when there is neither. The author's keys
// and connections are kept sealed, shown masked, and checked against the model server they name.

#include "tests/server/server_fixture.h"
#include "tests/support/server_double/fake_server.h"

#include "server/local/ai_relay.h"
#include "server/local/key_vault.h"

#include "client/protocol/remote_call_exception.h"
#include "platform/json/json.h"
#include "client/protocol/definitions/ai_chat_message.h"
#include "client/protocol/definitions/name_generator_history.h"
#include "client/protocol/definitions/tool_platform_preference.h"
#include "client/protocol/definitions/user_api_key_status.h"
#include "client/protocol/definitions/world_node.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

namespace qvtest {
namespace {

using namespace qv;
using namespace std::chrono_literals;

// Runs the AI routes of a real local server against FakeServer instances that play the model
// servers, then calls AiRelay and KeyVault directly for the rules that need no route. A test
// registers a reply with handle(), makes the call through a signed-up client, and reads what the
// server sent from callsOf(). Refusals arrive as RemoteCallException, which failureOf() turns into
// text to compare. The fake servers sit in a base class listed before LocalServerTest, because the
// server's options are built from their addresses and bases are constructed in the order listed.
// Tests about stored keys use a database on disk and a captured log, so that both can be searched
// for the keys.
struct ModelServer {
  FakeServer model;
};

server::LocalServerOptions withModel(const QUrl& model) {
  auto options = memoryServerOptions();
  options.ai.endpoint = model.resolved(QUrl(QStringLiteral("v1")));
  options.ai.model = QStringLiteral("story-small");
  return options;
}

// ModelServer has to stay the first base: the constructor reads model.apiUrl() while it builds
// LocalServerTest, so the fake server must exist by then. Bases are destroyed in reverse, so the
// fake server also outlasts the server that calls it.
class AiCalls : public ModelServer, public LocalServerTest {
 protected:
  AiCalls() : LocalServerTest(withModel(model.apiUrl())) {}
};

// Follows one run of names from the request to the parsed entries and the stored history, then
// uses the same route for a plain chat. The handler is registered a second time halfway through,
// and the newer one answers from then on.
TEST_F(AiCalls, WritingHelpAndNamesComeFromTheModelServer) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  model.handle(QStringLiteral("v1/chat/completions"), QString(), [](const FakeServer::Call&) {
    return FakeServer::Reply::json(R"({"choices":[{"message":{"role":"assistant","content":"Here are two names:\n1. Mara Vell (quiet harbour smuggler)\n2. Tobin Reed\n"}}]})");
  });
  const auto names = await(ada->client->nameGenerator.generateNames(QStringLiteral("character"), QStringLiteral("fantasy"),
                                                                    QStringLiteral("harbour town"), QStringLiteral("any"), 2,
                                                                    std::nullopt));
  // The model's text has three lines: the introduction is dropped, and the other two lose their
  // "1. " and "2. " marks. The note in parentheses belongs to the entry and stays.
  EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Mara Vell (quiet harbour smuggler)"), QStringLiteral("Tobin Reed")}));
  const auto calls = model.callsOf(QStringLiteral("v1/chat/completions"), QString());
  ASSERT_EQ(calls.size(), 1);
  const Json sent = parseJson(calls.front().raw);
  EXPECT_EQ(sent["model"], "story-small");
  // Message 0 holds the instructions and message 1 the prompt built from the arguments, which is
  // why the prompt is looked up at index 1.
  EXPECT_EQ(sent["messages"].size(), 2u);
  EXPECT_TRUE(jsonToQString(sent["messages"][1]["content"].get<std::string>())
                  .startsWith(QStringLiteral("Generate exactly 2 unique and evocative character names for a fantasy story in "
                                             "a harbour town setting.")));
  // The run is kept in the author's history, with what was asked and the names made.
  const auto runs = await(ada->client->nameGenerator.getHistory());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].nameType, "character");
  EXPECT_EQ(runs[0].genre, "fantasy");
  EXPECT_EQ(runs[0].setting, std::optional<QString>("harbour town"));
  EXPECT_EQ(runs[0].gender, "any");
  EXPECT_EQ(runs[0].numRequested, 2);
  // The history keeps the names as JSON text. Both sides are parsed before they are compared, so
  // spacing in the stored text does not matter, while the order of the names does.
  EXPECT_EQ(parseJson(runs[0].results.toUtf8()), Json::parse(R"js(["Mara Vell (quiet harbour smuggler)", "Tobin Reed"])js"));
  EXPECT_EQ(runs[0].authorId.toString(), ada->profile.id.toString());

  model.handle(QStringLiteral("v1/chat/completions"), QString(), [](const FakeServer::Call&) {
    return FakeServer::Reply::json(R"({"choices":[{"message":{"role":"assistant","content":"  The tide turned.  "}}]})");
  });
  std::vector<AiChatMessage> history{{QStringLiteral("user"), QStringLiteral("What happens next?")}};
  // The spaces around the model's answer are trimmed before the author gets it.
  EXPECT_EQ(await(ada->client->aiChat.chat(history, std::nullopt, std::nullopt, std::nullopt)), "The tide turned.");
}

TEST_F(AiCalls, AModelServerThatFailsIsReportedInPlainWords) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  model.handle(QStringLiteral("v1/chat/completions"), QString(),
               [](const FakeServer::Call&) { return FakeServer::Reply::statusOnly(500); });
  // Only the beginning of the message is compared here, because the reason follows it. FAIL()
  // returns from the test without throwing, so the catch below sees nothing but the exception of
  // the remote call.
  try {
    await(ada->client->aiChat.chat({{QStringLiteral("user"), QStringLiteral("Hello")}}, std::nullopt, std::nullopt, std::nullopt));
    FAIL() << "answered";
  } catch (const RemoteCallException& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Bad request: The AI server did not answer"))) << e.message().toStdString();
  }
}

// Keeps the fixture's default options, which the test below relies on to name no model server. The
// refusal then has its own wording, different from that of a model server that fails.
class NoModel : public LocalServerTest {};

TEST_F(NoModel, AiTextIsNotAvailableWithoutAModelServer) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  try {
    await(ada->client->aiChat.chat({{QStringLiteral("user"), QStringLiteral("Hello")}}, std::nullopt, std::nullopt, std::nullopt));
    FAIL() << "answered";
  } catch (const RemoteCallException& e) {
    EXPECT_EQ(e.message(), "Bad request: AI chat is not available on this server");
  }
}


// Gives the message of a refused call, or "(answered)" when the call succeeds, so that a test can
// compare either outcome as a string. The task is taken by value and moved into await(), and its
// result is dropped. Exceptions of other types pass through and fail the test.
template <class Task>
QString failureOf(Task task) {
  try {
    await(std::move(task));
  } catch (const RemoteCallException& e) {
    return e.message();
  }
  return QStringLiteral("(answered)");
}

// Wraps the text in the smallest body the chat route reads: one choice with one assistant message.
// Building it as Json rather than by joining strings escapes quotes and line breaks, which the
// answers holding fenced JSON need in order to arrive intact.
FakeServer::Reply modelSays(const QString& content) {
  Json body = Json::object();
  body["choices"] = Json::array({Json::object({{"message", Json::object({{"role", "assistant"}, {"content", content.toStdString()}})}})});
  return FakeServer::Reply::json(dumpJson(body));
}

// The editor keeps a suggestion only if its original text occurs in the excerpt. "very very
// tired", "gulls" and "quay" occur here and "herons" does not, so a change of wording changes the
// counts expected below.
const QString kExcerpt = QStringLiteral("The gulls wheeled over the quay. Mara was very very tired of waiting.");

// A chat with one of the story's characters: the server reads the character it names from its own store,
// as far as the caller may read it, and has the model speak as them.
TEST_F(AiCalls, AChatWithACharacterHasTheModelPlayTheStoredCharacterTheCallerMayRead) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  auto bram = signUp(QStringLiteral("bram@example.test"));
  const Project project = projectWithBook(*ada);
  WorldNode keeper{};
  keeper.id = Uuid::mint();
  keeper.projectId = project.id;
  keeper.name = QStringLiteral("Ysolde Marr");
  keeper.type = WorldNodeType::character;
  // The padded and blank values are there for the profile text checked below: the notes lose their
  // outer spaces, " 52 " becomes "age: 52", and "fear", being blank, gets no line at all.
  keeper.notes = QStringLiteral("  Keeps the harbour light.  ");
  keeper.extraFields = StringMap{{"age", " 52 "}, {"fear", "  "}, {"voice", "dry"}};
  keeper.createdAt = Timestamp::fromMillis(1'700'000'000'000);
  // From here on the node is the one the server returned, so the calls below use the identity it
  // was stored under.
  keeper = await(ada->client->world.createNode(keeper));
  model.handle(QStringLiteral("v1/chat/completions"), QString(),
               [](const FakeServer::Call&) { return FakeServer::Reply::json(R"({"choices":[{"message":{"content":"Aye."}}]})"); });
  const std::vector<AiChatMessage> history{{QStringLiteral("user"), QStringLiteral("Do you sleep?")}};

  EXPECT_EQ(await(ada->client->aiChat.chat(history, std::nullopt, keeper.id, std::nullopt)), "Aye.");
  auto calls = model.callsOf(QStringLiteral("v1/chat/completions"), QString());
  ASSERT_EQ(calls.size(), 1);
  // Kept by value on purpose: indexing gives a reference into the parsed document, which is a
  // temporary that ends with this statement. A reference here would be left dangling.
  const Json sent = parseJson(calls.back().raw)["messages"];
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["role"], "system");
  EXPECT_EQ(jsonToQString(sent[0]["content"].get<std::string>()),
            "You are roleplaying as Ysolde Marr, a character in the author's story. Stay in character: speak in the "
            "first person, in their voice and with what they know, and never mention being an AI.\n\nCharacter profile:\n"
            "Name: Ysolde Marr\nKeeps the harbour light.\nage: 52\nvoice: dry");
  // Comparing the whole object also shows that no further field goes along with the author's
  // message. The order of the fields does not matter to the comparison.
  EXPECT_EQ(sent[1], Json::parse(R"({"role": "user", "content": "Do you sleep?"})"));

  // Without a character: the plain assistant.
  EXPECT_EQ(await(ada->client->aiChat.chat(history, std::nullopt, std::nullopt, std::nullopt)), "Aye.");
  calls = model.callsOf(QStringLiteral("v1/chat/completions"), QString());
  EXPECT_EQ(parseJson(calls.back().raw)["messages"][0]["content"], "You talk with an author about their story.");

  // Another author's character, or none at all, is not found, and the model is not asked.
  const int asked = int(model.callsOf(QStringLiteral("v1/chat/completions"), QString()).size());
  // A character of another author gives the same answer as the random id on the next line, so the
  // reply does not tell a caller whether the character exists.
  EXPECT_EQ(failureOf(bram->client->aiChat.chat(history, std::nullopt, keeper.id, std::nullopt)), "Not found");
  EXPECT_EQ(failureOf(ada->client->aiChat.chat(history, std::nullopt, Uuid::mint(), std::nullopt)), "Not found");
  // An unchanged count shows that the character is looked up before the model is asked. A lookup
  // made later would send the author's question out and only then refuse.
  EXPECT_EQ(int(model.callsOf(QStringLiteral("v1/chat/completions"), QString()).size()), asked);
}

TEST_F(AiCalls, TheEditorAsksOnceMoreWhenTheAnswerIsNotItsJsonAndHandsOnWhatTheStudioReads) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // The handler holds this counter by reference and is stored in the fixture, which outlives the
  // test body. Every call that reaches the handler therefore has to be awaited before the test
  // returns.
  int asked = 0;
  model.handle(QStringLiteral("v1/chat/completions"), QString(), [&asked](const FakeServer::Call&) {
    // The first answer is prose with no object in it, which forces the second request. From the
    // second call on, the model gives the readable answer.
    if (++asked == 1) return modelSays(QStringLiteral("The prose reads well; I would trim the repetition."));
    // This answer needs several steps before it is usable: text around a code fence, a suggestion
    // with the type "voice", and a second suggestion whose original text is not in the excerpt.
    return modelSays(QStringLiteral(
        "Sure!\n```json\n{\"summary\": \"Clear and brisk.\", \"suggestions\": ["
        "{\"type\": \"voice\", \"original\": \"very very tired\", \"suggested\": \"weary\", \"explanation\": \"Repetition.\", "
        "\"severity\": \"moderate\"},"
        "{\"type\": \"pacing\", \"original\": \"a line the excerpt does not hold\", \"suggested\": \"x\"}]}\n```"));
  });
  const QString text = await(ada->client->aiEditor.analyzeText(kExcerpt, {QStringLiteral("style")}, QStringLiteral("literary"),
                                                               std::nullopt));
  const Json reply = parseJson(text.toUtf8());
  EXPECT_EQ(reply["summary"], "Clear and brisk.");
  // One of the two suggestions is left, since the other could not be located in the text the
  // author sent.
  ASSERT_EQ(reply["suggestions"].size(), 1u);
  // The type "voice" comes back as "style", while the severity "moderate" is passed on as the
  // model gave it. A type has to be one the studio reads, so an unfamiliar one is replaced rather
  // than costing the author the suggestion.
  EXPECT_EQ(reply["suggestions"][0]["type"], "style");
  EXPECT_EQ(reply["suggestions"][0]["original"], "very very tired");
  EXPECT_EQ(reply["suggestions"][0]["severity"], "moderate");
  const auto calls = model.callsOf(QStringLiteral("v1/chat/completions"), QString());
  ASSERT_EQ(calls.size(), 2);
  const Json first = parseJson(calls[0].raw);
  EXPECT_NE(first["messages"][1]["content"].get<std::string>().find("\"suggestions\""), std::string::npos);
  // The second request repeats the conversation of the first and adds two messages, so the model
  // sees what it was asked before instead of starting afresh.
  EXPECT_EQ(parseJson(calls[1].raw)["messages"].size(), first["messages"].size() + 2);
}

TEST_F(AiCalls, TheEditorGivesUpAfterTwoAnswersThatAreNotItsJson) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  model.handle(QStringLiteral("v1/chat/completions"), QString(),
               [](const FakeServer::Call&) { return modelSays(QStringLiteral("Nice work overall.")); });
  EXPECT_EQ(failureOf(ada->client->aiEditor.analyzeText(kExcerpt, {}, QString(), std::nullopt)),
            "Bad request: The AI editor's answer could not be read twice in a row; try again");
  // Two requests are the limit: the first and one repeat. A model that keeps answering in prose
  // would otherwise hold the author's call for as long as it went on.
  EXPECT_EQ(model.callsOf(QStringLiteral("v1/chat/completions"), QString()).size(), 2);
}

TEST_F(AiCalls, AnAnswerTooLongIsCutOffAndReported) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  model.handle(QStringLiteral("v1/chat/completions"), QString(), [](const FakeServer::Call&) {
    // Each 'a' takes one byte in UTF-8, so the content alone is 1024 bytes over the limit before
    // the JSON around it is counted. The test follows the constant if the limit changes.
    return modelSays(QString(int(server::AiRelay::kMostAnswerBytes) + 1024, u'a'));
  });
  EXPECT_EQ(failureOf(ada->client->aiChat.chat({{QStringLiteral("user"), QStringLiteral("Hello")}}, std::nullopt,
                                               std::nullopt, std::nullopt)),
            "Bad request: The AI server did not answer: its answer was too long");
}

// A limit of 300 ms keeps the test short. It has to stay well below the time await() is ready to
// wait, or the test would give up before the server reports the timeout.
server::LocalServerOptions withImpatientModel(const QUrl& model) {
  auto options = withModel(model);
  options.ai.answerTimeoutMs = 300;
  return options;
}

class ImpatientAiCalls : public ModelServer, public LocalServerTest {
 protected:
  ImpatientAiCalls() : LocalServerTest(withImpatientModel(model.apiUrl())) {}
};

TEST_F(ImpatientAiCalls, AModelThatDoesNotFinishInTimeIsReported) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // A hanging reply does not complete, so the time limit is what ends this call. The message
  // checked below names the timeout as the reason and not a failed connection.
  model.handle(QStringLiteral("v1/chat/completions"), QString(), [](const FakeServer::Call&) { return FakeServer::Reply::hanging(); });
  EXPECT_EQ(failureOf(ada->client->nameGenerator.generateNames(QStringLiteral("character"), QStringLiteral("fantasy"),
                                                               QString(), QStringLiteral("any"), 3, std::nullopt)),
            "Bad request: The AI server did not answer: it took too long to answer");
  // A run that made no names leaves no history.
  EXPECT_TRUE(await(ada->client->nameGenerator.getHistory()).empty());
}

// editorAnswer() is static and works on the model's text and the excerpt alone, so these cases run
// without a server. It returns nothing when the text holds no usable object, which is what makes
// the editor ask again.
TEST(AiEditorAnswer, KeepsOnlyTheObjectTheStudioReads) {
  struct Case {
    const char* name;
    QString model;
    bool accepted;
    // The number of suggestions left after filtering. It is compared for accepted answers only, as
    // the loop skips the others.
    int suggestions;
  };
  // A field of the wrong type rejects the whole answer, while a bad suggestion costs only itself.
  // In the last case five entries go in: "herons" is not in the excerpt, the second has no
  // replacement, the third changes "quay" to "quay", and the fourth is a bare string. Only "quay"
  // to "wharf" is left, which gives the count of 1.
  const Case cases[] = {
      {"prose", QStringLiteral("Looks good to me."), false, 0},
      {"an empty object", QStringLiteral("{}"), false, 0},
      {"a summary that is no text", QStringLiteral(R"({"summary": 5, "suggestions": []})"), false, 0},
      {"suggestions that are no list", QStringLiteral(R"({"summary": "Fine.", "suggestions": "many"})"), false, 0},
      {"broken JSON", QStringLiteral(R"({"summary": "Fine.", "suggestions": [)"), false, 0},
      {"a summary only", QStringLiteral(R"({"summary": "Fine."})"), true, 0},
      {"text around a fenced object",
       QStringLiteral("Here:\n```json\n{\"suggestions\": [{\"original\": \"gulls\", \"suggested\": \"terns\"}]}\n```\nDone."),
       true, 1},
      {"suggestions that cannot be applied",
       QStringLiteral(R"({"suggestions": [{"original": "herons", "suggested": "terns"}, {"original": "gulls", "suggested": ""},
                       {"original": "quay", "suggested": "quay"}, "gulls", {"original": "quay", "suggested": "wharf"}]})"),
       true, 1},
  };
  for (const Case& c : cases) {
    const auto answer = server::AiRelay::editorAnswer(c.model, kExcerpt);
    EXPECT_EQ(answer.has_value(), c.accepted) << c.name;
    if (!answer) continue;
    const Json doc = parseJson(answer->toUtf8());
    // The document is const, so the lookup expects the key to be there. The answer must therefore
    // carry a list of suggestions even where the model sent a summary only.
    EXPECT_EQ(doc["suggestions"].size(), std::size_t(c.suggestions)) << c.name;
    for (const Json& s : doc["suggestions"]) {
      // None of the suggestions in the table names a type or a severity, so these are the defaults
      // that get filled in.
      EXPECT_EQ(s["type"], "style") << c.name;
      EXPECT_EQ(s["severity"], "minor") << c.name;
    }
  }
}

// namePrompt() is static and takes the call's arguments as JSON, so each case can leave out or
// spoil an argument in a way the typed client could not.
TEST(NamePrompt, SaysHowManyNamesOfWhichKindForWhichStory) {
  struct Case {
    const char* args;
    QString firstLine;
  };
  // The kind is matched without regard to case, and an unfamiliar one is used as it is, as in
  // "ship names". A gender of "Any" adds nothing, an empty setting drops its phrase, and "
  // orbital docks " is trimmed. The counts "many" and -3 both become 10.
  const Case cases[] = {
      {R"({"nameType": "Character", "genre": "Mystery", "gender": "Female", "setting": "", "count": 7})",
       QStringLiteral("Generate exactly 7 unique and evocative character names (female names) for a Mystery story.")},
      {R"({"nameType": "character", "genre": "Western", "gender": "Any", "setting": "dry river town", "count": 5})",
       QStringLiteral("Generate exactly 5 unique and evocative character names for a Western story in a dry river town setting.")},
      // The gender is a character's only.
      {R"({"nameType": "Place", "genre": "Horror", "gender": "Male", "count": 15})",
       QStringLiteral("Generate exactly 15 unique and evocative place names (cities, towns, regions, landmarks) for a Horror story.")},
      {R"({"nameType": "Organization", "genre": "Cyberpunk", "setting": "  orbital docks ", "count": 20})",
       QStringLiteral("Generate exactly 20 unique and evocative organization or faction names (guilds, orders, companies, "
                      "groups) for a Cyberpunk story in a orbital docks setting.")},
      {R"({"nameType": "Title", "genre": "Romance", "count": 10})",
       QStringLiteral("Generate exactly 10 unique and evocative book or story titles for a Romance story.")},
      // What a call leaves out or sends wrong asks for ten names, for any story.
      {R"({"nameType": "ship", "count": "many"})",
       QStringLiteral("Generate exactly 10 unique and evocative ship names for a story.")},
      {R"({"count": -3})", QStringLiteral("Generate exactly 10 unique and evocative names for a story.")},
  };
  for (const Case& c : cases) {
    const Json args = Json::parse(c.args);
    const QString prompt = server::AiRelay::namePrompt(args);
    // Section 0 of a split at line breaks is the first line. The lines after it can be reworded
    // without touching the table, apart from the parentheses checked below.
    EXPECT_EQ(prompt.section(u'\n', 0, 0), c.firstLine) << c.args;
    // Every prompt asks for the entry's note in parentheses.
    EXPECT_TRUE(prompt.contains(QStringLiteral("in parentheses"))) << c.args;
    // Ties the helper to the route: the messages built for generateNames must carry this very
    // prompt. Without this check the table could pass while the server sent something else.
    const auto messages = server::AiRelay::messagesFor(QStringLiteral("nameGenerator"), QStringLiteral("generateNames"), args);
    ASSERT_TRUE(messages.has_value());
    EXPECT_EQ((*messages)[1]["content"], prompt.toStdString()) << c.args;
  }
}

// namesIn() has to cope with whatever layout a model picks, so each case is one layout with the
// entries expected from it. The entries come back in the order of the answer, in the form "name
// (note)" where there is a note.
TEST(NamePrompt, TheModelsAnswerBecomesEntriesWithTheirNotes) {
  struct Case {
    const char* name;
    QString answer;
    // The most entries to return. An answer with fewer names gives a shorter list, as the cases
    // with 10 show.
    qint64 count;
    QStringList entries;
  };
  // List marks are taken off once, so "1. 7 Sisters Inn" keeps its 7. A dash counts as the start
  // of a note when it has spaces around it, which leaves "Saint-Clair Row" whole. Repeats are
  // dropped before the limit is applied: four lines with a limit of 2 give "Mara Vell" and "Tobin
  // Reed", where counting first would have left a single name. Sentences and a line of 300 letters
  // are not taken for names.
  const Case cases[] = {
      {"names only", QStringLiteral("Mara Vell\nTobin Reed\n"), 10, {"Mara Vell", "Tobin Reed"}},
      {"names with notes", QStringLiteral("Mara Vell (quiet harbour smuggler)\nTobin Reed (cheerful lamplighter)"), 10,
       {"Mara Vell (quiet harbour smuggler)", "Tobin Reed (cheerful lamplighter)"}},
      {"blank lines and spaces", QStringLiteral("\n\n  Mara Vell (quiet smuggler)  \n\n\t\nTobin Reed\n\n"), 10,
       {"Mara Vell (quiet smuggler)", "Tobin Reed"}},
      {"numbering and list marks",
       QStringLiteral("1. Mara Vell (quiet smuggler)\n2) Tobin Reed\n(3) Ilsa Crane\n- Orrin Dale\n* Pell Harrow\n10. Wen Asher"),
       10, {"Mara Vell (quiet smuggler)", "Tobin Reed", "Ilsa Crane", "Orrin Dale", "Pell Harrow", "Wen Asher"}},
      // A number that is part of the name stays.
      {"a name that begins with a number", QStringLiteral("1. 7 Sisters Inn (crowded dockside tavern)\n2. Three Oaks"), 10,
       {"7 Sisters Inn (crowded dockside tavern)", "Three Oaks"}},
      {"stray text around the names",
       QStringLiteral("Sure! Here are some names for your story:\n\nMara Vell (quiet smuggler)\nTobin Reed (lamplighter)\n\n"
                      "I hope these help you with your book."),
       10, {"Mara Vell (quiet smuggler)", "Tobin Reed (lamplighter)"}},
      {"a note set off by a dash, in bold",
       QStringLiteral("**Mara Vell** \u2014 quiet smuggler\nTobin Reed - cheerful lamplighter\nSaint-Clair Row"), 10,
       {"Mara Vell (quiet smuggler)", "Tobin Reed (cheerful lamplighter)", "Saint-Clair Row"}},
      {"a JSON list in a fence",
       QStringLiteral("```json\n[\"Mara Vell (quiet smuggler)\", \"Tobin Reed (lamplighter)\"]\n```"), 10,
       {"Mara Vell (quiet smuggler)", "Tobin Reed (lamplighter)"}},
      {"brackets that are no list", QStringLiteral("Mara Vell [the elder] (quiet smuggler)\nTobin Reed"), 10,
       {"Mara Vell [the elder] (quiet smuggler)", "Tobin Reed"}},
      {"more names than asked, and one twice", QStringLiteral("Mara Vell\nMara Vell\nTobin Reed\nIlsa Crane"), 2,
       {"Mara Vell", "Tobin Reed"}},
      {"nothing but talk", QStringLiteral("I cannot help with that right now."), 10, {}},
      {"a paragraph is no name", QStringLiteral("Mara Vell\n") + QString(300, u'w') + QStringLiteral("\nTobin Reed"), 10,
       {"Mara Vell", "Tobin Reed"}},
  };
  for (const Case& c : cases) EXPECT_EQ(server::AiRelay::namesIn(c.answer, c.count), c.entries) << c.name;
}

// Everything the server writes to its log, by message handler and by call log.
struct LogSink {
  // Qt takes a plain function pointer as its message handler, which cannot carry an object along,
  // so the mutex and the lines are static. Messages can come from several threads, so each use of
  // the lines has to hold this lock.
  static inline QMutex mutex;
  // Nothing empties this list, so a test also searches the lines collected by earlier tests in the
  // same process.
  static inline QStringList lines;
  static void handler(QtMsgType, const QMessageLogContext&, const QString& text) {
    QMutexLocker lock(&mutex);
    // Only the text is kept, without its type or source. The message is not passed on to the
    // previous handler, so it does not show up on the console while a sink is installed.
    lines << text;
  }
  // Remembers the handler that was active so that the destructor can put it back. Sinks therefore
  // have to be destroyed in the reverse order of their creation.
  LogSink() { previous = qInstallMessageHandler(&LogSink::handler); }
  ~LogSink() { qInstallMessageHandler(previous); }
  QtMessageHandler previous;
};

// Holds what has to exist before the server starts and remain until it has stopped: the log sink,
// the directory of its database and the model servers. The sink comes first, so messages from the
// server's start are captured as well.
struct OnFile {
  LogSink sink;
  QTemporaryDir dir;
  FakeServer own;     // a model server of the author's
  FakeServer shared;  // the operator's
  // One entry for each line of the server's call log, the call followed by its status. It is
  // filled by the callLog function that the options install.
  QStringList calls;
};

class AuthorsOwnPlatforms : public OnFile, public LocalServerTest {
 protected:
  AuthorsOwnPlatforms() : LocalServerTest(options()) {}
  server::LocalServerOptions options() {
    auto o = withModel(shared.apiUrl());
    // A database file is needed here because the tests look for the keys in the bytes on disk. The
    // server puts the file with its sealing key into the same directory, where the first test
    // below finds it.
    o.databasePath = dir.filePath(QStringLiteral("studio.sqlite"));
    o.callLog = [this](const QString& call, int status) { calls << call + u' ' + QString::number(status); };
    return o;
  }
  // Joined as text, so it counts on apiUrl() ending in a slash. The slash at the end is wanted
  // too: the status must give the address back exactly as it was saved.
  QString ownBase() const { return own.apiUrl().toString() + QStringLiteral("v1/"); }
};

// Both keys are long and distinctive, so finding one in a file or a log line means it leaked and
// did not turn up by chance. They also differ in their last four characters, which tells their
// hints apart.
const QString kLocalKey = QStringLiteral("lk-Tern7-Quay-Harbour-0424-Wick");
const QString kHostedKey = QStringLiteral("hk-Salt-Ledger-9931-Fennow-Brae");

// Takes one author's connections through their whole life: save, check, use, failure, storage,
// another author's view, switching off and removal. The steps build on each other, so the order
// matters; the search of files and log has to come after the calls that could have leaked
// something.
TEST_F(AuthorsOwnPlatforms, KeysAreSealedAtRestShownMaskedAndUsedForTheAuthorsCalls) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  own.handle(QStringLiteral("v1/models"), QString(),
             [](const FakeServer::Call&) { return FakeServer::Reply::json(R"({"object":"list","data":[{"id":"tern-7b"}]})"); });
  own.handle(QStringLiteral("v1/chat/completions"), QString(),
             [](const FakeServer::Call&) { return modelSays(QStringLiteral("The ferry is late.")); });

  const UserApiKeyStatus saved = await(ada->client->userApiKeys.saveLocalConnection(
      AiPlatform::ollama, ownBase(), QStringLiteral("tern-7b"), kLocalKey, true, false, std::nullopt));
  EXPECT_TRUE(saved.isConfigured);
  EXPECT_TRUE(saved.isEnabled);
  // Saving a connection does not check it, so its validity is still unknown, which is different
  // from false. The check comes with verifyKey() below.
  EXPECT_EQ(saved.isValid, std::nullopt);
  EXPECT_EQ(saved.keyHint, kLocalKey.right(4));
  EXPECT_EQ(saved.baseUrl, ownBase());

  const UserApiKeyStatus checked = await(ada->client->userApiKeys.verifyKey(AiPlatform::ollama));
  EXPECT_EQ(checked.isValid, true);
  EXPECT_TRUE(checked.lastVerifiedAt.has_value());
  ASSERT_EQ(own.callsOf(QStringLiteral("v1/models"), QString()).size(), 1);
  EXPECT_EQ(own.callsOf(QStringLiteral("v1/models"), QString()).front().authorization, "Bearer " + kLocalKey.toUtf8());

  // The studio names the platform it chose for the tool; the call goes to that server, with its key and model.
  EXPECT_EQ(await(ada->client->aiChat.chat({{QStringLiteral("user"), QStringLiteral("Where is the ferry?")}}, std::nullopt,
                                           std::nullopt, AiPlatform::ollama)),
            "The ferry is late.");
  const auto chats = own.callsOf(QStringLiteral("v1/chat/completions"), QString());
  ASSERT_EQ(chats.size(), 1);
  EXPECT_EQ(chats.front().authorization, "Bearer " + kLocalKey.toUtf8());
  EXPECT_EQ(parseJson(chats.front().raw)["model"], "tern-7b");
  // Naming a platform replaces the operator's model server for that call. Neither the check nor
  // the chat has touched the shared one.
  EXPECT_TRUE(shared.calls().isEmpty());
  // A model that fails quoting what it was sent (prompt, key and all): the author reads that it failed.
  own.handle(QStringLiteral("v1/chat/completions"), QString(), [](const FakeServer::Call& c) {
    // The error body repeats the whole request and its authorization header. The author must get
    // the status code alone, since passing the body on would show the key and the prompt in an
    // error message, and possibly in the log.
    return FakeServer::Reply::statusOnly(500, c.raw + " " + c.authorization.value_or(QByteArray()));
  });
  EXPECT_EQ(failureOf(ada->client->aiChat.chat({{QStringLiteral("user"), QStringLiteral("Which pier is the night ferry's?")}},
                                               std::nullopt, std::nullopt, AiPlatform::ollama)),
            "Bad request: The AI server did not answer: HTTP 500");

  // A hosted platform's key is kept, but this server has no use for it and says so in every check.
  const UserApiKeyStatus hosted = await(ada->client->userApiKeys.saveKey(AiPlatform::openAi, QStringLiteral("  ") + kHostedKey));
  EXPECT_TRUE(hosted.isConfigured);
  EXPECT_EQ(hosted.keyHint, kHostedKey.right(4));
  // These options give no address for this platform, so the key is stored but marked as not
  // usable, with the reason in lastError. A call that names the platform is refused for the same
  // reason just below.
  EXPECT_EQ(hosted.isValid, false);
  EXPECT_TRUE(hosted.lastError.value_or(QString()).contains(QStringLiteral("does not use OpenAI keys")));
  EXPECT_TRUE(failureOf(ada->client->aiGenerate.generate(QStringLiteral("continue"), QString(), QString(), Uuid::mint(),
                                                         QStringLiteral("Neutral"), AiPlatform::openAi))
                  .contains(QStringLiteral("does not use OpenAI keys")));

  const auto statuses = await(ada->client->userApiKeys.listKeys());
  ASSERT_EQ(statuses.size(), 2u);
  // The local connection was saved first but is listed second, so the list is not in the order of
  // saving.
  EXPECT_EQ(statuses[0].platform, AiPlatform::openAi);
  EXPECT_EQ(statuses[1].platform, AiPlatform::ollama);
  EXPECT_EQ(statuses[1].isValid, true);

  // Neither key is anywhere in the server's files or its log.
  while (server.store().settle()) {
  }
  int files = 0;
  // Searching every file below the directory, rather than the database by name, also covers the
  // files that SQLite keeps beside it.
  for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(kLocalKey.toUtf8())) << file.fileName().toStdString();
    EXPECT_FALSE(bytes.contains(kHostedKey.toUtf8())) << file.fileName().toStdString();
    ++files;
  }
  // Guards against an empty search: at least the database and the file with the sealing key must
  // have been read, or the checks above would pass without having looked at anything.
  EXPECT_GE(files, 2);
  const QFile keyFile(dir.filePath(QStringLiteral("ai-keys.key")));
  ASSERT_TRUE(keyFile.exists());
  // Qt reports the rights of the current user in addition to those of the owner, so the user bits
  // are masked out first. What is left must be exactly read and write for the owner: mode 0600
  // passes, while 0640 adds a group bit and fails.
  EXPECT_EQ(keyFile.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QStringList log = calls;
  {
    // The server may still be logging from another thread, so the lines are copied under the lock.
    // The block releases it before the checks run.
    QMutexLocker lock(&LogSink::mutex);
    log += LogSink::lines;
  }
  EXPECT_FALSE(log.join(u'\n').contains(kLocalKey)) << log.join(u'\n').toStdString();
  EXPECT_FALSE(log.join(u'\n').contains(kHostedKey));
  // Nor what the author asked, nor what the model answered.
  for (const QString& text : {QStringLiteral("Where is the ferry?"), QStringLiteral("The ferry is late."),
                              QStringLiteral("Which pier is the night ferry's?")})
    EXPECT_FALSE(log.join(u'\n').contains(text)) << text.toStdString();

  // Another author sees none of it and cannot use it.
  auto bo = signUp(QStringLiteral("bo@example.test"));
  EXPECT_TRUE(await(bo->client->userApiKeys.listKeys()).empty());
  // The other author is told that the platform is not set up, the same as if nobody had saved it.
  // Connections belong to an account and not to the server.
  EXPECT_EQ(failureOf(bo->client->aiChat.chat({{QStringLiteral("user"), QStringLiteral("Hi")}}, std::nullopt, std::nullopt,
                                              AiPlatform::ollama)),
            "Bad request: Ollama is not set up for your account: add it in Settings, or choose another AI platform");

  // Switched off, the connection is not used; removed, it is gone.
  await(ada->client->userApiKeys.setEnabled(AiPlatform::ollama, false));
  EXPECT_EQ(failureOf(ada->client->aiChat.chat({{QStringLiteral("user"), QStringLiteral("Hi")}}, std::nullopt, std::nullopt,
                                               AiPlatform::ollama)),
            "Bad request: Ollama is switched off in Settings");
  await(ada->client->userApiKeys.deleteKey(AiPlatform::ollama));
  // The hosted platform's key is the one left, so removing a connection takes away that platform
  // alone.
  EXPECT_EQ(await(ada->client->userApiKeys.listKeys()).size(), 1u);
}

// Hosted platforms at addresses the operator set, here the author's stub under two paths.
server::LocalServerOptions withHostedPlatforms(OnFile& on) {
  auto o = withModel(on.shared.apiUrl());
  o.databasePath = on.dir.filePath(QStringLiteral("studio.sqlite"));
  o.callLog = [&on](const QString& call, int status) { on.calls << call + u' ' + QString::number(status); };
  // One address is written without a slash at the end and the next one with it. Both must lead to
  // v1/models below their own path, which the handlers in the test below answer. A platform
  // missing from this map counts as not used by the server.
  o.ai.hostedPlatforms[QStringLiteral("openAi")] = {on.own.apiUrl().resolved(QUrl(QStringLiteral("ledger/v1"))),
                                                    QStringLiteral("ledger-large")};
  o.ai.hostedPlatforms[QStringLiteral("anthropic")] = {on.own.apiUrl().resolved(QUrl(QStringLiteral("quill/v1/"))),
                                                       QStringLiteral("quill-small")};
  return o;
}

// Passing *this hands over the OnFile part, which is complete by the time LocalServerTest is
// constructed. The call log keeps a reference to it, which holds because OnFile is destroyed after
// the server.
class HostedKeys : public OnFile, public LocalServerTest {
 protected:
  HostedKeys() : LocalServerTest(withHostedPlatforms(*this)) {}
};

TEST_F(HostedKeys, AHostedPlatformsKeyIsCheckedWhenSavedAndUsedForTheToolsTheAuthorRunsOnIt) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  for (const char* path : {"ledger/v1/models", "quill/v1/models"}) {
    own.handle(QString::fromLatin1(path), QString(), [](const FakeServer::Call& call) {
      // The header is optional, and a missing one compares unequal, so a request without a key
      // gets the same 401 as one with the wrong key.
      if (call.authorization != "Bearer " + kHostedKey.toUtf8()) return FakeServer::Reply::statusOnly(401);
      return FakeServer::Reply::json(R"({"object":"list","data":[{"id":"ledger-large"}]})");
    });
  }
  own.handle(QStringLiteral("ledger/v1/chat/completions"), QString(),
             [](const FakeServer::Call&) { return modelSays(QStringLiteral("The ledger balances.")); });
  shared.handle(QStringLiteral("v1/chat/completions"), QString(),
                [](const FakeServer::Call&) { return modelSays(QStringLiteral("The server's own model.")); });

  // Saved, the key is checked with the platform's model list at once.
  const UserApiKeyStatus saved = await(ada->client->userApiKeys.saveKey(AiPlatform::openAi, kHostedKey));
  EXPECT_EQ(saved.isValid, true) << saved.lastError.value_or(QString()).toStdString();
  EXPECT_EQ(saved.lastError, std::nullopt);
  EXPECT_TRUE(saved.lastVerifiedAt.has_value());
  ASSERT_EQ(own.callsOf(QStringLiteral("ledger/v1/models"), QString()).size(), 1);
  // A refused key is not an error of the call: it is saved, and the refusal is reported in the
  // status it returns.
  const UserApiKeyStatus refused = await(ada->client->userApiKeys.saveKey(AiPlatform::anthropic, kLocalKey));
  EXPECT_EQ(refused.isValid, false);
  EXPECT_EQ(refused.lastError, "The key was not accepted (HTTP 401)");
  // A platform the operator gave no address is never counted as usable.
  const UserApiKeyStatus unused = await(ada->client->userApiKeys.saveKey(AiPlatform::googleGemini, kHostedKey));
  EXPECT_EQ(unused.isValid, false);
  EXPECT_TRUE(unused.lastError.value_or(QString()).contains(QStringLiteral("does not use Google Gemini keys")));
  // Checked again on demand.
  EXPECT_EQ(await(ada->client->userApiKeys.verifyKey(AiPlatform::openAi)).isValid, true);
  // One request came from saving and one from the check on demand, so verifyKey() asks the
  // platform again instead of repeating the stored result.
  EXPECT_EQ(own.callsOf(QStringLiteral("ledger/v1/models"), QString()).size(), 2);

  // The platform the studio names for the call is the one asked, with the author's key and its model.
  const QString question = QStringLiteral("Who keeps the ferry ledger at Vennick?");
  EXPECT_EQ(await(ada->client->aiChat.chat({{QStringLiteral("user"), question}}, std::nullopt, std::nullopt, AiPlatform::openAi)),
            "The ledger balances.");
  const auto chats = own.callsOf(QStringLiteral("ledger/v1/chat/completions"), QString());
  ASSERT_EQ(chats.size(), 1);
  EXPECT_EQ(chats.front().authorization, "Bearer " + kHostedKey.toUtf8());
  EXPECT_EQ(parseJson(chats.front().raw)["model"], "ledger-large");
  EXPECT_TRUE(shared.calls().isEmpty());
  // Without a platform named, the server's own model answers, without the author's key.
  EXPECT_EQ(await(ada->client->aiChat.chat({{QStringLiteral("user"), question}}, std::nullopt, std::nullopt, std::nullopt)),
            "The server's own model.");
  ASSERT_EQ(shared.calls().size(), 1);
  // The operator's server may get some other header or none. What matters is that the author's key
  // does not travel to a server the author did not choose for it.
  EXPECT_NE(shared.calls().front().authorization, "Bearer " + kHostedKey.toUtf8());
  // A refused key's platform is not used.
  EXPECT_TRUE(failureOf(ada->client->aiGenerate.generate(QStringLiteral("continue"), QString(), QString(), Uuid::mint(),
                                                         QStringLiteral("Neutral"), AiPlatform::googleGemini))
                  .contains(QStringLiteral("does not use Google Gemini keys")));

  // Neither the key nor the question is in the server's log or its call lines.
  QStringList log = calls;
  {
    QMutexLocker lock(&LogSink::mutex);
    log += LogSink::lines;
  }
  // The searches below would pass on an empty log, so this makes sure that something was captured.
  EXPECT_FALSE(log.isEmpty());
  EXPECT_FALSE(log.join(u'\n').contains(kHostedKey)) << log.join(u'\n').toStdString();
  EXPECT_FALSE(log.join(u'\n').contains(kLocalKey));
  // A piece from the middle of the question is used, so a log line that quoted only part of it
  // would still be caught.
  EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("ferry ledger")));
}

// Leaving the key out of a save means "keep the stored one", but only while the address stays the
// same. Otherwise changing the address would send a stored key to a server it was not entered for.
TEST_F(AuthorsOwnPlatforms, AConnectionSavedAgainWithoutItsKeyKeepsItOnlyForTheSameServer) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  own.handle(QStringLiteral("v1/models"), QString(), [](const FakeServer::Call&) { return FakeServer::Reply::json(R"({"data":[]})"); });
  await(ada->client->userApiKeys.saveLocalConnection(AiPlatform::lmStudio, ownBase(), QStringLiteral("tern-7b"), kLocalKey,
                                                     true, false, std::nullopt));
  // The model changes, the key field is left empty as the studio always shows it.
  auto again = await(ada->client->userApiKeys.saveLocalConnection(AiPlatform::lmStudio, ownBase(), QStringLiteral("tern-13b"),
                                                                  std::nullopt, true, false, std::nullopt));
  EXPECT_EQ(again.keyHint, kLocalKey.right(4));
  await(ada->client->userApiKeys.verifyKey(AiPlatform::lmStudio));
  EXPECT_EQ(own.callsOf(QStringLiteral("v1/models"), QString()).back().authorization, "Bearer " + kLocalKey.toUtf8());
  // Another address: the key does not follow.
  const QString elsewhere = QStringLiteral("http://localhost:%1").arg(own.port());
  again = await(ada->client->userApiKeys.saveLocalConnection(AiPlatform::lmStudio, elsewhere, QStringLiteral("tern-13b"),
                                                             std::nullopt, true, false, std::nullopt));
  EXPECT_EQ(again.keyHint, std::nullopt);
  await(ada->client->userApiKeys.verifyKey(AiPlatform::lmStudio));
  // The new address has no path, yet the request still arrives at v1/models, so the missing v1 was
  // added. It carries no authorization header, which shows that the key was dropped and not merely
  // hidden from the hint.
  EXPECT_EQ(own.callsOf(QStringLiteral("v1/models"), QString()).back().authorization, std::nullopt);
}

TEST_F(AuthorsOwnPlatforms, AFailedCheckIsAStatusWithItsReason) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  own.handle(QStringLiteral("refuses/v1/models"), QString(), [](const FakeServer::Call&) { return FakeServer::Reply::statusOnly(401); });
  own.handle(QStringLiteral("odd/v1/models"), QString(), [](const FakeServer::Call&) { return FakeServer::Reply::json("[1,2]"); });
  struct Case {
    QString baseUrl;
    std::optional<QString> key;
    QString error;
  };
  // The check asks for v1/models below the address and adds v1 only where it is missing: "refuses"
  // leads to refuses/v1/models and "odd/v1" to odd/v1/models. The last address lies in a range
  // reserved for documentation, and the reason expected there is about the key, not about a
  // connection that failed.
  const Case cases[] = {
      {QStringLiteral("http://127.0.0.1:1"), std::nullopt, QStringLiteral("The server did not answer: Connection refused")},
      {own.apiUrl().toString() + QStringLiteral("refuses"), std::nullopt, QStringLiteral("The server did not answer: HTTP 401")},
      {own.apiUrl().toString() + QStringLiteral("odd/v1"), std::nullopt,
       QStringLiteral("The server answered, but not with a list of models")},
      {QStringLiteral("http://192.0.2.7:11434"), kLocalKey,
       QStringLiteral("The API key is not sent over plain http:// to another computer: use an https:// address, or leave "
                      "the key empty")},
  };
  for (const Case& c : cases) {
    // Each round saves over the same platform's connection. The address differs every time, so no
    // key from an earlier round carries over.
    await(ada->client->userApiKeys.saveLocalConnection(AiPlatform::ollama, c.baseUrl, QStringLiteral("tern-7b"), c.key, true,
                                                       false, std::nullopt));
    const UserApiKeyStatus status = await(ada->client->userApiKeys.verifyKey(AiPlatform::ollama));
    EXPECT_EQ(status.isValid, false) << c.baseUrl.toStdString();
    EXPECT_EQ(status.lastError, c.error) << c.baseUrl.toStdString();
  }
  // What the studio found itself, for a server only it can reach, is recorded as it says.
  const auto local = await(ada->client->userApiKeys.saveLocalConnection(
      AiPlatform::ollama, QStringLiteral("http://127.0.0.1:11434"), QStringLiteral("tern-7b"), std::nullopt, false, false,
      QStringLiteral("Connection refused")));
  EXPECT_EQ(local.isValid, false);
  EXPECT_EQ(local.lastError, "Connection refused");
  // A later report from the studio replaces the failed one, so the status reflects the latest
  // result.
  EXPECT_EQ(await(ada->client->userApiKeys.setLocalVerified(AiPlatform::ollama, true, std::nullopt)).isValid, true);
  // An address with a password in it, or of another kind, is refused before anything is stored.
  EXPECT_EQ(failureOf(ada->client->userApiKeys.saveLocalConnection(AiPlatform::ollama, QStringLiteral("http://me:pw@127.0.0.1:1"),
                                                                   QStringLiteral("tern-7b"), std::nullopt, true, false,
                                                                   std::nullopt)),
            "Bad request: Put the key in the API key field, not in the server's address");
  EXPECT_EQ(failureOf(ada->client->userApiKeys.saveLocalConnection(AiPlatform::ollama, QStringLiteral("file:///etc/passwd"),
                                                                   QStringLiteral("tern-7b"), std::nullopt, true, false,
                                                                   std::nullopt)),
            "Bad request: The server's address must start with http:// or https://");
}

TEST_F(AuthorsOwnPlatforms, TheHintNeverShowsMoreThanAQuarterOfTheKey) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  // The hint is a quarter of the key's length, rounded down, and four characters at most. Three
  // characters give 0 and so no hint, eight give 2, and the hosted key with its 31 characters
  // would give 7 but is held to 4.
  const std::pair<QString, std::optional<QString>> cases[] = {
      {QStringLiteral("abc"), std::nullopt},
      {QStringLiteral("abcdefgh"), QStringLiteral("gh")},
      {kHostedKey, kHostedKey.right(4)},
  };
  for (const auto& [key, hint] : cases) {
    EXPECT_EQ(await(ada->client->userApiKeys.saveKey(AiPlatform::anthropic, key)).keyHint, hint) << key.toStdString();
  }
  // The spaces are trimmed before the check for an empty key, so a key made of blanks is refused
  // and not stored.
  EXPECT_EQ(failureOf(ada->client->userApiKeys.saveKey(AiPlatform::anthropic, QStringLiteral("   "))),
            "Bad request: Enter an API key");
}

TEST_F(AuthorsOwnPlatforms, EachAuthorKeepsAPlatformPerTool) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  auto bo = signUp(QStringLiteral("bo@example.test"));
  await(ada->client->userApiKeys.setToolPreference(QStringLiteral("ai_editor"), AiPlatform::ollama));
  await(ada->client->userApiKeys.setToolPreference(QStringLiteral("name_generator"), AiPlatform::lmStudio));
  // The same tool is set a second time, which must replace the first choice and not add a second
  // entry beside it.
  await(ada->client->userApiKeys.setToolPreference(QStringLiteral("ai_editor"), AiPlatform::lmStudio));
  await(bo->client->userApiKeys.setToolPreference(QStringLiteral("ai_chat"), AiPlatform::ollama));
  std::map<QString, AiPlatform> chosen;
  for (const ToolPlatformPreference& p : await(ada->client->userApiKeys.getToolPreferences())) {
    EXPECT_EQ(p.authorId.toString(), ada->profile.id.toString());
    // emplace() reports false for a tool already in the map. Without looking at that result, a
    // tool listed twice would go unnoticed, because the map keeps one entry for it.
    EXPECT_TRUE(chosen.emplace(p.toolKey, p.platform).second) << p.toolKey.toStdString();
  }
  EXPECT_EQ(chosen, (std::map<QString, AiPlatform>{{QStringLiteral("ai_editor"), AiPlatform::lmStudio},
                                                   {QStringLiteral("name_generator"), AiPlatform::lmStudio}}));
  EXPECT_EQ(await(bo->client->userApiKeys.getToolPreferences()).size(), 1u);
  // Tool names are checked against those the server knows, so text of any other kind is refused
  // and not kept as a preference.
  EXPECT_EQ(failureOf(ada->client->userApiKeys.setToolPreference(QStringLiteral("../admin"), AiPlatform::ollama)),
            "Bad request: Unknown AI tool");
}

// A server the network reaches: the authors' model connections reach this computer only, and the
// networks its operator names. Nothing here connects anywhere: the addresses are only resolved and checked.
TEST(ModelAddresses, FromANetworkServerAConnectionReachesOnlyLoopbackAndTheNetworksTheOperatorAllows) {
  // The two relays show both settings side by side: the restricted one checks where an address
  // leads, and the one with default options passes every address through.
  server::AiOptions options;
  options.authorsModelsOnLoopbackOnly = true;
  options.allowedModelNetworks = {QHostAddress::parseSubnet(QStringLiteral("192.168.7.0/24")),
                                  QHostAddress::parseSubnet(QStringLiteral("fd00:7::/32"))};
  server::AiRelay restricted(options, {});
  server::AiRelay open(server::AiOptions{}, {});
  struct Case {
    const char* url;
    bool reached;
    // Compared as an address and not as text, since one address can be written in several ways.
    QString address;  // connected to, when reached ("" : any loopback address)
  };
  const Case cases[] = {
      {"http://127.0.0.1:11434", true, QStringLiteral("127.0.0.1")},
      {"http://127.8.9.10:1234", true, QStringLiteral("127.8.9.10")},
      {"http://[::1]:11434", true, QStringLiteral("::1")},
      {"http://[::ffff:127.0.0.1]:11434", true, QStringLiteral("127.0.0.1")},
      {"http://localhost:11434", true, QString()},
      // Names that resolve to an address without asking any name server.
      {"http://2130706433:11434", true, QStringLiteral("127.0.0.1")},
      {"http://0x7f.1:11434", true, QStringLiteral("127.0.0.1")},
      {"http://167772161:11434", false, {}},
      // Private ranges, link-local, this host's "any" address, public addresses.
      {"http://10.0.0.5:11434", false, {}},
      {"http://172.16.0.1:11434", false, {}},
      {"http://192.168.1.1:11434", false, {}},
      {"http://169.254.169.254/latest", false, {}},
      {"http://0.0.0.0:11434", false, {}},
      {"http://[::]:11434", false, {}},
      {"http://[fe80::1]:11434", false, {}},
      {"http://[fc00::1]:11434", false, {}},
      {"http://[::ffff:10.0.0.5]:11434", false, {}},
      {"http://[::ffff:169.254.169.254]:80", false, {}},
      {"https://203.0.113.9", false, {}},
      // What the operator allowed, however it is written.
      {"http://192.168.7.20:1234", true, QStringLiteral("192.168.7.20")},
      {"http://[::ffff:192.168.7.21]:1234", true, QStringLiteral("192.168.7.21")},
      {"http://[fd00:7::5]:1234", true, QStringLiteral("fd00:7::5")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const QUrl url(QString::fromLatin1(c.url));
    std::optional<server::AiRelay::Destination> to;
    restricted.destinationOf(url, [&](server::AiRelay::Destination d) { to = std::move(d); });
    // Looking up a name can take time, so the answer may arrive through the event loop after
    // destinationOf() has returned. The loop is run until it does, for ten seconds at most.
    ASSERT_TRUE(pumpUntil([&] { return to.has_value(); }, 10s));
    EXPECT_EQ(to->refusal.isEmpty(), c.reached) << to->refusal.toStdString();
    if (c.reached) {
      const QHostAddress address(to->url.host());
      if (c.address.isEmpty()) {
        EXPECT_TRUE(address.isLoopback()) << to->url.toString().toStdString();
      } else {
        EXPECT_EQ(address, QHostAddress(c.address));
      }
      // The request goes to the address checked, under the name it was given, with the rest unchanged.
      EXPECT_EQ(to->hostHeader, url.authority().toUtf8());
      EXPECT_EQ(to->url.port(), url.port());
      EXPECT_EQ(to->url.path(), url.path());
    } else {
      EXPECT_TRUE(to->refusal.contains(QStringLiteral("connects only to model servers on its own computer")))
          << to->refusal.toStdString();
    }
    // A server only this computer reaches takes any address as it is.
    std::optional<server::AiRelay::Destination> asIs;
    open.destinationOf(url, [&](server::AiRelay::Destination d) { asIs = std::move(d); });
    // There is no waiting here: without the restriction nothing is looked up, and the callback
    // must have run before destinationOf() returned.
    ASSERT_TRUE(asIs.has_value());
    EXPECT_TRUE(asIs->refusal.isEmpty());
    EXPECT_EQ(asIs->url, url);
    // An empty host header means that the URL still has its own name and nothing needs replacing.
    EXPECT_TRUE(asIs->hostHeader.isEmpty());
  }
  // Over https the certificate is checked against the name, not the address.
  std::optional<server::AiRelay::Destination> secure;
  restricted.destinationOf(QUrl(QStringLiteral("https://localhost:8443/v1")),
                           [&](server::AiRelay::Destination d) { secure = std::move(d); });
  ASSERT_TRUE(pumpUntil([&] { return secure.has_value(); }, 10s));
  // The URL's host has become an address, which the certificate would not match. The name is
  // therefore handed on separately for that check.
  EXPECT_EQ(secure->peerName, "localhost");
  EXPECT_EQ(secure->url.scheme(), "https");
}

// The same through the routes, on a server that allows 0.0.0.0 (which reaches this computer) besides
// loopback: a refused address is never called, and a model server's redirect is never followed.
struct TwoModels : OnFile {
  // Where the redirects point. It is kept apart from the author's server so that a single request
  // arriving here proves that a redirect was followed.
  FakeServer elsewhere;
};

class NetworkServer : public TwoModels, public LocalServerTest {
 protected:
  NetworkServer() : LocalServerTest(options()) {}
  server::LocalServerOptions options() {
    auto o = memoryServerOptions();
    o.ai.authorsModelsOnLoopbackOnly = true;
    o.ai.allowedModelNetworks = {QHostAddress::parseSubnet(QStringLiteral("0.0.0.0/32"))};
    return o;
  }
};

TEST_F(NetworkServer, AConnectionIsCheckedAndCalledOnlyWhereItMayLead) {
  auto ada = signUp(QStringLiteral("ada@example.test"));
  own.handle(QStringLiteral("v1/models"), QString(), [](const FakeServer::Call&) { return FakeServer::Reply::json(R"({"data":[]})"); });
  own.handle(QStringLiteral("v1/chat/completions"), QString(),
             [](const FakeServer::Call&) { return modelSays(QStringLiteral("The ferry is late.")); });
  // The model server has moved elsewhere: both of its routes redirect there, and neither may be followed.
  for (const char* route : {"v1/models", "v1/chat/completions"}) {
    // The route is captured as a pointer, which stays valid because it points to a string literal.
    own.handle(QStringLiteral("moved/") + QLatin1String(route), QString(), [this, route](const FakeServer::Call&) {
      FakeServer::Reply r = FakeServer::Reply::statusOnly(302);
      r.location = elsewhere.apiUrl().toString().toUtf8() + route;
      return r;
    });
  }
  // This server would answer the check correctly, so following the redirect would make the status
  // valid and be noticed there as well as in the list of calls.
  elsewhere.handle(QStringLiteral("v1/models"), QString(), [](const FakeServer::Call&) { return FakeServer::Reply::json(R"({"data":[]})"); });
  const QString port = QString::number(own.port());
  const QString refused = QStringLiteral("connects only to model servers on its own computer");
  struct Case {
    QString baseUrl;
    QString error;  // empty: reached
  };
  // The first four addresses all lead to the same fake server, under different spellings. The last
  // one is allowed as an address and is really called, so its failure comes from the redirect
  // status and not from the address check.
  const Case cases[] = {
      {QStringLiteral("http://localhost:%1/v1").arg(port), {}},
      {QStringLiteral("http://0.0.0.0:%1/v1").arg(port), {}},
      {QStringLiteral("http://0:%1/v1").arg(port), {}},
      {QStringLiteral("http://[::]:%1/v1").arg(port), {}},  // IPv6's "any" address is 0.0.0.0 as well
      {QStringLiteral("http://0.0.0.1:%1/v1").arg(port), refused},
      {QStringLiteral("http://[::ffff:0.0.0.1]:%1/v1").arg(port), refused},
      {QStringLiteral("http://127.0.0.1:%1/moved/v1").arg(port), QStringLiteral("The server did not answer: HTTP 302")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseUrl.toStdString());
    const auto before = own.calls().size();
    await(ada->client->userApiKeys.saveLocalConnection(AiPlatform::ollama, c.baseUrl, QStringLiteral("tern-7b"), std::nullopt,
                                                       true, false, std::nullopt));
    const UserApiKeyStatus status = await(ada->client->userApiKeys.verifyKey(AiPlatform::ollama));
    const QString chat = failureOf(ada->client->aiChat.chat({{QStringLiteral("user"), QStringLiteral("Where is the ferry?")}},
                                                            std::nullopt, std::nullopt, AiPlatform::ollama));
    if (c.error.isEmpty()) {
      EXPECT_EQ(status.isValid, true) << status.lastError.value_or(QString()).toStdString();
      EXPECT_EQ(chat, "(answered)");
      // Exactly two requests, one for the model list and one for the chat, so saving the
      // connection made none. The list it got was empty, which shows that a check does not depend
      // on the saved model being in it.
      EXPECT_EQ(own.calls().size(), before + 2);
    } else {
      EXPECT_EQ(status.isValid, false);
      EXPECT_TRUE(status.lastError.value_or(QString()).contains(c.error)) << status.lastError.value_or(QString()).toStdString();
      if (c.error == refused) {
        EXPECT_TRUE(chat.contains(refused)) << chat.toStdString();
        // A refused address must fail before any request leaves. The redirect case is left out of
        // this count because its server is allowed and does get called.
        EXPECT_EQ(own.calls().size(), before);
      }
    }
  }
  EXPECT_TRUE(elsewhere.calls().isEmpty());
}

// Sealed text depends on three things: the vault's key file, the row it was sealed for, and its
// own characters. The test changes one of them at a time, and each change must give no value at
// all rather than a wrong one.
TEST(KeyVault, OpensOnlyWhatItSealedForTheSameRow) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("ai-keys.key"));
  const server::KeyVault first(file);
  const QString sealed = first.seal(kLocalKey, QStringLiteral("row-a"));
  EXPECT_FALSE(sealed.contains(kLocalKey));
  EXPECT_NE(sealed, first.seal(kLocalKey, QStringLiteral("row-a")));  // a fresh nonce each time
  // A second vault on the same file opens the text, so the sealing key is read back from the file.
  // That is what lets stored keys survive a restart of the server.
  EXPECT_EQ(server::KeyVault(file).open(sealed, QStringLiteral("row-a")), kLocalKey);
  // Tying the text to its row means that a sealed key copied into another row cannot be opened
  // there.
  EXPECT_EQ(first.open(sealed, QStringLiteral("row-b")), std::nullopt);
  EXPECT_EQ(server::KeyVault(dir.filePath(QStringLiteral("other.key"))).open(sealed, QStringLiteral("row-a")), std::nullopt);
  QString altered = sealed;
  // Picks a replacement that is certain to differ: an 'A' becomes 'B', and anything else becomes
  // 'A'. Writing one fixed letter would now and then leave the text unchanged, as sealing gives
  // different text each time.
  altered[altered.size() - 3] = altered[altered.size() - 3] == u'A' ? u'B' : u'A';
  EXPECT_EQ(first.open(altered, QStringLiteral("row-a")), std::nullopt);
  // The prefix with nothing after it is too short to hold a sealed value, and must give an empty
  // result like the other failures.
  EXPECT_EQ(first.open(QStringLiteral("v1:"), QStringLiteral("row-a")), std::nullopt);
}

}  // namespace
}  // namespace qvtest

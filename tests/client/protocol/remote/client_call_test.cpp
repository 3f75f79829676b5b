// The remote call: its bodies and headers, its failures, time limits, retries and groups. The server
// double records the wire (bodies, headers, how often a call went out) and injects what a real server
// does only when broken or behind a broken proxy: any status or envelope on request, malformed or
// mistyped bodies, dropped connections, bad status lines, hanging and slow replies, redirects, and a
// hosted server's records. What the client makes of the local server's own answers (its failures, its
// sign-in records, a 401 and the renewal after it) runs against that server.

#include "client/protocol/call_arguments_codec.h"
#include "client/protocol/client.h"
#include "client/protocol/client_call.h"
#include "client/protocol/definitions/ai_disabled_exception.h"
#include "client/protocol/definitions/download_access_denied_exception.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/key_provider.h"
#include "client/protocol/remote_call_exception.h"
#include "platform/async/fake_clock.h"
#include "tests/support/await_task.h"
#include "tests/client/protocol/client_over_local_server.h"
#include "tests/support/qstring_print.h"
#include "tests/support/server_double/fake_server.h"
#include "client/protocol/auth/sign_in_records.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"
#include "client/protocol/definitions/download_links.h"
#include "client/protocol/definitions/ai_chat_message.h"

#include <QTcpServer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace qvtest {
namespace {
using namespace qv;
using Reply = FakeServer::Reply;

// The same id as in the parse calls below, here in the text form that the wire carries. The
// sign-in test splices it into an expected body, so it has to match the id passed to
// verifyRegistrationCode there digit for digit.
constexpr const char* kId = "6f1c2a4e-8b3d-4c5e-9f70-112233445566";

// A key provider whose answers the test sets.
class ScriptedKeys final : public KeyProvider {
 public:
  // Answers without suspending and reads the field at each request, so a value changed by refresh
  // is what the repeated call sends. The text is the whole header value, scheme included.
  QCoro::Task<std::optional<QString>> authorizationValue() override {
    // A copy: QCoro moves from an lvalue that is co_returned.
    co_return std::optional<QString>(value);
  }
  // Counts the request before looking at the scripted result, so a skipped renewal still shows up
  // in refreshes. The value changes on success alone, and the forced flag has no effect on the
  // answer.
  QCoro::Task<RefreshResult> refresh(bool forced) override {
    ++refreshes;
    if (result == RefreshResult::succeeded) value = renewedValue;
    co_return result;
  }
  std::optional<QString> value = QStringLiteral("Bearer old");
  QString renewedValue = QStringLiteral("Bearer new");
  RefreshResult result = RefreshResult::succeeded;
  int refreshes = 0;
};

// Runs fn and gives back the exception it threw if that is an E or derives from it. Null means
// either that nothing was thrown or that something else was, so tests assert on the pointer first.
// The caller owns keep because it holds the exception after the handlers are left. Reusing one
// keep for a second failing call lets go of the first exception, so read everything needed from
// the earlier pointer before that.
template <class E, class Fn>
const E* failureOf(Fn&& fn, std::exception_ptr& keep) {
  try {
    fn();
  } catch (...) {
    keep = std::current_exception();
    // The outer handler has to accept every type to fill keep. Throwing the exception again inside
    // it is what lets the typed handler sort an E from the rest.
    try {
      std::rethrow_exception(keep);
    } catch (const E& e) {
      return &e;
    } catch (...) {
      return nullptr;
    }
  }
  return nullptr;
}

// Compares raw bytes, not parsed JSON, so argument order, spacing and number format are all part
// of what is checked. Each case passes a generic endpoint and method name, and the method name
// must come back as the last member of the body.
TEST(RemoteCallWire, BodiesAreTheNamedArgumentsInOrderWithMethodLast) {
  FakeServer server;
  // Only the request matters here: every call gets the same 200 "null".
  server.handleTheRest([](const FakeServer::Call&) { return Reply::json("null"); });
  Client client(server.apiUrl().toString());
  struct Case {
    const char* endpoint;
    const char* method;
    CallArguments args;
    const char* body;
  };
  // An argument without a value is still written, as null, and not left out of the body.
  std::optional<QString> absent;
  // The set sorts its strings, so the tags go out as a, b although they are given here as b, a.
  std::set<QString> tags{"b", "a"};
  // A map whose keys are not strings cannot be a JSON object, so each entry travels as an object
  // with a k and a v inside a list.
  std::map<Uuid, bool> flags{{Uuid::parse(QStringView(u"6f1c2a4e-8b3d-4c5e-9f70-112233445566")), true}};
  // The byte view in the upload case needs its explicit length of 4, because its first byte is
  // zero and a plain C string would end there. Bytes above 127 must come out unsigned, as in 0xff
  // giving 255. The double 12.0 keeps its fraction on the wire, and a call with no arguments still
  // carries its method.
  const Case cases[] = {
      {"projects", "createThing", CallArguments().add("a", QString("x")).add("b", std::int64_t(2)),
       R"({"a":"x","b":2,"method":"createThing"})"},
      {"projects", "withNull", CallArguments().add("note", absent).add("on", true),
       R"({"note":null,"on":true,"method":"withNull"})"},
      {"fileUpload", "upload", CallArguments().addByteList("bytes", QByteArrayView("\x00\x07\xff\x80", 4)),
       R"({"bytes":[0,7,255,128],"method":"upload"})"},
      // Each digit count on both sides of its edge, the list between other arguments, an empty list.
      {"fileUpload", "edges",
       CallArguments()
           .add("a", true)
           .addByteList("bytes", QByteArray("\x09\x0a\x63\x64\x01", 5))
           .addByteList("none", QByteArray())
           .add("b", QString("z")),
       R"({"a":true,"bytes":[9,10,99,100,1],"none":[],"b":"z","method":"edges"})"},
      {"notes", "kinds",
       CallArguments().add("tags", tags).add("flags", flags).add("weight", 12.0).add(
           "when", Timestamp::fromMillis(0)),
       R"({"tags":["a","b"],"flags":[{"k":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","v":true}],"weight":12.0,)"
       R"("when":"1970-01-01T00:00:00.000Z","method":"kinds"})"},
      {"greeting", "none", CallArguments(), R"({"method":"none"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // The void call does not decode the null it gets, so nothing but the request can fail a case.
    await(client.call<void>(c.endpoint, c.method, c.args));
    const auto call = server.calls().last();
    EXPECT_EQ(call.raw, QByteArray(c.body));
    EXPECT_EQ(call.endpoint, QString(c.endpoint));
    EXPECT_EQ(call.contentType, "application/json; charset=utf-8");
    // Measuring the expected text with strlen is right because byte lists are spelled in decimal
    // digits, so even a zero byte puts no NUL into the body.
    EXPECT_EQ(call.contentLength, QByteArray::number(qsizetype(strlen(c.body))));
    // This client was given no key provider, so the header must be absent altogether, not present
    // and empty.
    EXPECT_FALSE(call.authorization.has_value());
  }
}

// A large upload's bytes are written four at a time: every value, at every place in a step and in
// the steps' remainder, reads back as its number.
TEST(RemoteCallWire, AByteListOfEveryValueReadsBackAsItsNumbers) {
  // 769, 770 and 771 bytes leave remainders of 1, 2 and 3 after steps of four, and 1024 leaves
  // none. The largest count is also the one that brings every value to all four places in a step.
  for (const int count : {256 * 3 + 1, 256 * 3 + 2, 256 * 3 + 3, 256 * 4}) {
    SCOPED_TRACE(count);
    QByteArray bytes(count, Qt::Uninitialized);
    // Multiplying by 7, which shares no factor with 256, makes each run of 256 bytes hold every
    // value once. Adding i / 256 shifts the pattern by one per run. Without it a value would keep
    // the same place in its step: zero falls at index 0, 329, 658 and 987, which are places 0, 1,
    // 2 and 3.
    for (int i = 0; i < count; ++i) bytes[i] = char((i * 7 + i / 256) & 0xff);
    // Encoding with no method name closes the object straight after the arguments, which is why
    // the expected text ends without a method member.
    const QByteArray body = CallArguments().addByteList("bytes", bytes).encode(std::nullopt);
    QString expected = QStringLiteral("{\"bytes\":[");
    // The cast to quint8 matters where char is signed: without it the byte 0xff would be expected
    // as -1 and not as 255.
    for (int i = 0; i < count; ++i) expected += (i ? QStringLiteral(",") : QString()) + QString::number(quint8(bytes[i]));
    EXPECT_EQ(QString::fromLatin1(body), expected + QStringLiteral("]}"));
  }
}

// Goes through the typed endpoint methods, so it pins the argument names and order that each of
// them chooses, which the generic calls above cannot show.
TEST(RemoteCallWire, SignInCallsSendTheirArgumentsInDeclarationOrder) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  ScriptedKeys keys;
  // With a provider in place the calls can differ in whether they carry the header. The first
  // three must have it and the token renewal must not.
  client.setKeyProvider(&keys);
  server.expect("emailIdp", "finishPasswordReset", Reply::json("null"));
  // The password ends in a space on purpose: it has to reach the wire untrimmed.
  await(client.emailIdp.finishPasswordReset("fin", "n3w pass "));
  // Only the request counts here (a "null" is no token): the local server's answers to the
  // registration steps are read in the server's account tests.
  server.expect("emailIdp", "verifyRegistrationCode", Reply::json("null"));
  EXPECT_ANY_THROW(
      await(client.emailIdp.verifyRegistrationCode(Uuid::parse(QStringView(u"6f1c2a4e-8b3d-4c5e-9f70-112233445566")), "123")));
  server.expect("emailIdp", "finishRegistration", Reply::statusOnly(500));
  EXPECT_THROW(await(client.emailIdp.finishRegistration("tok", "pw")), RemoteCallException);
  server.expect("jwtRefresh", "refreshAccessToken", Reply::statusOnly(500));
  EXPECT_THROW(await(client.jwtRefresh.refreshAccessToken("r1")), RemoteCallException);

  const auto calls = server.calls();
  // Four calls for four requests: two of them got a 500, and neither of those was sent again or
  // led to a renewal.
  ASSERT_EQ(calls.size(), 4);
  EXPECT_EQ(calls[0].raw, R"({"finishPasswordResetToken":"fin","newPassword":"n3w pass ","method":"finishPasswordReset"})");
  EXPECT_EQ(calls[1].raw, QByteArray(R"({"accountRequestId":")") + kId +
                              R"(","verificationCode":"123","method":"verifyRegistrationCode"})");
  EXPECT_EQ(calls[2].raw, R"({"registrationToken":"tok","password":"pw","method":"finishRegistration"})");
  EXPECT_EQ(calls[3].raw, R"({"refreshToken":"r1","method":"refreshAccessToken"})");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(calls[i].authorization, QByteArray("Bearer old"));
  EXPECT_FALSE(calls[3].authorization.has_value()) << "the renewal never carries the header";
}

// The table fixes how status and body combine into the message that callers see. Each case queues
// one reply, makes one call that expects an int, and reads the failure back.
TEST(RemoteCallFailures, EachStatusBecomesItsFailure) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  struct Case {
    Reply reply;
    int status;
    const char* message;
  };
  // A 400 appends whatever body it has, even JSON, while 500 and 413 append plain text and drop
  // JSON such as [1]. For 401, 403 and 404 the body plays no part. Success codes other than 200
  // are failures as well, and like 502 they show the body under the unknown error text.
  const Case cases[] = {
      {Reply::statusOnly(400), 400, "Bad request"},
      {Reply::statusOnly(400, "bad field"), 400, "Bad request: bad field"},
      {Reply::statusOnly(401, "whatever"), 401, "Unauthorized"},
      {Reply::statusOnly(403), 403, "Forbidden"},
      {Reply::statusOnly(404), 404, "Not found"},
      {Reply::statusOnly(500), 500, "Internal server error"},
      {Reply::statusOnly(500, "The server failed on this request (failure 7)."), 500,
       "Internal server error: The server failed on this request (failure 7)."},
      {Reply::statusOnly(500, R"({"message":"server trouble"})"), 500, "Internal server error"},
      {Reply::statusOnly(413), 413, "Request too large"},
      {Reply::statusOnly(413, "The request is too large for this server (at most 64 MB)"), 413,
       "Request too large: The request is too large for this server (at most 64 MB)"},
      {Reply::statusOnly(413, "[1]"), 413, "Request too large"},
      {Reply::statusOnly(204), 204, "Unknown error, data: "},
      {Reply::statusOnly(201, "{}"), 201, "Unknown error, data: {}"},
      {Reply::statusOnly(502, "gateway"), 502, "Unknown error, data: gateway"},
      // Envelopes that are no exception record fall back to the status.
      {Reply::envelope(400, "authCore.SignInResult", "{}"), 400,
       R"(Bad request: {"className":"authCore.SignInResult","data":{}})"},
      {Reply::envelope(500, "NoSuchRecord", "{}"), 500, "Internal server error"},
      {Reply::statusOnly(404, "not json"), 404, "Not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    server.expect("projects", "m", c.reply);
    std::exception_ptr keep;
    const auto* e = failureOf<RemoteCallException>([&] { await(client.call<int>("projects", "m", {})); }, keep);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->statusCode(), c.status);
    EXPECT_EQ(e->message(), c.message);
  }
  // One recorded request for each case. A resend would raise the count, and it would also find no
  // scripted reply waiting.
  EXPECT_EQ(server.calls().size(), qsizetype(std::size(cases))) << "no failure is retried";
}

// An envelope that names a known exception record outranks the status: the same record must come
// out under 500, 400 and 403, where a plain body would give three different messages.
TEST(RemoteCallFailures, AnExceptionRecordIsRaisedWhateverTheStatus) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  for (int status : {500, 400, 403}) {
    server.expect("emailIdp", "login",
                  Reply::envelope(status, "emailAuth.EmailLoginException", R"({"reason":"tooManyAttempts"})"));
    std::exception_ptr keep;
    const auto* e = failureOf<RecordException<EmailLoginException>>(
        [&] { await(client.emailIdp.login("a@b.c", "pw")); }, keep);
    ASSERT_NE(e, nullptr) << status;
    EXPECT_EQ(e->record().reason, EmailLoginFailureReason::tooManyAttempts);
    EXPECT_EQ(signInFailureText(*e), "Too many failed login attempts. Please try again later.");
  }
  // A reason this client does not know must not spoil the whole record. It decodes to unknown, so
  // a newer server still causes a sign-in failure and not a general server error.
  server.expect("emailIdp", "login", Reply::envelope(500, "emailAuth.EmailLoginException", R"({"reason":"newKind"})"));
  std::exception_ptr keep;
  const auto* e =
      failureOf<RecordException<EmailLoginException>>([&] { await(client.emailIdp.login("a", "b")); }, keep);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->record().reason, EmailLoginFailureReason::unknown);
}

// The same rule for records with unqualified class names. The first reply repeats the class name
// inside its data and the second does not, and both must decode.
TEST(RemoteCallFailures, RegistryExceptionRecordsAreRaisedAsThemselves) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  server.expect("downloadAccess", "getDownloadLinks",
                Reply::envelope(403, "DownloadAccessDeniedException",
                                R"({"__className__":"DownloadAccessDeniedException","reason":"No licence"})"));
  std::exception_ptr keep;
  const auto* denied = failureOf<RecordException<DownloadAccessDeniedException>>(
      [&] { await(client.downloadAccess.getDownloadLinks()); }, keep);
  ASSERT_NE(denied, nullptr);
  EXPECT_EQ(denied->record().reason, "No licence");
  EXPECT_EQ(denied->className(), "DownloadAccessDeniedException");
  // The message is built from the class name and the fields of the record, so the reason is
  // readable in a log even where nobody handles the type.
  EXPECT_EQ(denied->message(), "DownloadAccessDeniedException(reason: No licence)");

  // 418 is in the list because the client has no text of its own for it: the record has to decide,
  // not a list of known codes. Sharing keep between the passes works because each failure is read
  // before the next call replaces it.
  for (int status : {500, 403, 418}) {
    server.expect("aiChat", "chat", Reply::envelope(status, "AiDisabledException", R"({"feature":"chat"})"));
    const auto* disabled = failureOf<RecordException<AiDisabledException>>(
        [&] { await(client.aiChat.chat({}, std::nullopt, std::nullopt, std::nullopt)); }, keep);
    ASSERT_NE(disabled, nullptr) << status;
    EXPECT_EQ(disabled->record().feature, "chat");
    EXPECT_EQ(disabled->message(), "AiDisabledException(feature: chat)");
  }

  // The record's data must fit it; a broken one leaves the status to decide.
  server.expect("downloadAccess", "getDownloadLinks", Reply::envelope(403, "DownloadAccessDeniedException", "{}"));
  // The data here lacks the reason, so no record can be built and the bare 403 text is raised in
  // its place.
  const auto* forbidden =
      failureOf<RemoteCallException>([&] { await(client.downloadAccess.getDownloadLinks()); }, keep);
  ASSERT_NE(forbidden, nullptr);
  EXPECT_EQ(forbidden->message(), "Forbidden");
}

// Separates three ways in which a 200 can disappoint a caller: a body that is not JSON, JSON of
// the wrong kind, and a null where a record was due. Each has its own exception type, while a call
// without a result ignores the body entirely.
TEST(RemoteCallFailures, SuccessBodiesAreDecodedOnlyWhenAResultIsExpected) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  server.expect("projects", "v", Reply::json("not json at all"));
  EXPECT_NO_THROW(await(client.call<void>("projects", "v", {})));
  server.expect("projects", "n", Reply::json(""));
  // An empty body is not a JSON document, so a call that expects a number fails in parsing. The
  // next reply parses well but holds text, and so fails later, in the conversion.
  EXPECT_THROW(await(client.call<std::int64_t>("projects", "n", {})), FormatError);
  server.expect("projects", "n", Reply::json("\"text\""));
  EXPECT_THROW(await(client.call<std::int64_t>("projects", "n", {})), TypeError);
  server.expect("projects", "n", Reply::json("42"));
  EXPECT_EQ(await(client.call<std::int64_t>("projects", "n", {})), 42);
  // A null where a record was due: the message is for the author, the decoder's words for the log.
  server.expect("projects", "createProject", Reply::json("null"));
  std::exception_ptr keep;
  const auto* unreadable =
      failureOf<UnreadableReplyError>([&] { await(client.call<Project>("projects", "createProject", {})); }, keep);
  ASSERT_NE(unreadable, nullptr);
  EXPECT_EQ(unreadable->message(), QStringLiteral("the server's answer could not be read"));
  // The detail has to name the kind of value that was found, since the message for the author says
  // nothing about the cause.
  EXPECT_TRUE(unreadable->detail().contains(QStringLiteral("Null"))) << unreadable->detail().toStdString();
}

// One call nobody scripted, through a double that lives only as long as the call; `why`, when given, is
// the test's reason to let it be answered with null.
void callTheDoubleUnscripted(const char* why) {
  FakeServer server;
  if (why) server.allowUnanswered(QString::fromLatin1(why));
  server.expect("projects", "scripted", Reply::json("1"));
  Client client(server.apiUrl().toString());
  // A scripted call goes first, so that the expected failure text can show that answered calls are
  // left out of it.
  await(client.call<int>("projects", "scripted", {}));
  // Made twice with the same name: the report must list projects.forgotten once.
  await(client.call<void>("projects", "forgotten", {}));
  await(client.call<void>("projects", "forgotten", {}));
}

TEST(RemoteCallWire, TheDoubleFailsATestThatGotItsNullUnlessTheTestAllowedIt) {
  struct Case {
    const char* why;
    std::vector<std::string> failures;
  };
  // Each call named once, however often it was made; the scripted call is not named.
  const Case cases[] = {
      {nullptr,
       {"the server double answered null to calls nobody scripted in "
        "RemoteCallWire.TheDoubleFailsATestThatGotItsNullUnlessTheTestAllowedIt: projects.forgotten"}},
      {"only what is sent matters", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why ? c.why : "not allowed");
    ::testing::TestPartResultArray results;
    {
      // Catches gtest failures raised on this thread, so the failure that the double is meant to
      // report does not fail this test. The inner block matters twice: the double must be gone
      // before it closes, and the comparison further down must run after it, or its own failure
      // would be swallowed too.
      const ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      callTheDoubleUnscripted(c.why);
    }
    std::vector<std::string> failures;
    // Each failure's own line, without gtest's heading and trace.
    for (int i = 0; i < results.size(); ++i) {
      // A message with more than one line starts with the heading of gtest and carries the text of
      // the failure on its second line. A message of a single line is taken whole, so the index
      // cannot run past the end.
      const QStringList lines = QString::fromUtf8(results.GetTestPartResult(i).message()).split(QLatin1Char('\n'));
      failures.push_back(lines.size() > 1 ? lines[1].toStdString() : lines[0].toStdString());
    }
    EXPECT_EQ(failures, c.failures);
  }
}

// Walks the client through four outcomes, each of which flips its view of the server: a dropped
// connection, a 500, a 503 and a normal answer. The flag is read after each call and the signals
// are compared at the end.
TEST(RemoteCallFailures, TheServerCountsAsAwayOnlyWhileItsCallsReachNothing) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  std::vector<bool> heard;
  QObject::connect(&client, &Client::serverAnswered, [&](bool answered) { heard.push_back(answered); });
  // Installed as a standing handler and not as a single queued reply, so any further attempt at
  // this method would be dropped as well.
  server.handle("projects", "m", [](const FakeServer::Call&) { return Reply::dropped(); });
  EXPECT_ANY_THROW(await(client.call<int>("projects", "m", {})));
  EXPECT_FALSE(client.serverAnswering());
  server.expect("projects", "e", Reply::statusOnly(500));
  EXPECT_ANY_THROW(await(client.call<int>("projects", "e", {})));
  EXPECT_TRUE(client.serverAnswering()) << "a server error is still an answer";
  server.expect("projects", "g", Reply::statusOnly(503));
  EXPECT_ANY_THROW(await(client.call<int>("projects", "g", {})));
  EXPECT_FALSE(client.serverAnswering()) << "a gateway with no server behind it";
  server.expect("projects", "n", Reply::json("1"));
  EXPECT_EQ(await(client.call<int>("projects", "n", {})), 1);
  EXPECT_TRUE(client.serverAnswering());
  // One signal for each change, in the order of the calls. The first is false, so the loss of the
  // server was announced and not just recorded in the flag.
  EXPECT_EQ(heard, (std::vector<bool>{false, true, false, true}));
}

// Both ways of getting no HTTP answer, a connection cut after the request and one refused
// outright, are reported as -1, which no real status can be.
TEST(RemoteCallFailures, SocketFailuresHaveStatusMinusOne) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  server.handle("projects", "m", [](const FakeServer::Call&) { return Reply::dropped(); });
  std::exception_ptr keep;
  const auto* dropped = failureOf<RemoteCallException>([&] { await(client.call<int>("projects", "m", {})); }, keep);
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->statusCode(), -1);
  EXPECT_FALSE(dropped->message().isEmpty());

  // Listening on port 0 lets the system pick a free port. Closing the socket again leaves a port
  // number with nothing behind it, so the connection is refused at once and no time limit has to
  // pass.
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost, 0);
  const quint16 port = closed.serverPort();
  closed.close();
  Client nowhere(QStringLiteral("http://127.0.0.1:%1").arg(port));
  const auto* refused = failureOf<RemoteCallException>([&] { await(nowhere.call<int>("projects", "m", {})); }, keep);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->statusCode(), -1);
}

TEST(RemoteCallFailures, ACallWithoutAValidAnswerIsSentOnce) {
  // The HTTP stack would send it again on its own; a create or an append would then be applied twice.
  const std::pair<const char*, Reply> faults[] = {{"dropped connection", Reply::dropped()},
                                                  {"bad status line", Reply::badStatusLine()}};
  for (const auto& [name, reply] : faults) {
    SCOPED_TRACE(name);
    FakeServer server;
    Client client(server.apiUrl().toString());
    // The handler owns a copy of the reply through the init capture; a C++17 lambda cannot capture
    // a structured binding by its plain name. It answers every attempt alike, so a hidden resend
    // would be counted and not fall through to another reply.
    server.handle("projects", "createChapter", [reply = reply](const FakeServer::Call&) { return reply; });
    std::exception_ptr keep;
    const auto* failure =
        failureOf<RemoteCallException>([&] { await(client.call<int>("projects", "createChapter", {})); }, keep);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->statusCode(), -1);
    // The count is the real check here. The failure alone would look the same if the request had
    // gone out twice.
    EXPECT_EQ(server.callsOf("projects", "createChapter").size(), 1);
    // The next call goes out on its own connection and is answered.
    server.handle("projects", "createChapter", [](const FakeServer::Call&) { return Reply::json("7"); });
    EXPECT_EQ(await(client.call<int>("projects", "createChapter", {})), 7);
    EXPECT_EQ(server.callsOf("projects", "createChapter").size(), 2);
  }
}

// Both time limits run on the fake clock, so minutes pass without waiting. One call is watched
// just short of the limit and a second one is taken to it.
TEST(RemoteCallFailures, AReplyHeadLaterThan120SecondsIsATimeout) {
  FakeServer server;
  FakeClock clock;
  Client client(server.apiUrl().toString(), &clock);
  server.expect("projects", "slow", Reply::hanging());
  // Shared with the callback, which may still be held after this function has returned. It is set
  // by an answer alone, so it says nothing about a failure.
  auto outcome = std::make_shared<int>(0);
  std::exception_ptr error;
  QCoro::connect(client.callRaw("projects", "slow", {}, true), &server, [outcome](const QByteArray&) { *outcome = 1; });
  // The clock may move only once the request is out, or the advance would not count against this
  // call.
  ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 1; }));
  clock.advance(std::chrono::seconds(119));
  flushEvents();
  EXPECT_EQ(*outcome, 0);

  // A second call whose failure we can see.
  server.expect("projects", "slow2", Reply::hanging());
  auto task = client.callRaw("projects", "slow2", {}, true);
  ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 2; }));
  // The server may see the request before the client hears that it went out.
  ASSERT_TRUE(pumpUntil([&] { return client.requestsSent() >= 2; }));
  // The second call began with the clock at 119 seconds, so its limit is reached at 239. A limit
  // counted from the start of the client would have ended it after one second.
  clock.advance(std::chrono::seconds(120));
  EXPECT_THROW(await(std::move(task)), CallTimeoutError);
}

// Checks the classification first, then one long call against the fake clock, then the cancelling
// of such a call. Together these show that the longer limit does not take control away from the
// author.
TEST(RemoteCallFailures, OnlyCallsKnownToRunLongWaitTheLongLimitAndCancellingStillEndsThem) {
  // Endpoint and method count together: generate is long under illustration but not under
  // aiGenerate, and manuscriptAnalysis has both a long method and an ordinary one.
  const struct {
    const char* endpoint;
    const char* method;
    bool runsLong;
  } calls[] = {{"manuscriptAnalysis", "analyzeBook", true},  {"illustration", "generate", true},
               {"illustration", "variant", true},           {"coverArtGenerator", "generateCoverArt", true},
               {"aiEditor", "analyzeText", false},          {"aiGenerate", "generate", false},
               {"illustration", "approveAsset", false},     {"manuscriptAnalysis", "analyzeText", false}};
  for (const auto& c : calls)
    EXPECT_EQ(Client::runsLong(QString::fromLatin1(c.endpoint), QString::fromLatin1(c.method)), c.runsLong)
        << c.endpoint << "." << c.method;

  FakeServer server;
  FakeClock clock;
  Client client(server.apiUrl().toString(), &clock);
  const ReplyLimits limits = client.replyLimits();
  EXPECT_EQ(limits.headTime, std::chrono::seconds(120));
  EXPECT_EQ(limits.longHeadTime, std::chrono::minutes(30));
  server.expect("manuscriptAnalysis", "analyzeBook", Reply::hanging());
  // The started task is watched through its outcome and not awaited, because the test has to look
  // at it while it is still pending.
  const auto outcome = startTask(client.callRaw("manuscriptAnalysis", "analyzeBook", {}, true));
  ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 1 && client.requestsSent() >= 1; }));
  clock.advance(limits.headTime);
  flushEvents();
  EXPECT_FALSE(outcome->done) << "ended at the limit of the other calls";
  // With 120 seconds already gone, this adds 1800 - 120 - 1 = 1679 and stops at 1799, one second
  // short. The next single second must end the call.
  clock.advance(limits.longHeadTime - limits.headTime - std::chrono::seconds(1));
  flushEvents();
  EXPECT_FALSE(outcome->done);
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(pumpUntil([&] { return outcome->done; }));
  ASSERT_TRUE(outcome->error);
  try {
    std::rethrow_exception(outcome->error);
  } catch (const CallTimeoutError& e) {
    // The text has to follow the limit that applied, so a long call says 30 minutes and not the
    // 120 seconds of the others.
    EXPECT_EQ(e.message(), "The server did not answer within 30 minutes");
  } catch (...) {
    ADD_FAILURE() << "not a time-out";
  }

  // The author cancels long before the limit.
  server.expect("manuscriptAnalysis", "analyzeBook", Reply::hanging());
  CallGroup group;
  // The task has to be created while the scope is open but awaited after it has closed, and the
  // optional lets it outlive that block.
  std::optional<QCoro::Task<QByteArray>> analysis;
  {
    // While the scope is open, calls started on this client join the group. Membership is settled
    // at the start of a call, so closing the scope does not release it.
    Client::CallScope scope(client, group);
    analysis.emplace(client.callRaw("manuscriptAnalysis", "analyzeBook", {}, true));
  }
  // Waits until the request has arrived, so that the cancel hits a call in flight and not one that
  // has yet to be sent.
  ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 2; }));
  group.cancel();
  EXPECT_THROW(await(std::move(*analysis)), CallCancelledError);
}

TEST(RemoteCallFailures, RedirectsAreNotFollowed) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  Reply moved = Reply::statusOnly(302, "moved");
  // Points back at the double itself, so a client that followed the redirect would leave a second
  // recorded call for the count below to catch.
  moved.location = server.apiUrl().toString().toUtf8() + "elsewhere";
  server.expect("projects", "m", moved);
  std::exception_ptr keep;
  const auto* e = failureOf<RemoteCallException>([&] { await(client.call<void>("projects", "m", {})); }, keep);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->statusCode(), 302);
  EXPECT_EQ(e->message(), "Unknown error, data: moved");
  EXPECT_EQ(server.calls().size(), 1);
}

// Follows one client through six requests. The refresh counter and the number of recorded calls
// together show when the client asked for a new key and when it sent again.
TEST(RemoteCallRetry, APlain401IsRetriedOnceAfterASuccessfulRefresh) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  ScriptedKeys keys;
  client.setKeyProvider(&keys);

  // Replies queued for one method are used in order: the first attempt gets the 401 and the repeat
  // gets the 7.
  server.expect("projects", "m", Reply::statusOnly(401));
  server.expect("projects", "m", Reply::json("7"));
  EXPECT_EQ(await(client.call<std::int64_t>("projects", "m", {})), 7);
  auto calls = server.calls();
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[0].authorization, QByteArray("Bearer old"));
  EXPECT_EQ(calls[1].authorization, QByteArray("Bearer new"));
  // The repeat must carry exactly the same body, with nothing but the header changed.
  EXPECT_EQ(calls[0].raw, calls[1].raw);

  // A 401 on the repeated call reaches the caller: never a third attempt.
  server.expect("projects", "m", Reply::statusOnly(401));
  server.expect("projects", "m", Reply::statusOnly(401));
  std::exception_ptr keep;
  const auto* e = failureOf<RemoteCallException>([&] { await(client.call<void>("projects", "m", {})); }, keep);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->statusCode(), 401);
  // Two requests from the first call and two from this one. The renewal succeeded both times, so
  // it is the rule of one repeat that stops the client, not a lack of a key.
  EXPECT_EQ(server.calls().size(), 4);

  // A skipped refresh gives the first 401; a 401 carrying an exception record is not retried.
  keys.result = RefreshResult::skipped;
  // Both calls so far asked for a renewal, so the count starts afresh to measure the skipped one
  // alone.
  keys.refreshes = 0;
  server.expect("projects", "m", Reply::statusOnly(401));
  EXPECT_THROW(await(client.call<void>("projects", "m", {})), RemoteCallException);
  EXPECT_EQ(keys.refreshes, 1);
  keys.result = RefreshResult::succeeded;
  server.expect("projects", "m", Reply::envelope(401, "emailAuth.EmailLoginException", "{}"));
  EXPECT_THROW(await(client.call<void>("projects", "m", {})), RecordException<EmailLoginException>);
  // The provider would now succeed, yet it was not asked: the exception record settles the outcome
  // before a renewal is considered. The final count is 4 + 1 + 1 = 6.
  EXPECT_EQ(keys.refreshes, 1);
  EXPECT_EQ(server.calls().size(), 6);
}

// A key provider that answers only when the test opens its gate (its own clock's delay).
class GatedKeys final : public KeyProvider {
 public:
  // Suspends only when the test asks for it, so the same class can also let a request go out at
  // once and hold back just the renewal.
  QCoro::Task<std::optional<QString>> authorizationValue() override {
    if (gateAuthorization) co_await gate.delay(std::chrono::hours(1));
    co_return std::optional<QString>(QStringLiteral("Bearer old"));
  }
  // The counter rises before the wait, which lets a test see that the call has reached the renewal
  // while it is still held there.
  QCoro::Task<RefreshResult> refresh(bool) override {
    ++refreshes;
    co_await gate.delay(std::chrono::hours(1));
    co_return RefreshResult::succeeded;
  }
  // Moves the clock by the full length of the delays, so whatever is waiting at the gate resumes.
  // A wait that starts afterwards needs another opening.
  void open() { gate.advance(std::chrono::hours(1)); }
  // Belongs to the provider and not to the client, so opening the gate cannot also run down a time
  // limit on a call.
  FakeClock gate;
  bool gateAuthorization = false;
  int refreshes = 0;
};

TEST(RemoteCallLifetime, CallsOfAClientThatGoesStopWithoutTouchingIt) {
  // Each call is left waiting on something that may outlive the client: its reply, the key provider's
  // token, or the renewal after a 401. The callers are likely gone with the client, so such a call
  // never completes, and it sends nothing more through the freed client.
  enum class Waits { reply, authorization, renewal };
  struct Case {
    const char* name;
    Waits waits;
    int callsBefore;
  };
  const Case cases[] = {
      {"a reply in flight", Waits::reply, 1},
      {"the key provider's token", Waits::authorization, 0},
      {"the renewal after a 401", Waits::renewal, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServer server;
    // Declared before the client and therefore still alive when the client is destroyed, which is
    // what makes a late answer to a suspended call possible.
    GatedKeys keys;
    keys.gateAuthorization = c.waits == Waits::authorization;
    auto client = std::make_unique<Client>(server.apiUrl().toString());
    client->setKeyProvider(&keys);
    if (c.waits == Waits::reply) server.expect("projects", "m", Reply::hanging());
    if (c.waits == Waits::renewal) server.expect("projects", "m", Reply::statusOnly(401));
    // The task stays in the test so that its state can be read at the end. It is not awaited,
    // since it is not expected to complete.
    auto task = client->call<std::int64_t>("projects", "m", {});
    // The reply and renewal cases have to be pumped to the point where they wait. The
    // authorization case needs no pumping, as it stops before anything is sent.
    if (c.waits == Waits::reply) {
      ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 1; }));
    }
    if (c.waits == Waits::renewal) {
      ASSERT_TRUE(pumpUntil([&] { return keys.refreshes == 1; }));
    }
    client.reset();
    // The key provider answers late; a call that went on would post its request through the freed
    // client here. Another client's call then shows what reached the server.
    keys.open();
    Client other(server.apiUrl().toString());
    server.expect("projects", "after", Reply::json("null"));
    await(other.call<void>("projects", "after", {}));
    EXPECT_FALSE(task.isReady());
    const auto calls = server.calls();
    // One more than before is the call of the other client. In the renewal case that makes 2, and
    // a repeat sent after the late key would have made it 3.
    ASSERT_EQ(calls.size(), c.callsBefore + 1);
    EXPECT_EQ(calls.back().raw, R"({"method":"after"})");
  }
}

// Needs no server, since nothing is sent. It ties the lookup list, the search by name, the search
// by interface and the module lookup to the same endpoint objects.
TEST(ClientEndpoints, LookupHoldsEveryEndpointUnderItsName) {
  Client client(QStringLiteral("https://api.example.test/v2"));
  const auto lookup = client.endpointRefLookup();
  ASSERT_EQ(lookup.size(), 67u);
  // The list could hold one name twice and still have the right size, so the names are also
  // counted as a set.
  std::set<QString> names;
  for (const auto& [key, endpoint] : lookup) {
    EXPECT_EQ(key, endpoint->name());
    names.insert(key);
  }
  EXPECT_EQ(names.size(), 67u);
  // Positions are checked as well as names, so a new endpoint put in the middle of the list shows
  // up here along with the changed counts.
  EXPECT_EQ(lookup.front().first, "emailIdp");
  EXPECT_EQ(lookup[1].first, "jwtRefresh");
  EXPECT_EQ(lookup.back().first, "world");
  EXPECT_EQ(lookup[48].first, "greeting");
  for (const char* name : {"build", "cli", "plugins", "sshRelay", "greeting"}) {
    ASSERT_NE(client.endpointNamed(QString::fromLatin1(name)), nullptr) << name;
  }
  EXPECT_EQ(client.endpointNamed(u"nothing"), nullptr);
  // The cast gives the address of the interface part, which can differ from that of the whole
  // object. Comparing like with like proves that the lookup returns this very member.
  EXPECT_EQ(&client.endpointOfKind<EmailIdpEndpointInterface>(), static_cast<EmailIdpEndpointInterface*>(&client.emailIdp));
  EXPECT_EQ(&client.endpointOfKind<JwtRefreshEndpointInterface>(),
            static_cast<JwtRefreshEndpointInterface*>(&client.jwtRefresh));
  // A type that is not the interface of any endpoint is refused by an exception, since a reference
  // has no null to return.
  EXPECT_THROW(client.endpointOfKind<ModuleCaller>(), EndpointLookupError);

  const auto modules = client.moduleLookup();
  ASSERT_EQ(modules.size(), 3u);
  EXPECT_EQ(client.modules.authCore.status.name(), "authCore.status");
  EXPECT_EQ(client.modules.legacyAuth.endpoints().size(), 7u);
}

// Adds nothing to the fixture; the separate class gives these tests a suite name of their own.
class CallsOverLocalServer : public ClientOverLocalServer {};

TEST_F(CallsOverLocalServer, AnApiUrlWithOrWithoutItsSlashReachesTheServer) {
  makeAccount(QStringLiteral("ada@example.test"));
  // The server reports its address with a final slash, so cutting one character gives the other
  // spelling. Both have to join with the endpoint name in the same way.
  for (const QString& url : {server.apiUrl().toString(), server.apiUrl().toString().chopped(1)}) {
    SCOPED_TRACE(url.toStdString());
    Client client(url);
    EXPECT_EQ(await(client.emailIdp.login(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7"))).authStrategy,
              QStringLiteral("jwt"));
  }
  // The log of the server confirms that both sign-ins arrived under the right path, not just that
  // the client was content with an answer.
  EXPECT_EQ(served(QStringLiteral("emailIdp.login 200")), 2);
}

// The slash is added where it is missing and not doubled where it is present. Plain http is
// accepted for loopback names only: an address in a private network counts as another host and
// throws in the constructor, before any call can be made.
TEST(ClientEndpoints, ApiUrlIsNormalisedAndCleartextToOtherHostsRefused) {
  EXPECT_EQ(Client("https://api.example.test/v2").apiUrl(), "https://api.example.test/v2/");
  EXPECT_EQ(Client("https://api.example.test/v2/").apiUrl(), "https://api.example.test/v2/");
  EXPECT_EQ(Client("http://localhost:8080").apiUrl(), "http://localhost:8080/");
  EXPECT_EQ(Client("http://[::1]:8080/").apiUrl(), "http://[::1]:8080/");
  EXPECT_THROW(Client("http://api.example.test/"), ArgumentError);
  EXPECT_THROW(Client("http://10.0.0.5:8080/"), ArgumentError);
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {

TEST(RemoteCallGroups, ADroppedCallFailsWhateverTheServerAnswersAndTheOthersGoOn) {
  FakeServer server;
  Client client(server.apiUrl().toString());
  Reply slow = Reply::json("1");
  // A real delay of 200 ms, because this client runs without a fake clock. It leaves time to
  // cancel while both answers are still on their way.
  slow.delayMs = 200;
  server.expect("projects", "slow", slow);
  Reply other = Reply::json("2");
  other.delayMs = 200;
  server.expect("projects", "other", other);

  CallGroup group;
  std::optional<QCoro::Task<int>> dropped;
  {
    Client::CallScope scope(client, group);
    dropped.emplace(client.call<int>("projects", "slow", {}));
  }
  // Started after the scope closed: not in the group.
  QCoro::Task<int> outside = client.call<int>("projects", "other", {});
  // Both requests must have arrived before the cancel, so that the difference in outcome comes
  // from the group and not from what had been sent.
  ASSERT_TRUE(pumpUntil([&] { return server.calls().size() == 2; }));
  group.cancel();
  EXPECT_THROW(await(std::move(*dropped)), CallCancelledError);
  // Both calls share one client and one moment of cancelling, so its answer shows that the cancel
  // did not close the connections of the client as a whole.
  EXPECT_EQ(await(std::move(outside)), 2);

  // Cancelled once, the group takes new calls; a group that goes drops what it still waits for.
  server.expect("projects", "slow", Reply::json("3"));
  {
    Client::CallScope scope(client, group);
    QCoro::Task<int> again = client.call<int>("projects", "slow", {});
    EXPECT_EQ(await(std::move(again)), 3);
  }
  server.expect("projects", "slow", slow);
  std::optional<QCoro::Task<int>> orphan;
  {
    // The group is declared before the scope, so at the end of the block the scope closes first
    // and the group goes after it. Its going cancels the pending call, which the task outside the
    // block then reports.
    CallGroup leaving;
    Client::CallScope scope(client, leaving);
    orphan.emplace(client.call<int>("projects", "slow", {}));
  }
  EXPECT_THROW(await(std::move(*orphan)), CallCancelledError);
}

}  // namespace
}  // namespace qvtest

namespace qvtest {
namespace {
using namespace qv;

class FailuresOverLocalServer : public ClientOverLocalServer {};

// Each case sends a real request and compares the status and the full message. This ties the
// wording of the server to the way the client puts its status text in front.
TEST_F(FailuresOverLocalServer, EachRefusalOfTheServerBecomesItsFailure) {
  makeAccount(QStringLiteral("ada@example.test"));
  makeAccount(QStringLiteral("wren@example.test"));
  auto ada = clockedSignIn(QStringLiteral("ada@example.test"));
  auto wren = clockedSignIn(QStringLiteral("wren@example.test"));
  const Project project = projectWithBook(*signIn(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7")));
  // Has no key provider, so it sends no header and its 401 comes back directly, with no renewal in
  // between.
  Client signedOut(server.apiUrl().toString());
  struct Case {
    const char* name;
    // The table refers to clients owned by the test body, so they have to be declared before it
    // and live as long as it does.
    Client& client;
    const char* endpoint;
    const char* method;
    CallArguments args;
    int status;
    QString message;
  };
  // The texts after the prefix come from the server. A project of another author gets the plain
  // Not found, which does not tell the caller that the project exists.
  const Case cases[] = {
      {"a method the server does not serve", *ada->client, "projects", "noSuchMethod", {}, 400,
       "Bad request: projects.noSuchMethod is not available on this server"},
      {"an endpoint the server does not serve", *ada->client, "noSuchEndpoint", "m", {}, 400,
       "Bad request: noSuchEndpoint.m is not available on this server"},
      {"no token", signedOut, "projects", "getAuthorCurrentProject",
       CallArguments().add("authorId", ada->profile.id), 401, "Unauthorized"},
      {"an argument missing", *ada->client, "projects", "getProjectWordCount", {}, 400,
       "Bad request: projectId must be an id"},
      {"an argument of the wrong type", *ada->client, "author", "setSetupStep",
       CallArguments().add("authorId", ada->profile.id).add("step", QStringLiteral("two")), 400,
       "Bad request: step must be a whole number"},
      {"another author's project", *wren->client, "projects", "getProjectWordCount",
       CallArguments().add("projectId", project.id), 404, "Not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // Uses the raw call because the typed methods could not name an unknown endpoint or leave
      // out an argument.
      await(c.client.callRaw(QString::fromLatin1(c.endpoint), QString::fromLatin1(c.method), c.args, true));
      ADD_FAILURE() << "answered";
    } catch (const RemoteCallException& e) {
      EXPECT_EQ(e.statusCode(), c.status);
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST_F(FailuresOverLocalServer, SignInFailuresAreRaisedAsTheirRecords) {
  makeAccount(QStringLiteral("ada@example.test"));
  Client client(server.apiUrl().toString());
  std::vector<EmailLoginFailureReason> reasons;
  // The loop records the reason of each failure, but only the first and the last are compared. The
  // exact attempt at which the brake takes hold is therefore left open, as long as it comes within
  // seven.
  for (int attempt = 0; attempt < 7; ++attempt) {
    try {
      await(client.emailIdp.login(QStringLiteral("ada@example.test"), QStringLiteral("Not#Her#Password1")));
      ADD_FAILURE() << "signed in with a wrong password";
    } catch (const RecordException<EmailLoginException>& e) {
      reasons.push_back(e.record().reason);
      if (e.record().reason == EmailLoginFailureReason::tooManyAttempts) {
        EXPECT_EQ(signInFailureText(e), "Too many failed login attempts. Please try again later.");
      }
    }
  }
  ASSERT_EQ(reasons.size(), 7u);
  EXPECT_EQ(reasons.front(), EmailLoginFailureReason::invalidCredentials);
  EXPECT_EQ(reasons.back(), EmailLoginFailureReason::tooManyAttempts) << "the brake holds the account";
  // A shut-out sign-in is refused even with the right password.
  EXPECT_THROW(await(client.emailIdp.login(QStringLiteral("ada@example.test"), QStringLiteral("Quiet#Harbour7"))),
               RecordException<EmailLoginException>);

  // A token that is well formed but unknown and an empty one are told apart, each through a record
  // of its own.
  EXPECT_THROW(await(client.jwtRefresh.refreshAccessToken(QStringLiteral("never-issued"))),
               RecordException<RefreshTokenNotFoundException>);
  EXPECT_THROW(await(client.jwtRefresh.refreshAccessToken(QString())), RecordException<RefreshTokenMalformedException>);
}

// The stale key is refused by the real server here, so the renewal is checked from three sides:
// what the caller gets, which calls the server logged, and what was stored.
TEST_F(FailuresOverLocalServer, A401IsRetriedOnceUnderTheRenewedKey) {
  makeAccount(QStringLiteral("ada@example.test"));
  auto ada = clockedSignIn(QStringLiteral("ada@example.test"));
  // A working key borrowed from a normal sign-in, with the scheme in front, since the scripted
  // provider hands over the complete header value.
  const QString good = QStringLiteral("Bearer ") + ada->keys->current()->token;
  struct Case {
    const char* name;
    RefreshResult refresh;
    QString renewed;
    QStringList served;
    bool written;
  };
  // The last case offers a good key as well, but a skipped renewal does not put it into use, so
  // the log must show a single 401.
  const Case cases[] = {
      {"the renewed key is taken", RefreshResult::succeeded, good,
       {"author.setSetupStep 401", "author.setSetupStep 200"}, true},
      {"the renewed key is refused too", RefreshResult::succeeded, QStringLiteral("Bearer also-stale"),
       {"author.setSetupStep 401", "author.setSetupStep 401"}, false},
      {"nothing renewed", RefreshResult::skipped, good, {"author.setSetupStep 401"}, false},
  };
  // Every case writes a different number. After the first has stored 1, a refused 2 or 3 cannot
  // match the record, so an old value is not mistaken for a successful write.
  std::int64_t step = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log belongs to the fixture and outlasts a pass, so it is emptied to leave just the
    // entries of this case for the comparison.
    callLog->clear();
    ScriptedKeys keys;
    keys.value = QStringLiteral("Bearer stale");
    keys.renewedValue = c.renewed;
    keys.result = c.refresh;
    Client client(server.apiUrl().toString(), &clock);
    client.setKeyProvider(&keys);
    ++step;
    std::optional<int> status;
    try {
      await(client.author.setSetupStep(ada->profile.id, step));
    } catch (const RemoteCallException& e) {
      status = e.statusCode();
    }
    EXPECT_EQ(status.has_value(), !c.written);
    if (status) {
      EXPECT_EQ(*status, 401);
    }
    // Asked once in each case: also when the new key is refused in turn, and when nothing was
    // renewed.
    EXPECT_EQ(keys.refreshes, 1);
    EXPECT_EQ(servedOf(QStringLiteral("author.setSetupStep")), c.served);
    // Reads the record straight from the store of the server, so the check does not depend on the
    // client or on either key.
    const auto stored = fromJson<AuthorProfile>(
        server.store().record(QStringLiteral("AuthorProfile"), ada->profile.id.toString())->json());
    EXPECT_EQ(stored.setupStep == step, c.written);
  }
}

}  // namespace
}  // namespace qvtest

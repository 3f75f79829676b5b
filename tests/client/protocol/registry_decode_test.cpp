/*
 * Checks the steps by which the registry settles what a JSON value is: first the class name an
 * object carries, then the type the caller asked for, and for types marked as module records the
 * installed sign-in registries. Most tests decode a short text through the shared registry and
 * compare a field, an error type or an exact message. The module tests put fakes into the registry
 * slots that the whole process shares, so their fixture must restore the real ones before another
 * test runs.
 */
#include <gtest/gtest.h>

#include <functional>

#include "client/protocol/auth/sign_in_records.h"
#include "tests/support/error_message.h"
#include "client/protocol/definitions/ai_platform.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/team.h"
#include "client/protocol/record_codec.h"
#include "tests/client/protocol/protocol_test_text.h"

namespace qvtest {

// A record of a sign-in module, as the sign-in layer declares one.
struct ModuleUser {
  QString email;
};

}  // namespace qvtest

// Marks the type as a module's record, which sends a decode by this type to the module registries.
// A specialisation must stand in a namespace that encloses the template's own and come before the
// first use with this type, hence the break in qvtest.
template <>
struct qv::ModuleRecord<qvtest::ModuleUser> : std::true_type {};

namespace qvtest {
namespace {
using namespace qv;

constexpr const char* kTeam =
    R"({"__className__":"Team","ownerId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","name":"Ink"})";
// Like the team above, this text names its class, so either one can serve as the wrong record
// where the other is expected.
constexpr const char* kBlog =
    R"({"__className__":"Blog","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"B","slug":"b"})";

TEST(RegistryDecode, ClassNameStepDecidesBeforeTheExpectedType) {
  // Own name: straight through. Product-prefixed own name: unknown, so read as the expected record.
  EXPECT_EQ(protocol().deserialize<Team>(parse(kTeam)).name, "Ink");
  EXPECT_EQ(protocol()
                .deserialize<Team>(parse(R"({"__className__":"quorvanta.Team",
                    "ownerId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","name":"Ink"})"))
                .name,
            "Ink");
  // The nullable form has no name of its own: the record comes through the envelope.
  const auto nullable = protocol().deserialize<std::optional<Team>>(parse(kTeam));
  ASSERT_TRUE(nullable.has_value());
  EXPECT_EQ(nullable->name, "Ink");
  EXPECT_EQ(protocol().deserialize<Nested<Team>>(parse(kTeam))->name, "Ink");
}

// The team is valid and decodes under its own name; the refusal comes afterwards, when the result
// turns out not to be the type asked for. The message gives the expected type first, then the one
// found.
TEST(RegistryDecode, ARecordOfAnotherKnownClassIsRefusedAlsoInsideALists) {
  EXPECT_EQ(messageOf<TypeError>([] { protocol().deserialize<Blog>(parse(kTeam)); }),
            "Expected a value of type Blog, but got Team");
  // The right record comes first and the wrong one second, so a check of the first element alone
  // would let this list through.
  const std::string list = std::string("[") + kBlog + "," + kTeam + "]";
  EXPECT_THROW(protocol().deserialize<std::vector<Blog>>(parseJson(QByteArray::fromStdString(list))),
               TypeError);
  // The optional only adds null as a valid input; the elements are checked as strictly as before.
  EXPECT_THROW(
      protocol().deserialize<std::optional<std::vector<Blog>>>(parseJson(QByteArray::fromStdString(list))),
      TypeError);
  // A nested field reads through the same registry.
  EXPECT_THROW(
      fromJson<AuthorProfile>(parseJson(QByteArray::fromStdString(
          std::string(R"({"authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","blog":)") + kTeam + "}"))),
      TypeError);
}

// The first text holds the required keys of both Team and Blog, which leaves the malformed id as
// the one reason for either reading to fail.
TEST(RegistryDecode, OnlyFormatErrorsOfTheClassNameStepAreSwallowed) {
  // The named Team fails on its malformed id (a format error): passed over, then the same text fails
  // again as the expected Blog, and that failure reaches the caller.
  const Json badId =
      parse(R"({"__className__":"Team","id":"not-a-uuid","ownerId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566",
      "name":"Ink","authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"B","slug":"b"})");
  EXPECT_THROW(protocol().deserialize<Blog>(badId), FormatError);
  // A named record missing a required key is a cast error, which is not swallowed.
  EXPECT_EQ(messageOf<TypeError>([] {
              // Without its class name this would be a complete Blog. The message speaks of
              // Team.ownerId, which shows that the error of the first step got out and no second
              // reading took place.
              protocol().deserialize<Blog>(parse(R"({"__className__":"Team",
                  "authorId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","title":"B","slug":"b"})"));
            }),
            "Team.ownerId is required but missing or null");
}

TEST(RegistryDecode, NullAndEmptyForms) {
  // A case that should succeed checks its result inside the lambda; a failing one only has to
  // throw, so its result is dropped.
  struct Case {
    const char* what;
    std::function<void()> decode;
    bool fails;
  };
  // Null is accepted only where the type is optional. An empty list is a value and not a missing
  // one, and JSON of the wrong kind fails with the same TypeError as null does.
  const Case cases[] = {
      {"null as a nullable record", [] { EXPECT_FALSE(protocol().deserialize<std::optional<Team>>(Json())); },
       false},
      {"null as a record", [] { protocol().deserialize<Team>(Json()); }, true},
      {"null as a nullable list",
       [] { EXPECT_FALSE(protocol().deserialize<std::optional<std::vector<Team>>>(Json())); }, false},
      {"null as a list", [] { protocol().deserialize<std::vector<Team>>(Json()); }, true},
      {"empty list", [] { EXPECT_TRUE(protocol().deserialize<std::vector<Team>>(Json::array()).empty()); },
       false},
      {"text where a record is expected", [] { protocol().deserialize<Team>(Json("Team")); }, true},
      {"object where a list is expected", [] { protocol().deserialize<std::vector<Team>>(Json::object()); },
       true},
      {"null as a nullable enumeration",
       [] { EXPECT_FALSE(protocol().deserialize<std::optional<AiPlatform>>(Json())); }, false},
      {"null as a nullable text map",
       [] { EXPECT_FALSE(protocol().deserialize<std::optional<StringMap>>(Json())); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fails) {
      EXPECT_THROW(c.decode(), TypeError);
    } else {
      // Catches an unexpected exception here, so the remaining cases still run.
      EXPECT_NO_THROW(c.decode());
    }
  }
}

TEST(RegistryDecode, IntegerPairsAndTextMaps) {
  using Pair = std::pair<std::int64_t, std::int64_t>;
  // The pair takes the first two numbers and ignores the 9.
  EXPECT_EQ(protocol().deserialize<Pair>(parse(R"({"p":[1200,6800,9]})")), Pair(1200, 6800));
  EXPECT_THROW(protocol().deserialize<Pair>(parse(R"({"p":"1200"})")), TypeError);
  // One fraction is enough to refuse the pair; nothing is rounded.
  EXPECT_THROW(protocol().deserialize<Pair>(parse(R"({"p":[1.5,2]})")), TypeError);
  // The list has to sit under the key "p"; a bare array is refused.
  EXPECT_THROW(protocol().deserialize<Pair>(parse(R"([1200,6800])")), TypeError);

  const StringMap map = protocol().deserialize<StringMap>(parse(R"({"b":"2","a":"1","c":""})"));
  ASSERT_EQ(map.size(), 3u);
  // Entries stay in the order of the text, b before a, and an empty value is still an entry.
  EXPECT_EQ(map[0], std::make_pair(QString("b"), QString("2")));
  EXPECT_EQ(map[2], std::make_pair(QString("c"), QString("")));
  EXPECT_THROW(protocol().deserialize<StringMap>(parse(R"({"a":1})")), TypeError);
  // A map naming a known record is that record, not a map.
  EXPECT_THROW(protocol().deserialize<StringMap>(parse(R"({"__className__":"ReleaseUpdate","version":"2"})")),
               TypeError);
}

TEST(RegistryDecode, PlainValuesAndUnknownTypes) {
  // The trailing space has to survive, as text is not trimmed.
  EXPECT_EQ(protocol().deserialize<QString>(Json("as is ")), "as is ");
  // Ids are read in either case and written in lower case, so two spellings of one id compare
  // equal as text after decoding.
  EXPECT_EQ(protocol().deserialize<Uuid>(Json("6F1C2A4E-8B3D-4C5E-9F70-112233445566")).toString(),
            "6f1c2a4e-8b3d-4c5e-9f70-112233445566");
  // Text of the wrong shape is a FormatError, whereas a value that is not text at all is a
  // TypeError.
  EXPECT_THROW(protocol().deserialize<Uuid>(Json("6f1c2a4e")), FormatError);
  EXPECT_EQ(messageOf<TypeNotFoundError>([] { protocol().deserialize<std::set<QString>>(Json::array()); }),
            "No deserialization found for type Set<String>");
}

// What a failed decode says can reach an author: types go by the wire's names, never C++ names.
TEST(RegistryDecode, WrongValuesNameTheTypeAsTheWireDoes) {
  struct Case {
    const char* what;
    std::function<void()> decode;
    const char* message;
  };
  // Several wire names differ from the C++ ones: Uuid is UuidValue, Timestamp is DateTime and
  // std::int64_t is int.
  const Case cases[] = {
      {"id", [] { protocol().deserialize<Uuid>(Json()); }, "Expected a value of type UuidValue, but got Null"},
      {"text", [] { protocol().deserialize<QString>(Json()); }, "Expected a value of type String, but got Null"},
      {"time", [] { protocol().deserialize<Timestamp>(Json()); }, "Expected a value of type DateTime, but got Null"},
      {"count", [] { protocol().deserialize<std::int64_t>(Json()); }, "Expected a value of type int, but got Null"},
      {"flag", [] { protocol().deserialize<bool>(Json()); }, "Expected a value of type bool, but got Null"},
      {"record", [] { protocol().deserialize<Chapter>(Json("a chapter")); },
       "Expected a value of type Chapter, but got String"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf<TypeError>(c.decode), c.message) << c.what;
  }
}

// A stand-in for one sign-in module's registry.
class FakeModule : public ModuleRegistry {
 public:
  // The flag governs the two methods that go by C++ type. Decoding by class name ignores it, so
  // every fake can read a "User".
  FakeModule(QString prefix, bool knowsUser) : m_prefix(std::move(prefix)), m_knowsUser(knowsUser) {}
  QString prefix() const override { return m_prefix; }
  // Receives the name with the module prefix already removed, so "core.User" arrives as "User".
  // The name is noted before it is judged, which lets a test see refused names as well.
  std::any deserializeByClassName(const Json& envelope) const override {
    seenNames.push_back(envelope["className"].get<std::string>());
    if (envelope["className"] == "User")
      return ModuleUser{jsonToQString(envelope["data"]["email"].get<std::string>())};
    throw FormatError(QStringLiteral("No deserialization found for type named ") +
                      jsonToQString(envelope["className"].get<std::string>()));
  }
  // Counts the question before answering it, so a refusal counts too. TypeNotFoundError means that
  // the type is not this module's, and the registry then goes on to the next module.
  std::any deserialize(const Json& data, const std::type_info& type) const override {
    ++typeAsks;
    if (!m_knowsUser || type != typeid(ModuleUser)) throw TypeNotFoundError(QStringLiteral("not mine"));
    return ModuleUser{jsonToQString(data["email"].get<std::string>())};
  }
  // Returns the bare name; the registry puts the prefix in front.
  std::optional<QString> classNameFor(const std::any& value) const override {
    if (m_knowsUser && value.type() == typeid(ModuleUser)) return QStringLiteral("User");
    return std::nullopt;
  }
  // Mutable because the interface's methods are const and still have to record their calls.
  mutable std::vector<std::string> seenNames;
  mutable int typeAsks = 0;

 private:
  QString m_prefix;
  bool m_knowsUser;
};

// Swaps the three sign-in registries for fakes during one test. GoogleTest builds a new fixture
// object for each test, so counters and seen names start empty every time.
class RegistryModules : public ::testing::Test {
 protected:
  void SetUp() override {
    Protocol::installModule(SignInModule::emailSignIn, email);
    Protocol::installModule(SignInModule::legacyAuth, legacy);
    Protocol::installModule(SignInModule::authCore, core);
  }
  void TearDown() override {
    // Back to the sign-in layer's own registries, which the other tests rely on.
    const auto own = signInModuleRegistries();
    for (auto m : {SignInModule::emailSignIn, SignInModule::legacyAuth, SignInModule::authCore}) {
      // The enumerator's value serves as the index, so the list of registries has to follow the
      // order of SignInModule.
      Protocol::installModule(m, own[std::size_t(m)]);
    }
  }
  std::shared_ptr<FakeModule> email = std::make_shared<FakeModule>("mail.", false);
  std::shared_ptr<FakeModule> legacy = std::make_shared<FakeModule>("legacy.", false);
  // Only this fake knows ModuleUser, so a decode by type succeeds only once the question has
  // reached it.
  std::shared_ptr<FakeModule> core = std::make_shared<FakeModule>("core.", true);
};

TEST_F(RegistryModules, ModuleTypesAreOfferedToTheModulesInOrder) {
  // The object carries no class name, which leaves the C++ type as the only clue.
  const auto user = protocol().deserialize<ModuleUser>(parse(R"({"email":"a@b.c"})"));
  EXPECT_EQ(user.email, "a@b.c");
  // One question each: the first two refused, and the third answered.
  EXPECT_EQ(email->typeAsks, 1);
  EXPECT_EQ(legacy->typeAsks, 1);
  EXPECT_EQ(core->typeAsks, 1);
  // A module's own class name reaches it without the prefix.
  const auto named =
      protocol().deserialize<ModuleUser>(parse(R"({"__className__":"core.User","email":"x@y.z"})"));
  EXPECT_EQ(named.email, "x@y.z");
  // A single entry, since the first decode had no class name to pass on.
  EXPECT_EQ(core->seenNames, std::vector<std::string>{"User"});
}

TEST_F(RegistryModules, PrefixedEnvelopesGoToTheirModuleAndModuleValuesAreNamedWithThePrefix) {
  const std::any value =
      protocol().deserializeByClassName(parse(R"({"className":"core.User","data":{"email":"a@b.c"}})"));
  EXPECT_EQ(std::any_cast<ModuleUser>(value).email, "a@b.c");
  // The module's own error comes through unchanged, so it shows the name without "mail.".
  EXPECT_EQ(messageOf<FormatError>([] {
              protocol().deserializeByClassName(parse(R"({"className":"mail.Unknown","data":{}})"));
            }),
            "No deserialization found for type named Unknown");
  EXPECT_EQ(email->seenNames, std::vector<std::string>{"Unknown"});
  EXPECT_EQ(protocol().getClassNameForObject(ModuleUser{"a"}), QString("core.User"));
  // An own record under a module-prefixed name is refused as a record of the module.
  EXPECT_THROW(protocol().deserialize<Team>(parse(R"({"__className__":"core.User","email":"a@b.c",
                   "ownerId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","name":"Ink"})")),
               TypeError);
}

// Uses no fixture and installs nothing itself; the real registries must be in place whenever the
// registry is first used.
TEST(RegistrySignInModules, TheirRecordsAreKnownWithoutAnyStartUpStep) {
  const auto login = std::any_cast<EmailLoginException>(protocol().deserializeByClassName(
      parse(R"({"className":"emailAuth.EmailLoginException","data":{"reason":"invalidCredentials"}})")));
  EXPECT_EQ(login.reason, EmailLoginFailureReason::invalidCredentials);
  // any_cast to a value throws if the type differs, so this checks the decoded type as well as the
  // decode.
  EXPECT_NO_THROW(std::any_cast<RefreshTokenExpiredException>(protocol().deserializeByClassName(
      parse(R"({"className":"authCore.RefreshTokenExpiredException","data":{}})"))));
  const auto result = std::any_cast<SignInResult>(protocol().deserializeByClassName(
      parse(R"({"className":"authCore.SignInResult","data":{"authStrategy":"jwt","token":"t",)"
            R"("authUserId":"6f1c2a4e-8b3d-4c5e-9f70-112233445566","scopeNames":[]}})")));
  EXPECT_EQ(result.token, "t");
  EXPECT_EQ(protocol().getClassNameForObject(result), QString("authCore.SignInResult"));
  EXPECT_EQ(protocol().getClassNameForObject(EmailPasswordResetException{}),
            QString("emailAuth.EmailPasswordResetException"));
  // A prefix with a name its module lacks is refused under the full name; legacy records are none.
  EXPECT_EQ(messageOf<FormatError>([] {
              // The name does exist, but under emailAuth. A prefix limits the search to its own
              // module.
              protocol().deserializeByClassName(parse(R"({"className":"authCore.EmailLoginException","data":{}})"));
            }),
            "No deserialization found for type named authCore.EmailLoginException");
  EXPECT_EQ(messageOf<FormatError>([] {
              protocol().deserializeByClassName(parse(R"({"className":"legacyAuth.User","data":{}})"));
            }),
            "No deserialization found for type named legacyAuth.User");
}

// Relies on the fixture above having restored the real registries; with the fake core module still
// installed, this text would decode.
TEST(RegistrySignInModules, AModuleTypeNoOneKnowsIsNotFound) {
  // No name of it is known, and the C++ one is never shown.
  EXPECT_EQ(messageOf<TypeNotFoundError>([] { protocol().deserialize<ModuleUser>(parse(R"({"email":"a"})")); }),
            "No deserialization found for type <unregistered>");
  // Asking for the name of an unknown type gives nullopt, where decoding to it throws.
  EXPECT_EQ(protocol().getClassNameForObject(ModuleUser{"a"}), std::nullopt);
}

}  // namespace
}  // namespace qvtest

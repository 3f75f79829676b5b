// The spell-check front: the host's service when there is one, the word list otherwise, and how each
// kind of host failure is answered.

#include "platform/core/errors.h"
#include "studio/services/dictionary_spell_checker.h"
#include "studio/services/spell_check_service.h"
#include "tests/studio/spell_check/fake_native_backend.h"
#include "tests/studio/spell_check/word_list_fixture.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using qvtest::await;
using Fails = FakeNativeBackend::Fails;

// Sends calls through the service with a fake host and a small word list behind it, and tells from
// the answers which of the two was used. The host objects to "fox" and the list to "teh", so for
// "teh fox" an issue at 4 comes from the host and one at 0 from the list. The first call that
// needs an answer probes the host, and later calls rely on that result. Failures therefore have to
// be set before the first call. The number of list writes shows where a word was learned.
struct ServiceFixture {
  WordListFixture words;
  std::shared_ptr<DictionarySpellChecker> dictionary = words.checker(sampleWords());
  std::shared_ptr<FakeNativeBackend> native = std::make_shared<FakeNativeBackend>();
  SpellCheckService service{dictionary, native};
  ServiceFixture() { native->misspelt = {QStringLiteral("fox")}; }
};

TEST(SpellCheckService, WithoutAHostServiceTheWordListServesEveryCall) {
  WordListFixture words;
  auto dictionary = words.checker(sampleWords());
  // A null host stands for a platform without a spell-check service.
  SpellCheckService service(dictionary, nullptr);
  EXPECT_EQ(await(service.check(QStringLiteral("the fxo"))), (std::vector<SpellingIssue>{{4, 3}}));
  EXPECT_TRUE(await(service.suggestions(QStringLiteral("fxo"))).contains(QStringLiteral("fox")));
  await(service.learnWord(QStringLiteral("fxo")));
  await(service.ignoreWord(QStringLiteral("qwv")));
  // One word was learned and the other ignored; either way the list no longer reports it.
  EXPECT_TRUE(await(service.check(QStringLiteral("fxo qwv"))).empty());
}

TEST(SpellCheckService, AnAvailableHostAnswersAndTheWordListIsLeftAlone) {
  ServiceFixture f;
  f.native->suggested = {QStringLiteral("box")};
  EXPECT_EQ(await(f.service.check(QStringLiteral("teh fox"))), (std::vector<SpellingIssue>{{4, 3}}));
  EXPECT_EQ(await(f.service.suggestions(QStringLiteral("fox"))), QStringList{QStringLiteral("box")});
  await(f.service.learnWord(QStringLiteral("Teh")));
  await(f.service.ignoreWord(QStringLiteral("Fox")));
  EXPECT_EQ(f.native->learned, QStringList{QStringLiteral("Teh")}) << "the word as given";
  EXPECT_EQ(f.native->ignored, QStringList{QStringLiteral("Fox")});
  EXPECT_EQ(f.words.prefs.listWrites, 0) << "learned by the host only";
  // The list is not even loaded as long as the host does the work.
  EXPECT_FALSE(f.dictionary->isLoaded());
  EXPECT_EQ(f.native->probes, 1) << "asked once per run";
}

TEST(SpellCheckService, EachKindOfHostFailureIsAnsweredItsOwnWay) {
  // One row per failure. A missing handler and a host error both lead to the list when they hit
  // the probe. On a later call they part: a missing handler still hands over to the list, while a
  // host error gives an empty result.
  struct Case {
    const char* name;
    // Without a value the probe gets no answer, which counts the same as a no.
    std::optional<bool> available;
    Fails probe;
    Fails calls;
    std::vector<SpellingIssue> issues;  // of "teh fox"
    // Also tells whether suggestions are expected, since in this table they come from the list or
    // not at all.
    bool learnedByList;
  };
  const Case cases[] = {
      {"no handler for the probe: the list", true, Fails::missingHandler, Fails::nothing, {{0, 3}}, true},
      {"host error on the probe: the list", true, Fails::platformError, Fails::nothing, {{0, 3}}, true},
      {"no answer to the probe: the list", std::nullopt, Fails::nothing, Fails::nothing, {{0, 3}}, true},
      {"host says no: the list", false, Fails::nothing, Fails::nothing, {{0, 3}}, true},
      {"no handler for the call: the list serves it", true, Fails::nothing, Fails::missingHandler, {{0, 3}}, true},
      {"host error on the call: no result", true, Fails::nothing, Fails::platformError, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The probe result lasts as long as the service, so every row needs a new one.
    ServiceFixture f;
    f.native->available = c.available;
    f.native->probeFails = c.probe;
    f.native->callsFail = c.calls;
    EXPECT_EQ(await(f.service.check(QStringLiteral("teh fox"))), c.issues);
    EXPECT_EQ(await(f.service.suggestions(QStringLiteral("teh"))).isEmpty(), !c.learnedByList);
    await(f.service.learnWord(QStringLiteral("teh")));
    EXPECT_EQ(f.words.prefs.listWrites, c.learnedByList ? 1 : 0);
  }
}

TEST(SpellCheckService, AnAbsentCheckReplyMeansNoIssues) {
  ServiceFixture f;
  f.native->checkAnswersNothing = true;
  // The host would report "fox" and the list "teh", so an empty result also shows that the list
  // was not asked instead.
  EXPECT_TRUE(await(f.service.check(QStringLiteral("teh fox"))).empty());
  EXPECT_TRUE(await(f.service.suggestions(QStringLiteral("teh"))).isEmpty()) << "no suggestions sent";
}

TEST(SpellCheckService, OtherFailuresReachTheCallerAndABrokenProbeFailsEveryLaterCall) {
  ServiceFixture f;
  f.native->callsFail = Fails::otherError;
  // This third kind of failure is neither swallowed nor passed to the list; it is thrown to
  // whoever awaits the call.
  EXPECT_THROW(await(f.service.check(QStringLiteral("teh"))), Error);
  EXPECT_THROW(await(f.service.learnWord(QStringLiteral("teh"))), Error);

  // A new fixture, because the first service already has a successful probe behind it.
  ServiceFixture broken;
  broken.native->probeFails = Fails::otherError;
  EXPECT_THROW(await(broken.service.check(QStringLiteral("teh"))), Error);
  EXPECT_THROW(await(broken.service.suggestions(QStringLiteral("teh"))), Error);
  // The second call fails with the outcome of the first probe and does not ask the host again.
  EXPECT_EQ(broken.native->probes, 1);
}

TEST(SpellCheckService, AnEmptyTextAsksNobody) {
  ServiceFixture f;
  EXPECT_TRUE(await(f.service.check(QString())).empty());
  // An empty text is answered before the probe, so it costs neither a host call nor loading the
  // list.
  EXPECT_EQ(f.native->probes, 0);
  EXPECT_FALSE(f.dictionary->isLoaded());
}

TEST(SpellCheckService, ConcurrentFirstCallsShareOneProbe) {
  ServiceFixture f;
  f.native->holdProbe = true;
  // Both calls are made while the probe is held, so neither can find a finished result to reuse.
  auto a = f.service.check(QStringLiteral("fox"));
  auto b = f.service.check(QStringLiteral("the fox"));
  f.native->release();
  EXPECT_EQ(await(std::move(a)).size(), 1u);
  EXPECT_EQ(await(std::move(b)).size(), 1u);
  EXPECT_EQ(f.native->probes, 1);
}

}  // namespace
}  // namespace qv::test

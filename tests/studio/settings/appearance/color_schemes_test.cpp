#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/custom_color_scheme.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/prefs/memory_preferences.h"
#include "platform/state/container.h"
#include "studio/providers/app_session.h"
#include "studio/providers/preferences_provider.h"
#include "studio/providers/appearance_notifiers.h"
#include "tests/support/await_task.h"
#include "server/local/store.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/local_backing.h"

#include "client/protocol/record_codec.h"

#include <gtest/gtest.h>

namespace qvtest {
namespace {
using namespace qv;

TEST(ColorSchemeRecords, PaletteAndSchemeConvertBothWaysKeepingOnlyTheSchemesIdentity) {
  QuorvantaPalette warm = QuorvantaPalette::byId(QStringLiteral("plumDusk"));
  const Uuid author = Uuid::mint();
  const CustomColorScheme fresh = customFromPalette(warm, author, std::nullopt, true, QStringLiteral("Warm"));
  EXPECT_NE(customFromPalette(warm, author, std::nullopt, true, QStringLiteral("Warm")).id, fresh.id)
      << "a new scheme gets a new id on every call";
  EXPECT_EQ(fresh.authorId, author);
  EXPECT_EQ(fresh.name, "Warm") << "the given name, not the palette's";
  EXPECT_TRUE(fresh.isPublic);
  EXPECT_EQ(fresh.usageCount, 0);
  EXPECT_EQ(fresh.surface1, std::int64_t(warm.surface1)) << "unsigned 32-bit ARGB, never negative";

  const Uuid kept = Uuid::mint();
  EXPECT_EQ(customFromPalette(warm, author, kept, false, QStringLiteral("Warm")).id, kept);

  // Read back: the built-in colours under the scheme's UUID, so it never counts as built-in.
  const QuorvantaPalette back = paletteFromCustom(fresh);
  EXPECT_EQ(back.id, fresh.id.toString());
  EXPECT_FALSE(QuorvantaPalette::isBuiltInId(back.id));
  EXPECT_EQ(back.name, "Warm");
  EXPECT_TRUE(back.sameColorsAs(warm));

  CustomColorScheme wide = fresh;
  wide.ink = (std::int64_t(1) << 40) | 0xFF112233;  // only the low 32 bits are a colour
  EXPECT_EQ(paletteFromCustom(wide).ink, 0xFF112233u);
}

// The appearance state of a signed-in author whose colour schemes the local server keeps. Faults only:
// the double fails a load or holds an answer back.
struct SchemeWorld {
  FakeServer server;
  LocalBacking& backing = LocalBacking::of(server);
  QtClock clock;
  MemoryPreferences prefs;
  std::unique_ptr<state::Container> container;
  std::shared_ptr<AppSession> session = std::make_shared<AppSession>();

  SchemeWorld() {
    container = std::make_unique<state::Container>(
        std::vector<state::Override>{preferencesProvider.overrideWithValue(&prefs)});
    session->client = std::make_unique<Client>(server.apiUrl().toString(), &clock);
    AuthorProfile profile{};
    profile.authUserId = Uuid::mint();
    session->appContext.profile = profile;
    container->notifier(appSessionProvider).set(session);
    backing.actAs(profile.id.toString());
    for (const char* method : {"listMySchemes", "saveScheme", "deleteScheme", "saveCopy"})
      backing.route(QStringLiteral("colorScheme"), QString::fromLatin1(method), {});
    // The palette in use is stored on the author's profile.
    backing.route(QStringLiteral("author"), QStringLiteral("setThemePalette"), {});
  }
  // A scheme the author saved before, as the server stored it.
  void stored(const CustomColorScheme& scheme) {
    EXPECT_TRUE(backing.call(QStringLiteral("colorScheme"), QStringLiteral("saveScheme"),
                             Json{{"authorId", authorId().toString().toStdString()}, {"scheme", toJson(scheme)}}));
  }
  std::vector<CustomColorScheme> held() {
    std::vector<CustomColorScheme> out;
    for (const auto& row : backing.store().ofKind(QStringLiteral("CustomColorScheme"))) out.push_back(fromJson<CustomColorScheme>(row.json()));
    return out;
  }
  int listCalls() const { return int(server.callsOf(QStringLiteral("colorScheme"), QStringLiteral("listMySchemes")).size()); }
  Uuid authorId() const { return session->appContext.profile->id; }
  ThemePaletteNotifier& palettes() { return container->notifier(themePaletteProvider); }
  CustomColorSchemesNotifier& schemes() { return container->notifier(customColorSchemesProvider); }
};

TEST(ColorSchemes, SavingLoadsTheListFillsTheRegistryAndReappliesTheSchemeInUse) {
  SchemeWorld w;
  QuorvantaPalette mine = QuorvantaPalette::classic();
  mine.ink = 0xFF102030;
  const auto saved = await(w.schemes().save(mine, std::nullopt, false, QStringLiteral("Mine")));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->authorId, w.authorId());
  ASSERT_EQ(w.held().size(), 1u) << "the server stored it";
  EXPECT_EQ(w.held()[0].id, saved->id);
  EXPECT_EQ(w.held()[0].ink, std::int64_t(0xFF102030u));
  ASSERT_EQ(w.schemes().state().size(), 1u);
  ASSERT_TRUE(w.palettes().registry().contains(saved->id.toString()));

  // Put the scheme in use, then edit it: the fresh colours show without picking it again.
  await(w.palettes().setPalette(paletteFromCustom(*saved)));
  mine.ink = 0xFF405060;
  const auto edited = await(w.schemes().save(mine, saved->id, false, QStringLiteral("Mine")));
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->id, saved->id);
  EXPECT_EQ(w.schemes().state().size(), 1u) << "an edit updates the same record";
  ASSERT_EQ(w.held().size(), 1u);
  EXPECT_EQ(w.held()[0].ink, std::int64_t(0xFF405060u));
  EXPECT_EQ(w.palettes().state().ink, 0xFF405060u);
  EXPECT_TRUE(w.prefs.getString("theme_palette_custom_json")->contains(QString::number(0xFF405060u)));

  // Deleting the scheme in use leaves the palette as it is.
  await(w.schemes().deleteScheme(saved->id));
  EXPECT_TRUE(w.schemes().state().empty());
  EXPECT_TRUE(w.held().empty());
  EXPECT_EQ(w.palettes().state().id, saved->id.toString());
}

TEST(ColorSchemes, AFailedLoadKeepsTheListAndNothingIsCalledWithoutAProfile) {
  SchemeWorld w;
  w.stored(customFromPalette(QuorvantaPalette::classic(), w.authorId(), std::nullopt, false, QStringLiteral("Kept")));
  await(w.schemes().load());
  ASSERT_EQ(w.schemes().state().size(), 1u);

  w.server.expect("colorScheme", "listMySchemes", FakeServer::Reply::statusOnly(500));
  await(w.schemes().load());
  EXPECT_EQ(w.schemes().state().size(), 1u);

  w.session->appContext.profile.reset();
  const int before = int(w.server.calls().size());
  await(w.schemes().load());
  EXPECT_FALSE(await(w.schemes().save(QuorvantaPalette::classic(), std::nullopt, false, QStringLiteral("x"))));
  EXPECT_FALSE(await(w.schemes().saveCopy(Uuid::mint())));
  EXPECT_EQ(int(w.server.calls().size()), before);
  EXPECT_EQ(w.held().size(), 1u);
}

// A new machine: the profile names a custom palette this machine has never cached. It shows as soon
// as the scheme list brings its colours, unless the author chose another palette in between.
TEST(ColorSchemes, AProfilePaletteUnknownHereAppliesWhenTheSchemesArrive) {
  SchemeWorld w;
  QuorvantaPalette dusk = QuorvantaPalette::byId(QStringLiteral("plumDusk"));
  const CustomColorScheme scheme = customFromPalette(dusk, w.authorId(), std::nullopt, false, QStringLiteral("Dusk"));
  w.stored(scheme);
  const QString id = scheme.id.toString();

  await(w.palettes().syncFromProfile(id));
  EXPECT_EQ(w.palettes().state().id, "classic") << "nothing to show yet";
  EXPECT_EQ(*w.prefs.getString("theme_palette_id"), id);
  await(w.schemes().load());
  EXPECT_EQ(w.palettes().state().id, id);
  EXPECT_TRUE(w.palettes().state().sameColorsAs(dusk));
  EXPECT_FALSE(w.palettes().requestedPaletteId());

  // A choice made before the list arrives wins over the profile's request.
  await(w.palettes().setPalette(QuorvantaPalette::classic()));
  w.palettes().registerCustomPalettes({});
  await(w.palettes().syncFromProfile(id));
  EXPECT_EQ(w.palettes().state().id, "classic") << "the registry was emptied and nothing is cached for it";
  await(w.palettes().setPalette(QuorvantaPalette::byId(QStringLiteral("plumDusk"))));
  await(w.schemes().load());
  EXPECT_EQ(w.palettes().state().id, "plumDusk");
}

// The studio's scope closes (a sign-out, the window) while the server is still answering: each call ends
// when its answer comes, without touching the list or the palettes that went with the scope.
TEST(ColorSchemes, AnAnswerThatArrivesAfterTheScopeClosedEndsTheCall) {
  SchemeWorld w;
  w.stored(customFromPalette(QuorvantaPalette::classic(), w.authorId(), std::nullopt, false, QStringLiteral("Late")));
  // The server's answers are held back, as a slow network would hold them.
  for (const char* method : {"listMySchemes", "saveScheme"})
    w.backing.route(QStringLiteral("colorScheme"), QString::fromLatin1(method), {}, {}, {}, [] { return 50; });

  QCoro::Task<void> loading = w.schemes().load();
  w.container.reset();
  await(std::move(loading));
  EXPECT_EQ(w.listCalls(), 1);

  w.container = std::make_unique<state::Container>(
      std::vector<state::Override>{preferencesProvider.overrideWithValue(&w.prefs)});
  w.container->notifier(appSessionProvider).set(w.session);
  auto saving = w.schemes().save(QuorvantaPalette::classic(), std::nullopt, false, QStringLiteral("Later"));
  w.container.reset();
  const std::optional<CustomColorScheme> result = await(std::move(saving));
  ASSERT_TRUE(result) << "the server saved it: the caller still learns what it saved";
  EXPECT_EQ(result->name, "Later");
  EXPECT_EQ(w.held().size(), 2u);
  flushEvents();
  EXPECT_EQ(w.listCalls(), 1) << "no list is asked for a scope that is gone";
}

}  // namespace
}  // namespace qvtest

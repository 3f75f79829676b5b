/*
 * Loads the public author directory and the signed-in author's favourites through the social
 * endpoint. The search terms live in the notifier: a search stores them and invalidates the
 * provider, and the rebuild reads them back. Favourites are keyed by the profile id, so both their
 * load and their toggle look for a loaded profile before they make a request.
 */
#include "studio/providers/social_provider.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/endpoints/social_endpoints.h"
#include "studio/providers/action_support.h"
#include "studio/providers/author_profile_provider.h"

#include <qcoro/qcorotask.h>

namespace qv {

namespace {

// Gives the empty list as a task, because build is a plain function that returns a task on both of
// its paths.
QCoro::Task<std::vector<AuthorProfile>> noFavorites() { co_return std::vector<AuthorProfile>{}; }

std::optional<AuthorProfile> loadedProfile(state::Ref& ref) {
  const auto& profile = ref.read(authorProfileProvider);
  if (!profile.hasValue()) return std::nullopt;
  return *profile.value;
}

}  // namespace

QCoro::Task<std::vector<AuthorProfile>> PublicAuthorsNotifier::build(state::SharedRef ref) {
  std::optional<QString> query;
  if (!m_query.isEmpty()) query = m_query;
  std::optional<QString> genre;
  if (m_genre && !m_genre->isEmpty()) genre = m_genre;
  return EndpointSocial(actions::clientOf(*ref)).getPublicAuthors(std::move(query), std::move(genre));
}

void PublicAuthorsNotifier::search(QString query, std::optional<QString> genre) {
  m_query = std::move(query);
  m_genre = std::move(genre);
  // Must follow the two assignments, since the build that this sets off reads both fields.
  ref().root()->invalidate(publicAuthorsProvider);
}

const state::AsyncNotifierProvider<PublicAuthorsNotifier> publicAuthorsProvider(
    [] { return std::make_unique<PublicAuthorsNotifier>(); },
    {.name = QStringLiteral("publicAuthorsProvider"), .accountData = true, .retry = true});

QCoro::Task<std::vector<AuthorProfile>> MyFavoritesNotifier::build(state::SharedRef ref) {
  const std::optional<AuthorProfile> profile = loadedProfile(*ref);
  if (!profile) return noFavorites();
  return EndpointSocial(actions::clientOf(*ref)).getMyFavorites(profile->id);
}

QCoro::Task<void> MyFavoritesNotifier::toggle(Uuid authorId) {
  // The shared pointer keeps the root ref alive across the server call, for the invalidate at the
  // end.
  const std::shared_ptr<state::Ref> r = ref().root();
  const std::optional<AuthorProfile> profile = loadedProfile(*r);
  if (!profile) co_return;
  const auto& current = state();
  bool favorite = false;
  // The direction is settled here, before the request goes out: a listed author is removed, an
  // unlisted one added.
  if (current.hasData()) {
    for (const AuthorProfile& listed : *current.value)
      if (listed.id.toString() == authorId.toString()) favorite = true;
  }
  EndpointSocial social(actions::clientOf(*r));
  if (favorite) co_await social.unfavoriteAuthor(profile->id, authorId);
  else co_await social.favoriteAuthor(profile->id, authorId);
  r->invalidate(myFavoritesProvider);
}

const state::AsyncNotifierProvider<MyFavoritesNotifier> myFavoritesProvider(
    [] { return std::make_unique<MyFavoritesNotifier>(); },
    {.name = QStringLiteral("myFavoritesProvider"), .accountData = true, .retry = true});

}  // namespace qv

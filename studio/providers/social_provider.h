#pragma once

// The community directory and the signed-in author's favourite authors. Both are account data: a
// change of author starts them over.

#include "client/protocol/definitions/author_profile.h"
#include "platform/state/notifier.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv {

// The public authors matching the last search. The query goes out as typed (never trimmed), none
// when empty; the genre none when none or empty. A newer search overtakes a load still running: only
// the latest answer is shown.
class PublicAuthorsNotifier : public state::AsyncNotifier<std::vector<AuthorProfile>> {
 public:
  QCoro::Task<std::vector<AuthorProfile>> build(state::SharedRef ref) override;
  // Stores both and loads again; the previous list stays in the value while the new one loads.
  void search(QString query, std::optional<QString> genre);

  const QString& query() const { return m_query; }
  const std::optional<QString>& genre() const { return m_genre; }

 private:
  QString m_query;
  std::optional<QString> m_genre;
};

extern const state::AsyncNotifierProvider<PublicAuthorsNotifier> publicAuthorsProvider;

// The signed-in author's favourite authors, in the server's order. The build takes the profile as it
// is at that moment, without waiting for it or following it: no profile yet gives an empty list.
class MyFavoritesNotifier : public state::AsyncNotifier<std::vector<AuthorProfile>> {
 public:
  QCoro::Task<std::vector<AuthorProfile>> build(state::SharedRef ref) override;
  // Favourites the author, or takes the favourite away when the current list holds them (a list that
  // is loading or failed counts as empty). Nothing changes before the server answers; after a success
  // the list loads again. A failure reaches the caller and reloads nothing. Without a loaded profile
  // nothing happens.
  QCoro::Task<void> toggle(Uuid authorId);
};

extern const state::AsyncNotifierProvider<MyFavoritesNotifier> myFavoritesProvider;

}  // namespace qv

#pragma once

// The signed-in author's saved formatting themes, empty until loaded.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book_format.h"
#endif

#include "platform/state/notifier.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

struct AppSession;

class BookFormatsNotifier : public state::Notifier<std::vector<BookFormat>> {
 public:
  std::vector<BookFormat> build(state::Ref&) override { return {}; }
  // The author's themes from the server. Without an author in use nothing happens; a failed load
  // leaves the list as it was.
  QCoro::Task<void> load();
  // Deletes one of the author's themes, then reloads the list. Without an author nothing happens; a
  // failure reaches the caller and the list is not reloaded.
  QCoro::Task<void> deleteFormat(Uuid formatId);
  // Copies a published theme into the author's list, reloads it and returns the copy; none without
  // an author. A failure reaches the caller.
  QCoro::Task<std::optional<BookFormat>> saveCopy(Uuid sourceFormatId);
  // Stores a new or changed theme of the author (a known id replaces it), reloads the list and returns
  // the stored theme; none without an author. A failure reaches the caller.
  QCoro::Task<std::optional<BookFormat>> save(BookFormat format);

 private:
  // The session and author the next call is made for; none without an author in use.
  struct Caller;
  std::optional<Caller> caller();
};

extern const state::NotifierProvider<BookFormatsNotifier> bookFormatsProvider;

}  // namespace qv

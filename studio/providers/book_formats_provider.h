#pragma once

// The signed-in author's saved formatting themes, empty until loaded.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book_format.h"
#endif

#include "platform/state/notifier.h"

#include <qcoro/qcorotask.h>

#include <vector>

namespace qv {

class BookFormatsNotifier : public state::Notifier<std::vector<BookFormat>> {
 public:
  std::vector<BookFormat> build(state::Ref&) override { return {}; }
  // The author's themes from the server. Without an author in use nothing happens; a failed load
  // leaves the list as it was.
  QCoro::Task<void> load();
};

extern const state::NotifierProvider<BookFormatsNotifier> bookFormatsProvider;

}  // namespace qv

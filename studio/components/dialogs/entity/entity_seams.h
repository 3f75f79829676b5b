#pragma once

// Writes and flows of other areas that the entity dialogs call: the matter pages of a book, the
// screenplay records and the cover designer. Each area installs its own implementation by overriding
// the provider; until then the provider holds nothing and the dialogs say that the feature is not
// available, in their usual failure message.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/front_matter_page.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/definitions/screenplay_episode.h"
#include "client/protocol/definitions/screenplay_season.h"
#include "platform/async/task_fwd.h"
#endif

#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"
#include "studio/theme/theme.h"

#include <QString>

#include <cstdint>
#include <memory>

class QWidget;

namespace qv {

namespace state {
class Ref;
}

// Stores a book's front or back matter page and answers with the page as stored. Online only;
// throws on failure.
class FrontMatterWrites {
 public:
  virtual ~FrontMatterWrites() = default;
  virtual QCoro::Task<FrontMatterPage> createPage(state::SharedRef ref, FrontMatterPage page, QString bookTitle) = 0;
  virtual QCoro::Task<FrontMatterPage> updatePage(state::SharedRef ref, FrontMatterPage page, QString bookTitle) = 0;
};
extern const state::Provider<std::shared_ptr<FrontMatterWrites>> frontMatterWritesProvider;

// The screenplay records' writes, each answered with the record as the server stored it. Online
// only; throws on failure.
class ScreenplayWrites {
 public:
  virtual ~ScreenplayWrites() = default;
  virtual QCoro::Task<ScreenplayDocument> createDocument(state::SharedRef ref, Uuid projectId, QString title) = 0;
  virtual QCoro::Task<ScreenplaySeason> createSeason(state::SharedRef ref, QString name, Uuid projectId,
                                                     std::int64_t sortOrder) = 0;
  virtual QCoro::Task<ScreenplaySeason> updateSeason(state::SharedRef ref, QString name, Uuid projectId, Uuid seasonId) = 0;
  virtual QCoro::Task<ScreenplayDocument> createEpisodeDocument(state::SharedRef ref, QString code, Uuid projectId,
                                                                Uuid seasonId, std::int64_t sortOrder,
                                                                QString title) = 0;
  virtual QCoro::Task<ScreenplayEpisode> updateEpisode(state::SharedRef ref, QString code, Uuid episodeId, QString logline,
                                                       QString productionNotes, Uuid projectId, QString status,
                                                       QString storyNotes, QString title) = 0;
};
extern const state::Provider<std::shared_ptr<ScreenplayWrites>> screenplayWritesProvider;

// The cover designer of a prose book, run over `anchor`'s window; completes when the author leaves it.
class ProseCoverWorkflow {
 public:
  virtual ~ProseCoverWorkflow() = default;
  virtual QCoro::Task<void> design(QWidget* anchor, Theme theme, Book book) = 0;
  // The book's print cover in the preview; a workflow without one says it is not available.
  virtual QCoro::Task<void> preview(QWidget* anchor, Theme theme, Book book);
};
extern const state::Provider<std::shared_ptr<ProseCoverWorkflow>> proseCoverWorkflowProvider;

// The failure of a call whose area has not installed itself.
[[noreturn]] void throwNotAvailable(const QString& what);

}  // namespace qv

/*
 * Default wiring for the seams through which the entity dialogs reach other areas. Each provider
 * yields a null shared pointer until it is overridden, so a caller tests the pointer first and
 * turns an absence into an Error through throwNotAvailable().
 */
#include "studio/components/dialogs/entity/entity_seams.h"

#include "platform/core/errors.h"

#include <qcoro/qcorotask.h>

namespace qv {

const state::Provider<std::shared_ptr<FrontMatterWrites>> frontMatterWritesProvider(
    [](state::Ref&) { return std::shared_ptr<FrontMatterWrites>(); }, {.name = QStringLiteral("frontMatterWritesProvider")});

const state::Provider<std::shared_ptr<ScreenplayWrites>> screenplayWritesProvider(
    [](state::Ref&) { return std::shared_ptr<ScreenplayWrites>(); }, {.name = QStringLiteral("screenplayWritesProvider")});

const state::Provider<std::shared_ptr<ProseCoverWorkflow>> proseCoverWorkflowProvider(
    [](state::Ref&) { return std::shared_ptr<ProseCoverWorkflow>(); },
    {.name = QStringLiteral("proseCoverWorkflowProvider")});

void throwNotAvailable(const QString& what) { throw Error(what + QStringLiteral(" is not available in this version")); }

QCoro::Task<void> ProseCoverWorkflow::preview(QWidget*, Theme, Book) {
  // The co_return after it makes this a coroutine, so the error reaches whoever awaits the task.
  throwNotAvailable(QStringLiteral("The cover preview"));
  co_return;
}

}  // namespace qv

/*
 * Loads a book's collaborators and carries out the writes on them. Each public action makes the
 * server call itself and hands the task to a file-local coroutine, which waits for it, marks the
 * sharing lists stale, fires an event where there is one, and returns the server's answer. A
 * failed call skips the steps after it, is logged and is thrown on to the caller.
 */
#include "studio/providers/collaborator_provider.h"

#include "client/protocol/client.h"
#include "client/protocol/definitions/author_profile.h"
#include "platform/async/user_action.h"
#include "studio/events/collaboration_events.h"
#include "studio/events/event_texts.h"
#include "studio/providers/collaboration_hub_provider.h"
#include "studio/providers/server_client_provider.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

namespace qv {

namespace {

void writeSharingFailure(const QString& prefix, const std::exception_ptr& error) {
  // noquote keeps the text free of the quotes and escapes QDebug puts around a QString.
  qDebug().noquote() << prefix + describeException(error) + QStringLiteral("\n<no stack>");
}

// One book's change can touch more than its own list: a first invite or a last removal, for
// example, decides whether it still counts as a book with collaborators. This runs only after the
// server has answered, since a reload started earlier could fetch the old rows.
void invalidateSharing(state::Ref& ref, const Uuid& bookId) {
  ref.invalidate(collaboratorsProvider(bookId));
  ref.invalidate(mySharedBooksProvider);
  ref.invalidate(sharedWithMeProvider);
}

Client& sharingClient(state::Ref& ref) { return *ref.read(serverClientProvider); }

// Everything is taken by value because the coroutine can outlive its caller's arguments once it
// suspends; the shared pointer keeps the Ref usable after the wait.
QCoro::Task<BookCollaborator> runInvite(std::shared_ptr<state::Ref> ref, QCoro::Task<BookCollaborator> call,
                                        Uuid bookId, QString bookTitle) {
  try {
    BookCollaborator result = co_await std::move(call);
    invalidateSharing(*ref, bookId);
    AppEvent::fire(*ref, std::make_shared<const CollaboratorInvitedEvent>(result, bookTitle));
    co_return result;
  } catch (...) {
    writeSharingFailure(QStringLiteral("Error inviting collaborator: "), std::current_exception());
    throw;
  }
}

QCoro::Task<BookCollaborator> runUpdateRole(std::shared_ptr<state::Ref> ref, QCoro::Task<BookCollaborator> call,
                                            Uuid bookId, QString bookTitle) {
  try {
    BookCollaborator result = co_await std::move(call);
    invalidateSharing(*ref, bookId);
    // The event carries the row the server returned, not the one the caller held before the
    // change.
    AppEvent::fire(*ref, std::make_shared<const CollaboratorRoleChangedEvent>(result, bookTitle));
    co_return result;
  } catch (...) {
    writeSharingFailure(QStringLiteral("Error updating collaborator role: "), std::current_exception());
    throw;
  }
}

// The row is kept because the reply is only a bool: after the removal it still supplies the book
// id to reload and the name for the event.
QCoro::Task<bool> runRemove(std::shared_ptr<state::Ref> ref, QCoro::Task<bool> call, BookCollaborator collaborator,
                            QString bookTitle) {
  try {
    const bool removed = co_await std::move(call);
    // A false answer is not a failure: it goes back to the caller with no reload, event or log
    // line.
    if (removed) {
      invalidateSharing(*ref, collaborator.bookId);
      AppEvent::fire(*ref,
                     std::make_shared<const CollaboratorRemovedEvent>(collaboratorName(collaborator), bookTitle));
    }
    co_return removed;
  } catch (...) {
    writeSharingFailure(QStringLiteral("Error removing collaborator: "), std::current_exception());
    throw;
  }
}

// Accepting reloads the same lists but fires no event, so no book title is needed.
QCoro::Task<BookCollaborator> runAccept(std::shared_ptr<state::Ref> ref, QCoro::Task<BookCollaborator> call,
                                        Uuid bookId) {
  try {
    BookCollaborator result = co_await std::move(call);
    invalidateSharing(*ref, bookId);
    co_return result;
  } catch (...) {
    writeSharingFailure(QStringLiteral("Error accepting invite: "), std::current_exception());
    throw;
  }
}

}  // namespace

const state::Family<state::FutureProvider<std::vector<BookCollaborator>>, Uuid> collaboratorsProvider(
    [](state::Ref& ref, Uuid bookId) { return sharingClient(ref).collaborator.getCollaboratorsForBook(bookId); },
    {.name = QStringLiteral("collaboratorsProvider"), .accountData = true});

QString collaboratorName(const BookCollaborator& collaborator) { return collaboratorLabel(collaborator); }

QCoro::Task<BookCollaborator> CollaboratorActions::invite(state::SharedRef ref, Uuid bookId, QString identifier,
                                                          BookCollaboratorRole role, QString bookTitle) {
  return runInvite(ref->shared_from_this(), sharingClient(*ref).collaborator.inviteCollaborator(bookId, identifier, role),
                   bookId, bookTitle);
}

// The row's own id tells the server which collaboration to change, while its bookId picks the list
// to reload.
QCoro::Task<BookCollaborator> CollaboratorActions::updateRole(state::SharedRef ref, BookCollaborator collaborator,
                                                              BookCollaboratorRole role, QString bookTitle) {
  return runUpdateRole(ref->shared_from_this(),
                       sharingClient(*ref).collaborator.updateRole(collaborator.id, role),
                       collaborator.bookId, bookTitle);
}

QCoro::Task<bool> CollaboratorActions::remove(state::SharedRef ref, BookCollaborator collaborator, QString bookTitle) {
  return runRemove(ref->shared_from_this(), sharingClient(*ref).collaborator.removeCollaborator(collaborator.id),
                   collaborator, bookTitle);
}

QCoro::Task<BookCollaborator> CollaboratorActions::acceptInvite(state::SharedRef ref, BookCollaborator collaborator) {
  return runAccept(ref->shared_from_this(), sharingClient(*ref).collaborator.acceptInvite(collaborator.id),
                   collaborator.bookId);
}

}  // namespace qv

#include "studio/providers/collaborator_provider.h"

#include "client/protocol/definitions/author_profile.h"
#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "studio/providers/collaboration_hub_provider.h"
#include "studio/providers/collaboration_session.h"
#include "studio/services/activity_event.h"
#include "studio/services/collaboration_calls.h"

#include <QDebug>

namespace qv {

namespace {

void writeFailure(const QString& prefix, const std::exception_ptr& error) {
  qDebug().noquote() << prefix + describeException(error) + QStringLiteral("\n<no stack>");
}

void invalidateSharing(state::Ref& ref, const Uuid& bookId) {
  ref.invalidate(collaboratorsProvider(bookId));
  ref.invalidate(mySharedBooksProvider);
  ref.invalidate(sharedWithMeProvider);
}

void fireCollaboratorEvent(state::Ref& ref, QString text) {
  fireActivityEvent(ref, ActivityEvent{EventComponent::collaboration, std::move(text), {},
                                       collaborationClock(ref).now()});
}

QCoro::Task<BookCollaborator> runInvite(std::shared_ptr<state::Ref> ref, QCoro::Task<BookCollaborator> call,
                                        Uuid bookId, QString bookTitle) {
  try {
    BookCollaborator result = co_await std::move(call);
    invalidateSharing(*ref, bookId);
    fireCollaboratorEvent(*ref, QStringLiteral("Invited %1 to %2").arg(quoted(collaboratorName(result)), quoted(bookTitle)));
    co_return result;
  } catch (...) {
    writeFailure(QStringLiteral("Error inviting collaborator: "), std::current_exception());
    throw;
  }
}

QCoro::Task<BookCollaborator> runUpdateRole(std::shared_ptr<state::Ref> ref, QCoro::Task<BookCollaborator> call,
                                            Uuid bookId, QString bookTitle) {
  try {
    BookCollaborator result = co_await std::move(call);
    invalidateSharing(*ref, bookId);
    fireCollaboratorEvent(
        *ref, QStringLiteral("Updated role for %1 in %2").arg(quoted(collaboratorName(result)), quoted(bookTitle)));
    co_return result;
  } catch (...) {
    writeFailure(QStringLiteral("Error updating collaborator role: "), std::current_exception());
    throw;
  }
}

QCoro::Task<bool> runRemove(std::shared_ptr<state::Ref> ref, QCoro::Task<bool> call, BookCollaborator collaborator,
                            QString bookTitle) {
  try {
    const bool removed = co_await std::move(call);
    if (removed) {
      invalidateSharing(*ref, collaborator.bookId);
      fireCollaboratorEvent(
          *ref, QStringLiteral("Removed %1 from %2").arg(quoted(collaboratorName(collaborator)), quoted(bookTitle)));
    }
    co_return removed;
  } catch (...) {
    writeFailure(QStringLiteral("Error removing collaborator: "), std::current_exception());
    throw;
  }
}

QCoro::Task<BookCollaborator> runAccept(std::shared_ptr<state::Ref> ref, QCoro::Task<BookCollaborator> call,
                                        Uuid bookId) {
  try {
    BookCollaborator result = co_await std::move(call);
    invalidateSharing(*ref, bookId);
    co_return result;
  } catch (...) {
    writeFailure(QStringLiteral("Error accepting invite: "), std::current_exception());
    throw;
  }
}

}  // namespace

const state::Family<state::FutureProvider<std::vector<BookCollaborator>>, Uuid> collaboratorsProvider(
    [](state::Ref& ref, Uuid bookId) { return calls::getCollaboratorsForBook(&collaborationClient(ref), bookId); },
    {.name = QStringLiteral("collaboratorsProvider")});

QString collaboratorName(const BookCollaborator& collaborator) {
  if (collaborator.profile && collaborator.profile->penName && !collaborator.profile->penName->isEmpty())
    return *collaborator.profile->penName;
  return QStringLiteral("collaborator");
}

QCoro::Task<BookCollaborator> CollaboratorActions::invite(state::Ref& ref, Uuid bookId, QString identifier,
                                                          BookCollaboratorRole role, QString bookTitle) {
  return runInvite(ref.shared_from_this(), calls::inviteCollaborator(&collaborationClient(ref), bookId, identifier, role),
                   bookId, bookTitle);
}

QCoro::Task<BookCollaborator> CollaboratorActions::updateRole(state::Ref& ref, BookCollaborator collaborator,
                                                              BookCollaboratorRole role, QString bookTitle) {
  return runUpdateRole(ref.shared_from_this(),
                       calls::updateCollaboratorRole(&collaborationClient(ref), collaborator.id, role),
                       collaborator.bookId, bookTitle);
}

QCoro::Task<bool> CollaboratorActions::remove(state::Ref& ref, BookCollaborator collaborator, QString bookTitle) {
  return runRemove(ref.shared_from_this(), calls::removeCollaborator(&collaborationClient(ref), collaborator.id),
                   collaborator, bookTitle);
}

QCoro::Task<BookCollaborator> CollaboratorActions::acceptInvite(state::Ref& ref, BookCollaborator collaborator) {
  return runAccept(ref.shared_from_this(), calls::acceptCollaboratorInvite(&collaborationClient(ref), collaborator.id),
                   collaborator.bookId);
}

}  // namespace qv

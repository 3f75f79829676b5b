/*
 * Builds the parts of event texts that depend on optional nested records, testing each level
 * before reading it. The header only forward-declares the records, so their definitions are
 * included here.
 */
#include "studio/events/event_texts.h"

#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/front_matter_page.h"
#include "studio/events/app_event.h"

namespace qv {

QString pageLabel(const FrontMatterPage& page) {
  if (page.title && !page.title->isEmpty()) return *page.title;
  const std::string_view name = enumName(page.pageType);
  // A string_view need not end in a zero, so its length is passed along.
  return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

QString collaboratorLabel(const BookCollaborator& collaborator) {
  if (collaborator.profile && collaborator.profile->penName && !collaborator.profile->penName->isEmpty()) {
    return *collaborator.profile->penName;
  }
  return QStringLiteral("collaborator");
}

QString bookProjectLine(const Book& book) {
  if (!book.project) return {};
  return QStringLiteral("in ") + book.project->name;
}

QString chapterDraftLine(const Chapter& chapter) {
  if (!chapter.draft) return {};
  QString line = QStringLiteral("in ") + chapter.draft->name;
  // Draft "Second" with book "Harbor" gives "in Second of Harbor".
  if (chapter.draft->book) line += QStringLiteral(" of ") + chapter.draft->book->title;
  return line;
}

QString sceneCountText(qint64 count) { return QString::number(count) + QStringLiteral(" scene") + pluralS(count); }

EventComponent namesComponent(const QString& nameType) {
  // The comparison is case-sensitive: "title" would count as world building.
  return nameType == u"Title" ? EventComponent::book : EventComponent::worldNode;
}

}  // namespace qv

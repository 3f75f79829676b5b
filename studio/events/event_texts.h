#pragma once

// The pieces of event texts that read records: labels of pages and collaborators, the second lines
// that depend on nested records, and the counting words.

#include "client/protocol/definitions/event_component.h"

#include <QString>

namespace qv {

struct Book;
struct BookCollaborator;
struct Chapter;
struct FrontMatterPage;

// A space, the middle dot U+00B7 and a space.
inline const QString kMiddleDot = QStringLiteral(" \u00B7 ");

// The page's title, or the member name of its page type when it has none.
QString pageLabel(const FrontMatterPage& page);
// The pen name of the collaborator's profile, or "collaborator".
QString collaboratorLabel(const BookCollaborator& collaborator);
// "in <project name>"; empty when the book carries no project, so the entry is still logged.
QString bookProjectLine(const Book& book);
// "in <draft name> of <book title>"; without a nested book "in <draft name>", without a draft empty.
QString chapterDraftLine(const Chapter& chapter);
// "<n> scene" or "<n> scenes".
QString sceneCountText(qint64 count);
// Names of titles belong to books, all other names to world building.
EventComponent namesComponent(const QString& nameType);

}  // namespace qv

/*
 * Turns exports, imports and generator runs into English sentences. Each constructor moves its
 * arguments into the event's const fields and tells AppEvent which component the event belongs to.
 * After that, text() and, where it is overridden, subDescription() build their wording from those
 * fields on every call. Events share no state, so the two methods can be called in any order and
 * as often as needed.
 */
#include "studio/events/tool_events.h"

#include "studio/events/event_texts.h"

namespace qv {

using namespace Qt::StringLiterals;

EpubExportedEvent::EpubExportedEvent(QString bookTitle, QString draftName)
    : AppEvent(EventComponent::book), bookTitle(std::move(bookTitle)), draftName(std::move(draftName)) {}
QString EpubExportedEvent::text() const {
  // Only the title goes through quoted(); the draft name stands bare in the parentheses, and an
  // empty one leaves "()" in the sentence.
  return u"Exported "_s + quoted(bookTitle) + u" ("_s + draftName + u") as EPUB"_s;
}

PdfExportedEvent::PdfExportedEvent(QString bookTitle, QString draftName)
    : AppEvent(EventComponent::book), bookTitle(std::move(bookTitle)), draftName(std::move(draftName)) {}
QString PdfExportedEvent::text() const {
  return u"Exported "_s + quoted(bookTitle) + u" ("_s + draftName + u") as PDF"_s;
}

DocxExportedEvent::DocxExportedEvent(QString bookTitle, QString draftName)
    : AppEvent(EventComponent::book), bookTitle(std::move(bookTitle)), draftName(std::move(draftName)) {}
QString DocxExportedEvent::text() const {
  return u"Exported "_s + quoted(bookTitle) + u" ("_s + draftName + u") as DOCX"_s;
}

// Reports under the project component, unlike the book exports above, because it carries a project
// name and no book or draft.
ProjectFolderExportedEvent::ProjectFolderExportedEvent(QString projectName)
    : AppEvent(EventComponent::project), projectName(std::move(projectName)) {}
QString ProjectFolderExportedEvent::text() const {
  return u"Exported "_s + quoted(projectName) + u" as a Markdown/Mermaid folder"_s;
}

DocxImportedEvent::DocxImportedEvent(QString title, int sceneCount)
    : AppEvent(EventComponent::book), title(std::move(title)), sceneCount(sceneCount) {}
QString DocxImportedEvent::text() const {
  return u"Imported "_s + quoted(title) + u" from Word ("_s + sceneCountText(sceneCount) + u")"_s;
}
// Repeats the count that text() puts in parentheses, built by the same helper so that the two
// wordings agree.
QString DocxImportedEvent::subDescription() const { return sceneCountText(sceneCount); }

MarkdownImportedEvent::MarkdownImportedEvent(QString title, int sceneCount)
    : AppEvent(EventComponent::book), title(std::move(title)), sceneCount(sceneCount) {}
QString MarkdownImportedEvent::text() const {
  return u"Imported "_s + quoted(title) + u" from Markdown ("_s + sceneCountText(sceneCount) + u")"_s;
}
QString MarkdownImportedEvent::subDescription() const { return sceneCountText(sceneCount); }

ScrivenerImportedEvent::ScrivenerImportedEvent(QString title, int chapterCount, int sceneCount)
    : AppEvent(EventComponent::book), title(std::move(title)), chapterCount(chapterCount), sceneCount(sceneCount) {}
QString ScrivenerImportedEvent::text() const {
  return u"Imported "_s + quoted(title) + u" from Scrivener ("_s + QString::number(chapterCount) + u" chapters, "_s +
         QString::number(sceneCount) + u" scenes)"_s;
}
QString ScrivenerImportedEvent::subDescription() const {
  // With 12 chapters and 40 scenes this gives "12 chapters", kMiddleDot and "40 scenes"; no spaces
  // are added here, so any spacing around the dot has to be in kMiddleDot.
  return QString::number(chapterCount) + u" chapters"_s + kMiddleDot + QString::number(sceneCount) + u" scenes"_s;
}

CoverArtGeneratedEvent::CoverArtGeneratedEvent(QString genre, QString artStyle, std::optional<QString> bookTitle,
                                               bool bothCovers)
    : AppEvent(EventComponent::book),
      genre(std::move(genre)),
      artStyle(std::move(artStyle)),
      bookTitle(std::move(bookTitle)),
      bothCovers(bothCovers) {}
QString CoverArtGeneratedEvent::text() const {
  const QString what = bothCovers ? u"front & back covers"_s : u"cover art"_s;
  // A missing title and an empty one are treated alike. Only without a title do style and genre
  // enter the sentence; otherwise they appear in subDescription() alone.
  if (bookTitle && !bookTitle->isEmpty()) return u"Generated "_s + what + u" for "_s + quoted(*bookTitle);
  return u"Generated "_s + what + u" ("_s + artStyle + kMiddleDot + genre + u")"_s;
}
QString CoverArtGeneratedEvent::subDescription() const { return artStyle + kMiddleDot + genre; }

NamesGeneratedEvent::NamesGeneratedEvent(QString nameType, QString genre, int count)
    : AppEvent(namesComponent(nameType)), nameType(std::move(nameType)), genre(std::move(genre)), count(count) {}
QString NamesGeneratedEvent::text() const {
  return u"Generated "_s + QString::number(count) + u" "_s + nameType + u" name"_s + pluralS(count) + u" ("_s + genre +
         u")"_s;
}

}  // namespace qv

/*
 * Declares events that record one export, import or generator run each and can describe it in
 * words. The data is fixed at construction in public const fields, so readers may use the fields
 * directly or call text() for the full sentence. Some types also override subDescription() with a
 * shorter detail; the rest keep what AppEvent provides.
 */
#pragma once

// Exports, imports and the generators.

#include "studio/events/app_event.h"

#include <optional>

namespace qv {

class EpubExportedEvent final : public AppEvent {
 public:
  EpubExportedEvent(QString bookTitle, QString draftName);
  const QString bookTitle;
  const QString draftName;
  QString text() const override;
};

class PdfExportedEvent final : public AppEvent {
 public:
  PdfExportedEvent(QString bookTitle, QString draftName);
  const QString bookTitle;
  const QString draftName;
  QString text() const override;
};

class DocxExportedEvent final : public AppEvent {
 public:
  DocxExportedEvent(QString bookTitle, QString draftName);
  const QString bookTitle;
  const QString draftName;
  QString text() const override;
};

// Has no draft name, since the whole project is exported and not one draft of a book.
class ProjectFolderExportedEvent final : public AppEvent {
 public:
  explicit ProjectFolderExportedEvent(QString projectName);
  const QString projectName;
  QString text() const override;
};

class DocxImportedEvent final : public AppEvent {
 public:
  DocxImportedEvent(QString title, int sceneCount);
  const QString title;
  const int sceneCount;
  QString text() const override;
  QString subDescription() const override;
};

class MarkdownImportedEvent final : public AppEvent {
 public:
  MarkdownImportedEvent(QString title, int sceneCount);
  const QString title;
  const int sceneCount;
  QString text() const override;
  QString subDescription() const override;
};

// Keeps the chapter count apart from the scene count, which the other two import events do not
// record.
class ScrivenerImportedEvent final : public AppEvent {
 public:
  ScrivenerImportedEvent(QString title, int chapterCount, int sceneCount);
  const QString title;
  const int chapterCount;
  const int sceneCount;
  QString text() const override;
  QString subDescription() const override;
};

class CoverArtGeneratedEvent final : public AppEvent {
 public:
  CoverArtGeneratedEvent(QString genre, QString artStyle, std::optional<QString> bookTitle, bool bothCovers);
  const QString genre;
  const QString artStyle;
  // May be absent or empty; text() then describes the art by style and genre.
  const std::optional<QString> bookTitle;
  const bool bothCovers;
  QString text() const override;
  QString subDescription() const override;
};

class NamesGeneratedEvent final : public AppEvent {
 public:
  NamesGeneratedEvent(QString nameType, QString genre, int count);
  // Decides the event's component as well as its wording, so a new kind of name also has to be
  // understood by namesComponent().
  const QString nameType;
  const QString genre;
  const int count;
  QString text() const override;
};

}  // namespace qv

/*
 * Builds visual reference records that come out the same in every run, so that tests can compare
 * them or refer to them by number. Each builder value-initialises its record, fills in the fields
 * it knows and leaves the rest at their defaults. Each kind has its own id prefix, so number 1 can
 * be used for a sheet and a trait without a clash.
 */
#pragma once

// Records of a project's visual references and illustrations as the tests write them: fixed ids made
// from a number, the project of the manuscript fixture, one creation time.

#include "tests/studio/providers/manuscript_fixture.h"

#include "client/protocol/definitions/character_sheet.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/style_bible.h"
#include "client/protocol/definitions/visual_trait.h"

namespace qv::test {

inline const Timestamp kReferenceMade = Timestamp::fromMillis(1'700'000'000'000);

inline IllustrationAsset illustrationAsset(int n, std::optional<QString> status, const QString& base = {}) {
  IllustrationAsset a{};
  // The number is padded with zeros to the twelve digits of the last id group: 7 becomes
  // 000000000007. A number used twice for the same kind gives the same id.
  a.id = Uuid::parse(QStringLiteral("a5a5a5a5-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0')));
  a.projectId = kProjectId;
  // The base is joined with a slash, so it should not end in one: base "B" and number 3 give
  // "B/art-3.png".
  a.storagePath = (base.isEmpty() ? QStringLiteral("http://127.0.0.1:9/art") : base) + QStringLiteral("/art-%1.png").arg(n);
  a.originalFileName = QStringLiteral("meadow-%1.png").arg(n);
  a.mimeType = QStringLiteral("image/png");
  a.byteSize = 512;
  a.pixelWidth = 6;
  a.pixelHeight = 4;
  a.status = std::move(status);
  a.createdAt = kReferenceMade;
  return a;
}

// The trait is tied to its sheet by sheetId alone; the caller passes the id of the sheet it built.
inline VisualTrait visualTrait(const Uuid& sheetId, int n, const QString& kind, const QString& value) {
  VisualTrait t{};
  t.id = Uuid::parse(QStringLiteral("7a7a7a7a-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0')));
  t.characterSheetId = sheetId;
  t.kind = kind;
  t.key = QStringLiteral("key-%1").arg(n);
  t.value = value;
  t.createdAt = kReferenceMade;
  return t;
}

inline CharacterSheet characterSheet(int n, const QString& name, std::optional<QString> notes = std::nullopt) {
  CharacterSheet s{};
  s.id = Uuid::parse(QStringLiteral("5c5c5c5c-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0')));
  s.projectId = kProjectId;
  s.name = name;
  s.notes = std::move(notes);
  s.createdAt = kReferenceMade;
  return s;
}

inline StyleBible styleBible(int n, const QString& name, std::optional<QString> artStyle = std::nullopt,
                             std::optional<QString> mood = std::nullopt) {
  StyleBible b{};
  b.id = Uuid::parse(QStringLiteral("5b5b5b5b-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0')));
  b.projectId = kProjectId;
  b.name = name;
  b.artStyle = std::move(artStyle);
  b.mood = std::move(mood);
  b.createdAt = kReferenceMade;
  return b;
}

}  // namespace qv::test

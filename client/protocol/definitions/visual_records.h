/*
 * Gathers the records of comics, picture books, illustrations, character sheets, screenplays and
 * story sources into one compile-time type list, VisualRecords. visualRegistryRows passes that
 * list to the codec to get a registry row set for the whole area. A new record needs its header
 * included here, a forward declaration, a place in VisualRecords and its own QV_INSTANTIATE_RECORD
 * line in visual_records.cpp, since those lines do not follow the list by themselves.
 */
#pragma once

// Records of visual books and screenplays. Every record and enumeration of this area is listed here once;
// visual_records.cpp instantiates their record form and registry rows from this list.

#include "client/protocol/definitions/character_sheet.h"
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "client/protocol/definitions/cover_art_generator_history.h"
#include "client/protocol/definitions/illustration_asset.h"
#include "client/protocol/definitions/illustration_generation_history.h"
#include "client/protocol/definitions/illustration_generation_result.h"
#include "client/protocol/definitions/illustration_provenance.h"
#include "client/protocol/definitions/name_generator_history.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/picture_book_page.h"
#include "client/protocol/definitions/picture_book_page_element.h"
#include "client/protocol/definitions/picture_book_spread.h"
#include "client/protocol/definitions/screenplay_bible_entry.h"
#include "client/protocol/definitions/screenplay_block.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/definitions/screenplay_episode.h"
#include "client/protocol/definitions/screenplay_season.h"
#include "client/protocol/definitions/story_beat.h"
#include "client/protocol/definitions/story_source.h"
#include "client/protocol/definitions/style_bible.h"
#include "client/protocol/definitions/visual_trait.h"
#include "client/protocol/protocol.h"

namespace qv {

// Declared here as well, so the list reads the same whichever record header was included first.
struct ComicBookDocument;
// A struct may be declared again after its definition, so these lines do no harm when the record's
// header has already been read in full. They must stay inside qv, because the same name in another
// namespace would be a different type.
struct ComicBookSpread;
struct ComicBookPage;
struct ComicPanel;
struct ComicElement;
struct PictureBookDocument;
struct PictureBookSpread;
struct PictureBookPage;
struct PictureBookPageElement;
struct IllustrationAsset;
struct IllustrationProvenance;
struct IllustrationGenerationResult;
struct IllustrationGenerationHistory;
struct CharacterSheet;
struct VisualTrait;
// A template argument may be an incomplete type, so a declaration is enough to name a record in
// VisualRecords. Code that reads the record's fields still needs the full definition.
struct StyleBible;
struct ScreenplayDocument;
struct ScreenplayBlock;
struct ScreenplaySeason;
struct ScreenplayEpisode;
struct ScreenplayBibleEntry;
struct StorySource;
struct StoryBeat;
struct CoverArtGeneratorHistory;
struct NameGeneratorHistory;

using VisualRecords =
    TypeList<ComicBookDocument, ComicBookSpread, ComicBookPage, ComicPanel, ComicElement, PictureBookDocument,
             PictureBookSpread, PictureBookPage, PictureBookPageElement, IllustrationAsset, IllustrationProvenance,
             IllustrationGenerationResult, IllustrationGenerationHistory, CharacterSheet, VisualTrait, StyleBible,
             ScreenplayDocument, ScreenplayBlock, ScreenplaySeason, ScreenplayEpisode, ScreenplayBibleEntry,
             StorySource, StoryBeat, CoverArtGeneratorHistory, NameGeneratorHistory>;

}  // namespace qv

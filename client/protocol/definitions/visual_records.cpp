/*
 * Instantiates the record code for comics, picture books, illustrations, screenplays and story
 * sources, and supplies their registry rows. The QV_INSTANTIATE_RECORD lines are written out by
 * hand, while visualRegistryRows works from the VisualRecords type list. A record added to one
 * must therefore be added to the other.
 */
#include "client/protocol/definitions/all_records.h"
#include "client/protocol/record_codec.h"

QV_INSTANTIATE_RECORD(qv::ComicBookDocument);
QV_INSTANTIATE_RECORD(qv::ComicBookSpread);
QV_INSTANTIATE_RECORD(qv::ComicBookPage);
QV_INSTANTIATE_RECORD(qv::ComicPanel);
QV_INSTANTIATE_RECORD(qv::ComicElement);
QV_INSTANTIATE_RECORD(qv::PictureBookDocument);
QV_INSTANTIATE_RECORD(qv::PictureBookSpread);
QV_INSTANTIATE_RECORD(qv::PictureBookPage);
QV_INSTANTIATE_RECORD(qv::PictureBookPageElement);
QV_INSTANTIATE_RECORD(qv::IllustrationAsset);
QV_INSTANTIATE_RECORD(qv::IllustrationProvenance);
QV_INSTANTIATE_RECORD(qv::IllustrationGenerationResult);
QV_INSTANTIATE_RECORD(qv::IllustrationGenerationHistory);
QV_INSTANTIATE_RECORD(qv::CharacterSheet);
QV_INSTANTIATE_RECORD(qv::VisualTrait);
QV_INSTANTIATE_RECORD(qv::StyleBible);
QV_INSTANTIATE_RECORD(qv::ScreenplayDocument);
QV_INSTANTIATE_RECORD(qv::ScreenplayBlock);
QV_INSTANTIATE_RECORD(qv::ScreenplaySeason);
QV_INSTANTIATE_RECORD(qv::ScreenplayEpisode);
QV_INSTANTIATE_RECORD(qv::ScreenplayBibleEntry);
QV_INSTANTIATE_RECORD(qv::StorySource);
QV_INSTANTIATE_RECORD(qv::StoryBeat);
QV_INSTANTIATE_RECORD(qv::CoverArtGeneratorHistory);
QV_INSTANTIATE_RECORD(qv::NameGeneratorHistory);

namespace qv {

// The VisualRecords object is passed for its type, which tells registryRows which records to make
// rows for.
std::vector<RegistryRow> visualRegistryRows() { return codec::registryRows(VisualRecords{}); }

}  // namespace qv

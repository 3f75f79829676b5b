#pragma once

// The revision token that guards a screenplay save against overwriting a version the client never saw.

#include <QString>

#include <vector>

namespace qv {

struct ScreenplayBlock;

// "sha256:" and the lower-case hex SHA-256 of the UTF-8 bytes of the compact JSON array holding one
// {"elementType", "text", "metadataJson"} object per block, in list order (absent metadata as null). Ids,
// order numbers and time stamps stay out: every save gives the blocks fresh ids, the content keeps its token.
// Texts are escaped the way the server's side writes JSON: the short escapes for quote, backslash, \b, \t,
// \n, \f and \r, \u00xx for other control characters and \uxxxx for an unpaired surrogate, everything
// else as it stands ("/" and non-ASCII included).
QString screenplayRevisionToken(const std::vector<ScreenplayBlock>& blocks);

// The JSON text the token hashes; also the payload of a review snapshot of the screenplay ("[]" for no
// blocks).
QString screenplayContentJson(const std::vector<ScreenplayBlock>& blocks);

}  // namespace qv

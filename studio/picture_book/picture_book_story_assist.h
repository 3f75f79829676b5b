#pragma once

// The picture-book studio's "Story assist": a pasted manuscript laid out on the book's page size,
// reviewed, and the accepted pages inserted as new spreads of the open book.

#include "platform/state/shared_ref.h"

class QWidget;

namespace qv {

class PictureBookStudioState;

// A failure shows in a snack bar as "Story assist failed: " and its text.
void startPictureBookStoryAssist(state::SharedRef ref, QWidget* anchor, PictureBookStudioState* state);

}  // namespace qv

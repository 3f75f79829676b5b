#pragma once

// The body of a text note on a research board: white text at 14 px, "Empty note" while blank.

#include "studio/components/markdown/markdown_note_body.h"

namespace qv {

class ResearchBoardNoteView : public MarkdownNoteBody {
 public:
  explicit ResearchBoardNoteView(QWidget* parent = nullptr)
      : MarkdownNoteBody(Style{Qt::white, 14, 14, QStringLiteral("Empty note"), 1}, parent) {}
};

}  // namespace qv

#include "export/screenplay/screenplay_paginator.h"

#include "platform/richtext/document_text.h"
#include "platform/text/number_text.h"

#include <algorithm>
#include <memory>

namespace qv {

namespace screenplay_paginator {
namespace {

constexpr int kPage = ScreenplayPaginator::kLinesPerPage;

double widthInches(ScriptElementType type) {
  switch (type) {
    case ScriptElementType::character: return 3.0;
    case ScriptElementType::dialogue: return 3.5;
    case ScriptElementType::parenthetical: return 2.5;
    case ScriptElementType::transition: return 2.0;
    default: return 6.0;
  }
}

bool keepsWithNext(ScriptElementType type) {
  return type == ScriptElementType::sceneHeading || type == ScriptElementType::character ||
         type == ScriptElementType::parenthetical || type == ScriptElementType::act ||
         type == ScriptElementType::scene;
}

// Whether a line feed (or another paragraph break) ends a line of the element here.
bool isLineBreak(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }

// The wrapping of one text, handed to a sink word by word: `word(piece, true)` starts a line with the
// piece, `word(piece, false)` adds it to the current line after a blank, and `blank()` is an empty line
// (an empty paragraph between line feeds). Returns whether the text held any word; a text without one
// is a single empty line, which the callers give it themselves.
template <typename Sink>
bool wrapInto(QStringView text, int width, Sink& sink) {
  width = std::max(1, width);
  bool anyWord = false;
  bool paragraphHasLine = false;
  qsizetype lineLength = -1;  // -1: no current line in this paragraph
  const auto addWord = [&](QStringView word) {
    anyWord = true;
    paragraphHasLine = true;
    while (word.size() > width) {
      sink.word(word.first(width), true);
      lineLength = width;  // nothing fits after a cut piece
      word = word.sliced(width);
    }
    if (word.isEmpty()) return;
    if (lineLength < 0 || lineLength + 1 + word.size() > width) {
      sink.word(word, true);
      lineLength = word.size();
    } else {
      sink.word(word, false);
      lineLength += 1 + word.size();
    }
  };
  const auto endParagraph = [&] {
    if (!paragraphHasLine) sink.blank();
    paragraphHasLine = false;
    lineLength = -1;
  };
  qsizetype wordStart = -1;
  const qsizetype size = text.size();
  for (qsizetype at = 0; at <= size; ++at) {
    const char16_t c = at == size ? u'\n' : text[at].unicode();
    const bool lineBreak = isLineBreak(c);
    if (lineBreak || isWordSeparator(c)) {
      if (wordStart >= 0) addWord(text.sliced(wordStart, at - wordStart));
      wordStart = -1;
      if (lineBreak) {
        endParagraph();
        if (c == u'\r' && at + 1 < size && text[at + 1] == u'\n') ++at;  // CR LF is one break
      }
    } else if (wordStart < 0) {
      wordStart = at;
    }
  }
  return anyWord;
}

struct LineCounter {
  int lines = 0;
  void word(QStringView, bool startsLine) { lines += startsLine ? 1 : 0; }
  void blank() { ++lines; }
};

struct LineBuilder {
  QStringList lines;
  void word(QStringView piece, bool startsLine) {
    if (startsLine) {
      lines.push_back(piece.toString());
    } else {
      lines.back() += u' ';
      lines.back() += piece;
    }
  }
  void blank() { lines.push_back(QString()); }
};

// No blank line separates a cue, its parentheticals and its dialogue; every other element stands a
// blank line below the one before it.
int gapBetween(ScriptElementType before, ScriptElementType after) {
  const bool speechBefore = before == ScriptElementType::character || before == ScriptElementType::parenthetical ||
                            before == ScriptElementType::dialogue;
  const bool speechAfter = after == ScriptElementType::parenthetical || after == ScriptElementType::dialogue;
  return speechBefore && speechAfter ? 0 : 1;
}

// One element still to be placed. A broken element keeps its wrapped lines, made once, and how many
// of them earlier pages took, so each further page takes its piece without wrapping the rest again.
struct Item {
  const ScriptBlock* source;
  int lines;
  std::shared_ptr<const QStringList> wrapped{};
  int taken = 0;

  ScriptElementType type() const { return source->type(); }
  // The block as it stands on a page: the element itself, or what earlier pages left of it.
  ScriptBlock block() const {
    if (!wrapped) return *source;
    return source->copyWith({.text = QStringList(wrapped->mid(taken)).join(u'\n')});
  }
};

struct BuiltPage {
  ScreenplayPaginator::PageLayout layout;
  std::size_t next = 0;
  std::optional<ScriptBlock> cueToRepeat;
};

// Takes the first `keep` lines of the item at `position` for the page; the item keeps the rest. The
// pieces hold their lines joined by line feeds, so a piece counts the lines it was cut to.
ScriptBlock takePiece(std::vector<Item>& items, std::size_t position, int keep) {
  Item& item = items[position];
  if (!item.wrapped) {
    LineBuilder builder;
    const int width = ScreenplayPaginator::charsPerLine(item.type());
    if (!wrapInto(item.source->text(), width, builder)) builder.lines = QStringList{QString()};
    item.wrapped = std::make_shared<const QStringList>(std::move(builder.lines));
  }
  const int total = int(item.wrapped->size());
  keep = std::clamp(keep, 0, total - item.taken);
  ScriptBlock piece = item.source->copyWith({.text = QStringList(item.wrapped->mid(item.taken, keep)).join(u'\n')});
  item.taken += keep;
  item.lines = std::max(1, total - item.taken);
  return piece;
}

BuiltPage buildPage(std::vector<Item>& items, std::size_t start, const std::optional<ScriptBlock>& handedCue) {
  BuiltPage page;
  auto& blocks = page.layout.blocks;
  int used = 0;
  std::optional<ScriptBlock> currentCue;
  if (handedCue) {
    blocks.push_back(*handedCue);
    used = 1;
    currentCue = handedCue;
  }
  std::size_t i = start;
  bool endedInSpeech = false;
  while (i < items.size()) {
    const Item& item = items[i];
    const ScriptElementType type = item.type();
    const int gap = blocks.empty() ? 0 : gapBetween(blocks.back().type(), type);
    const int after = used + item.lines + gap;
    // A page always takes its first item, so the estimate moves on even when the keep-with-next rule
    // would hold that item back (a heading above a very long action at the top of a page).
    const bool firstItem = i == start;

    bool heldBack = false;
    if (keepsWithNext(type) && i + 1 < items.size() &&
        after + gapBetween(type, items[i + 1].type()) + items[i + 1].lines > kPage) {
      if (type == ScriptElementType::character && items[i + 1].type() == ScriptElementType::dialogue &&
          kPage - after >= 2) {
        used = after;
        currentCue = item.block();
        blocks.push_back(item.block());
        ++i;
        continue;
      }
      heldBack = !firstItem;
    }
    if (heldBack) break;

    if (after > kPage) {
      if (blocks.empty()) {
        blocks.push_back(takePiece(items, i, kPage));
        used = kPage;
        break;
      }
      const int room = kPage - used - gap;
      if (type == ScriptElementType::dialogue && currentCue && room >= 2) {
        if (item.lines > room) {
          blocks.push_back(takePiece(items, i, room));
          used = kPage;
          endedInSpeech = true;
          break;
        }
      }
      if (firstItem && room >= 1) {
        // Only a repeated cue stands on the page: take what fits rather than nothing.
        blocks.push_back(takePiece(items, i, room));
        used = kPage;
        break;
      }
      break;
    }

    used = after;
    if (type == ScriptElementType::character) currentCue = item.block();
    blocks.push_back(item.block());
    ++i;
  }
  page.next = i;
  page.layout.linesUsed = used;
  page.layout.endsInSpeech = endedInSpeech;
  if (endedInSpeech) {
    page.layout.continuedCue = currentCue->text();
    page.cueToRepeat = currentCue;
  } else if (handedCue) {
    page.layout.continuedCue = handedCue->text();
  }
  return page;
}

}  // namespace
}  // namespace screenplay_paginator

int ScreenplayPaginator::charsPerLine(ScriptElementType type) {
  return int(std::max<std::int64_t>(1, roundHalfAwayFromZero(screenplay_paginator::widthInches(type) * 10)));
}

QStringList ScreenplayPaginator::wrapText(const QString& text, int width) {
  screenplay_paginator::LineBuilder builder;
  if (!screenplay_paginator::wrapInto(text, width, builder)) return QStringList{QString()};
  return std::move(builder.lines);
}

int ScreenplayPaginator::wrappedLineCount(QStringView text, int width) {
  screenplay_paginator::LineCounter counter;
  if (!screenplay_paginator::wrapInto(text, width, counter)) return 1;
  return std::max(1, counter.lines);
}

int ScreenplayPaginator::estimatedLines(const ScriptBlock& block) {
  return wrappedLineCount(block.text(), charsPerLine(block.type()));
}

std::vector<ScreenplayPaginator::PageLayout> ScreenplayPaginator::layOutPages(const ScriptDocument& document) {
  using namespace screenplay_paginator;
  std::vector<Item> items;
  items.reserve(document.blocks().size());
  for (const ScriptBlock& block : document.blocks()) items.push_back(Item{&block, estimatedLines(block)});

  std::vector<PageLayout> pages;
  std::size_t start = 0;
  std::optional<ScriptBlock> handed;
  while (start < items.size()) {
    BuiltPage page = buildPage(items, start, handed);
    start = page.next;
    handed = std::move(page.cueToRepeat);
    pages.push_back(std::move(page.layout));
  }
  return pages;
}

std::vector<PageFragment> ScreenplayPaginator::paginate(const ScriptDocument& document) {
  std::vector<PageFragment> fragments;
  for (PageLayout& page : layOutPages(document)) fragments.push_back(PageFragment{std::move(page.continuedCue)});
  if (fragments.empty()) fragments.push_back(PageFragment{});
  return fragments;
}

}  // namespace qv

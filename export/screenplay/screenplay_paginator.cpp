#include "export/screenplay/screenplay_paginator.h"

#include "platform/richtext/document_text.h"
#include "platform/text/number_text.h"

#include <algorithm>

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

struct Item {
  ScriptBlock block;
  int lines;
};

struct BuiltPage {
  ScreenplayPaginator::PageLayout layout;
  std::size_t next = 0;
  std::optional<ScriptBlock> cueToRepeat;
};

// Splits the item at `position` after `keep` lines: the page gets the first piece, the item list the
// rest. The pieces hold their lines joined by single blanks.
ScriptBlock takePiece(std::vector<Item>& items, std::size_t position, int keep) {
  Item& item = items[position];
  const QStringList lines =
      ScreenplayPaginator::wrapText(item.block.text(), ScreenplayPaginator::charsPerLine(item.block.type()));
  const int total = int(lines.size());
  keep = std::min(keep, total);
  ScriptBlock piece = item.block.copyWith({.text = lines.mid(0, keep).join(u' ')});
  item = Item{item.block.copyWith({.text = lines.mid(keep).join(u' ')}), std::max(1, total - keep)};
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
    const ScriptElementType type = item.block.type();
    const int gap = blocks.empty() ? 0 : 1;
    const int after = used + item.lines + gap;
    // A page always takes its first item, so the estimate moves on even when the keep-with-next rule
    // would hold that item back (a heading above a very long action at the top of a page).
    const bool firstItem = i == start;

    bool heldBack = false;
    if (keepsWithNext(type) && i + 1 < items.size() && after + 1 + items[i + 1].lines > kPage) {
      if (type == ScriptElementType::character && items[i + 1].block.type() == ScriptElementType::dialogue &&
          kPage - after >= 2) {
        used = after;
        currentCue = item.block;
        blocks.push_back(item.block);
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
      const int room = kPage - used - 1;
      if (type == ScriptElementType::dialogue && currentCue && room >= 2) {
        const int total = int(ScreenplayPaginator::wrapText(item.block.text(),
                                                            ScreenplayPaginator::charsPerLine(type)).size());
        if (total > room) {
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
    if (type == ScriptElementType::character) currentCue = item.block;
    blocks.push_back(item.block);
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
  width = std::max(1, width);
  QStringList lines;
  QString current;
  const auto close = [&] {
    lines.push_back(current);
    current.clear();
  };
  const auto addWord = [&](QStringView word) {
    while (word.size() > width) {
      if (!current.isEmpty()) close();
      lines.push_back(word.left(width).toString());
      word = word.mid(width);
    }
    if (word.isEmpty()) return;
    if (current.isEmpty()) {
      current = word.toString();
    } else if (current.size() + 1 + word.size() <= width) {
      current += u' ';
      current += word;
    } else {
      close();
      current = word.toString();
    }
  };
  qsizetype wordStart = -1;
  for (qsizetype at = 0; at <= text.size(); ++at) {
    const bool separator = at == text.size() || isWordSeparator(text[at].unicode());
    if (separator) {
      if (wordStart >= 0) addWord(QStringView(text).mid(wordStart, at - wordStart));
      wordStart = -1;
    } else if (wordStart < 0) {
      wordStart = at;
    }
  }
  if (!current.isEmpty()) close();
  if (lines.isEmpty()) lines.push_back(QString());
  return lines;
}

int ScreenplayPaginator::estimatedLines(const ScriptBlock& block) {
  return std::max(1, int(wrapText(block.text(), charsPerLine(block.type())).size()));
}

std::vector<ScreenplayPaginator::PageLayout> ScreenplayPaginator::layOutPages(const ScriptDocument& document) {
  using namespace screenplay_paginator;
  std::vector<Item> items;
  items.reserve(document.blocks().size());
  for (const ScriptBlock& block : document.blocks()) items.push_back(Item{block, estimatedLines(block)});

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

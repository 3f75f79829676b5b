/*
 * Orders a book's front- and back-matter pages, parts them into two sections and names the page
 * types. Splitting sorts first and then deals the pages out in turn, so each section keeps the
 * sorted order.
 */
#include "export/format/book_matter_pages.h"

#include <algorithm>

namespace qv {

std::vector<FrontMatterPage> orderBookMatterPages(const std::vector<FrontMatterPage>& pages) {
  std::vector<FrontMatterPage> out = pages;
  // std::sort may reorder equal items, so the id text is the last tie-break: pages alike in
  // placement, sort order and creation time still come out the same way whatever order they arrive
  // in.
  std::sort(out.begin(), out.end(), [](const FrontMatterPage& a, const FrontMatterPage& b) {
    if (a.placement != b.placement) return int(a.placement) < int(b.placement);
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
    return a.id.toString() < b.id.toString();
  });
  return out;
}

BookMatterPageSections splitBookMatterPages(const std::vector<FrontMatterPage>& pages) {
  BookMatterPageSections sections;
  // The sorted vector is a temporary that lives until the loop ends and belongs to this call
  // alone, so its pages can be moved out.
  for (FrontMatterPage& page : orderBookMatterPages(pages)) {
    (page.placement == BookMatterPlacement::front ? sections.front : sections.back).push_back(std::move(page));
  }
  return sections;
}

QString frontMatterPageTypeLabel(FrontMatterPageType type) {
  switch (type) {
    case FrontMatterPageType::titlePage: return QStringLiteral("Title Page");
    case FrontMatterPageType::copyright: return QStringLiteral("Copyright");
    case FrontMatterPageType::dedication: return QStringLiteral("Dedication");
    case FrontMatterPageType::epigraph: return QStringLiteral("Epigraph");
    case FrontMatterPageType::tableOfContents: return QStringLiteral("Table of Contents");
    case FrontMatterPageType::foreword: return QStringLiteral("Foreword");
    case FrontMatterPageType::preface: return QStringLiteral("Preface");
    case FrontMatterPageType::acknowledgements: return QStringLiteral("Acknowledgements");
    case FrontMatterPageType::introduction: return QStringLiteral("Introduction");
    case FrontMatterPageType::prologue: return QStringLiteral("Prologue");
    case FrontMatterPageType::epilogue: return QStringLiteral("Epilogue");
    case FrontMatterPageType::afterword: return QStringLiteral("Afterword");
    case FrontMatterPageType::aboutAuthor: return QStringLiteral("About the Author");
    case FrontMatterPageType::blank: return QStringLiteral("Blank Page");
    // Both this case and a value outside the enum reach the return below.
    case FrontMatterPageType::custom: break;
  }
  return QStringLiteral("Custom");
}

}  // namespace qv

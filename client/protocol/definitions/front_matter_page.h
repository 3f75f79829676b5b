#pragma once

// FrontMatterPage: one front- or back-matter page of a book.
// Enumeration members keep their order: choosers and labels go by position.

#include "client/protocol/record.h"

namespace qv {

struct Book;

enum class BookMatterPlacement { front, back };

enum class FrontMatterPageType {
  titlePage,
  copyright,
  dedication,
  epigraph,
  tableOfContents,
  foreword,
  preface,
  acknowledgements,
  introduction,
  prologue,
  epilogue,
  afterword,
  aboutAuthor,
  blank,
  custom
};

struct FrontMatterPage {
  Uuid id = Uuid::mint();
  Uuid bookId;
  Nested<Book> book{};
  BookMatterPlacement placement = BookMatterPlacement::front;
  FrontMatterPageType pageType;
  std::optional<QString> title{};
  std::optional<QString> content{};
  std::int64_t sortOrder;
  bool isEnabled = true;
  Timestamp createdAt;
  std::optional<Timestamp> updatedAt{};
};

}  // namespace qv

QV_ENUM(qv::BookMatterPlacement, "BookMatterPlacement", "front", "back");
QV_ENUM(qv::FrontMatterPageType, "FrontMatterPageType", "titlePage", "copyright", "dedication", "epigraph",
        "tableOfContents", "foreword", "preface", "acknowledgements", "introduction", "prologue", "epilogue",
        "afterword", "aboutAuthor", "blank", "custom");
QV_RECORD(qv::FrontMatterPage, "FrontMatterPage", QV_DEF(id), QV_REQ(bookId), QV_OPT(book), QV_DEF(placement),
          QV_REQ(pageType), QV_OPT(title), QV_OPT(content), QV_REQ(sortOrder), QV_DEF(isEnabled), QV_REQ(createdAt),
          QV_OPT(updatedAt));

// Records of this group nest one another in both directions; the rest of the group completes the
// types held here, so this header alone is enough to copy, build and destroy these records.
#include "client/protocol/definitions/linked_records.h"

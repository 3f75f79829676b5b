#pragma once

// How feature areas open and close workspace tabs and steer an open picture book to a page, without
// reaching into the workspace itself. The start-up installs the workspace controller here; until
// then nothing opens.

#include "platform/core/uuid.h"
#include "platform/state/provider.h"
#include "studio/frame/workspace_tabs/picture_book_page_selection.h"
#include "studio/frame/workspace_tabs/workspace_tab.h"

#include <memory>
#include <optional>

namespace qv {

class WorkspaceTabOpener {
 public:
  virtual ~WorkspaceTabOpener() = default;
  // Focuses the tab with the same id when it is open; otherwise adds it beside the active one.
  virtual void openTab(const WorkspaceTab& tab) = 0;
  virtual void closeTab(const QString& tabId) = 0;
  // Asks an open picture book studio to jump to the page.
  virtual void selectPictureBookPage(const Uuid& pictureBookId, const Uuid& pageId) = 0;
  // Sets the picture book's page selection (none: no page).
  virtual void setPictureBookPage(const Uuid& pictureBookId, std::optional<Uuid> pageId) = 0;
  // The book's shared page selection, which the studio observes and publishes to; none when no
  // workspace is installed.
  virtual PictureBookPageSelection* pictureBookPageSelection(const Uuid& pictureBookId) {
    (void)pictureBookId;
    return nullptr;
  }
};

extern const state::Provider<std::shared_ptr<WorkspaceTabOpener>> workspaceTabOpenerProvider;

}  // namespace qv

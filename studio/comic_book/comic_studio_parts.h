#pragma once

// The pieces of the comic studio's frame that are built on their own: the page canvas, the panel and
// element inspectors, the lettering tools, the Art panel, the publishing controls of the top bar and
// Story Assist. Each piece is made once per open comic book with the studio's state, reads what it
// shows from the state whenever the state reports a change, and runs the state's commands. The
// canvas and the Art panel draw from one illustration loader per open comic. Story Assist is the
// one piece still empty by default.

#include "platform/state/provider.h"
#include "platform/state/shared_ref.h"
#include "studio/comic_book/comic_book_studio_state.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace qv {

struct ComicStudioParts {
  using Piece = std::function<QWidget*(ComicBookStudioState* state, QWidget* parent)>;
  // The selected spread's pages: selection by click and the gestures that edit panels and elements
  // (bracketed by _checkpoint and _changed).
  Piece canvas;
  // Shown under the panel list while _panelData() exists.
  Piece panelInspector;
  // The "Selection" panel's content while _element() exists.
  Piece elementInspector;
  // The "Lettering" panel: inserts lettering, also from lines of the script.
  Piece letteringTools;
  // The "Art" panel: the project's illustrations with upload, place, alt text and delete.
  Piece artPanel;
  // The top bar's publishing group, left to right: "Publication settings", "Print cover", the
  // preview menu and the export menu (disabled while the state is exporting).
  std::function<std::vector<QWidget*>(state::SharedRef ref, ComicBookStudioState* state, QWidget* parent)>
      publishingControls;
  // Story Assist: asks for the script, shows the proposal and hands each accepted page back as one new
  // spread. Empty: Story Assist is not available yet.
  std::function<QCoro::Task<void>(state::SharedRef ref, QPointer<QWidget> anchor, ComicStoryAssistRequest request,
                                  std::function<void(ComicSpreads)> accept)>
      storyAssist;
};

extern const state::Provider<std::shared_ptr<const ComicStudioParts>> comicStudioPartsProvider;

// The defaults, for a replacement that keeps some of them: the pieces read the network, the file
// picker, the clock and the picture loader from `ref`.
ComicStudioParts defaultComicStudioParts(state::Ref& ref);

}  // namespace qv

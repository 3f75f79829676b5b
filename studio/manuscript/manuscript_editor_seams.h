#pragma once

// What the manuscript editor takes from features that build on it and live elsewhere: spell
// checking, footnote dialogs, the colours of tracked changes, the world-node mention scan and the
// visibility of mention links. Each has a default that does nothing (or keeps the plain look); a
// feature installs its own by overriding manuscriptEditorSeamsProvider.

#include "platform/core/uuid.h"
#include "platform/state/provider.h"
#include "studio/services/scene_spell_checker.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace qv {

class DocumentEditorState;
class RichTextEditor;
struct Theme;
namespace state {
class Ref;
}

struct ManuscriptEditorSeams {
  std::function<std::shared_ptr<SceneSpellChecker>(state::Ref&, RichTextEditor&)> makeSpellChecker;
  std::function<bool(state::Ref&)> spellUnderlinesEnabled;
  // Opens the footnote editor for the editor's selection (nothing changes in read-only mode).
  std::function<void(const Theme& theme, QWidget* parent, RichTextEditor& editor, bool readOnly)> editFootnote;
  // Shows a footnote's text.
  std::function<void(const Theme& theme, QWidget* parent, const QString& text)> showFootnote;
  // The colour of a tracked change by the value of its mark (the author's name).
  std::function<QColor(const QString& author)> authorColor;
  // Called after each change a user made and after a scene loaded.
  std::function<void(DocumentEditorState&, const Uuid& sceneId)> scheduleMentionScan;
  // Called whenever a scene's change subscription is renewed (tracked changes follow the document).
  std::function<void(DocumentEditorState&, const Uuid& sceneId)> installTrackChanges;
  // Whether mention marks are drawn as links now.
  std::function<bool(state::Ref&, const DocumentEditorState&)> worldNodeLinksVisible;
};

// Every member set, with the defaults above for those the override leaves empty.
ManuscriptEditorSeams withSeamDefaults(ManuscriptEditorSeams seams);

extern const state::Provider<std::shared_ptr<const ManuscriptEditorSeams>> manuscriptEditorSeamsProvider;

}  // namespace qv

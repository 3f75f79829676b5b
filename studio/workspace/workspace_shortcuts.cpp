/*
 * Turns a key press into an action without side effects; the caller carries it out. The key is
 * first brought back to its unshifted form, then the modifiers choose a branch: no Mod, Mod with
 * Alt, or Mod alone. Alt has to be tested before the plain Mod keys, since W, T and C occur in
 * both. A default-constructed result means that no shortcut matched.
 */
#include "studio/workspace/workspace_shortcuts.h"

namespace qv {

namespace workspace_shortcuts_detail {
namespace {

// The keys of the US layout that Shift turns into another symbol.
int unshifted(int key) {
  // Keys outside the table pass through unchanged. Without the Less and Bar entries, a shifted
  // comma or backslash would miss its cases below.
  switch (key) {
    case Qt::Key_Exclam: return Qt::Key_1;
    case Qt::Key_At: return Qt::Key_2;
    case Qt::Key_NumberSign: return Qt::Key_3;
    case Qt::Key_Dollar: return Qt::Key_4;
    case Qt::Key_Percent: return Qt::Key_5;
    case Qt::Key_AsciiCircum: return Qt::Key_6;
    case Qt::Key_Ampersand: return Qt::Key_7;
    case Qt::Key_Asterisk: return Qt::Key_8;
    case Qt::Key_ParenLeft: return Qt::Key_9;
    case Qt::Key_Less: return Qt::Key_Comma;
    case Qt::Key_Bar: return Qt::Key_Backslash;
    case Qt::Key_Backtab: return Qt::Key_Tab;
    default: return key;
  }
}

std::optional<WritingTool> toolForKey(int key) {
  switch (key) {
    case Qt::Key_G: return WritingTool::goals;
    case Qt::Key_Q: return WritingTool::questTracker;
    case Qt::Key_A: return WritingTool::tags;
    case Qt::Key_W: return WritingTool::world;
    case Qt::Key_L: return WritingTool::timeline;
    case Qt::Key_C: return WritingTool::comments;
    case Qt::Key_T: return WritingTool::trackChanges;
    case Qt::Key_S: return WritingTool::search;
    case Qt::Key_K: return WritingTool::spellcheck;
    case Qt::Key_R: return WritingTool::revisions;
    case Qt::Key_Comma: return WritingTool::settings;
    case Qt::Key_I: return WritingTool::aiAssist;
    case Qt::Key_H: return WritingTool::aiChat;
    case Qt::Key_D: return WritingTool::readAloud;
    case Qt::Key_B: return WritingTool::blogExport;
    case Qt::Key_Y: return WritingTool::style;
    default: return std::nullopt;
  }
}

}  // namespace
}  // namespace workspace_shortcuts_detail

WorkspaceShortcut matchWorkspaceShortcut(int rawKey, Qt::KeyboardModifiers modifiers,
                                         const WorkspaceShortcutContext& context) {
  using A = WorkspaceShortcutAction;
  // Shift+Tab arrives as Backtab, which unshifted() folds into Tab, so Shift is also derived from
  // the raw key; otherwise it would select the next tab.
  const bool shift = modifiers & Qt::ShiftModifier || rawKey == Qt::Key_Backtab;
  const bool alt = modifiers & Qt::AltModifier;
  const bool mod = modifiers & (Qt::ControlModifier | Qt::MetaModifier);
  const int key = workspace_shortcuts_detail::unshifted(rawKey);
  const auto used = [](A action) { return WorkspaceShortcut{action, true, -1, std::nullopt}; };
  // Outside a manuscript tab the result is empty, so the key counts as unused.
  const auto manuscriptOnly = [&](A action) {
    return context.manuscriptTab ? WorkspaceShortcut{action, true, -1, std::nullopt} : WorkspaceShortcut{};
  };

  if (!mod) {
    if (key == Qt::Key_Escape && !shift && context.distractionFree) return used(A::leaveDistractionFree);
    return {};
  }
  if (alt) {
    if (key == Qt::Key_Backslash) return used(A::toggleToolbar);
    // Shift makes no difference in this branch. Mod+Alt+W gives the world tool on a manuscript tab
    // and nothing elsewhere, while Mod+W closes the tab.
    if (const auto tool = workspace_shortcuts_detail::toolForKey(key)) {
      if (!context.manuscriptTab) return {};
      return WorkspaceShortcut{A::openTool, true, -1, tool};
    }
    return {};
  }
  // Qt's digit key codes are consecutive, so the difference is a zero-based position: Mod+3 gives
  // 2, and so does Mod+Shift+3, which arrives as "#".
  if (key >= Qt::Key_1 && key <= Qt::Key_9) return WorkspaceShortcut{A::jumpToTab, true, key - Qt::Key_1, std::nullopt};
  switch (key) {
    case Qt::Key_Tab: return used(shift ? A::previousTab : A::nextTab);
    case Qt::Key_W: return shift ? WorkspaceShortcut{} : used(A::closeActiveTab);
    case Qt::Key_Backslash: return shift ? WorkspaceShortcut{} : used(A::toggleTree);
    case Qt::Key_F: return shift ? used(A::toggleDistractionFree) : manuscriptOnly(A::openSearch);
    case Qt::Key_T: return shift ? manuscriptOnly(A::openTrackChanges) : WorkspaceShortcut{};
    case Qt::Key_C: return shift ? manuscriptOnly(A::openComments) : WorkspaceShortcut{};
    default: return {};
  }
}

}  // namespace qv

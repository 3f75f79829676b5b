/*
 * Builds the style sheet of the tab area by filling three theme colours into fixed rules, which
 * match widgets by object name.
 */
#include "studio/workspace/workspace_tab_theme.h"

#include "studio/theme/theme.h"

namespace qv {

QString workspaceTabStripStyle(const Theme& theme) {
  // %1 is the interface blue, %2 the ink and %3 the accent; the other colours are literals and do
  // not follow the theme. Unselected tabs carry a transparent top border of the same 2.5 pixels,
  // so selecting one does not shift its text.
  return QStringLiteral(
             "#tabStripRow { background: %1; }"
             "QTabBar#workspaceTabStrip::tab { color: rgba(150, 152, 180, 217); font-size: 13px; font-weight: 500;"
             " padding: 6px 10px; border-top-left-radius: 8px; border-top-right-radius: 8px; background: transparent;"
             " border-top: 2.5px solid transparent; }"
             "QTabBar#workspaceTabStrip::tab:hover { background: rgba(255, 255, 255, 13); color: #F2EBDD; }"
             "QTabBar#workspaceTabStrip::tab:selected { background: #F7F7FC; color: %2; border-top: 2.5px solid %3; }"
             "#tabContentArea { background: #F2EBDD; }"
             "QSplitter#tabSplitter::handle { background: %1; }"
             "QSplitter#tabSplitter::handle:hover { background: %3; }"
             "QMenu#tabOverflowMenu { background: %1; color: #F2EBDD; font-size: 13px; }"
             "QToolButton#tabOverflowButton { color: rgba(150, 152, 180, 217); border: none; padding: 0 6px; }")
      .arg(theme.interfaceBlue.name(), theme.inkBlack.name(), theme.accent.name());
}

}  // namespace qv

/*
 * Maps a home section to its position in the content frame and to its display title, through two
 * stateless switches.
 */
#include "studio/screens/home/home_sections.h"

namespace qv {

// Each number must match the section's position in MainContentFrame's m_order, because
// renderNavigation passes it to setIndex, which builds and shows whatever stands there.
int frameIndexOf(QuorvantaSection section) {
  switch (section) {
    case QuorvantaSection::dashboard: return 0;
    case QuorvantaSection::projects: return 1;
    case QuorvantaSection::workspace: return 2;
    case QuorvantaSection::tasks: return 3;
    case QuorvantaSection::collaboration: return 4;
    case QuorvantaSection::social: return 5;
    // Quests is at 6 in kAllSections but 9 here, so tools, import/export and settings each move
    // down one, as tools does from 7 to 6.
    case QuorvantaSection::quests: return 9;
    case QuorvantaSection::tools: return 6;
    case QuorvantaSection::importExport: return 7;
    case QuorvantaSection::settings: return 8;
    case QuorvantaSection::activityLog: return 10;
  }
  // A value without a case falls back to the dashboard's position.
  return 0;
}

QString sectionTitle(QuorvantaSection section) {
  switch (section) {
    case QuorvantaSection::dashboard: return QStringLiteral("Dashboard");
    case QuorvantaSection::projects: return QStringLiteral("Projects");
    case QuorvantaSection::workspace: return QStringLiteral("Workspace");
    case QuorvantaSection::tasks: return QStringLiteral("Tasks");
    case QuorvantaSection::collaboration: return QStringLiteral("Collaboration");
    case QuorvantaSection::social: return QStringLiteral("Social");
    case QuorvantaSection::quests: return QStringLiteral("Quests");
    case QuorvantaSection::tools: return QStringLiteral("Tools");
    case QuorvantaSection::importExport: return QStringLiteral("Import / Export");
    case QuorvantaSection::settings: return QStringLiteral("Settings");
    case QuorvantaSection::activityLog: return QStringLiteral("Activity Log");
  }
  // A value without a case gets a null string, which a label shows as blank.
  return {};
}

}  // namespace qv

#pragma once

#include <QString>

#include <array>

namespace qv {

// The home page's sections, in the order of their indices.
enum class QuorvantaSection {
  dashboard,
  projects,
  workspace,
  tasks,
  collaboration,
  social,
  quests,
  tools,
  importExport,
  settings,
  activityLog,
};

inline constexpr std::array<QuorvantaSection, 11> kAllSections{
    QuorvantaSection::dashboard,    QuorvantaSection::projects, QuorvantaSection::workspace,
    QuorvantaSection::tasks,        QuorvantaSection::collaboration, QuorvantaSection::social,
    QuorvantaSection::quests,       QuorvantaSection::tools,    QuorvantaSection::importExport,
    QuorvantaSection::settings,     QuorvantaSection::activityLog};

// The index of the section's view in the content frame, whose order differs for four sections.
int frameIndexOf(QuorvantaSection section);
// The section's name as the navigation shows it.
QString sectionTitle(QuorvantaSection section);

}  // namespace qv

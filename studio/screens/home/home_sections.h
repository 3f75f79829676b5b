#pragma once

// Where each home section sits in the content frame and what the navigation calls it.

#include "studio/providers/quorvanta_section.h"

#include <QString>

#include <array>

namespace qv {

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

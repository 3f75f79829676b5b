#pragma once

// The table of everything the audit opens. Sections and editor tabs are walked from the studio's own
// lists; every dialog class of the studio must have a row here (or in kNotOpened, with the reason), and
// the audit fails on a dialog class it finds in the sources or on screen that no row opens.
//
// A new dialog joins with one row: its class name and a function that builds it from the audit studio.

#include "tests/ui_audit/audit_checks.h"

#include <functional>
#include <vector>

namespace qv {
class OverlayDialog;
}

namespace qvtest::audit {

class AuditStudio;

struct DialogRow {
  const char* className;
  std::function<qv::OverlayDialog*(AuditStudio&)> build;
};

struct NotOpened {
  const char* className;
  const char* reason;
};

const std::vector<DialogRow>& dialogRows();
const std::vector<NotOpened>& notOpened();
// Widgets left out of one check, each with its reason.
const std::vector<Exemption>& exemptions();

}  // namespace qvtest::audit

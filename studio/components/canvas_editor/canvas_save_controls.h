#pragma once

// The saving part of a canvas editor's toolbar (mind maps, research boards): the last-saved time,
// which the editor sets under the record's name, and the spinner, the Auto Save switch and the save
// button at the end of the row. The editor owns the session and the switch's stored value; these
// widgets only show them and report the author's clicks.

#include "platform/core/timestamp.h"

#include <QString>

#include <functional>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QToolButton;
class QWidget;

namespace qv {

struct CanvasSaveControls {
  // Object names of the four widgets, which each editor keeps its own.
  struct Names {
    QString lastSaved;
    QString spinner;
    QString autoSave;
    QString save;
  };
  // What the controls show.
  struct State {
    std::optional<Timestamp> lastSaved;
    bool saving = false;
    bool editable = true;  // false when the content could not be opened: nothing to save
    bool unsaved = false;
    bool autoSave = true;
  };

  // Builds the four widgets in `toolbar`; the switch reports through `autoSaveToggled`, the button
  // through `saveClicked`.
  static CanvasSaveControls create(QWidget* toolbar, const Names& names, std::function<void(bool on)> autoSaveToggled,
                                   std::function<void()> saveClicked);
  // Adds the spinner, the switch and the button to the toolbar's row.
  void addTo(QBoxLayout* row) const;
  void render(const State& state) const;

  QLabel* lastSaved = nullptr;
  QLabel* spinner = nullptr;
  QCheckBox* autoSave = nullptr;
  QToolButton* save = nullptr;
};

}  // namespace qv

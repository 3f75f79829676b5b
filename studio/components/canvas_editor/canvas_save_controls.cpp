/*
 * Builds the saving widgets of a canvas toolbar and sets them from a state the editor passes in.
 * The toolbar is the parent of the widgets, so the struct holds plain pointers that are valid only
 * as long as the toolbar lives. Clicks go out through the two callbacks given to create(), while
 * render() goes the other way and must not set them off.
 */
#include "studio/components/canvas_editor/canvas_save_controls.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

namespace qv {

CanvasSaveControls CanvasSaveControls::create(QWidget* toolbar, const Names& names,
                                              std::function<void(bool on)> autoSaveToggled,
                                              std::function<void()> saveClicked) {
  CanvasSaveControls controls;
  controls.lastSaved = new QLabel(toolbar);
  controls.lastSaved->setObjectName(names.lastSaved);
  controls.spinner = new QLabel(QStringLiteral("⟳"), toolbar);
  controls.spinner->setObjectName(names.spinner);
  controls.autoSave = new QCheckBox(QStringLiteral("Auto Save"), toolbar);
  controls.autoSave->setObjectName(names.autoSave);
  QObject::connect(controls.autoSave, &QCheckBox::toggled, toolbar, std::move(autoSaveToggled));
  controls.save = new QToolButton(toolbar);
  controls.save->setObjectName(names.save);
  controls.save->setText(QStringLiteral("💾"));
  controls.save->setAutoRaise(true);
  QObject::connect(controls.save, &QToolButton::clicked, toolbar, std::move(saveClicked));
  return controls;
}

void CanvasSaveControls::addTo(QBoxLayout* row) const {
  row->addWidget(spinner);
  row->addWidget(autoSave);
  row->addWidget(save);
}

// Works from `state` alone, so it can be called after any change. While a save runs, the spinner
// takes the place of the switch and the button.
void CanvasSaveControls::render(const State& state) const {
  lastSaved->setVisible(state.lastSaved.has_value() && state.editable);
  if (state.lastSaved) {
    // Shown in local time with only minutes and seconds padded: five past nine and seven seconds
    // reads "9:05:07".
    const QTime time = state.lastSaved->toDateTime().toLocalTime().time();
    lastSaved->setText(QStringLiteral("Last saved: %1:%2:%3")
                           .arg(time.hour())
                           .arg(time.minute(), 2, 10, QLatin1Char('0'))
                           .arg(time.second(), 2, 10, QLatin1Char('0')));
  }
  spinner->setVisible(state.saving);
  autoSave->setVisible(!state.saving && state.editable);
  save->setVisible(!state.saving && state.editable);
  {
    // setChecked() emits toggled when the value changes, which would run the author's callback as
    // if the switch had been clicked.
    const QSignalBlocker blocker(autoSave);
    autoSave->setChecked(state.autoSave);
  }
  // Auto-save is tested first: while it is on, the button stays disabled even with unsaved
  // changes.
  if (state.autoSave) {
    save->setToolTip(QStringLiteral("Auto Save is on"));
    save->setEnabled(false);
  } else if (state.unsaved) {
    save->setToolTip(QStringLiteral("Save"));
    save->setEnabled(true);
  } else {
    save->setToolTip(QStringLiteral("No unsaved changes"));
    save->setEnabled(false);
  }
}

}  // namespace qv

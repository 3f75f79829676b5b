#pragma once

// The three appearance controls: the palette (built-in and the author's own schemes, with a way to
// create, edit and delete them), the accent colour (ten presets or any colour) and the display scale.
// Each shows the value its host gives and writes the author's choice through the appearance state;
// the new value comes back through the host.

#include "platform/state/shared_ref.h"
#include "studio/settings/appearance/quorvanta_palette.h"
#include "studio/settings/appearance/ui_scale.h"

#include <QWidget>

#include <memory>
#include <vector>

class QButtonGroup;
class QPushButton;

namespace qv {

namespace state {
class ProviderWatcher;
}

class FlowLayout;
class HighlightFade;

struct AccentColorOption {
  QString label;
  Argb color;
};
// The ten presets in display order; the first is the default accent.
const std::vector<AccentColorOption>& accentColorOptions();

class ThemePicker : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCardWidth = 150;

  ThemePicker(state::SharedRef ref, QuorvantaPalette selected, QWidget* parent = nullptr);
  ~ThemePicker() override;

  void setSelected(QuorvantaPalette selected);
  // The palette cards in order (built-ins, then the author's schemes), then the "Create custom" card.
  std::vector<QWidget*> cards() const;
  // The selection's 150 ms fade.
  HighlightFade* fade() const { return m_fade; }

 private:
  void rebuild();
  void showSelection();

  state::SharedRef m_ref;
  QuorvantaPalette m_selected;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  FlowLayout* m_flow;
  HighlightFade* m_fade;
};

class AccentColorPicker : public QWidget {
  Q_OBJECT
 public:
  AccentColorPicker(state::SharedRef ref, Argb current, QWidget* parent = nullptr);

  void setCurrent(Argb current);
  // The preset swatches in order, then the custom swatch.
  std::vector<QWidget*> swatches() const { return m_swatches; }
  HighlightFade* fade() const { return m_fade; }

 private:
  state::SharedRef m_ref;
  Argb m_current;
  std::vector<QWidget*> m_swatches;
  HighlightFade* m_fade;
};

// The dialog "Custom accent color"; "Apply" sets the accent to the picker's colour, also unchanged.
QCoro::Task<void> showCustomAccentDialog(QWidget* anchor, state::SharedRef ref, Argb current);

class UiScalePicker : public QWidget {
  Q_OBJECT
 public:
  UiScalePicker(state::SharedRef ref, UiScale current, QWidget* parent = nullptr);

  void setCurrent(UiScale current);
  QPushButton* segment(UiScale scale) const;

 private:
  state::SharedRef m_ref;
  QButtonGroup* m_group;
};

}  // namespace qv

#pragma once

// The Settings page's own look: the studio's theme re-tinted with the author's accent colour, so that
// a new accent shows on the page's buttons, switches and segments at once.

#include "studio/settings/appearance/quorvanta_palette.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

namespace qv {

// The colours the page draws its controls in, from the accent A.
struct SettingsAccentColors {
  QColor accent;          // A
  QColor on;              // black on a light accent, white otherwise
  QColor tint;            // A at 12 %
  QColor edge;            // A at 45 %
  QColor disabled;        // A at 38 %: fills, text and icons of disabled controls
  QColor disabledEdge;    // A at 20 %: borders of disabled outlined buttons
};

// Light when (L + 0.05)² exceeds 0.15, L being the colour's relative luminance.
bool accentCountsAsLight(Argb accent);
SettingsAccentColors settingsAccentColors(Argb accent);

// Wraps the page's content and styles it from the accent.
class SettingsAccentTheme : public QWidget {
  Q_OBJECT
 public:
  SettingsAccentTheme(Argb accent, QWidget* content, QWidget* parent = nullptr);
  void setAccent(Argb accent);
  Argb accent() const { return m_accent; }
  QString pageStyleSheet() const;

 private:
  Argb m_accent;
};

// An on/off switch drawn in the page's accent: the thumb On and the track A when on, the thumb A and
// the track Tint when off, the track outlined in Edge. It shows the value it is given; a press only
// asks for the other value (`requested`), so that what it shows is always the stored setting.
class SettingsSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SettingsSwitch(QWidget* parent = nullptr);
  void setOn(bool on);
  bool isOn() const { return m_on; }
  void setAccent(Argb accent);
  // The thumb's colour while on, in place of the accent's On colour.
  void setThumbWhenOn(QColor color);
  QSize sizeHint() const override { return {44, 24}; }

 signals:
  void requested(bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_on = false;
  SettingsAccentColors m_colors;
  QColor m_thumbWhenOn;
};

}  // namespace qv

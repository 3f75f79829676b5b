// The small status and beat pieces the plot views and the scene panels share: the beat tag, the outline's
// status chip and the status drop-down of the inspector and the canvas's scene panel.
#pragma once

#include <QColor>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>

#include "studio/theme/theme.h"

class QLabel;

namespace qv::state {
class Ref;
}

namespace qv::plotting {

// A small rounded tag filled with the colour at 12 %, showing the text as stored (no change of case).
// Both tags cut a text longer than their room with an ellipsis, and measure and paint in the served theme.
class BeatTag : public QWidget {
 public:
  BeatTag(std::shared_ptr<state::Ref> ref, const QString& text, const QColor& color, QWidget* parent = nullptr);
  void setTag(const QString& text, const QColor& color);
  QString text() const { return text_; }
  QColor color() const { return color_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The height of every tag under the theme, whatever its text.
  static int tagHeight(const Theme& theme);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<state::Ref> ref_;
  QString text_;
  QColor color_;
};

// The outline's status chip: the status label in the status colour on the colour at 15 %.
class StatusChip : public QWidget {
 public:
  StatusChip(std::shared_ptr<state::Ref> ref, const QString& status, QWidget* parent = nullptr);
  void setStatus(const QString& status);
  QString text() const { return text_; }
  QColor color() const { return color_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<state::Ref> ref_;
  QString status_;
  QString text_;
  QColor color_;
  bool set_ = false;
};

// The status picker: the five statuses in menu order, each by its label. A stored status that is none of
// them shows as "outlined" and stays in the record until the author picks one. Picking the record's own
// status calls nothing (there is nothing to write); any other pick calls `onChange` with it, so "outlined"
// over a stored "draft" is written. It is sized by the theme it is made with (its panel is made again for
// each scene shown).
class StatusDropdown : public QToolButton {
  Q_OBJECT

 public:
  enum class Look { light, dark };
  StatusDropdown(const Theme& theme, const QString& status, std::function<void(const QString&)> onChange,
                 Look look = Look::light, QWidget* parent = nullptr);
  void setStatus(const QString& status);
  // What the drop-down shows as selected: the stored status when it is one of the five, else "outlined".
  QString shownStatus() const;
  void choose(const QString& status);

 private:
  void render();
  Theme theme_;
  QString status_;
  std::function<void(const QString&)> onChange_;
  Look look_;
};

}  // namespace qv::plotting

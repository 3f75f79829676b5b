#pragma once

// Small pieces the illustration generation dialogs share: a picture drawn from an illustration's
// address (cropped to fill, with an icon in its place while it cannot be shown), and a wrapping row
// of filter chips that toggle references on and off.

#include "platform/core/uuid.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QToolButton;

namespace qv {

namespace state {
class Ref;
}

class FlowLayout;
class IllustrationImages;
struct Theme;

class IllustrationThumbnail : public QWidget {
  Q_OBJECT
 public:
  // `fallbackIcon` is drawn on `fallbackColor` when the picture cannot be loaded or until it arrives.
  IllustrationThumbnail(std::shared_ptr<state::Ref> ref, IllustrationImages* images, QString url, int radius,
                        QString fallbackIcon, QColor fallbackColor, QWidget* parent = nullptr);
  void setUrl(const QString& url);
  const QString& url() const { return m_url; }
  // Whether a decoded picture is drawn (rather than the icon).
  bool showsPicture() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<state::Ref> m_ref;
  QPointer<IllustrationImages> m_images;
  QString m_url;
  int m_radius;
  QString m_fallbackIcon;
  QColor m_fallbackColor;
};

struct ReferenceChip {
  Uuid id;
  QString label;
  bool selected = false;
  // Shown before the label when set (a reference image's address).
  QString thumbnailUrl;
};

// The chips are made again only when their ids or labels change, so a toggle keeps the focus on the
// chip that was pressed.
class ReferenceChipRow : public QWidget {
 public:
  ReferenceChipRow(std::shared_ptr<state::Ref> ref, IllustrationImages* images, std::function<void(const Uuid&)> onToggle,
                   QWidget* parent = nullptr);
  void setChips(const std::vector<ReferenceChip>& chips);
  std::vector<QToolButton*> chips() const { return m_buttons; }

  static constexpr int kMaxLabelWidth = 180;

 private:
  std::shared_ptr<state::Ref> m_ref;
  QPointer<IllustrationImages> m_images;
  std::function<void(const Uuid&)> m_onToggle;
  FlowLayout* m_flow;
  std::vector<QToolButton*> m_buttons;
  std::vector<std::pair<Uuid, QString>> m_shown;
};

// Adds the id at the end when absent, else removes it: the order of choosing is kept.
void toggleInOrder(std::vector<Uuid>& ids, const Uuid& id);
bool containsId(const std::vector<Uuid>& ids, const Uuid& id);

// "Estimated cost: $" and the cost with four decimals; empty when there is none or it is not above 0.
QString estimatedCostText(const std::optional<double>& usd);

}  // namespace qv

class QPushButton;

namespace qv {

// A primary button that works for a while: while busy it reads `busyLabel`, shows a small ring and is
// disabled ("Generate" → "Generating…", "Save" → "Saving…").
void setBusyLook(QPushButton* button, bool busy, const QString& idleLabel, const QString& busyLabel, bool enabled);
inline void setGeneratingLook(QPushButton* button, bool busy, const QString& idleLabel, bool enabled) {
  setBusyLook(button, busy, idleLabel, QStringLiteral("Generating…"), enabled);
}

}  // namespace qv

class QPlainTextEdit;

namespace qv {

// The theme's primary colour washed out over white: selected chips and segments, small badges.
QColor primaryContainerColor(const Theme& theme);
// A multi-line field with the look of the dialogs' one-line fields, `lines` lines high.
void styleTextArea(const Theme& theme, QPlainTextEdit* field, int lines);

}  // namespace qv

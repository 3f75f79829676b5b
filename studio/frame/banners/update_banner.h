#pragma once

#include "studio/frame/banners/update_banner_style.h"

#include <QWidget>

#include <chrono>
#include <memory>

class QHBoxLayout;

namespace qv {

class Clock;
class StripSizeAnimation;
class TimerHandle;
class UpdateNotifier;
class UrlOpener;
struct UpdateBannerContent;
struct UpdateState;

// The strip at the top of the home page that offers a newer release, shows a download's progress or
// a failure to open the link. It is zero high while there is nothing to say. It also drives the
// update check: once right after it is first shown, then every six hours.
class UpdateBanner : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::hours kCheckInterval{6};

  UpdateBanner(UpdateNotifier& updates, Clock& clock, UrlOpener& opener,
               QWidget* parent = nullptr);
  ~UpdateBanner() override;

  // The accent colour follows the author's setting; the theme may replace the rest.
  void setAccentColor(const QColor& accent);
  void setBannerStyle(const UpdateBannerStyle& style);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render(const UpdateState& state);
  void clearRow();
  void addIcon(const QString& name, const QColor& color);
  void addText(const QString& text, bool elide);
  void addButton(const QString& label, bool primary, const QColor& color, void (UpdateBanner::*onPressed)());
  void openReleaseNotes();
  void download();
  void dismiss();
  void check();
  void animateTo(int height);

  UpdateNotifier& m_updates;
  Clock& m_clock;
  UrlOpener& m_opener;
  UpdateBannerStyle m_style;
  QHBoxLayout* m_row;
  StripSizeAnimation* m_size;
  std::unique_ptr<TimerHandle> m_checkTimer;
  bool m_shownOnce = false;
};

}  // namespace qv

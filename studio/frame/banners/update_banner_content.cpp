/*
 * Maps an update state to plain banner content, without widgets or side effects, so the same state
 * gives the same strip. Fields that a status does not use keep their defaults, and the idle status
 * leaves the kind at none.
 */
#include "studio/frame/banners/update_banner_content.h"

#include "platform/text/number_text.h"

namespace qv {

UpdateBannerContent updateBannerContent(const UpdateState& state) {
  using Kind = UpdateBannerContent::Kind;
  UpdateBannerContent content;
  switch (state.status) {
    case UpdateStatus::idle:
      break;
    case UpdateStatus::available:
      // An available state always carries its release; without one there is nothing to offer.
      if (!state.release) break;
      content.kind = Kind::available;
      content.text = QStringLiteral("Quorvanta Studio ") + state.release->version +
                     QStringLiteral(" is available");
      content.showWhatsNew = !state.release->releaseNotes.isEmpty();
      // A required release offers no Later button.
      content.showLater = !state.release->isRequired;
      break;
    case UpdateStatus::downloading:
      content.kind = Kind::downloading;
      content.progress = state.downloadProgress;
      // Zero counts as progress not yet known, so neither bar nor percentage appears. Above zero
      // both do: 0.456 reads 46%, while 0.004 shows the bar with 0%.
      content.showProgressBar = state.downloadProgress > 0;
      content.text = content.showProgressBar
                         ? QStringLiteral("Downloading update\u2026 %1%")
                               .arg(roundHalfAwayFromZero(state.downloadProgress * 100))
                         : QStringLiteral("Downloading update\u2026");
      break;
    case UpdateStatus::error:
      content.kind = Kind::error;
      content.text =
          QStringLiteral("Update failed: ") + state.error.value_or(QStringLiteral("Unknown error"));
      break;
  }
  return content;
}

QString releaseNotesTitle(const QString& version) {
  return QStringLiteral("What's new in Quorvanta Studio ") + version;
}

}  // namespace qv

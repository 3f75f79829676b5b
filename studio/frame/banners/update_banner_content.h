#pragma once

#include "studio/services/update_state.h"

#include <QString>

namespace qv {

// What the update banner shows for a state: which strip, its text and which buttons.
struct UpdateBannerContent {
  enum class Kind { none, available, downloading, error };
  Kind kind = Kind::none;
  QString text;
  bool showWhatsNew = false;  // available, with release notes
  bool showLater = false;     // available, not required
  bool showProgressBar = false;  // downloading with progress above 0
  double progress = 0.0;
  bool operator==(const UpdateBannerContent&) const = default;
};

UpdateBannerContent updateBannerContent(const UpdateState& state);

// "What's new in Quorvanta Studio <version>", the release notes dialog's title.
QString releaseNotesTitle(const QString& version);

}  // namespace qv

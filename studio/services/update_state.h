#pragma once

#include <QString>

#include <optional>

namespace qv {

enum class UpdateStatus { idle, available, downloading, error };

// The release offered to the author: its version, the package link for this machine, its notes
// (Markdown, may be empty) and whether it may not be skipped.
struct ReleaseInfo {
  QString version;
  QString downloadUrl;
  QString releaseNotes;
  bool isRequired = false;
  bool operator==(const ReleaseInfo&) const = default;
};

struct UpdateState {
  UpdateStatus status = UpdateStatus::idle;
  std::optional<ReleaseInfo> release{};
  double downloadProgress = 0.0;  // 0 to 1
  std::optional<QString> error{};
  bool operator==(const UpdateState&) const = default;
};

}  // namespace qv

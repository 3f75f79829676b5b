/*
 * Holds the values of the schedule editor apart from its widgets and turns them into a
 * BackupSchedule. It starts from an edited schedule or from defaults, the dialog then changes the
 * fields, and save checks them and returns an error text, a schedule, or neither. Nothing is
 * stored or sent here.
 */
#include "studio/settings_section/backup_schedule_form.h"

#include <algorithm>
#include <tuple>

namespace qv {

namespace backup_schedule_form {
namespace {

// What decides when a schedule runs next; the weekday counts only for weekly ones, the day only for
// monthly ones, an absent one as 1.
auto timing(const BackupSchedule& s) {
  // An absent day counts as 1 because the form fills in 1 when it opens; saving such a weekly
  // schedule untouched is therefore no change of timing.
  return std::tuple(s.frequency, s.hourUtc, s.minuteUtc,
                    s.frequency == BackupFrequency::weekly ? s.dayOfWeek.value_or(1) : 0,
                    s.frequency == BackupFrequency::monthly ? s.dayOfMonth.value_or(1) : 0);
}

}  // namespace
}  // namespace backup_schedule_form

BackupScheduleForm::BackupScheduleForm(const std::vector<CloudStorageConnectionStatus>& accounts,
                                       std::optional<BackupSchedule> edited)
    : m_edited(std::move(edited)) {
  // An edited schedule keeps its own account, even if that is no longer valid or listed.
  if (m_edited) {
    const BackupSchedule& s = *m_edited;
    connectionId = s.connectionId;
    projectId = s.projectId;
    folderChosen = true;
    folderId = s.destinationFolderId;
    folderPath = s.destinationFolderPath;
    frequency = s.frequency;
    hour = int(s.hourUtc);
    minute = int(s.minuteUtc);
    weekday = int(s.dayOfWeek.value_or(1));
    dayOfMonth = int(s.dayOfMonth.value_or(1));
    includeZip = s.includeZip;
    includeDocx = s.includeDocx;
    includePdf = s.includePdf;
    includeEpub = s.includeEpub;
    keep = int(s.retentionCount);
    return;
  }
  // A new schedule takes the first valid account, else the first one, else none, in which case
  // save refuses.
  const auto valid = std::find_if(accounts.begin(), accounts.end(), [](const auto& a) { return a.isValid; });
  if (valid != accounts.end())
    connectionId = valid->id;
  else if (!accounts.empty())
    connectionId = accounts.front().id;
}

// A folder id belongs to one account, so another account drops the folder; picking the same one
// again keeps it.
void BackupScheduleForm::chooseConnection(Uuid id) {
  if (connectionId == id) return;
  connectionId = id;
  folderChosen = false;
  folderId.clear();
  folderPath.reset();
}

void BackupScheduleForm::chooseFolder(const CloudStorageFolder& folder) {
  // The flag is needed because the root folder has an empty id, which alone would look like no
  // choice.
  folderChosen = true;
  folderId = folder.id;
  folderPath = folder.path.value_or(folder.name);
}

// Counts from 0 to max and sorts in `current` if it is missing: (55, 5, 7) gives 0, 5, 7, 10 and
// so on. `step` must be positive or the loop never ends.
std::vector<int> BackupScheduleForm::timeChoices(int max, int step, int current) {
  std::vector<int> values;
  for (int v = 0; v <= max; v += step) values.push_back(v);
  if (std::find(values.begin(), values.end(), current) == values.end()) {
    values.push_back(current);
    std::sort(values.begin(), values.end());
  }
  return values;
}

const std::vector<int>& BackupScheduleForm::keepChoices() {
  static const std::vector<int> choices{3, 5, 10, 20, 50};
  return choices;
}

// The user's mistakes are reported before a missing author, which returns neither error nor
// schedule. Changing only `keep` from 10 to 20 leaves nextRunAt as it was; changing the hour sets
// it to `now`.
BackupScheduleForm::SaveOutcome BackupScheduleForm::save(const std::optional<AuthorProfile>& author, Timestamp now) const {
  if (!folderChosen || !connectionId) return {QStringLiteral("Choose a destination folder."), std::nullopt};
  if (!includeZip && !includeDocx && !includePdf && !includeEpub)
    return {QStringLiteral("Select at least one format to back up."), std::nullopt};
  if (!author) return {};

  // An edit starts from the stored schedule, so what the form does not show (the last run, when it
  // was made) goes back unchanged.
  BackupSchedule s = m_edited.value_or(BackupSchedule{});
  // An edit keeps its id and its on or off state.
  if (!m_edited) {
    s.id = Uuid::mint();
    s.isActive = true;
  }
  s.authorId = author->id;
  s.connectionId = *connectionId;
  s.projectId = projectId;
  s.destinationFolderId = folderId;
  s.destinationFolderPath = folderPath;
  s.frequency = frequency;
  s.hourUtc = hour;
  s.minuteUtc = minute;
  // Only the day that the frequency uses is stored; the other is cleared.
  s.dayOfWeek = frequency == BackupFrequency::weekly ? std::optional<std::int64_t>(weekday) : std::nullopt;
  s.dayOfMonth = frequency == BackupFrequency::monthly ? std::optional<std::int64_t>(dayOfMonth) : std::nullopt;
  s.includeZip = includeZip;
  s.includeDocx = includeDocx;
  s.includePdf = includePdf;
  s.includeEpub = includeEpub;
  s.retentionCount = keep;
  // The next run stays where the server put it unless the timing changed.
  if (!m_edited || backup_schedule_form::timing(s) != backup_schedule_form::timing(*m_edited)) s.nextRunAt = now;
  return {QString(), std::move(s)};
}

}  // namespace qv

#pragma once

// The Settings section of the home page: one scrolling page of titled cards for the studio's
// appearance, the feature switches, the auto-save delay, the offline cache, automatic backups and,
// while AI is on, the author's AI platform keys.

#include "platform/state/shared_ref.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QButtonGroup;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
}

class AccentColorPicker;
class BusyRing;
class SettingsAccentTheme;
class SettingsSwitch;
class ThemePicker;
class UiScalePicker;
class WorldNodeLinksVisibilityPicker;

// "1023 B", "1.0 KB" (from 1024), "1024.0 KB" (up to 1,048,575), then "MB", one decimal.
QString formatCacheSize(qint64 bytes);

// The six delays, 1 to 30 seconds, as one segmented control; none selected for any other value.
// Without a change callback it is disabled.
class AutoSaveDelayPicker : public QWidget {
  Q_OBJECT
 public:
  static const std::vector<int>& choices();

  AutoSaveDelayPicker(int seconds, std::function<void(int)> onChange, QWidget* parent = nullptr);
  void setDelay(int seconds);
  void setOnChange(std::function<void(int)> onChange);
  QPushButton* segment(int seconds) const;
  std::optional<int> selected() const;

 private:
  QButtonGroup* m_group;
  std::function<void(int)> m_onChange;
};

// Paired cards two to a row from 760 wide (a lone last card keeps an empty right half), one to a row
// below; the full-width cards follow, each across the whole width.
class SettingsResponsiveLayout : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTwoColumnsFrom = 760;
  static constexpr int kGap = 24;

  SettingsResponsiveLayout(std::vector<QWidget*> paired, std::vector<QWidget*> fullWidth, QWidget* parent = nullptr);
  bool isTwoColumns() const { return m_twoColumns; }
  // The row and column a paired card sits in.
  std::pair<int, int> cellOf(QWidget* card) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(bool twoColumns);

  std::vector<QWidget*> m_paired;
  QGridLayout* m_grid;
  bool m_twoColumns = false;
};

class SettingsSection : public QWidget {
  Q_OBJECT
 public:
  // `helpButton` opens the help topic "settings"; the section places it beside its title.
  SettingsSection(state::SharedRef ref, QWidget* helpButton, QWidget* parent = nullptr);
  ~SettingsSection() override;

  SettingsResponsiveLayout* cards() const { return m_cards; }
  // A card by its title ("Offline Cache"); null when it is not on the page.
  QWidget* card(const QString& title) const;
  ThemePicker* themePicker() const { return m_themePicker; }
  AccentColorPicker* accentPicker() const { return m_accentPicker; }
  UiScalePicker* scalePicker() const { return m_scalePicker; }
  AutoSaveDelayPicker* autoSavePicker() const { return m_autoSave; }
  SettingsSwitch* questSwitch() const { return m_questSwitch; }
  SettingsSwitch* aiSwitch() const { return m_aiSwitch; }
  SettingsSwitch* spellingSwitch() const { return m_spellSwitch; }
  SettingsSwitch* elementLabelsSwitch() const { return m_labelsSwitch; }
  QPushButton* clearCacheButton() const { return m_clearCache; }
  QLabel* cacheSizeLabel() const { return m_cacheSize; }
  std::optional<qint64> cacheSizeBytes() const { return m_cacheSizeBytes; }
  bool savingQuests() const { return m_savingQuests; }
  bool savingAi() const { return m_savingAi; }
  bool savingAutoSave() const { return m_savingAutoSave; }
  bool clearingCache() const { return m_clearingCache; }
  SettingsAccentTheme* accentTheme() const { return m_theme; }

  void clearCache();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void applyMargins();
  void showBusy();
  // Sets the busy flag, runs the write, clears the flag; a failure is told while the page is shown.
  void runWrite(bool SettingsSection::*busy, QString failurePrefix, QCoro::Task<void> write);
  void setQuestsEnabled(bool enabled);
  void setAiEnabled(bool enabled);
  void setAutoSaveDelay(int seconds);
  void loadCacheSize();

  state::SharedRef m_ref;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_page = nullptr;
  SettingsAccentTheme* m_theme = nullptr;
  SettingsResponsiveLayout* m_cards = nullptr;
  std::vector<QWidget*> m_allCards;
  ThemePicker* m_themePicker = nullptr;
  AccentColorPicker* m_accentPicker = nullptr;
  UiScalePicker* m_scalePicker = nullptr;
  AutoSaveDelayPicker* m_autoSave = nullptr;
  BusyRing* m_autoSaveRing = nullptr;
  SettingsSwitch* m_questSwitch = nullptr;
  BusyRing* m_questRing = nullptr;
  QLabel* m_questText = nullptr;
  SettingsSwitch* m_aiSwitch = nullptr;
  BusyRing* m_aiRing = nullptr;
  QLabel* m_aiText = nullptr;
  SettingsSwitch* m_spellSwitch = nullptr;
  QLabel* m_spellText = nullptr;
  SettingsSwitch* m_labelsSwitch = nullptr;
  QLabel* m_labelsText = nullptr;
  WorldNodeLinksVisibilityPicker* m_linksPicker = nullptr;
  QLabel* m_cacheSize = nullptr;
  QPushButton* m_clearCache = nullptr;
  QWidget* m_keysCard = nullptr;
  QVBoxLayout* m_keysSlot = nullptr;
  QWidget* m_keysContent = nullptr;

  std::optional<qint64> m_cacheSizeBytes;
  bool m_clearingCache = false;
  bool m_savingQuests = false;
  bool m_savingAi = false;
  bool m_savingAutoSave = false;
};

}  // namespace qv

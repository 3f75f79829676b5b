#pragma once

// The goals tool: today's word goal, the manuscript's target, a deadline with the daily pace needed
// to meet it, a timed writing sprint, and the counts of the chapter beside the rail.

#include "platform/state/ref.h"

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/chapter.h"
#endif

#include <QDate>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv {

class Clock;
class TimerHandle;
namespace state {
class ProviderWatcher;
}

// ---- what the cards compute ----

enum class DeadlineTone { reached, passed, pace };
struct DeadlineSummary {
  QString headline;
  DeadlineTone tone = DeadlineTone::pace;
  QString line;  // "2025-03-01 · 3 days left · 1,200 words to go"
  bool operator==(const DeadlineSummary&) const = default;
};
// The deadline card's texts for a target and the words written so far, as of `today`.
DeadlineSummary summarizeDeadline(const QDate& deadline, std::int64_t target, std::int64_t written, const QDate& today);

// "Less than 1 min", "1.0 min", "4.936 min": words / 250 without rounding.
QString readingTimeText(std::int64_t words);
// MM:SS of a remaining time, each at least two digits.
QString sprintClockText(std::int64_t remainingMillis);
// The preference keys of the deadline in a scope (a project id or "global").
QString deadlineDateKey(const QString& scope);
QString deadlineTargetKey(const QString& scope);

// ---- cards ----

// A titled figure with a caption, a thin progress bar and an optional settings button.
class StatCard : public QFrame {
 public:
  StatCard(std::shared_ptr<state::Ref> ref, const QString& title, QWidget* parent = nullptr);
  void setFigures(const QString& value, const QString& caption, double progress);
  void setSettingsAction(std::function<void()> action);
  QString value() const;
  QString caption() const;
  double progress() const { return m_progress; }
  QToolButton* settingsButton() const { return m_settings; }

 private:
  std::shared_ptr<state::Ref> m_ref;
  QLabel* m_value;
  QLabel* m_caption;
  QProgressBar* m_bar;
  QToolButton* m_settings = nullptr;
  double m_progress = 0;
};

class DeadlineCard : public QWidget {
 public:
  DeadlineCard(state::Ref& ref, QWidget* parent = nullptr);
  ~DeadlineCard() override;

  std::optional<QDate> deadline() const { return m_deadline; }
  std::optional<std::int64_t> targetWords() const { return m_targetWords; }
  QPushButton* setButton() const { return m_set; }
  QLabel* headline() const { return m_headline; }
  QLabel* line() const { return m_line; }
  QToolButton* editButton() const { return m_editButton; }
  QToolButton* clearButton() const { return m_clearButton; }

  // Asks for a date and a target and stores both; anything else changes nothing.
  QCoro::Task<void> _edit();
  void _clear();

 private:
  void _load();
  void render();
  QString scope() const;
  QDate today() const;

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  std::optional<QDate> m_deadline;
  std::optional<std::int64_t> m_targetWords;
  bool m_deadlineLoaded = false;
  QPushButton* m_set;
  QWidget* m_summary;
  QLabel* m_headline;
  QLabel* m_line;
  QToolButton* m_editButton;
  QToolButton* m_clearButton;
};

class SprintCard : public QWidget {
 public:
  SprintCard(state::Ref& ref, QWidget* parent = nullptr);
  ~SprintCard() override;

  int sprintMinutes() const { return m_sprintMinutes; }
  bool running() const { return m_sprintEndsAt.has_value(); }
  bool sprintCompleted() const { return m_sprintCompleted; }
  std::int64_t sprintWords() const { return m_sprintWords; }
  QString mainLine() const;
  QString wordsText() const;
  double progress() const;
  QPushButton* startButton() const { return m_button; }
  QPushButton* chip(int minutes) const;

  void _start();
  void _cancel();
  void selectMinutes(int minutes);

 private:
  void _tick();
  void _complete();
  std::int64_t _currentWords() const;
  std::int64_t _remainingMillis() const;
  void render();

  std::shared_ptr<state::Ref> m_ref;
  Clock* m_clock;
  int m_sprintMinutes = 15;
  std::unique_ptr<TimerHandle> m_sprintTimer;
  std::optional<std::int64_t> m_sprintEndsAt;  // clock milliseconds
  std::int64_t m_sprintStartWords = 0;
  std::int64_t m_sprintWords = 0;
  bool m_sprintCompleted = false;
  std::vector<QPushButton*> m_chips;
  QWidget* m_chipRow;
  QLabel* m_trophy;
  QLabel* m_main;
  QLabel* m_words;
  QProgressBar* m_bar;
  QPushButton* m_button;
};

class GoalsPanel : public QWidget {
 public:
  GoalsPanel(state::Ref& ref, std::optional<Chapter> chapter, QWidget* parent = nullptr);
  void setChapter(std::optional<Chapter> chapter);

  StatCard* todayCard() const { return m_today; }
  StatCard* manuscriptCard() const { return m_manuscript; }
  DeadlineCard* deadlineCard() const { return m_deadline; }
  SprintCard* sprintCard() const { return m_sprint; }
  QString metric(const QString& label) const;

 private:
  void render();
  QCoro::Task<void> openGoalSettings(std::int64_t current);

  std::shared_ptr<state::Ref> m_ref;
  state::ProviderWatcher* m_watcher;
  std::optional<Chapter> m_chapter;
  QWidget* m_todaySpinner;
  StatCard* m_today;
  QWidget* m_manuscriptSpinner;
  StatCard* m_manuscript;
  DeadlineCard* m_deadline;
  SprintCard* m_sprint;
  QLabel* m_words;
  QLabel* m_characters;
  QLabel* m_reading;
};

}  // namespace qv

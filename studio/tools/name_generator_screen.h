#pragma once

// The name generator: character, place, organization or title names for a genre and setting, from the
// server's AI or, for a local model the server cannot reach, from that model itself; copy, bookmark,
// add to the world building, and earlier runs from the server's history.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/name_generator_history.h"
#endif
#include "platform/state/shared_ref.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

class CallGroup;

class NameGeneratorScreen : public QWidget {
  Q_OBJECT
 public:
  static const QStringList& nameTypes();
  static const QStringList& genres();
  static const QStringList& genders();
  static const QList<int>& counts();

  // The text before the first "(", trimmed (the whole entry trimmed without one).
  static QString bareName(const QString& entry);
  // The text between the first "(" and the first ")" when the "(" comes first, untrimmed.
  static std::optional<QString> note(const QString& entry);
  // "MMM d, yyyy · h:mm AM" in local time, "" without a time.
  static QString historyTime(const std::optional<Timestamp>& at);
  static QString historyTitle(const NameGeneratorHistory& entry);

  NameGeneratorScreen(state::SharedRef ref, std::function<void()> onBack, QWidget* parent = nullptr);
  ~NameGeneratorScreen() override;

  // State as the author sees it.
  QString nameType() const { return m_nameType; }
  QString genre() const { return m_genre; }
  QString setting() const { return m_setting; }
  QString gender() const { return m_gender; }
  int count() const { return m_count; }
  bool isGenerating() const { return m_generating; }
  std::optional<QString> error() const { return m_error; }
  const QStringList& results() const { return m_results; }
  const QSet<QString>& saved() const { return m_saved; }
  const std::vector<NameGeneratorHistory>& history() const { return m_history; }
  bool isHistoryLoading() const { return m_historyLoading; }
  bool showsHistory() const { return m_showHistory; }
  bool showsControls() const { return m_showControls; }
  // The count chip highlighted, or none when the count is not one of the chips.
  std::optional<int> highlightedCount() const;
  bool genderShown() const;
  QString settingHint() const;
  QString resultsTitle() const;
  QString resultsSubtitle() const;
  QString emptyHint() const;
  QPushButton* generateButton() const { return m_generate; }
  QPlainTextEdit* settingField() const { return m_settingField; }
  QWidget* body() const { return m_body; }

  // What the controls do.
  void setNameType(const QString& type);
  void setGenre(const QString& genre);
  void setGender(const QString& gender);
  void setCount(int count);
  void setSetting(const QString& setting);
  void generate();
  void toggleHistory();
  void closeHistory();
  void restore(const NameGeneratorHistory& entry);
  void deleteEntry(const NameGeneratorHistory& entry);
  void toggleSaved(const QString& entry);
  void copyName(const QString& entry);
  void copyAll();
  void addToWorld(const QString& entry);
  // Whether the tiles offer "Add to World Builder" for the current name type.
  bool canAddToWorld() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  static QCoro::Task<void> _generate(QPointer<NameGeneratorScreen> self);
  static QCoro::Task<void> _loadHistory(QPointer<NameGeneratorScreen> self);
  static QCoro::Task<void> _delete(QPointer<NameGeneratorScreen> self, NameGeneratorHistory entry);
  static QCoro::Task<void> _addToWorld(QPointer<NameGeneratorScreen> self, QString name);
  static QCoro::Task<void> _copy(QPointer<NameGeneratorScreen> self, QString text, QString message);
  void loadHistory();
  void buildControls();
  void render();
  void renderControls();
  void renderResults(QVBoxLayout* column);
  void renderHistory(QVBoxLayout* column);
  // The header row of the right-hand panel, with the narrow window's "Configure" button.
  QHBoxLayout* panelHeader();
  bool narrow() const;

  state::SharedRef m_ref;
  std::function<void()> m_onBack;
  // The request of the generation under way, dropped when the screen closes.
  std::unique_ptr<CallGroup> m_calls;

  QString m_nameType = QStringLiteral("Character");
  QString m_genre = QStringLiteral("Fantasy");
  QString m_setting;
  QString m_gender = QStringLiteral("Any");
  int m_count = 10;
  bool m_generating = false;
  std::optional<QString> m_error;
  QStringList m_results;
  QSet<QString> m_saved;
  bool m_showHistory = false;
  bool m_showControls = true;
  std::vector<NameGeneratorHistory> m_history;
  bool m_historyLoading = false;
  QSet<QString> m_expanded;  // history entries shown with their names

  QWidget* m_controls = nullptr;
  QWidget* m_divider = nullptr;
  QWidget* m_body = nullptr;
  QVBoxLayout* m_controlsColumn = nullptr;
  std::vector<QPushButton*> m_typeChips, m_genderChips, m_countChips;
  QWidget* m_genderGroup = nullptr;
  QComboBox* m_genreBox = nullptr;
  QPlainTextEdit* m_settingField = nullptr;
  QPushButton* m_generate = nullptr;
  QPushButton* m_viewResults = nullptr;
  QWidget* m_platform = nullptr;
  bool m_wasNarrow = false;
};

}  // namespace qv

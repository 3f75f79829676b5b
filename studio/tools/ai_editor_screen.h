#pragma once

// The AI editor: an excerpt, the focus areas and a genre context go to the AI for a critique of
// concrete edits, which the author applies one by one or all at once; beside every analysis, and
// alone through the quick check, the on-device style report.

#include "platform/state/shared_ref.h"
#include "studio/services/text_stats.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

class CallGroup;

struct Theme;
namespace state {
class ProviderWatcher;
}

struct AiEditorSuggestion {
  QString type = QStringLiteral("style");
  QString original;
  QString suggested;
  QString explanation;
  QString severity = QStringLiteral("minor");
  bool applied = false;
};

class AiEditorScreen : public QWidget {
  Q_OBJECT
 public:
  static const QStringList& focusAreaNames();
  // "show_vs_tell" -> "Show vs Tell"; else the first character upper-cased.
  static QString _typeLabel(const QString& type);
  static QColor typeColor(const Theme& theme, const QString& type);
  static QColor severityColor(const QString& severity);
  // The pieces between runs of white space of the trimmed text (0 for blank text).
  static int _wordCount(const QString& text);
  // The summary and the kept suggestions of a reply object's text; throws on anything else.
  static std::pair<std::optional<QString>, std::vector<AiEditorSuggestion>> parseReply(const QString& jsonText);
  static QString statsSubtitle(const std::optional<TextStats>& stats);

  AiEditorScreen(state::SharedRef ref, std::function<void()> onBack, QWidget* parent = nullptr);
  ~AiEditorScreen() override;

  QPlainTextEdit* excerptField() const { return m_excerpt; }
  QLineEdit* genreField() const { return m_genre; }
  QPushButton* analyzeButton() const { return m_analyze; }
  QPushButton* quickCheckButton() const { return m_quick; }
  QWidget* output() const { return m_output; }
  const QStringList& focusAreas() const { return m_focusAreas; }
  bool isLoading() const { return m_loading; }
  std::optional<QString> error() const { return m_error; }
  std::optional<QString> summary() const { return m_summary; }
  const std::vector<AiEditorSuggestion>& suggestions() const { return m_suggestions; }
  std::optional<QString> filter() const { return m_filter; }
  const std::optional<TextStats>& stats() const { return m_stats; }
  bool showsInput() const { return m_showInput; }

  // Texts of the output pane as shown.
  QString loadingLine() const;
  QString emptyLine() const;
  QString resultsTitle() const;
  QString resultsSubtitle() const;
  std::optional<QString> applyAllLabel() const;
  // The filter chips' labels with their counts ("All 3", "Pacing 2").
  QStringList filterChips() const;
  std::vector<const AiEditorSuggestion*> _visibleSuggestions() const;
  std::vector<std::pair<QString, int>> _typeCounts() const;

  void toggleFocusArea(const QString& area);
  void setFilter(std::optional<QString> type);
  void _analyze();
  void _quickStyleCheck();
  void _applySuggestion(std::size_t index);
  void _applyAll();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  static QCoro::Task<void> run(QPointer<AiEditorScreen> self, QString excerpt, QStringList focus, QString genre);
  void render();
  void renderOutput();
  void renderInputState();
  bool narrow() const;
  std::optional<QString> platformName() const;

  state::SharedRef m_ref;
  std::function<void()> m_onBack;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  // The request of the analysis under way, dropped when the screen closes.
  std::unique_ptr<CallGroup> m_calls;
  QPlainTextEdit* m_excerpt = nullptr;
  QLineEdit* m_genre = nullptr;
  QPushButton* m_analyze = nullptr;
  QPushButton* m_quick = nullptr;
  QPushButton* m_viewResults = nullptr;
  QLabel* m_wordCountLabel = nullptr;
  std::vector<QPushButton*> m_focusChips;
  QWidget* m_input = nullptr;
  QWidget* m_divider = nullptr;
  QWidget* m_output = nullptr;

  QStringList m_focusAreas{QStringLiteral("Clarity"), QStringLiteral("Pacing"), QStringLiteral("Style")};
  bool m_showInput = true;
  bool m_loading = false;
  std::optional<QString> m_error;
  std::optional<QString> m_summary;
  std::vector<AiEditorSuggestion> m_suggestions;
  std::optional<QString> m_filter;
  std::optional<TextStats> m_stats;
  std::set<std::size_t> m_justApplied;  // the cards whose fade runs in the next rebuild
  bool m_wasNarrow = false;
};

}  // namespace qv

#pragma once

// Manuscript analysis: the author picks a book of the current project and the server critiques the
// whole of it; the reply is repaired, read leniently and shown as cards. A critique can take many
// minutes on a model of the author's own, so the author may cancel it while it runs.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/book.h"
#endif
#include "platform/state/shared_ref.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace qv {

class CallGroup;

namespace state {
class ProviderWatcher;
}

struct AnalysisSection {
  QString title;
  QString assessment;
};

struct AnalysisReport {
  QString summary;
  QStringList strengths;
  QStringList concerns;
  std::vector<AnalysisSection> sections;
  QStringList nextSteps;

  // The object between the reply's first "{" and last "}", its strings' raw control characters
  // escaped; anything unreadable becomes a report of the trimmed reply as its summary. Never throws.
  static AnalysisReport parse(const QString& reply);
};

// Raw control characters inside the JSON strings of `text` written as their escapes.
QString _escapeJsonStringControlChars(const QString& text);

class ManuscriptAnalysisScreen : public QWidget {
  Q_OBJECT
 public:
  ManuscriptAnalysisScreen(state::SharedRef ref, std::function<void()> onBack, QWidget* parent = nullptr);
  ~ManuscriptAnalysisScreen() override;

  std::optional<Uuid> selectedBookId() const { return m_selectedBookId; }
  bool isAnalyzing() const { return m_analyzing; }
  std::optional<QString> error() const { return m_error; }
  const std::optional<AnalysisReport>& report() const { return m_report; }
  QComboBox* bookBox() const { return m_bookBox; }
  QPushButton* analyzeButton() const { return m_analyzeButton; }
  // Shown in the body while an analysis runs, else null.
  QPushButton* cancelButton() const { return m_cancelButton; }
  QWidget* body() const { return m_body; }
  // The controls' line in place of the book row ("Create a book …"), or "" while the row shows.
  QString controlsMessage() const { return m_controlsMessage; }

  void chooseBook(const Uuid& bookId);
  void _analyze();
  // Drops the analysis under way (the server stops its work); nothing is shown of it.
  void cancelAnalysis();

 private:
  static QCoro::Task<void> run(QPointer<ManuscriptAnalysisScreen> self, Uuid bookId);
  void renderControls();
  void renderBody();
  // The chosen book when it is in the list, else the first book.
  std::optional<Uuid> effectiveBook() const;

  state::SharedRef m_ref;
  std::function<void()> m_onBack;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  // The request of the analysis under way, dropped when the screen closes.
  std::unique_ptr<CallGroup> m_calls;
  std::vector<Book> m_books;
  std::optional<Uuid> m_selectedBookId;
  bool m_analyzing = false;
  std::optional<QString> m_error;
  std::optional<AnalysisReport> m_report;
  QString m_controlsMessage;
  QWidget* m_controls = nullptr;
  QVBoxLayout* m_controlsColumn = nullptr;
  QComboBox* m_bookBox = nullptr;
  QPushButton* m_analyzeButton = nullptr;
  QPushButton* m_cancelButton = nullptr;
  QWidget* m_body = nullptr;
};

}  // namespace qv

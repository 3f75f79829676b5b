#pragma once

// The Search Manuscript writing panel: a plain substring search, with or without regard to case,
// through every scene of every draft of every book of the project. The scene texts are indexed once
// when the panel opens; each keystroke then scans the index, reading only the panel's own scene live
// from the editor so that unsaved edits there are found. A match is remembered by the editor for its
// scene and, in the panel's own scene, selected at once.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/scene.h"
#endif
#include "platform/core/uuid.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;

namespace qv {

class DocumentEditorRef;
class DocumentEditorState;
namespace state {
class Ref;
}

struct SceneEntry {
  QString chapterTitle;
  Scene scene;
};

// One occurrence: offsets into `text`, the scene's whole plain text as searched.
struct ManuscriptMatch {
  int entry = 0;  // index into the entries
  int start = 0;
  int end = 0;
  QString text;
};

// A match as a result row shows it.
struct SearchResultRow {
  QString before, match, after, label;
  bool operator==(const SearchResultRow&) const = default;
};

// The concatenated string inserts of a stored Delta JSON list; anything else (plain text, embeds,
// unreadable content) gives nothing.
QString _deltaToPlainText(const std::optional<QString>& content);

// Every book, draft, chapter and scene of the project in stored order, active drafts or not.
std::vector<SceneEntry> manuscriptSceneEntries(const Project& project);

// The non-overlapping occurrences of `query` in `text` from its start (nothing for an empty query).
// Without regard to case the comparison folds each character in place, so the offsets are offsets of
// `text` itself.
std::vector<std::pair<int, int>> findOccurrences(const QString& text, const QString& query, bool caseSensitive);

// Chapter title, " · " and the scene's title, or "Scene " and its number when the title is empty.
QString _resultLabel(const SceneEntry& entry);
// The row of a match: 45 units either side, "…" where the window is cut, line breaks as spaces and
// carriage returns dropped.
SearchResultRow searchResultRow(const ManuscriptMatch& match, const SceneEntry& entry);

class SearchResultsModel;

class SearchPanel : public QWidget {
  Q_OBJECT

 public:
  SearchPanel(state::Ref& ref, std::shared_ptr<const DocumentEditorRef> editorRef, std::optional<Uuid> sceneId,
              QWidget* parent = nullptr);
  ~SearchPanel() override;

  // The scene beside the panel changed: its live text is read from now on (the index stays).
  void setSceneId(std::optional<Uuid> sceneId);

  QLineEdit* queryField() const { return m_query; }
  QToolButton* caseToggle() const { return m_case; }
  QToolButton* previousButton() const { return m_prev; }
  QToolButton* nextButton() const { return m_next; }
  QToolButton* clearButton() const { return m_clear; }
  bool isIndexing() const { return m_indexing; }
  bool isIndexed() const { return m_indexed; }
  const std::vector<ManuscriptMatch>& matches() const { return m_matches; }
  const std::vector<SceneEntry>& entries() const { return m_entries; }
  int current() const { return m_current; }
  // "2 of 5", "No results" or empty.
  QString counterText() const;
  // "No matches found", the italic hint, or empty.
  QString messageText() const;
  std::vector<SearchResultRow> rows() const;
  QListView* resultList() const { return m_list; }

  void _runSearch();
  void _jumpTo(int k);
  void _next();
  void _prev();

 private:
  static QCoro::Task<void> _buildIndex(QPointer<SearchPanel> self);
  DocumentEditorState* editor() const;
  QString textFor(const SceneEntry& entry) const;
  void refreshView();

  std::shared_ptr<state::Ref> m_ref;
  std::shared_ptr<const DocumentEditorRef> m_editorRef;
  std::optional<Uuid> m_sceneId;
  std::map<Uuid, QString> m_sceneTexts;
  std::vector<SceneEntry> m_entries;
  bool m_indexing = false;
  bool m_indexed = false;
  std::vector<ManuscriptMatch> m_matches;
  int m_current = 0;
  bool m_caseSensitive = false;

  QLineEdit* m_query = nullptr;
  QToolButton* m_clear = nullptr;
  QToolButton* m_case = nullptr;
  QWidget* m_ring = nullptr;
  QLabel* m_counter = nullptr;
  QToolButton* m_prev = nullptr;
  QToolButton* m_next = nullptr;
  QLabel* m_message = nullptr;
  QListView* m_list = nullptr;
  SearchResultsModel* m_model = nullptr;
};

// The rows of the result list, computed for the rows on screen only.
class SearchResultsModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { LabelRole = Qt::UserRole + 1, BeforeRole, MatchRole, AfterRole, CurrentRole };
  explicit SearchResultsModel(const SearchPanel& panel, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void reset();
  void currentChanged(int previous, int next);

 private:
  const SearchPanel& m_panel;
};

}  // namespace qv

#pragma once

// The Track Changes writing panel: the pending tracked changes of one scene as the editor reads them
// from the scene's text, each in its author's colour, with accept and reject for one change or all.
// The panel keeps no copy: it asks the editor on every rebuild and follows the editor's revision.

#include "platform/core/uuid.h"
#include "platform/richtext/tracked_changes.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv {

class DocumentEditorRef;
class DocumentEditorState;

// The change's text trimmed; "(whitespace)" when nothing is left; longer than 80 UTF-16 units: the
// first 80 (one fewer when that would split a surrogate pair) and "…".
QString trackedChangeExcerpt(const QString& text);
// n + " pending change", with "s" unless n is 1.
QString pendingChangesHeader(int count);

class TrackChangesPanel : public QWidget {
  Q_OBJECT

 public:
  TrackChangesPanel(std::optional<Uuid> sceneId, std::shared_ptr<const DocumentEditorRef> editorRef,
                    QWidget* parent = nullptr);

  // Re-reads the changes and lays the panel out again.
  void rebuild();

  // What is shown: the placeholder, or the header and the items.
  QString placeholderText() const;
  QString headerText() const;
  QToolButton* acceptAllButton() const { return m_acceptAll; }
  QToolButton* rejectAllButton() const { return m_rejectAll; }
  QList<class TrackedChangeItem*> items() const;

 private:
  DocumentEditorState* editor() const;
  void subscribe();

  std::optional<Uuid> m_sceneId;
  std::shared_ptr<const DocumentEditorRef> m_editorRef;
  QPointer<DocumentEditorState> m_followed;
  QMetaObject::Connection m_revision;
  QVBoxLayout* m_layout = nullptr;
  QLabel* m_placeholder = nullptr;
  QLabel* m_header = nullptr;
  QToolButton* m_acceptAll = nullptr;
  QToolButton* m_rejectAll = nullptr;
  QWidget* m_body = nullptr;
};

// One change: "Inserted by …" or "Deleted by …" in the author's colour, the excerpt in quotes and the
// Accept and Reject pills.
class TrackedChangeItem : public QFrame {
  Q_OBJECT

 public:
  TrackedChangeItem(const TrackedChange& change, std::function<void()> onAccept, std::function<void()> onReject,
                    QWidget* parent = nullptr);
  const TrackedChange& change() const { return m_change; }
  QString title() const;
  QString excerpt() const;
  QColor color() const { return m_color; }
  QPushButton* acceptButton() const { return m_accept; }
  QPushButton* rejectButton() const { return m_reject; }

 private:
  TrackedChange m_change;
  QColor m_color;
  QLabel* m_title = nullptr;
  QLabel* m_excerpt = nullptr;
  QPushButton* m_accept = nullptr;
  QPushButton* m_reject = nullptr;
};

}  // namespace qv

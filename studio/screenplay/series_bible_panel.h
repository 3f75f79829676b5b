#pragma once

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/screenplay_bible_entry.h"
#endif

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qv {

namespace state {
class Ref;
}

// What "Add to bible" asks the host to store: a new entry of the project, name and body trimmed.
struct SeriesBibleEntryDraft {
  Uuid projectId;
  QString kind;
  QString name;
  QString body;
};

// The project's series bible: the entries as cards and a form that adds one. The panel writes through
// the host's save (the screenplay store's upsert), which reloads the entries and hands them back.
class SeriesBiblePanel : public QWidget {
  Q_OBJECT
 public:
  using SaveCallback = std::function<QCoro::Task<void>(SeriesBibleEntryDraft draft)>;

  // "character" (the default), "location", "rule", "arc", "continuity".
  static const QStringList& kinds();

  SeriesBiblePanel(std::shared_ptr<state::Ref> ref, Uuid projectId, std::vector<ScreenplayBibleEntry> entries,
                   SaveCallback onSave, QWidget* parent = nullptr);

  void setEntries(std::vector<ScreenplayBibleEntry> entries);

  // Runs "Add to bible": nothing for a blank name; else the save, with the fields cleared after it
  // succeeds and "Could not save bible entry: <error>" shown after it fails.
  void addEntry();

  bool isSaving() const { return m_saving; }
  // The last save's error, hidden when there is none.
  QLabel* errorLabel() const { return m_error; }
  QComboBox* kindField() const { return m_kind; }
  QLineEdit* nameField() const { return m_name; }
  QPlainTextEdit* bodyField() const { return m_body; }
  QPushButton* addButton() const { return m_add; }
  // "No entries yet." when there are none, else hidden.
  QLabel* emptyLabel() const { return m_empty; }
  // Each named "bible-entry-<id>".
  QList<QWidget*> entryCards() const;

 private:
  static QCoro::Task<void> _upsert(QPointer<SeriesBiblePanel> self, SeriesBibleEntryDraft draft);
  void setSaving(bool saving);
  void rebuildEntries();

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_projectId;
  std::vector<ScreenplayBibleEntry> m_entries;
  SaveCallback m_onSave;
  bool m_saving = false;
  QLabel* m_error = nullptr;
  QLabel* m_empty = nullptr;
  QVBoxLayout* m_cards = nullptr;
  QComboBox* m_kind = nullptr;
  QLineEdit* m_name = nullptr;
  QPlainTextEdit* m_body = nullptr;
  QPushButton* m_add = nullptr;
  QWidget* m_busy = nullptr;
};

}  // namespace qv

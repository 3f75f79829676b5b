#pragma once

// The Spellcheck writing panel: the misspelt words of the scene that has the focus in the editor, one
// card per issue of that scene's spell checker with the checker's suggestions, Ignore and Learn, and
// the switch of the editor's spelling underlines. It keeps no list of its own: it shows the issues of
// the editor's active checker and follows it as the focus moves and the text changes.

#include "studio/services/scene_spell_checker.h"
#include "studio/services/spelling_issue.h"

#include <QFrame>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv {

class DocumentEditorRef;
class DocumentEditorState;
class SceneSpellChecker;
class SpellErrorCard;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class SpellcheckPanel : public QWidget {
  Q_OBJECT

 public:
  SpellcheckPanel(state::Ref& ref, std::shared_ptr<const DocumentEditorRef> editorRef, QWidget* parent = nullptr);
  ~SpellcheckPanel() override;

  // The rail hands the panel new inputs: it attaches to the editor they name.
  void setEditorRef(std::shared_ptr<const DocumentEditorRef> editorRef);

  QCheckBox* underlinesBox() const { return m_box; }
  QWidget* underlinesRow() const { return m_row; }
  SceneSpellChecker* checker() const { return m_checker; }
  // The message in place of the cards, or empty.
  QString bodyMessage() const;
  std::vector<SpellErrorCard*> cards() const { return m_cards; }

  void _fix(const SpellingIssue& issue, const QString& word, const QString& replacement);
  void _ignore(const QString& word);
  void _learn(const QString& word);

 private:
  void _attachNotifier();
  void _onCheckerChanged();
  void _afterFrame();
  void rebuild();
  static QCoro::Task<void> _remember(QPointer<SpellcheckPanel> self, QString word, bool learn);

  std::shared_ptr<state::Ref> m_ref;
  std::shared_ptr<const DocumentEditorRef> m_editorRef;
  std::unique_ptr<state::ProviderWatcher> m_watcher;
  QPointer<DocumentEditorState> m_checkerSource;
  QMetaObject::Connection m_sourceConnection;
  QPointer<SceneSpellChecker> m_checker;
  QMetaObject::Connection m_checkerConnection;
  bool m_rebuildQueued = false;
  QWidget* m_row = nullptr;
  QCheckBox* m_box = nullptr;
  QVBoxLayout* m_body = nullptr;
  QLabel* m_message = nullptr;
  QWidget* m_clean = nullptr;
  QVBoxLayout* m_list = nullptr;
  QWidget* m_listHost = nullptr;
  QWidget* m_scroll = nullptr;
  std::vector<SpellErrorCard*> m_cards;
};

// One issue: the word in red with Ignore and Learn, and its suggestions as chips.
class SpellErrorCard : public QFrame {
  Q_OBJECT

 public:
  SpellErrorCard(state::Ref& ref, QWidget* parent = nullptr);
  // A new word fetches its suggestions again; the same word keeps those already fetched.
  void setIssue(const QString& word, const SpellingIssue& issue);

  const QString& word() const { return m_word; }
  const SpellingIssue& issue() const { return m_issue; }
  // The chips in order; empty while "No suggestions" shows.
  QStringList suggestions() const;
  bool showsNoSuggestions() const;
  QPushButton* ignoreButton() const { return m_ignore; }
  QPushButton* learnButton() const { return m_learn; }
  QPushButton* chip(const QString& suggestion) const;

 signals:
  void fixRequested(const qv::SpellingIssue& issue, const QString& word, const QString& replacement);
  void ignoreRequested(const QString& word);
  void learnRequested(const QString& word);

 private:
  static QCoro::Task<void> _fetch(QPointer<SpellErrorCard> self, QString word, std::uint64_t generation);
  void showSuggestions(const QStringList& list);

  std::shared_ptr<state::Ref> m_ref;
  QString m_word;
  SpellingIssue m_issue;
  bool m_fetched = false;
  std::uint64_t m_generation = 0;
  QLabel* m_wordLabel = nullptr;
  QPushButton* m_ignore = nullptr;
  QPushButton* m_learn = nullptr;
  QLabel* m_none = nullptr;
  QWidget* m_chips = nullptr;
};

}  // namespace qv

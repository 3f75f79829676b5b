#pragma once

// The AI Assist writing panel: continues the scene, expands a selected passage, describes a subject or
// brainstorms ideas, in a chosen tone, on the AI platform chosen for the tool "ai_generate". The result
// is read in the panel, then inserted (or put in place of the selection), copied or generated again.
// The request goes to the server's AI, or, for a local model server the server cannot reach, straight
// to that server with a prompt the studio builds itself.

#include "platform/core/uuid.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace qv {

class CallGroup;
class DocumentEditorRef;
class DocumentEditorState;
namespace state {
class Ref;
}

struct AiGenMode {
  QString key;
  QString label;
  QString icon;
  QString description;
  bool replacesSelection = false;
};
// Continue, Expand, Describe, Brainstorm, in the order of the mode grid.
const std::vector<AiGenMode>& aiGenModes();
// Neutral, Tense, Wistful, Lighthearted, Ominous, Romantic.
const QStringList& aiTones();

// The message that stops a generation before anything is sent, in the order the checks run; none
// when the request may go.
std::optional<QString> aiAssistCheck(const QString& modeKey, const std::optional<QString>& selection,
                                     const QString& sceneText, const QString& request);

class AiAssistPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLocalMaxTokens = 2048;

  AiAssistPanel(state::Ref& ref, std::optional<Uuid> sceneId, std::shared_ptr<const DocumentEditorRef> editorRef,
                QWidget* parent = nullptr);
  ~AiAssistPanel() override;

  void setEditorRef(std::shared_ptr<const DocumentEditorRef> editorRef) { m_editorRef = std::move(editorRef); }

  const QString& modeKey() const { return m_modeKey; }
  const QString& tone() const { return m_tone; }
  bool isBusy() const { return m_busy; }
  const std::optional<QString>& error() const { return m_error; }
  const std::optional<QString>& result() const { return m_result; }
  QPlainTextEdit* requestField() const { return m_request; }
  QPushButton* generateButton() const { return m_generate; }
  QPushButton* insertButton() const { return m_insert; }
  QToolButton* regenerateButton() const { return m_regenerate; }
  QToolButton* copyButton() const { return m_copy; }
  QLabel* requestLabel() const { return m_requestLabel; }

  void selectMode(const QString& key);
  void selectTone(const QString& tone);
  void generate();
  void insert();
  void copyResult();

 private:
  const AiGenMode& _mode() const;
  DocumentEditorState* editor() const;
  void render();
  static QCoro::Task<void> _generate(QPointer<AiAssistPanel> self);
  static QCoro::Task<void> _copy(QPointer<AiAssistPanel> self, QString text);

  std::shared_ptr<state::Ref> m_ref;
  // The panel's server calls: dropped with it, so a closed panel leaves no model working for it.
  std::unique_ptr<CallGroup> m_calls;
  std::optional<Uuid> m_sceneId;
  std::shared_ptr<const DocumentEditorRef> m_editorRef;
  QString m_modeKey = QStringLiteral("continue");
  QString m_tone = QStringLiteral("Neutral");
  bool m_busy = false;
  std::optional<QString> m_error;
  std::optional<QString> m_result;

  std::vector<QPushButton*> m_modeTiles;
  std::vector<QPushButton*> m_toneChips;
  QLabel* m_description = nullptr;
  QLabel* m_requestLabel = nullptr;
  QPlainTextEdit* m_request = nullptr;
  QPushButton* m_generate = nullptr;
  QLabel* m_errorBox = nullptr;
  QWidget* m_resultBox = nullptr;
  QLabel* m_resultText = nullptr;
  QPushButton* m_insert = nullptr;
  QToolButton* m_regenerate = nullptr;
  QToolButton* m_copy = nullptr;
};

}  // namespace qv

#pragma once

// A draft as index cards: one section per chapter with its totals, one card per scene with its
// title, synopsis, status and word count. Synopses are edited in place and statuses set from the
// card's chip; both go straight to the server, online only, and the board then loads again.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/scene.h"
#endif

#include "platform/core/uuid.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qv {

namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class BusyRing;

namespace corkboard {

// One scene's index card. It keeps its synopsis field (and what was typed into it) while the board
// reloads around it; only the shown values follow the new scene record.
class SceneCard : public QFrame {
  Q_OBJECT
 public:
  SceneCard(std::shared_ptr<state::Ref> ref, Uuid draftId, Scene scene, std::function<void(const Scene&)> openScene,
            QWidget* parent = nullptr);

  const Scene& scene() const { return m_scene; }
  void setScene(Scene scene);

  void openScene();
  void startEditing();
  void cancelEditing();
  void saveSynopsis();
  void chooseStatus(QString status);

  bool isEditing() const { return m_editing; }
  bool isSaving() const { return m_saving; }
  QString titleText() const;
  // The synopsis area's text: the trimmed synopsis or the placeholder.
  QString shownSynopsisText() const;
  bool showsPlaceholder() const;
  QPlainTextEdit* field() const { return m_field; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* cancelButton() const { return m_cancel; }
  QToolButton* statusChip() const { return m_chip; }
  QColor chipColor() const { return m_chipColor; }
  QString wordsText() const;
  QWidget* titleRow() const { return m_titleRow; }
  QWidget* synopsisArea() const { return m_display; }

 private:
  QCoro::Task<void> _save(QString text);
  QCoro::Task<void> _setStatus(QString status);
  void render();

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_draftId;
  Scene m_scene;
  std::function<void(const Scene&)> m_openScene;
  bool m_editing = false;
  bool m_saving = false;
  QWidget* m_titleRow;
  QLabel* m_title;
  QWidget* m_display;
  QLabel* m_synopsis;
  QWidget* m_editor;
  QPlainTextEdit* m_field = nullptr;
  QPushButton* m_cancel;
  QPushButton* m_save;
  BusyRing* m_saveRing;
  QToolButton* m_chip;
  QColor m_chipColor;
  QLabel* m_words;
};

}  // namespace corkboard

class CorkboardView : public QWidget {
  Q_OBJECT
 public:
  using OpenScene = std::function<void(const Scene&)>;

  CorkboardView(state::Ref& ref, Uuid draftId, OpenScene openScene, QWidget* parent = nullptr);
  ~CorkboardView() override;

  const Uuid& draftId() const { return m_draftId; }

  enum class Showing { loading, message, board };
  Showing showing() const;
  // The centred text of the message state (a load failure or the empty draft).
  QString messageText() const;
  // Each section's heading as "<title>|<count line>", in board order.
  QStringList sectionHeadings() const;
  // The scene ids of each section's cards, in board order.
  std::vector<std::vector<Uuid>> sectionScenes() const;
  corkboard::SceneCard* cardFor(const Uuid& sceneId) const;

 private:
  void render();
  void showBoard(const std::vector<Chapter>& chapters);
  QWidget* buildSection(const Chapter& chapter, QWidget* parent);

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_draftId;
  OpenScene m_openScene;
  state::ProviderWatcher* m_watcher;
  QStackedWidget* m_stack;
  QWidget* m_loading;
  QLabel* m_message;
  QScrollArea* m_scroll;
  std::vector<QWidget*> m_sections;
  std::map<Uuid, QPointer<corkboard::SceneCard>> m_cards;
};

}  // namespace qv

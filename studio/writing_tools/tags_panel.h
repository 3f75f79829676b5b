#pragma once

// The scene tags tool: the tags linked to the scene (each can be unlinked), a field that creates a
// project tag and links it in one step, and the project's other tags, linked with one tap. Every
// write goes straight to the server.

#include "platform/core/uuid.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace qv {

struct WritingToolSources;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

class TagsPanel : public QWidget {
 public:
  TagsPanel(state::Ref& ref, std::optional<Uuid> sceneId, QWidget* parent = nullptr);
  // A new scene keeps the name being typed and switches both lists.
  void setSceneId(std::optional<Uuid> sceneId);

  QLineEdit* nameField() const { return m_name; }
  QToolButton* addButton() const { return m_add; }
  // Texts shown, for hosts and tests.
  QStringList linkedTags() const;
  QStringList otherProjectTags() const;
  QString linkedMessage() const;
  QString projectMessage() const;
  QString errorText() const;
  bool projectSectionShown() const;
  QString placeholderText() const;

  void submitName(const QString& text);
  void unlink(const QString& name);
  void link(const QString& name);

 private:
  static QCoro::Task<void> runWrite(QPointer<TagsPanel> self, QCoro::Task<void> write, QString typedName);
  void render();
  std::optional<Uuid> projectId() const;

  std::shared_ptr<state::Ref> m_ref;
  std::shared_ptr<const WritingToolSources> m_sources;
  std::optional<Uuid> m_sceneId;
  state::ProviderWatcher* m_watcher = nullptr;
  QWidget* m_noScene;
  QWidget* m_content;
  QWidget* m_linked = nullptr;
  QVBoxLayout* m_linkedSlot;
  QLineEdit* m_name;
  QToolButton* m_add;
  QLabel* m_error;
  QWidget* m_projectSection;
  QWidget* m_projectTags = nullptr;
  QVBoxLayout* m_projectSlot;
};

}  // namespace qv

#pragma once

// The sheet from which the AI chat panel lets the author pick one of the project's characters to
// interview: a search field over the character list, rising from the bottom of the window.

#ifndef Q_MOC_RUN
#include "client/protocol/definitions/world_node.h"
#endif
#include "platform/core/uuid.h"
#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/overlay_dialog.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qv {

struct WritingToolSources;
namespace state {
class ProviderWatcher;
class Ref;
}  // namespace state

// The characters whose name holds the filter (trimmed), compared case-folded; all for an empty filter.
std::vector<WorldNode> filterCharacters(const std::vector<WorldNode>& characters, const QString& filter);

class CharacterPickerSheet : public OverlayDialog {
  Q_OBJECT
 public:
  CharacterPickerSheet(state::Ref& ref, Uuid projectId, QWidget* parent = nullptr);

  // Opens over `anchor`'s window; the chosen character, or nothing when dismissed.
  static QCoro::Task<std::optional<WorldNode>> show(QWidget* anchor, state::SharedRef ref, Uuid projectId);

  QLineEdit* searchField() const { return m_search; }
  QStringList rowNames() const;
  QString message() const;
  void choose(const QString& name);
  std::optional<WorldNode> chosen() const { return m_chosen; }

  void fitTo(const QSize& window) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void render();

  std::shared_ptr<state::Ref> m_ref;
  std::shared_ptr<const WritingToolSources> m_sources;
  Uuid m_projectId;
  QString m_filter;
  std::optional<WorldNode> m_chosen;
  std::vector<WorldNode> m_rows;
  state::ProviderWatcher* m_watcher;
  QWidget* m_sheet;
  QLineEdit* m_search;
  QVBoxLayout* m_list;
  QWidget* m_listBody = nullptr;
};

}  // namespace qv

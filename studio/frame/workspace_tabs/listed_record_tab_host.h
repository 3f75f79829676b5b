#pragma once

// The tab content of an editor whose record comes from the project's list of its kind (mind maps,
// research boards, timelines): a spinner until the list loads, the list's error, the missing-item text when the
// record is not in it, otherwise one editor that is handed each fresh record.

#include "platform/state/ref.h"
#include "studio/frame/workspace_tabs/workspace_tab_content.h"
#include "studio/frame/workspace_tabs/workspace_tab_widgets.h"
#include "studio/providers/theme_provider.h"

#include <QPointer>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <vector>

namespace qv {

// Editor takes later copies of its record through recordHandedOver.
template <class Record, class Editor>
class ListedRecordTabHost : public QWidget {
 public:
  using Listing = state::AsyncValue<std::vector<Record>>;
  // Subscribes to the project's list, calling back with each value (the current one at once).
  using Listen =
      std::function<state::Subscription(state::Ref&, std::optional<Uuid> projectId, std::function<void(const Listing&)>)>;
  // Builds the editor of the record, as a child of `parent`, the first time the list holds it.
  using MakeEditor = std::function<Editor*(state::Ref&, const Record&, QWidget* parent)>;

  ListedRecordTabHost(const WorkspaceTabContentContext& context, WorkspaceTabKind kind, QString errorPrefix,
                      const Listen& listen, MakeEditor makeEditor, QWidget* parent)
      : QWidget(parent),
        m_ref(context.ref->shared_from_this()),
        m_targetId(context.targetId),
        m_kind(kind),
        m_errorPrefix(std::move(errorPrefix)),
        m_makeEditor(std::move(makeEditor)) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_subscription = listen(*m_ref, context.projectId, [this](const Listing& next) { show(next); });
  }

 private:
  void show(const Listing& value) {
    if (!value.hasValue()) {
      if (m_editor) return;  // a reload keeps the open editor
      if (value.hasError()) {
        replace(new WorkspaceTabMessage(themeOf(m_ref), m_errorPrefix + describeException(value.error), this));
      } else if (!m_placeholder) {
        replace(new WorkspaceTabLoading(themeOf(m_ref), this));
      }
      return;
    }
    const Record* record = nullptr;
    for (const Record& item : *value.value) {
      if (item.id == m_targetId) record = &item;
    }
    if (!record) {
      if (m_editor) return;  // deleted: the workspace closes the tab
      replace(new WorkspaceTabMessage(themeOf(m_ref), workspaceTabMissingText(m_kind), this));
      return;
    }
    if (m_editor) {
      m_editor->recordHandedOver(*record);
      return;
    }
    m_editor = m_makeEditor(*m_ref, *record, this);
    replace(m_editor);
  }

  void replace(QWidget* next) {
    if (m_placeholder && m_placeholder != next) m_placeholder->deleteLater();
    m_placeholder = next;
    m_layout->addWidget(next);
  }

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_targetId;
  WorkspaceTabKind m_kind;
  QString m_errorPrefix;
  MakeEditor m_makeEditor;
  QVBoxLayout* m_layout = nullptr;
  QPointer<QWidget> m_placeholder;
  Editor* m_editor = nullptr;
  state::Subscription m_subscription;
};

}  // namespace qv

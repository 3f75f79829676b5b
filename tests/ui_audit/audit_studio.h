#pragma once

// The whole studio signed in to the local server (in memory, in this process), with a project that holds
// one of each thing an author plans and writes, so every section, editor tab and dialog has data to show.

#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/blog_post.h"
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/book_collaborator.h"
#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/draft.h"
#include "client/protocol/definitions/mind_map.h"
#include "client/protocol/definitions/note.h"
#include "client/protocol/definitions/plot.h"
#include "client/protocol/definitions/project.h"
#include "client/protocol/definitions/research_board.h"
#include "client/protocol/definitions/scene.h"
#include "client/protocol/definitions/screenplay_document.h"
#include "client/protocol/definitions/timeline.h"
#include "client/protocol/definitions/world_node.h"
#include "platform/state/container.h"
#include "server/local/local_server.h"
#include "platform/prefs/memory_preferences.h"
#include "tests/support/await_task.h"

#include <QTemporaryDir>

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace qv {
class Client;
class MyApp;
class OverlayDialog;
class StudioWindow;
}

namespace qvtest::audit {

struct AuditProject {
  qv::Project project;
  qv::Book book;
  qv::Draft draft;
  qv::Chapter chapter;
  qv::Scene scene;
  qv::Plot plot;
  qv::MindMap mindMap;
  qv::Note note;
  qv::Timeline timeline;
  qv::ResearchBoard researchBoard;
  qv::WorldNode character;
  qv::ScreenplayDocument screenplay;
  qv::ScreenplayDocument episode;  // the first of a season's two episodes
  qv::ComicBookDocument comic;
  qv::BlogPost blogPost;
  // Books another author shared with the audited one: one taken up, one still an invitation.
  qv::BookCollaborator acceptedShare;
  qv::BookCollaborator pendingShare;
};

class AuditStudio {
 public:
  AuditStudio();
  ~AuditStudio();

  qv::state::Ref& ref();
  qv::state::Container& container();
  QWidget* window() const;
  qv::MyApp* app() const;
  const AuditProject& data() const { return m_data; }

  // Signs in and waits for the home frame; false when it did not come.
  bool start(QSize size);
  void resize(QSize size);
  // Lets the calls the screen started finish: no new server call for a while.
  bool settle();

  // Runs `change` with a client of the audited author's own (a second studio of theirs), then has the
  // studio load the author's profile and projects again.
  void asTheAuthor(const std::function<void(qv::Client&, const qv::AuthorProfile&)>& change);

  // Shows a dialog over the window as the studio does, and closes the one shown before.
  qv::OverlayDialog* show(qv::OverlayDialog* dialog);
  void closeDialog();

 private:
  void seed(qv::Client& client, qv::Uuid authUserId);
  // Another author with a project of their own, who shares two of its books with the audited author.
  void seedSharedBooks(qv::Client& client, const qv::AuthorProfile& audited);

  qv::server::LocalServer m_server;
  int m_calls = 0;
  QTemporaryDir m_files;
  qv::MemoryPreferences m_prefs;
  QHash<QString, QString> m_signIn;  // the stored sign-in the studio finds at start
  std::unique_ptr<qv::StudioWindow> m_window;
  AuditProject m_data;
  QPointer<qv::OverlayDialog> m_dialog;
  std::optional<QCoro::Task<std::optional<QVariant>>> m_dialogTask;
};

}  // namespace qvtest::audit

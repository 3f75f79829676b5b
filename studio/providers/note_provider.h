#pragma once

// Notes of a project: the list (notesProvider, declared with the project tree's lists) and the note
// writes. Online they go to the server; offline they patch the stored list and queue the write. Note
// writes fire no application event.

#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/note.h"
#include "studio/providers/project_tree_lists.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

namespace qv {

namespace state {
class Ref;
}

class NoteActions {
 public:
  // The stored note (online) or the note under a temporary id (offline).
  static QCoro::Task<Note> createNote(state::SharedRef ref, Note note);
  // The server's copy (online) or the given note (offline). Marks the save as this studio's own for
  // live reload first.
  static QCoro::Task<Note> updateNote(state::SharedRef ref, Note note);
  // A failed online delete still reloads the list before the error reaches the caller.
  static QCoro::Task<void> deleteNote(state::SharedRef ref, Note note);

  struct Add { Note note; };
  struct Update { Note note; };
  struct Remove { Uuid id; };
  using Patch = std::variant<Add, Update, Remove>;
  // The offline change of the stored list "notes_" + project id; a missing list starts empty.
  static QCoro::Task<void> _patchNoteList(state::SharedRef ref, Uuid projectId, Patch patch);
};

}  // namespace qv

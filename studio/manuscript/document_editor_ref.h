#pragma once

// The handle through which the workspace and the writing tools reach a manuscript editor. Holders
// keep the reference, not the state, and ask for the state at every use: it is none once that editor
// is gone, and every operation is then skipped.

namespace qv {

class DocumentEditorState;

class DocumentEditorRef {
 public:
  virtual ~DocumentEditorRef() = default;
  virtual DocumentEditorState* currentState() const = 0;
  // Whether both designate the same editor (the same tab of the same controller, the same key, ...).
  virtual bool designatesSame(const DocumentEditorRef& other) const = 0;

  friend bool operator==(const DocumentEditorRef& a, const DocumentEditorRef& b) { return a.designatesSame(b); }
};

}  // namespace qv

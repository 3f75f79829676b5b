#pragma once

#include "platform/json/json_fwd.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_history.h"

#include <QTextCharFormat>
#include <QTextEdit>

#include <functional>
#include <optional>
#include <utility>
#include <string_view>
#include <memory>
#include <vector>

class QTextBlock;

namespace qv {

// Who made a change: the person at the keyboard, the application on their behalf (undoable), or the
// application's own bookkeeping (not undoable, not an edit the author made).
enum class ChangeSource { User, Local, Silent };

// A selection in document offsets (UTF-16 units, an embed and a line end one each).
struct TextSelection {
  int anchor = 0;
  int position = 0;
  int start() const { return anchor < position ? anchor : position; }
  int end() const { return anchor < position ? position : anchor; }
  bool isCollapsed() const { return anchor == position; }
  bool operator==(const TextSelection&) const = default;
};

struct TextRange {
  int start = 0;
  int length = 0;
  bool operator==(const TextRange&) const = default;
};

// Rich-text editor on a Delta document. The Delta is the truth; the QTextDocument shown is a
// projection of the same length in which every "\n" ends a block and an embed is one object
// character. Each character and block format carries its run's attribute map, and fonts, colours and
// block looks are derived from the map for display only. Keystrokes that Qt applies are read back as
// Delta changes; everything else (Enter, paste, drop, undo, API changes) is built as a Delta first and
// then projected.
class RichTextEditor : public QTextEdit {
  Q_OBJECT

 public:
  using KeyHandler = std::function<bool(QKeyEvent*)>;                      // true: handled
  using TapHandler = std::function<bool(int offset, QMouseEvent*)>;        // true: handled
  // Given what is pasted or dropped, the editor and the place the content goes. nullopt: the editor's
  // own reading. An empty Delta: nothing now (the handler lands its content later through a held place).
  using PasteHandler = std::function<std::optional<Delta>(const QMimeData*, RichTextEditor& into, int at)>;
  // A place in the document held for content still being prepared (a large paste converted on a
  // worker): every later edit moves it as it moves the text around it; -1 once the document was
  // replaced.
  using HeldPlace = std::shared_ptr<int>;
  using CustomStyleBuilder = std::function<QTextCharFormat(const Attributes&)>;

  explicit RichTextEditor(QWidget* parent = nullptr);
  ~RichTextEditor() override;

  const Delta& delta() const { return m_delta; }
  // The document read back from the projection's text and attribute maps; equals delta() unless the
  // projection has drifted (checked by tests).
  Delta projectedDelta() const;

  // Shows a new document and forgets the history; emits a silent change.
  void load(const Delta& document);
  // Replaces the whole document as one change.
  void replaceAll(const Delta& document, ChangeSource source = ChangeSource::Local);
  // Applies a change to the document; throws ArgumentError when it does not fit the document or would
  // leave it without its final "\n".
  void compose(const Delta& change, ChangeSource source = ChangeSource::Local);

  TextSelection selection() const;
  void setSelection(TextSelection selection);
  // Attributes in force at the selection: the run before a caret (as typed text would get them,
  // plus pending formats) or the first run of a range, merged with its line's attributes.
  Attributes selectionAttributes() const;
  // Sets (or with a null value clears) an attribute over the selection; line attributes go on the
  // lines it touches; an inline attribute at a caret applies to the text typed next.
  void formatSelection(std::string_view key, const Json& value);
  // Sets a true/false inline attribute (bold, italic, underline) over the selection, or clears it when
  // the selection already has it: what Ctrl+B, Ctrl+I and Ctrl+U do.
  void toggleInlineFormat(std::string_view key);

  void undo();
  void redo();
  bool canUndo() const { return m_history.canUndo(); }
  bool canRedo() const { return m_history.canRedo(); }
  void clearHistory() { m_history.clear(); }

  // Overlays: never stored in the document nor in the history.
  void setCustomStyleBuilder(CustomStyleBuilder builder);
  // Draws the custom styles again, for a builder whose answers changed (a setting, a key held).
  void refreshCustomStyles() { _refreshOverlays(); }
  void setSpellingRanges(std::vector<TextRange> ranges);
  // Kept in place through later edits until replaced.
  const std::vector<TextRange>& spellingRanges() const { return m_spelling; }

  // A loaded document is laid out from the top: the part shown at once, the rest in steps between
  // events. Whether that is done (or the document was never given a page to lay out on).
  bool isLaidOut() const;
  // The document's height without laying anything out: exact once laid out; until then the part
  // laid out so far, and the rest estimated from its height per character.
  qreal documentHeight() const;

  // Line spacing as a multiple of the font's (0: the font's own); kept on every line.
  void setLineHeight(qreal factor);
  qreal lineHeight() const { return m_lineHeight; }

  void setKeyHandler(KeyHandler handler) { m_keyHandler = std::move(handler); }
  void setTapHandler(TapHandler handler) { m_tapHandler = std::move(handler); }
  void setPasteHandler(PasteHandler handler) { m_pasteHandler = std::move(handler); }
  // The paste handler of every editor that has none of its own; empty at start. The application
  // installs its formatted paste here once.
  static void setDefaultPasteHandler(PasteHandler handler);
  HeldPlace holdPlace(int position);
  // Inserts the content at the held place as the author's edit, with the caret after it; false when
  // the place is gone, the editor is read-only or the content is empty.
  bool insertAtHeldPlace(const HeldPlace& place, const Delta& content);

  // The default look of the studio's own marks (mentions, footnotes, tracked changes).
  static QTextCharFormat defaultCustomStyle(const Attributes& attributes);
  static const char* const kDeltaMimeType;

 signals:
  void deltaChanged(const qv::Delta& change, qv::ChangeSource source);
  // The same change with the document it was made to, for listeners that need what it removed.
  void deltaChangedFrom(const qv::Delta& change, const qv::Delta& before, qv::ChangeSource source);

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  void _onContentsChange(int position, int removed, int added);
  void _flush();
  void _apply(const Delta& change, ChangeSource source, bool undoable = true);
  void _afterChange(const Delta& change, const Delta& before, ChangeSource source, bool undoable, bool merge);
  void _projectAll();
  QTextBlockFormat _blockFormat(const Attributes& line) const;
  void _projectChange(const Delta& change);
  void _reproject(int from, int to);
  // `line`: the document's part the block shows, its "\n" included.
  void _reprojectBlock(const QTextBlock& block, const Delta& line);
  // Draws the marks of the part shown (and of `painted`, a part about to be painted).
  void _refreshOverlays(const QRect& painted = QRect());
  // The document positions whose marks are drawn: from the first to the last character.
  std::pair<int, int> _overlaySpan(const QRect& painted) const;
  // Lays out now whatever part of the text the layout has not reached.
  void _layOutRest();
  void _insertNewline();
  void _replaceSelection(const Delta& content);
  std::optional<Delta> _mimeToDelta(const QMimeData* source, int at);
  bool _toggleCheckAt(const QPoint& viewportPos);
  QString _documentText(int from, int length) const;
  Attributes _typingAttributes(int position) const;
  bool _isMergeable(const Delta& change);

  Delta m_delta;
  DeltaHistory m_history;
  bool m_applying = false;

  // Changes Qt made that are already in m_delta but not yet flushed (history, overlays, signal).
  Delta m_pending;
  Delta m_pendingBefore;
  bool m_flushQueued = false;
  bool m_layoutCut = false;  // an edit of Qt's came while the layout was unfinished
  int m_fixFrom = -1;
  int m_fixTo = -1;

  Attributes m_pendingFormat;  // inline formats chosen at a caret, for the next typed text

  enum class EditKind { None, Typing, Deleting };
  EditKind m_lastEdit = EditKind::None;
  int m_lastEditStart = 0;
  int m_lastEditEnd = 0;
  bool m_lastTypedSpace = false;

  std::vector<TextRange> m_spelling;
  int m_overlayFrom = 0;  // the marks drawn: those touching these positions
  int m_overlayTo = -1;
  CustomStyleBuilder m_customStyle;
  KeyHandler m_keyHandler;
  TapHandler m_tapHandler;
  PasteHandler m_pasteHandler;
  std::vector<std::weak_ptr<int>> m_heldPlaces;
  QPoint m_pressPos;
  QObject* m_embedObject = nullptr;  // draws embeds; a child of this
  qreal m_lineHeight = 0;
};

}  // namespace qv

Q_DECLARE_METATYPE(qv::Delta)
Q_DECLARE_METATYPE(qv::ChangeSource)

#pragma once

// The Style Check writing panel: readability, sentence length, adverbs and passive constructions of the
// focused scene, measured on the device when the panel opens and again on request, with the
// over-used words, adverbs and long sentences listed so that a tap selects them in the text.

#include "studio/services/text_stats.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qv {

class DocumentEditorRef;
namespace state {
class Ref;
}

struct StyleTile {
  QString label, value, note;
  bool warning = false;
  bool operator==(const StyleTile&) const = default;
};
// The four metric tiles of an analysis.
std::vector<StyleTile> styleTiles(const TextStats& stats);

// Where a tapped word or sentence is in `text`: "…" removed and trimmed, the first occurrence without
// regard to case (it may lie inside a longer word). None when nothing is left or it is not there.
std::optional<std::pair<int, int>> styleJumpRange(const QString& text, QString item);

class StylePanel : public QWidget {
  Q_OBJECT

 public:
  StylePanel(state::Ref& ref, std::shared_ptr<const DocumentEditorRef> editorRef, QWidget* parent = nullptr);

  void setEditorRef(std::shared_ptr<const DocumentEditorRef> editorRef) { m_editorRef = std::move(editorRef); }

  const std::optional<TextStats>& stats() const { return m_stats; }
  // The centred message ("Write something…"), or empty.
  QString message() const;
  QToolButton* refreshButton() const { return m_refresh; }
  // The texts of the pills and sentences, in order.
  QStringList items() const;

  void _analyze();
  void _jumpTo(const QString& text);

 private:
  QString _text() const;
  void rebuild();

  std::shared_ptr<state::Ref> m_ref;
  std::shared_ptr<const DocumentEditorRef> m_editorRef;
  std::optional<TextStats> m_stats;
  QVBoxLayout* m_layout = nullptr;
  QLabel* m_message = nullptr;
  QToolButton* m_refresh = nullptr;
  QWidget* m_content = nullptr;
};

}  // namespace qv

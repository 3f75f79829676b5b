/*
 * Sets the base look of a scene's editor and turns the attributes of a text run into character
 * formats for mentions, footnotes and tracked changes. Hit testing goes the other way: an offset
 * is resolved to the run that covers it, and that run's attributes to a mark. Both directions
 * share one test for whether an attribute counts as set, so an empty mention or footnote is
 * neither styled nor tappable.
 */
#include "studio/manuscript/scene_editor_style.h"

#include "platform/json/json.h"
#include "platform/richtext/rich_text_attributes.h"
#include "studio/manuscript/manuscript_editor_seams.h"
#include "studio/theme/theme.h"

#include <QPalette>
#include <QTextDocument>

namespace qv {

namespace scene_editor_style {
namespace {

// An absent, null or empty-string value counts as unset; other JSON values count as set, even
// false or 0.
bool hasValue(const Json* value) {
  if (!value || value->is_null()) return false;
  if (value->is_string()) return !value->get_ref<const std::string&>().empty();
  return true;
}

QString textOf(const Json* value) {
  if (!value) return {};
  if (value->is_string()) return jsonToQString(value->get_ref<const std::string&>());
  return jsonToQString(value->dump());
}

// A run that carries both attributes is reported as a world node, because that one is tested
// first.
std::optional<TappedMark> markOf(const Attributes& attributes) {
  if (const Json* node = attributes.find(kWorldNodeAttribute); hasValue(node)) {
    TappedMark mark;
    mark.kind = TappedMark::WorldNode;
    mark.ids = worldNodeIds(*node);
    return mark;
  }
  if (const Json* note = attributes.find(kFootnoteAttribute); hasValue(note)) {
    TappedMark mark;
    mark.kind = TappedMark::Footnote;
    mark.text = textOf(note);
    return mark;
  }
  return std::nullopt;
}

// Runs are half-open: with lengths 5 and 3, offset 5 belongs to the second and offset 8 to none.
// The pointer refers into `document` and must not outlive it.
const Attributes* attributesAt(const Delta& document, int offset) {
  int position = 0;
  for (const DeltaOp& op : document.ops()) {
    const int length = op.length();
    if (offset >= position && offset < position + length) return &op.attributes;
    position += length;
  }
  return nullptr;
}

}  // namespace
}  // namespace scene_editor_style

void applySceneEditorLook(const Theme& theme, RichTextEditor& editor, bool readOnly, bool narrow) {
  QFont font(QStringLiteral("Merriweather"));
  font.setStyleHint(QFont::Serif);
  font.setPointSizeF(12.0);  // 16 logical pixels
  if (editor.document()->defaultFont() != font) {
    editor.document()->setDefaultFont(font);
    editor.setFont(font);
  }
  editor.setLineHeight(1.8);
  const qreal margin = narrow ? 12 : 18;
  if (editor.document()->documentMargin() != margin) editor.document()->setDocumentMargin(margin);
  QColor text = theme.storm.isValid() ? theme.storm : QColor(0x2B, 0x2D, 0x42);
  text.setAlphaF(readOnly ? 0.5f : 1.0f);
  QPalette palette = editor.palette();
  if (palette.color(QPalette::Text) != text) {
    palette.setColor(QPalette::Text, text);
    editor.setPalette(palette);
  }
}

RichTextEditor::CustomStyleBuilder sceneEditorStyleBuilder(std::shared_ptr<const ManuscriptEditorSeams> seams,
                                                           std::function<bool()> linksVisible) {
  return [seams, linksVisible](const Attributes& attributes) {
    using scene_editor_style::hasValue;
    using scene_editor_style::textOf;
    QTextCharFormat format;
    // The blocks below write to one format, so their order decides conflicts: a footnote's colour
    // replaces a tracked deletion's, while the strike-out stays.
    if (hasValue(attributes.find(kWorldNodeAttribute)) && linksVisible()) {
      const QColor color = QColor::fromRgba(kMentionColor);
      format.setForeground(color);
      format.setUnderlineStyle(QTextCharFormat::DotLine);
      format.setUnderlineColor(color);
    }
    // Only null is ruled out here, so an insertion with an empty author is still marked, unlike an
    // empty mention.
    if (const Json* insert = attributes.find(kTrackedInsertAttribute); insert && !insert->is_null()) {
      const QColor author = seams->authorColor(textOf(insert));
      QColor background = author;
      background.setAlphaF(0.18f);
      format.setBackground(background);
      format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
      format.setUnderlineColor(author);
    }
    if (const Json* removed = attributes.find(kTrackedDeleteAttribute); removed && !removed->is_null()) {
      format.setForeground(seams->authorColor(textOf(removed)));
      format.setFontStrikeOut(true);
    }
    if (hasValue(attributes.find(kFootnoteAttribute))) {
      const QColor color = QColor::fromRgba(kFootnoteColor);
      format.setForeground(color);
      format.setUnderlineStyle(QTextCharFormat::DotLine);
      format.setUnderlineColor(color);
    }
    return format;
  };
}

std::optional<TappedMark> tappedMark(const Delta& document, int offset) {
  if (const Attributes* here = scene_editor_style::attributesAt(document, offset))
    if (auto mark = scene_editor_style::markOf(*here)) return mark;
  // Just past a mention of length 5, offset 5 finds no mark of its own, so offset 4 is tried and
  // finds the mention.
  if (offset > 0)
    if (const Attributes* before = scene_editor_style::attributesAt(document, offset - 1))
      return scene_editor_style::markOf(*before);
  return std::nullopt;
}

}  // namespace qv

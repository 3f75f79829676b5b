/*
 * Edits the metadata of one script element through a column of text fields, one for each entry of
 * fields(). A keystroke goes through editedMetadata(), and the resulting metadata is passed to the
 * onChanged callback; the inspector does not store it in its own block. The host is expected to
 * hand the updated element back through setBlock(), since the next edit starts from the metadata
 * held here. setBlock() rebuilds the fields for a different element and otherwise updates only the
 * values that changed.
 */
#include "studio/screenplay/script_inspector.h"

#include "platform/json/json.h"
#include "platform/text/font_size.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace script_inspector {
namespace {

// Grows with its text instead of scrolling.
void fitToText(QPlainTextEdit* field) {
  // At least one line, so an empty field stays usable. With 3 lines, a spacing of 15, a margin of
  // 4 and a frame of 1, the height is 45 + 8 + 2 + 6 = 61.
  const int lines = std::max(1, field->document()->lineCount());
  const int height = lines * field->fontMetrics().lineSpacing() + 2 * int(field->document()->documentMargin()) +
                     2 * field->frameWidth() + 6;
  field->setFixedHeight(height);
}

}  // namespace
}  // namespace script_inspector

const std::vector<ScriptInspector::Field>& ScriptInspector::fields() {
  static const std::vector<Field> all{{"synopsis", "Synopsis"},
                                      {"timing", "Timing"},
                                      {"location", "Location"},
                                      {"characters", "Characters (comma separated)"},
                                      {"productionNotes", "Production notes"}};
  return all;
}

Json ScriptInspector::editedMetadata(const Json& metadata, const QString& key, const QString& text) {
  // Works on a copy and leaves the other keys alone; metadata that is not an object is replaced by
  // an empty one.
  Json copy = metadata.is_object() ? metadata : Json::object();
  const QString trimmed = text.trimmed();
  // Blank text removes the key instead of storing an empty string, so " Noon " is stored as "Noon"
  // and "   " drops the entry.
  if (trimmed.isEmpty()) {
    copy.erase(key.toStdString());
  } else {
    copy[key.toStdString()] = trimmed.toStdString();
  }
  return copy;
}

QString ScriptInspector::shownValue(const Json& metadata, const QString& key) {
  if (!metadata.is_object()) return {};
  const auto found = metadata.find(key.toStdString());
  if (found == metadata.end() || found->is_null()) return {};
  if (found->is_string()) return jsonToQString(found->get_ref<const std::string&>());
  // Other kinds of value, such as numbers or lists, appear as JSON text. Once such a field is
  // edited, its value is stored as a string.
  return QString::fromUtf8(dumpJson(*found));
}

ScriptInspector::ScriptInspector(std::shared_ptr<state::Ref> ref, ScriptBlock block,
                                 std::function<void(const Json&)> onChanged, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_block(std::move(block)), m_onChanged(std::move(onChanged)) {
  setObjectName(QStringLiteral("scriptInspector"));
  const Theme& theme = themeOf(m_ref);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  m_column = new QVBoxLayout(body);
  m_column->setSpacing(12);
  m_typeName = new QLabel(body);
  m_typeName->setObjectName(QStringLiteral("scriptInspectorType"));
  m_typeName->setTextFormat(Qt::PlainText);
  QPalette palette = m_typeName->palette();
  QColor mist = theme.mist;
  mist.setAlphaF(0.72f);
  palette.setColor(QPalette::WindowText, mist);
  m_typeName->setPalette(palette);
  QFont small = m_typeName->font();
  small = scaledFont(small, 0.85);
  m_typeName->setFont(small);
  m_column->addWidget(m_typeName);
  m_column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  // Has to come last: it fills m_typeName and inserts into m_column.
  _buildFields();
}

void ScriptInspector::_buildFields() {
  if (m_fieldBox) {
    m_fieldBox->hide();
    // Deletion is deferred because a field's own textChanged handler can lead here, when the
    // callback makes the host call setBlock() with another element.
    m_fieldBox->deleteLater();
  }
  const Theme& theme = themeOf(m_ref);
  m_fields.clear();
  m_values.clear();
  m_typeName->setText(scriptElementTypeLabel(m_block.type()));
  m_fieldBox = new QWidget;
  auto* box = new QVBoxLayout(m_fieldBox);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(12);
  const QString border = cssColor(theme.storm);
  const QString fill = cssColor(theme.surface2);
  const QString focus = cssColor(theme.accent);
  for (const Field& f : fields()) {
    const QString key = QString::fromLatin1(f.key);
    auto* label = new QLabel(QString::fromUtf8(f.label), m_fieldBox);
    auto* field = new QPlainTextEdit(m_fieldBox);
    field->setObjectName(m_block.id() + u'_' + key);
    field->setAccessibleName(QString::fromUtf8(f.label));
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 6px; }"
                                        "QPlainTextEdit:focus { border: 1.5px solid %3; }")
                             .arg(fill, border, focus));
    const QString value = shownValue(m_block.metadata(), key);
    field->setPlainText(value);
    // Called by hand because the signal is connected only further down. That order also keeps the
    // initial fill from being reported as an edit.
    script_inspector::fitToText(field);
    label->setBuddy(field);
    box->addWidget(label);
    box->addWidget(field);
    m_fields.push_back(field);
    m_values.push_back(value);
    connect(field, &QPlainTextEdit::textChanged, this, [this, field, key] {
      script_inspector::fitToText(field);
      // Resizing comes before this check, so text set by setBlock() still adjusts the height but
      // is not reported back.
      if (m_applying) return;
      const Json next = editedMetadata(m_block.metadata(), key, field->toPlainText());
      if (m_onChanged) m_onChanged(next);
    });
  }
  // Position 1 lies between the type name at 0 and the stretch that keeps everything at the top.
  m_column->insertWidget(1, m_fieldBox);
}

void ScriptInspector::setBlock(const ScriptBlock& block) {
  const bool other = block.id() != m_block.id();
  m_block = block;
  if (other) {
    _buildFields();
    return;
  }
  m_typeName->setText(scriptElementTypeLabel(m_block.type()));
  for (std::size_t i = 0; i < m_fields.size(); ++i) {
    const QString value = shownValue(m_block.metadata(), QString::fromLatin1(fields()[i].key));
    // m_values holds the last metadata value, not the typed text. After "Noon" the user types a
    // space: the trimmed metadata is still "Noon", nothing differs, and the space survives for the
    // next word.
    if (value == m_values[i]) continue;
    m_values[i] = value;
    // The usual case while typing: the field already shows the new value, and setting it again
    // would reset the cursor.
    if (m_fields[i]->toPlainText() == value) continue;
    m_applying = true;
    m_fields[i]->setPlainText(value);
    m_applying = false;
  }
}

// Relies on m_fields having the order of fields(). The pointer is good only until setBlock()
// switches to another element; an unknown key gives null.
QPlainTextEdit* ScriptInspector::fieldFor(const QString& key) const {
  for (std::size_t i = 0; i < m_fields.size(); ++i) {
    if (QString::fromLatin1(fields()[i].key) == key) return m_fields[i];
  }
  return nullptr;
}

}  // namespace qv

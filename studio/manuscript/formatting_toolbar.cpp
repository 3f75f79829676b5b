/*
 * Builds a one-row strip of formatting controls and keeps it in step with the bound editor. A
 * click or a picker choice passes through _apply, which turns the value into JSON, formats the
 * selection, returns the keyboard to the text and refreshes. In the other direction, cursor moves
 * and text changes in the editor call _refresh, which reads the selection's attributes and sets
 * the checked buttons and pickers from them. A key such as "bold" names an on/off attribute, while
 * "align:center" names an attribute and one of its values. The strip sits in a scroll area whose
 * two arrows appear when it is too wide.
 */
#include "studio/manuscript/formatting_toolbar.h"

#include "platform/json/json.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/theme/assets_directory.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace qv {

namespace formatting_toolbar {
namespace {

// Pairs the name shown in the picker with the start of the file names that prove the font is
// there. A trailing hyphen keeps longer names out: "NotoSans-" does not match
// "NotoSansMono-Regular.ttf".
struct FamilyFiles {
  const char* family;
  const char* filePrefix;
};

// The families among the assets and the file names that carry them.
constexpr FamilyFiles kFamilies[] = {
    {"Inter", "Inter-"},           {"Open Sans", "OpenSans"},      {"Noto Sans", "NotoSans-"},
    {"Noto Serif", "NotoSerif-"},  {"Liberation Serif", "LiberationSerif"}, {"Liberation Sans", "LiberationSans"},
    {"Liberation Mono", "LiberationMono"}, {"EB Garamond", "EBGaramond12"}, {"Cardo", "Cardo"},
    {"PT Serif", "PTF"},           {"PT Sans", "PTS"},             {"PT Mono", "PTM"},
};

// Gives an attribute as text, whether stored as string or number, so a header of 2 becomes "2".
// Missing, null and boolean values all give an empty string, which the pickers treat as their
// default entry.
QString stringAttribute(const Attributes& attributes, std::string_view key) {
  const Json* value = attributes.find(key);
  if (!value) return {};
  if (value->is_string()) return jsonToQString(value->get_ref<const std::string&>());
  if (value->is_number()) return jsonToQString(value->dump());
  return {};
}

// An attribute counts as on when it is present and neither null nor false, so a string or number
// also counts.
bool isOn(const Attributes& attributes, std::string_view key) {
  const Json* value = attributes.find(key);
  return value && !value->is_null() && !(value->is_boolean() && !value->get<bool>());
}

}  // namespace
}  // namespace formatting_toolbar

// Lists the directory once and keeps the table's order, not the disk's. A missing directory gives
// an empty list, leaving the picker with its default entry alone.
QStringList bundledFontFamilies() {
  const QDir fonts(assetsDirectory() + QStringLiteral("/fonts"));
  const QStringList files = fonts.entryList(QDir::Files);
  QStringList families;
  for (const auto& f : formatting_toolbar::kFamilies) {
    const QString prefix = QLatin1String(f.filePrefix);
    const bool present = std::any_of(files.begin(), files.end(), [&](const QString& file) { return file.startsWith(prefix); });
    if (present) families << QLatin1String(f.family);
  }
  return families;
}

// Kept as strings because _refresh looks up the size attribute as text among the picker's item
// data.
QStringList fontSizeChoices() {
  return {QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"),
          QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("24"), QStringLiteral("28"),
          QStringLiteral("32"), QStringLiteral("36")};
}

FormattingToolbar::FormattingToolbar(const Theme& theme, QWidget* parent)
    : QWidget(parent), m_iconColor(theme.softInk.isValid() ? theme.softInk : QColor(0x55, 0x55, 0x55)) {
  setObjectName(QStringLiteral("formattingToolbar"));
  setFixedHeight(42);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  const QColor iconColor = m_iconColor;

  m_left = new QToolButton(this);
  m_left->setIcon(materialIcon(QStringLiteral("chevron_left"), iconColor, 18));
  m_left->setAutoRaise(true);
  m_left->setToolTip(tr("Scroll left"));
  m_right = new QToolButton(this);
  m_right->setIcon(materialIcon(QStringLiteral("chevron_right"), iconColor, 18));
  m_right->setAutoRaise(true);
  m_right->setToolTip(tr("Scroll right"));
  // Scrolling the strip is no reason to take the keyboard from the text: the next keystrokes still
  // belong to the editor.
  m_left->setFocusPolicy(Qt::NoFocus);
  m_right->setFocusPolicy(Qt::NoFocus);

  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  // The bars are hidden but still hold the range and position, which the arrows read and move.
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the strip widen with the scroll area; the stretch at the end of the row then takes the
  // spare width, so the controls stay packed to the left.
  m_scroll->setWidgetResizable(true);
  m_scroll->setFocusPolicy(Qt::NoFocus);
  auto* strip = new QWidget(m_scroll);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(2);

  // Group 1: font, size, inline styles, colour.
  m_font = new QComboBox(strip);
  m_font->setObjectName(QStringLiteral("fontPicker"));
  m_font->setToolTip(tr("Font"));
  // The empty item data stands for no attribute. It must remain at index 0, which _refresh also
  // falls back to for a font or size that is not in the list.
  m_font->addItem(tr("Default font"), QString());
  for (const QString& family : bundledFontFamilies()) m_font->addItem(family, family);
  row->addWidget(m_font);
  m_size = new QComboBox(strip);
  m_size->setObjectName(QStringLiteral("sizePicker"));
  m_size->setToolTip(tr("Font size"));
  m_size->addItem(tr("Default size"), QString());
  for (const QString& size : fontSizeChoices()) m_size->addItem(size, size);
  row->addWidget(m_size);
  _addToggle(row, QStringLiteral("bold"), QStringLiteral("format_bold"), tr("Bold"));
  _addToggle(row, QStringLiteral("italic"), QStringLiteral("format_italic"), tr("Italic"));
  _addToggle(row, QStringLiteral("underline"), QStringLiteral("format_underlined"), tr("Underline"));
  _addToggle(row, QStringLiteral("strike"), QStringLiteral("strikethrough_s"), tr("Strike-through"));
  _addToggle(row, QStringLiteral("code"), QStringLiteral("code"), tr("Inline code"));
  auto* color = new QToolButton(strip);
  color->setObjectName(QStringLiteral("color"));
  color->setAutoRaise(true);
  color->setToolTip(tr("Text colour"));
  color->setIcon(materialIcon(QStringLiteral("format_color_text"), iconColor, 20));
  color->setPopupMode(QToolButton::InstantPopup);
  auto* colors = new QMenu(color);
  // An invalid QVariant reaches the editor as JSON null, the way each control here clears its
  // attribute.
  colors->addAction(tr("Default colour"), this, [this] { _apply("color", QVariant()); });
  for (const char* hex : {"#000000", "#e60000", "#ff9900", "#008a00", "#0066cc", "#9933ff", "#888888"}) {
    QPixmap swatch(14, 14);
    swatch.fill(QColor(QLatin1String(hex)));
    // Capturing the bare pointer is enough, as it points to a string literal that lives as long as
    // the program.
    colors->addAction(QIcon(swatch), QLatin1String(hex), this, [this, hex] { _apply("color", QString::fromLatin1(hex)); });
  }
  color->setMenu(colors);
  row->addWidget(color);
  // Registered for lookup by key, but not checkable, so _refresh passes over it.
  m_buttons[QStringLiteral("color")] = color;
  _addDivider(row);

  // Group 2: alignment.
  _addToggle(row, QStringLiteral("align:left"), QStringLiteral("format_align_left"), tr("Align left"));
  _addToggle(row, QStringLiteral("align:center"), QStringLiteral("format_align_center"), tr("Centre"));
  _addToggle(row, QStringLiteral("align:right"), QStringLiteral("format_align_right"), tr("Align right"));
  _addToggle(row, QStringLiteral("align:justify"), QStringLiteral("format_align_justify"), tr("Justify"));
  _addDivider(row);

  // Group 3: headings.
  m_heading = new QComboBox(strip);
  m_heading->setObjectName(QStringLiteral("headingPicker"));
  m_heading->setToolTip(tr("Heading style"));
  // Levels are stored as ints, with 0 for a plain paragraph; _refresh must search with an int to
  // find them.
  m_heading->addItem(tr("Normal"), 0);
  for (int level = 1; level <= 3; ++level) m_heading->addItem(tr("Heading %1").arg(level), level);
  row->addWidget(m_heading);
  _addDivider(row);

  // Group 4: lists.
  _addToggle(row, QStringLiteral("list:ordered"), QStringLiteral("format_list_numbered"), tr("Numbered list"));
  _addToggle(row, QStringLiteral("list:bullet"), QStringLiteral("format_list_bulleted"), tr("Bullet list"));
  _addDivider(row);

  // Group 5: footnote.
  auto* footnote = new QToolButton(strip);
  footnote->setObjectName(QStringLiteral("footnote"));
  footnote->setAutoRaise(true);
  footnote->setToolTip(QStringLiteral("Insert / edit footnote"));
  footnote->setIcon(materialIcon(QStringLiteral("superscript"), iconColor, 20));
  connect(footnote, &QToolButton::clicked, this, [this] {
    if (m_editor && m_onFootnote) m_onFootnote();
  });
  row->addWidget(footnote);
  m_buttons[QStringLiteral("footnote")] = footnote;
  row->addStretch(1);

  m_scroll->setWidget(strip);
  outer->addWidget(m_left);
  outer->addWidget(m_scroll, 1);
  outer->addWidget(m_right);
  // A scroll bar clamps what it is given, so stepping left from 50 asks for -70 and lands on 0.
  // The arrows are updated by hand because only range changes are connected, not value changes.
  connect(m_left, &QToolButton::clicked, this, [this] {
    m_scroll->horizontalScrollBar()->setValue(m_scroll->horizontalScrollBar()->value() - 120);
    _updateArrows();
  });
  connect(m_right, &QToolButton::clicked, this, [this] {
    m_scroll->horizontalScrollBar()->setValue(m_scroll->horizontalScrollBar()->value() + 120);
    _updateArrows();
  });
  // The range changes when the strip or the visible area gets a new width, which decides whether
  // arrows are needed at all.
  connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { _updateArrows(); });

  // The activated signal comes from the user's choice and not from setCurrentIndex, so _refresh
  // can move the pickers without formatting the text. The same holds for the two pickers below.
  connect(m_font, &QComboBox::activated, this, [this](int index) {
    const QString family = m_font->itemData(index).toString();
    _apply("font", family.isEmpty() ? QVariant() : QVariant(family));
  });
  connect(m_size, &QComboBox::activated, this, [this](int index) {
    const QString size = m_size->itemData(index).toString();
    _apply("size", size.isEmpty() ? QVariant() : QVariant(size));
  });
  connect(m_heading, &QComboBox::activated, this, [this](int index) {
    const int level = m_heading->itemData(index).toInt();
    _apply("header", level == 0 ? QVariant() : QVariant(level));
  });
  _updateArrows();
}

// The key does three jobs: object name, lookup key in m_buttons and argument to _toggle. It must
// therefore be spelled exactly as the attribute, or as attribute, colon and value.
QToolButton* FormattingToolbar::_addToggle(QHBoxLayout* row, const QString& key, const QString& icon, const QString& tip) {
  auto* button = new QToolButton(row->parentWidget());
  button->setObjectName(key);
  button->setAutoRaise(true);
  button->setCheckable(true);
  button->setToolTip(tip);
  // Reachable by Tab, but a mouse click does not take the focus from the text.
  button->setFocusPolicy(Qt::TabFocus);
  button->setIcon(materialIcon(icon, m_iconColor, 20));
  // Uses clicked, not toggled: setChecked in _refresh emits toggled too and would format the text
  // again.
  connect(button, &QToolButton::clicked, this, [this, key] { _toggle(key); });
  row->addWidget(button);
  m_buttons[key] = button;
  return button;
}

void FormattingToolbar::_addDivider(QHBoxLayout* row) {
  auto* line = new QFrame(row->parentWidget());
  line->setFrameShape(QFrame::VLine);
  line->setFixedHeight(24);
  line->setStyleSheet(QStringLiteral("color: rgba(0,0,0,40);"));
  row->addWidget(line);
}

// Gives null for a key that has no button.
QAbstractButton* FormattingToolbar::button(const QString& key) const {
  const auto at = m_buttons.find(key);
  return at == m_buttons.end() ? nullptr : at->second;
}

// Needs a living editor, and neither the toolbar nor the editor itself may be read-only. The
// QPointer turns null when the editor is destroyed.
bool FormattingToolbar::_canEdit() const { return m_editor && !m_readOnly && !m_editor->isReadOnly(); }

// Drops the old editor's connections before taking the new one, so that only one editor drives the
// buttons. Null unbinds: the refresh then works on empty attributes and shows the defaults.
void FormattingToolbar::bind(RichTextEditor* editor) {
  if (m_editor == editor) return;
  QObject::disconnect(m_selectionConnection);
  QObject::disconnect(m_changeConnection);
  m_editor = editor;
  if (editor) {
    m_selectionConnection = connect(editor, &QTextEdit::cursorPositionChanged, this, [this] { _refresh(); });
    m_changeConnection = connect(editor, &RichTextEditor::deltaChanged, this, [this] { _refresh(); });
  }
  _refresh();
}

void FormattingToolbar::setReadOnly(bool readOnly) {
  m_readOnly = readOnly;
  _refresh();
}

// Decides the new value from the selection's attributes, not from the button's checked state,
// which Qt has already flipped by the time of the click. For "list:bullet" the name is "list" and
// the value "bullet".
void FormattingToolbar::_toggle(const QString& key) {
  if (!_canEdit()) {
    // Undoes the flip the click made, so the button again shows the text's real state.
    _refresh();
    return;
  }
  const Attributes current = m_editor->selectionAttributes();
  const int colon = int(key.indexOf(QLatin1Char(':')));
  if (colon < 0) {
    const std::string name = key.toStdString();
    // A second click clears the attribute instead of storing false.
    _apply(name, formatting_toolbar::isOn(current, name) ? QVariant() : QVariant(true));
    return;
  }
  const std::string name = key.left(colon).toStdString();
  const QString value = key.mid(colon + 1);
  if (name == "align") {
    // Left is the default and is stored as no attribute. Clicking an alignment already set keeps
    // it, unlike the lists below.
    _apply(name, value == QLatin1String("left") ? QVariant() : QVariant(value));
    return;
  }
  // With "bullet" already set, the bullet button clears the list; with "ordered" set, it switches
  // the list to bullets.
  _apply(name, formatting_toolbar::stringAttribute(current, name) == value ? QVariant() : QVariant(value));
}

// The QVariant's type picks the JSON type: invalid becomes null, bool and int stay as they are,
// and the rest is stored as text. A size therefore goes in as the string "12" but a heading as the
// number 2.
void FormattingToolbar::_apply(const std::string& key, const QVariant& value) {
  if (!_canEdit()) {
    _refresh();
    return;
  }
  Json json;
  if (!value.isValid()) {
    json = nullptr;
  } else if (value.typeId() == QMetaType::Bool) {
    json = value.toBool();
  } else if (value.typeId() == QMetaType::Int) {
    json = value.toInt();
  } else {
    json = value.toString().toStdString();
  }
  m_editor->formatSelection(key, json);
  // The pickers and the colour menu may have taken the focus; typing should go on in the text.
  m_editor->setFocus(Qt::OtherFocusReason);
  _refresh();
}

// Sets each checkable button and picker from the selection. The flag makes a nested call return at
// once, should setting a control lead back here. Without an editor the attributes are empty, so
// toggles go off, except for left alignment, and pickers show their defaults.
void FormattingToolbar::_refresh() {
  if (m_refreshing) return;
  m_refreshing = true;
  const Attributes current = m_editor ? m_editor->selectionAttributes() : Attributes();
  for (const auto& [key, button] : m_buttons) {
    if (!button->isCheckable()) continue;
    const int colon = int(key.indexOf(QLatin1Char(':')));
    bool on = false;
    if (colon < 0) {
      on = formatting_toolbar::isOn(current, key.toStdString());
    } else {
      const std::string name = key.left(colon).toStdString();
      const QString value = formatting_toolbar::stringAttribute(current, name);
      // A button is on when its value is the stored one. Text with no alignment lights
      // "align:left", matching _toggle, which stores left as no attribute.
      on = value == key.mid(colon + 1) || (name == "align" && value.isEmpty() && key.endsWith(QLatin1String("left")));
    }
    button->setChecked(on);
  }
  // Text in a font the picker does not offer shows as the default entry; the text itself is not
  // changed.
  const int font = m_font->findData(formatting_toolbar::stringAttribute(current, "font"));
  m_font->setCurrentIndex(font < 0 ? 0 : font);
  const int size = m_size->findData(formatting_toolbar::stringAttribute(current, "size"));
  m_size->setCurrentIndex(size < 0 ? 0 : size);
  // An absent header gives an empty string, then 0, which selects "Normal".
  const int heading = m_heading->findData(formatting_toolbar::stringAttribute(current, "header").toInt());
  m_heading->setCurrentIndex(heading < 0 ? 0 : heading);
  m_refreshing = false;
}

void FormattingToolbar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _updateArrows();
}

// A maximum above zero means the strip is wider than the visible area: 900 pixels of strip in 600
// of view give a maximum of 300. Both arrows then show, and the one pointing past the end already
// reached is disabled.
void FormattingToolbar::_updateArrows() {
  const QScrollBar* bar = m_scroll->horizontalScrollBar();
  const bool overflow = bar->maximum() > 0;
  m_left->setVisible(overflow);
  m_right->setVisible(overflow);
  m_left->setEnabled(bar->value() > bar->minimum());
  m_right->setEnabled(bar->value() < bar->maximum());
}

}  // namespace qv

/*
 * Turns a list of keys into a row of controls that format the editor's selection. The constructor
 * passes each key to _add, which builds the widget, records it in m_controls and connects it to a
 * handler. Handlers work through formatSelection, where a null Json takes an attribute away and
 * another value sets it. The editor is held by a QPointer and tested in each handler, so the
 * toolbar may outlive it and its controls then change nothing.
 */
#include "studio/components/rich_text_toolbar.h"

#include "platform/json/json.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace qv {

namespace rich_text_toolbar {
namespace {

// Flips an inline or line attribute over the selection: on when the selection lacks it, else off.
void toggle(RichTextEditor* editor, const char* key, const Json& on) {
  const Attributes current = editor->selectionAttributes();
  const Json* value = current.find(key);
  // The value is compared, not just its presence, because some attributes have several values.
  // With "script" at "sub", Superscript finds a different value and sets "super"; pressing it
  // again finds "super" and passes null.
  editor->formatSelection(key, value && *value == on ? Json(nullptr) : on);
}

void indentBy(RichTextEditor* editor, int step) {
  const Json* current = editor->selectionAttributes().find("indent");
  const int level = std::max(0, (current && current->is_number() ? current->get<int>() : 0) + step);
  // Level 0 is written as no attribute, so text that was indented and moved back matches text that
  // never was. From level 1 a step of -1 gives 0 and passes null; from level 0 the clamp turns -1
  // into 0 as well. There is no upper limit here.
  editor->formatSelection("indent", level == 0 ? Json(nullptr) : Json(level));
}

// Ties a toolbar key to its Material icon name and to the text that serves as both tooltip and
// accessible name.
struct ButtonInfo {
  const char* key;
  const char* icon;
  const char* tip;
};

// A new button needs a row here and a branch in _add: without the row the key is skipped, and
// without the branch the button appears but does nothing. The order here does not affect the
// toolbar, which follows the caller's list. The divider, "font" and "size" are absent because _add
// handles them before the lookup.
constexpr ButtonInfo kButtons[] = {
    {"undo", "undo", "Undo"},
    {"redo", "redo", "Redo"},
    {"bold", "format_bold", "Bold"},
    {"italic", "format_italic", "Italic"},
    {"underline", "format_underlined", "Underline"},
    {"strike", "strikethrough_s", "Strike-through"},
    {"script:sub", "subscript", "Subscript"},
    {"script:super", "superscript", "Superscript"},
    {"clean", "format_clear", "Clear formatting"},
    {"list:ordered", "format_list_numbered", "Numbered list"},
    {"list:bullet", "format_list_bulleted", "Bulleted list"},
    {"list:checked", "checklist", "Checklist"},
    {"blockquote", "format_quote", "Quotation"},
    {"indent:+1", "format_indent_increase", "Indent"},
    {"indent:-1", "format_indent_decrease", "Outdent"},
    {"link", "link", "Link"},
    {"color", "format_color_text", "Text colour"},
    {"background", "format_color_fill", "Background colour"},
    {"header", "title", "Heading"},
};

// Returns null for a key outside the table; the pointer otherwise refers to static data and stays
// valid.
const ButtonInfo* infoOf(const QString& key) {
  for (const ButtonInfo& info : kButtons)
    if (key == QLatin1String(info.key)) return &info;
  return nullptr;
}

}  // namespace
}  // namespace rich_text_toolbar

using namespace rich_text_toolbar;

RichTextToolbar::RichTextToolbar(const Theme& theme, RichTextEditor* editor, const QStringList& keys, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_keys(keys) {
  setObjectName(QStringLiteral("richTextToolbar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 2, 6, 2);
  row->setSpacing(2);
  // The row layout must already be installed, since _add fetches it through layout(). The stretch
  // added afterwards keeps the controls packed at the leading edge.
  for (const QString& key : keys) _add(theme, key);
  row->addStretch(1);
}

// Dividers and unknown keys are not recorded, so they give null; for a key listed twice the later
// control is returned.
QWidget* RichTextToolbar::control(const QString& key) const {
  const auto found = m_controls.find(key);
  return found == m_controls.end() ? nullptr : found->second;
}

void RichTextToolbar::_add(const Theme& theme, const QString& key) {
  auto* row = static_cast<QHBoxLayout*>(layout());
  RichTextEditor* editor = m_editor;
  if (key == u"|") {
    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("toolbarDivider"));
    divider->setFixedSize(1, 18);
    divider->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.12);"));
    row->addSpacing(4);
    row->addWidget(divider);
    row->addSpacing(4);
    return;
  }
  if (key == u"font") {
    auto* font = new QComboBox(this);
    font->setObjectName(QStringLiteral("fontFamily"));
    font->setToolTip(QStringLiteral("Font"));
    font->setAccessibleName(QStringLiteral("Font"));
    // The empty item data marks the default font, which the handler below turns into null to
    // remove the attribute.
    font->addItem(QStringLiteral("Default"), QString());
    for (const char* family : {"Merriweather", "EB Garamond", "Noto Serif", "Open Sans", "Inter"})
      font->addItem(QString::fromLatin1(family), QString::fromLatin1(family));
    // The activated signal comes from the user's choice only, so setting the index from code does
    // not reformat the selection.
    connect(font, &QComboBox::activated, this, [this, font](int i) {
      if (!m_editor) return;
      const QString family = font->itemData(i).toString();
      m_editor->formatSelection("font", family.isEmpty() ? Json(nullptr) : Json(family.toStdString()));
    });
    row->addWidget(font);
    m_controls[key] = font;
    return;
  }
  if (key == u"size") {
    auto* size = new QComboBox(this);
    size->setObjectName(QStringLiteral("fontSize"));
    size->setToolTip(QStringLiteral("Size"));
    size->setAccessibleName(QStringLiteral("Size"));
    for (const char* s : {"small", "normal", "large", "huge"}) size->addItem(QString::fromLatin1(s));
    size->setCurrentIndex(1);
    connect(size, &QComboBox::activated, this, [this, size](int i) {
      if (!m_editor) return;
      // Index 1 is "normal", which is stored as no attribute. The index is tied to the order of
      // the list above and to the initial setCurrentIndex(1), so the three must change together.
      m_editor->formatSelection("size", i == 1 ? Json(nullptr) : Json(size->itemText(i).toStdString()));
    });
    row->addWidget(size);
    m_controls[key] = size;
    return;
  }
  const ButtonInfo* info = infoOf(key);
  // An unknown key adds no widget, though it still appears in keys().
  if (!info) return;
  auto* button = new QToolButton(this);
  button->setIcon(materialIcon(QString::fromLatin1(info->icon), theme.inkBlack, 18));
  button->setToolTip(QString::fromLatin1(info->tip));
  button->setAccessibleName(QString::fromLatin1(info->tip));
  button->setAutoRaise(true);
  // A mouse click must not take the focus away from the editor; the button can still be reached
  // with Tab.
  button->setFocusPolicy(Qt::TabFocus);
  row->addWidget(button);
  m_controls[key] = button;

  // Stays empty for the keys that open a menu, and the connection at the end is then skipped.
  std::function<void()> action;
  if (key == u"undo") action = [this] { if (m_editor) m_editor->undo(); };
  else if (key == u"redo") action = [this] { if (m_editor) m_editor->redo(); };
  else if (key == u"bold" || key == u"italic" || key == u"underline" || key == u"strike") {
    // The handler needs its own copy of the name, because the key belongs to the caller's list and
    // the click comes later.
    const std::string attribute = key.toStdString();
    action = [this, attribute] { if (m_editor) toggle(m_editor, attribute.c_str(), true); };
  } else if (key == u"script:sub") action = [this] { if (m_editor) toggle(m_editor, "script", Json("sub")); };
  else if (key == u"script:super") action = [this] { if (m_editor) toggle(m_editor, "script", Json("super")); };
  else if (key == u"clean") {
    action = [this] {
      if (!m_editor) return;
      // Only character formatting is cleared; lists, quotations, headings and indents stay.
      for (const char* attribute : {"bold", "italic", "underline", "strike", "script", "color", "background", "font",
                                    "size", "link"})
        m_editor->formatSelection(attribute, nullptr);
    };
  } else if (key == u"list:ordered") action = [this] { if (m_editor) toggle(m_editor, "list", Json("ordered")); };
  else if (key == u"list:bullet") action = [this] { if (m_editor) toggle(m_editor, "list", Json("bullet")); };
  else if (key == u"list:checked") action = [this] { if (m_editor) toggle(m_editor, "list", Json("unchecked")); };
  else if (key == u"blockquote") action = [this] { if (m_editor) toggle(m_editor, "blockquote", true); };
  else if (key == u"indent:+1") action = [this] { if (m_editor) indentBy(m_editor, 1); };
  else if (key == u"indent:-1") action = [this] { if (m_editor) indentBy(m_editor, -1); };
  else if (key == u"color" || key == u"background") {
    const std::string attribute = key.toStdString();
    auto* menu = new QMenu(button);
    menu->addAction(QStringLiteral("Default"), this, [this, attribute] {
      if (m_editor) m_editor->formatSelection(attribute, nullptr);
    });
    for (const char* hex : {"#000000", "#5C6B7A", "#B3261E", "#C77700", "#2E7D32", "#1565C0", "#6A1B9A", "#FFF59D"}) {
      QPixmap swatch(14, 14);
      swatch.fill(QColor(QString::fromLatin1(hex)));
      // Capturing the bare pointer is enough, as string literals live for the whole program.
      menu->addAction(QIcon(swatch), QString::fromLatin1(hex), this, [this, attribute, hex] {
        if (m_editor) m_editor->formatSelection(attribute, Json(std::string(hex)));
      });
    }
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
  } else if (key == u"header") {
    auto* menu = new QMenu(button);
    menu->addAction(QStringLiteral("Normal"), this, [this] { if (m_editor) m_editor->formatSelection("header", nullptr); });
    // The level is captured by value, so each entry keeps its own number after the loop ends.
    for (int level = 1; level <= 3; ++level)
      menu->addAction(QStringLiteral("Heading %1").arg(level), this, [this, level] {
        if (m_editor) m_editor->formatSelection("header", Json(level));
      });
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
  } else if (key == u"link") {
    // The address is typed into a small field beside the button; only web addresses are kept, and
    // an empty one removes the link.
    m_linkField = new QLineEdit(this);
    m_linkField->setObjectName(QStringLiteral("linkAddress"));
    m_linkField->setPlaceholderText(QStringLiteral("https://"));
    m_linkField->hide();
    row->addWidget(m_linkField);
    // A second press hides the field without applying it, and the typed text is still there when
    // it is shown again.
    action = [this] {
      m_linkField->setVisible(!m_linkField->isVisible());
      if (m_linkField->isVisible()) m_linkField->setFocus();
    };
    connect(m_linkField, &QLineEdit::returnPressed, this, [this] {
      const QString address = m_linkField->text().trimmed();
      const bool web = address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
                       address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
      if (m_editor) {
        // Text that is neither empty nor a web address, such as one starting with "ftp:", matches
        // neither branch: the existing link stays and the field still clears and closes.
        if (address.isEmpty()) m_editor->formatSelection("link", nullptr);
        else if (web) m_editor->formatSelection("link", Json(address.toStdString()));
        m_editor->setFocus();
      }
      m_linkField->clear();
      m_linkField->hide();
    });
  }
  Q_UNUSED(editor);
  if (action) connect(button, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
}

}  // namespace qv

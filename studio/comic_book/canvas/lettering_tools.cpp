/*
 * Offers two ways to add lettering and leaves the adding itself to callbacks. The script path
 * takes the typed text and the kind kept in m_chosen, which the combo box sets; the placeholder
 * buttons carry a kind of their own and ignore both. The widgets are built once in the
 * constructor, and whether the place button is enabled follows from the text in the field.
 */
#include "studio/comic_book/canvas/lettering_tools.h"

#include "studio/theme/material_icons.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

LetteringTools::LetteringTools(LetteringToolsCallbacks callbacks, QWidget* parent)
    : QScrollArea(parent), m_callbacks(std::move(callbacks)) {
  setObjectName(QStringLiteral("comic-lettering-tools"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(8);

  auto* heading = new QLabel(QStringLiteral("Script line"), content);
  heading->setProperty("textRole", QStringLiteral("titleMedium"));
  layout->addWidget(heading);

  m_script = new QPlainTextEdit(content);
  m_script->setPlaceholderText(QStringLiteral("Dialogue, caption, or SFX"));
  m_script->setAccessibleName(QStringLiteral("Dialogue, caption, or SFX"));
  m_script->setTabChangesFocus(true);
  // The field is between two and four lines high plus 12 pixels: a line spacing of 16 gives 44 to
  // 76.
  const int line = m_script->fontMetrics().lineSpacing();
  m_script->setMinimumHeight(2 * line + 12);
  m_script->setMaximumHeight(4 * line + 12);
  layout->addWidget(m_script);

  m_type = new QComboBox(content);
  m_type->setAccessibleName(QStringLiteral("Lettering type"));
  // The kind travels as item data, so the handler does not depend on the order of the entries. The
  // first entry, shown at the start, must match the initial m_chosen.
  m_type->addItem(QStringLiteral("Speech balloon"), int(ComicElementType::balloon));
  m_type->addItem(QStringLiteral("Caption"), int(ComicElementType::caption));
  m_type->addItem(QStringLiteral("Sound effect"), int(ComicElementType::soundEffect));
  m_type->addItem(QStringLiteral("Page text"), int(ComicElementType::text));
  // activated comes from a choice by the user; setting the index from code leaves m_chosen as it
  // was.
  connect(m_type, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) m_chosen = ComicElementType(m_type->itemData(index).toInt());
  });
  layout->addWidget(m_type);

  const QColor ink = palette().color(QPalette::WindowText);
  m_place = new QPushButton(materialIcon(QStringLiteral("add_box"), Qt::white, 18), QStringLiteral("Place script line"),
                            content);
  m_place->setProperty("actionKind", QStringLiteral("primary"));
  m_place->setEnabled(false);
  connect(m_script, &QPlainTextEdit::textChanged, this,
          [this] { m_place->setEnabled(!m_script->toPlainText().trimmed().isEmpty()); });
  connect(m_place, &QPushButton::clicked, this, [this] {
    const QString text = m_script->toPlainText().trimmed();
    if (text.isEmpty()) return;
    if (m_callbacks.placeScriptLine) m_callbacks.placeScriptLine(m_chosen, text);
    // Clearing emits textChanged, which disables the place button again. The text was copied and
    // handed over before this.
    m_script->clear();
  });
  layout->addWidget(m_place);

  auto* line2 = new QFrame(content);
  line2->setFrameShape(QFrame::HLine);
  line2->setFrameShadow(QFrame::Plain);
  layout->addWidget(line2);

  const struct {
    const char* label;
    const char* icon;
    ComicElementType type;
    bool filled;
  } placeholders[] = {
      {"Speech balloon", "chat_bubble", ComicElementType::balloon, true},
      {"Caption", "subtitles", ComicElementType::caption, false},
      {"Sound effect", "bolt", ComicElementType::soundEffect, false},
      {"Page text", "title", ComicElementType::text, false},
  };
  for (const auto& p : placeholders) {
    auto* button = new QPushButton(materialIcon(QString::fromLatin1(p.icon), p.filled ? Qt::white : ink, 18),
                                   QString::fromLatin1(p.label), content);
    button->setObjectName(QStringLiteral("comic-placeholder-") + QString::fromLatin1(p.label));
    if (p.filled) button->setProperty("actionKind", QStringLiteral("primary"));
    // The kind is copied, since the placeholders array ends with the constructor.
    connect(button, &QPushButton::clicked, this, [this, type = p.type] {
      if (m_callbacks.insert) m_callbacks.insert(type, std::nullopt, std::nullopt);
    });
    layout->addWidget(button);
  }
  layout->addStretch(1);
  setWidget(content);
}

// Matches the object name given in the constructor letter for letter; null for any other label.
QPushButton* LetteringTools::placeholderButton(const QString& label) const {
  return findChild<QPushButton*>(QStringLiteral("comic-placeholder-") + label);
}

}  // namespace qv

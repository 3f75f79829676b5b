/*
 * Shows a panel's style and rotation in controls and turns an edit into a changed copy of the
 * panel. setPanel builds the controls for a new panel id and only refreshes them for the same one.
 * Colours and the clip switch go through commit, which asks for a checkpoint, hands over the panel
 * with live and then reports the change; a slider spreads the same three steps over its drag
 * signals. m_panel is the base of the next edit, so live replaces it before the studio hears of
 * the new panel.
 */
#include "studio/comic_book/canvas/comic_panel_inspector.h"

#include "studio/comic_book/canvas/comic_inspector_controls.h"
#include "studio/theme/material_icons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

ComicPanelInspector::ComicPanelInspector(ComicPanelInspectorCallbacks callbacks, QWidget* parent)
    : QScrollArea(parent), m_callbacks(std::move(callbacks)) {
  setObjectName(QStringLiteral("comic-panel-inspector"));
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
}

QString ComicPanelInspector::headingText() const { return m_heading ? m_heading->text() : QString(); }

ComicColorField* ComicPanelInspector::colorField(const QString& label) const {
  return qobject_cast<ComicColorField*>(m_controls.value(label));
}

ComicLabeledSlider* ComicPanelInspector::slider(const QString& label) const {
  return qobject_cast<ComicLabeledSlider*>(m_controls.value(label));
}

void ComicPanelInspector::setPanel(const ComicPanelData& panel) {
  // Compared before m_panel is replaced. The same id keeps the widgets, and with them a drag in
  // progress or a half-typed colour.
  const bool same = m_built && panel.id == m_panel.id;
  m_panel = panel;
  if (same) {
    refresh();
  } else {
    build();
  }
}

// Starts from m_panel as it is at the call, so the handlers connected in build still work on the
// latest edit.
ComicPanelData ComicPanelInspector::withStyle(const ComicPanelStyle::Changes& changes) const {
  return m_panel.copyWith({.style = m_panel.style.copyWith(changes)});
}

void ComicPanelInspector::live(const ComicPanelData& panel) {
  // The next step starts from this one even before the studio hands the panel back.
  m_panel = panel;
  if (m_callbacks.panelDataChanged) m_callbacks.panelDataChanged(panel);
}

// The checkpoint comes first, while the panel still has its old state; after live it would already
// hold the edit.
void ComicPanelInspector::commit(const ComicPanelData& panel) {
  if (m_callbacks.checkpoint) m_callbacks.checkpoint();
  live(panel);
  if (m_callbacks.changed) m_callbacks.changed();
}

void ComicPanelInspector::build() {
  m_built = true;
  m_controls.clear();
  const QString id = m_panel.id;
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(0);

  auto* top = new QHBoxLayout;
  m_heading = new QLabel(content);
  m_heading->setProperty("textRole", QStringLiteral("titleMedium"));
  top->addWidget(m_heading, 1);
  auto* remove = new QToolButton(content);
  remove->setIcon(materialIcon(QStringLiteral("delete"), QColor::fromRgb(0x9D4E45), 20));
  remove->setToolTip(QStringLiteral("Delete panel"));
  remove->setAccessibleName(QStringLiteral("Delete panel"));
  remove->setAutoRaise(true);
  connect(remove, &QToolButton::clicked, this, [this] {
    if (m_callbacks.remove) m_callbacks.remove();
  });
  top->addWidget(remove);
  layout->addLayout(top);
  layout->addSpacing(8);

  // The text is set here and not in refresh, so a colour being typed survives the panel coming
  // back. With explainsRefusal off, a wrong text is ignored without a message.
  auto* border = new ComicColorField(QStringLiteral("Border color"), QStringLiteral("comic-panel-border-color-") + id,
                                     m_panel.style.borderColor, {.allowsEmpty = false, .explainsRefusal = false, .placeholder = QString()},
                                     content);
  connect(border, &ComicColorField::submitted, this,
          [this](const QString& colour) { commit(withStyle({.borderColor = colour})); });
  layout->addWidget(border);
  layout->addSpacing(12);
  m_controls.insert(QStringLiteral("Border color"), border);

  auto* background = new ComicColorField(
      QStringLiteral("Background color"), QStringLiteral("comic-panel-background-color-") + id,
      m_panel.style.backgroundColor.value_or(QString()),
      {.allowsEmpty = true, .explainsRefusal = false, .placeholder = QStringLiteral("Transparent")}, content);
  // Empty text removes the background through a flag, so no empty string is stored as a colour.
  connect(background, &ComicColorField::submitted, this, [this](const QString& colour) {
    commit(colour.isEmpty() ? withStyle({.clearBackgroundColor = true}) : withStyle({.backgroundColor = colour}));
  });
  layout->addWidget(background);
  layout->addSpacing(8);
  m_controls.insert(QStringLiteral("Background color"), background);

  m_clip = new QCheckBox(QStringLiteral("Clip artwork to panel"), content);
  m_clip->setObjectName(QStringLiteral("comic-panel-clip-") + id);
  connect(m_clip, &QCheckBox::toggled, this, [this](bool on) { commit(withStyle({.clipContent = on})); });
  layout->addWidget(m_clip);

  // `change` is moved into the connection because it must outlive build; it runs at the move, not
  // here. A drag through 0.5, 1.0 and 1.5 makes one checkpoint, three calls of live and one
  // changed.
  const auto addSlider = [&](const QString& label, const QString& key, double min, double max, int divisions,
                             std::function<ComicPanelData(double)> change) {
    auto* s = new ComicLabeledSlider(label, min, max, divisions, 1, content);
    s->setObjectName(key + id);
    connect(s, &ComicLabeledSlider::dragStarted, this, [this] {
      if (m_callbacks.checkpoint) m_callbacks.checkpoint();
    });
    connect(s, &ComicLabeledSlider::moved, this, [this, change = std::move(change)](double v) { live(change(v)); });
    connect(s, &ComicLabeledSlider::dragEnded, this, [this] {
      if (m_callbacks.changed) m_callbacks.changed();
    });
    layout->addSpacing(8);
    layout->addWidget(s);
    m_controls.insert(label, s);
  };
  // 24 steps over 12 make 0.5 each; gutter and corners go in whole units, the rotation in 30 / 60
  // = 0.5 degrees.
  addSlider(QStringLiteral("Border width"), QStringLiteral("comic-panel-border-width-"), 0, 12, 24,
            [this](double v) { return withStyle({.borderWidth = v}); });
  addSlider(QStringLiteral("Gutter"), QStringLiteral("comic-panel-gutter-"), 0, 36, 36,
            [this](double v) { return withStyle({.gutter = v}); });
  addSlider(QStringLiteral("Corner radius"), QStringLiteral("comic-panel-corners-"), 0, 48, 48,
            [this](double v) { return withStyle({.cornerRadius = v}); });
  addSlider(QStringLiteral("Rotation"), QStringLiteral("comic-panel-rotation-"), -15, 15, 60,
            [this](double v) { return m_panel.copyWith({.rotationDegrees = v}); });
  layout->addStretch(1);

  // Taken out by hand because setWidget would delete the old content at once, even while one of
  // its controls is still handling a signal.
  QWidget* old = takeWidget();
  setWidget(content);
  if (old) old->deleteLater();
  refresh();
}

void ComicPanelInspector::refresh() {
  m_heading->setText(QStringLiteral("Panel %1").arg(m_panel.sortOrder + 1));
  {
    // setChecked emits toggled, which would run commit and leave a checkpoint for a change nobody
    // made. The sliders below block their own signals.
    const QSignalBlocker quiet(m_clip);
    m_clip->setChecked(m_panel.style.clipContent);
  }
  slider(QStringLiteral("Border width"))->setValue(m_panel.style.borderWidth);
  slider(QStringLiteral("Gutter"))->setValue(m_panel.style.gutter);
  slider(QStringLiteral("Corner radius"))->setValue(m_panel.style.cornerRadius);
  slider(QStringLiteral("Rotation"))->setValue(m_panel.rotationDegrees);
}

}  // namespace qv

/*
 * Builds the scene inspector's widget tree from one plot scene, for both the light side panel and
 * the dark canvas card. A single builder serves both: a small look value carries the accent and a
 * dark flag, and that flag also decides which sections, sizes and texts appear. Showing a scene
 * constructs a fresh tree and swaps it into the scroll area, so no widget here is updated in
 * place. User actions leave through callbacks copied into the buttons and the status dropdown. The
 * card must also recompute its height after each swap, because its height follows its content.
 */
#include "studio/planning/plotting/plot_scene_inspector.h"

#include "studio/planning/plotting/plot_status_widgets.h"
#include "studio/planning/plotting/plot_structure.h"
#include "studio/theme/material_icons.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv::plotting {

namespace {

// Used as the text and icon colour of the unfilled delete button in both looks.
const QColor kInspectorDanger(0xFF8A4A4A);
constexpr int kPanelWidth = 380;
// Besides fixing the card's width, this feeds the widths at which the card's summary and goal rows
// are cut, so changing it moves those cuts too.
constexpr int kCardWidth = 306;
constexpr int kCardMaxHeight = 460;
// Outer margin of the content on all four sides. The text widths worked out for the card subtract
// it twice, once for the left side and once for the right.
constexpr int kPad = 16;

// Colours plus the switch between the two looks. Code that tests dark is also asking whether it is
// building the card or the panel, so the flag governs layout and not just colour.
struct Look {
  bool dark;
  QColor accent;
  // The side panel follows the window's palette (light or dark theme); the canvas card is always dark.
  QColor text() const { return dark ? QColor(Qt::white) : QGuiApplication::palette().color(QPalette::WindowText); }
  // The text colour at 55 percent opacity, so it stays readable on either background without a
  // second colour per theme.
  QColor soft() const {
    QColor c = text();
    c.setAlphaF(0.55f);
    return c;
  }
};

// The first `lines` lines of `text` wrapped at `width`, the last one cut with an ellipsis.
QString firstLines(const QString& text, const QFont& font, double width, int lines) {
  // Lays the text out without drawing it, only to learn where the lines break. The width and font
  // must match those of the label that shows the result, or the label will wrap at other places
  // and may need more lines.
  QTextLayout layout(text, font);
  layout.beginLayout();
  QStringList kept;
  int end = 0;
  for (int i = 0; i < lines; ++i) {
    QTextLine line = layout.createLine();
    // The layout hands out an invalid line once the text is used up, which ends the loop early for
    // short texts.
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // Index just past the last character laid out so far; comparing it with the text size tells
    // whether anything was left over.
    end = line.textStart() + line.textLength();
    kept << text.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  // Everything fitted, or no line was laid out, so the text goes back unchanged and without an
  // ellipsis.
  if (end >= text.size() || kept.isEmpty()) return text;
  // The last line is rebuilt from its own start to the end of the whole text, so the elider sees
  // that there is more and adds the dots. With 100 characters and two lines of 40 and 38, end is
  // 78, the last line starts at 78 - 38 = 40, and characters 40 to 99 are elided to one line.
  kept.last() = QFontMetricsF(font).elidedText(text.mid(end - kept.last().size()), Qt::ElideRight, width);
  // Joined with nothing between, since each kept piece still holds the space it was broken at; the
  // label wraps the result again.
  return kept.join(QString());
}

// The colour goes in through the palette and not a style sheet, so callers such as the beat tag
// can add their own style sheet for the background and keep this text colour. The label has no
// parent until a layout takes it.
QLabel* inspectorLabel(const QString& text, const QColor& color, int px, bool bold = false, bool italic = false) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);  // titles and names are the author's text, never markup
  label->setText(text);
  QFont f = label->font();
  f.setPixelSize(px);
  f.setBold(bold);
  f.setItalic(italic);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
  return label;
}

// Letter spacing has no parameter in the shared label helper, so the font is read back, changed
// and set again, which keeps the size and weight already chosen.
QLabel* fieldLabel(const QString& text, const Look& look) {
  QLabel* label = inspectorLabel(text.toUpper(), look.soft(), 10, true);
  QFont f = label->font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  label->setFont(f);
  return label;
}

// Stacks a caption over any widget. Adding the child to the layout makes the box its parent, so a
// child can be placed in one field only.
QWidget* field(const QString& label, QWidget* child, const Look& look) {
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  v->addWidget(fieldLabel(label, look));
  v->addWidget(child);
  return box;
}

QLabel* faint(const QString& text, const Look& look) { return inspectorLabel(text, look.soft(), 13, false, true); }

// The name does double duty as object name and as the selector in the style sheet, so it has to be
// a plain identifier. The text label inside gets the same name with Text appended.
QWidget* valueChip(const QString& iconName, const QString& text, const Look& look, const QString& name) {
  auto* chip = new QFrame;
  chip->setObjectName(name);
  QColor tint = look.text();
  tint.setAlphaF(0.08f);
  // Selecting by object name keeps the tint off the icon and text labels inside, which are frames
  // too and would otherwise be painted a second time. HexArgb is needed because the plain colour
  // name drops the alpha.
  chip->setStyleSheet(QStringLiteral("QFrame#%1{background:%2;border-radius:6px;}").arg(name, tint.name(QColor::HexArgb)));
  auto* h = new QHBoxLayout(chip);
  h->setContentsMargins(8, 5, 8, 5);
  h->setSpacing(6);
  auto* icon = new QLabel;
  icon->setPixmap(materialIconPixmap(iconName, look.soft(), 14));
  h->addWidget(icon);
  QLabel* value = inspectorLabel(text, look.text(), 13);
  value->setObjectName(name + QStringLiteral("Text"));
  value->setMinimumWidth(0);
  // With an ignored width hint a long name cannot push the chip, and with it the whole column,
  // wider than the inspector; the text is clipped instead and the tooltip carries it in full.
  value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  h->addWidget(value, 1);
  value->setToolTip(text);
  return chip;
}

QWidget* beatTag(const QString& text, const QColor& accent) {
  auto* chip = inspectorLabel(text, accent, 11, true);
  chip->setObjectName(QStringLiteral("inspectorBeatTag"));
  QColor fill = accent;
  fill.setAlphaF(0.12f);
  chip->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:4px;padding:2px 8px;}")
                          .arg(fill.name(QColor::HexArgb)));
  // Maximum stops the tag from growing beyond its text, so the coloured fill hugs the words
  // instead of spanning the row.
  chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return chip;
}

// Both halves have the same stretch, so they share the row evenly. A null right side is allowed
// and leaves the whole row to the left one, as happens on the card when the scene has no beat.
QWidget* pair(QWidget* left, QWidget* right) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  h->addWidget(left, 1);
  if (right) h->addWidget(right, 1);
  return row;
}

// The goal, conflict and outcome box. The panel shows all three rows ("Add…" for a missing one); the
// card only the rows that hold text, each at most two lines.
QWidget* gmcSection(const PlotScene& scene, const Look& look, double cardWidth) {
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("inspectorGmc"));
  QColor fill = look.accent;
  fill.setAlphaF(look.dark ? 0.12f : 0.07f);
  box->setStyleSheet(QStringLiteral("QFrame#inspectorGmc{background:%1;border-radius:8px;}").arg(fill.name(QColor::HexArgb)));
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(12, 10, 12, 10);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  grid->setColumnMinimumWidth(1, 60);
  grid->setColumnStretch(2, 1);
  // The rows refer to the scene's own optionals instead of copying them, which holds because the
  // table is used only within this call.
  const struct {
    const char* icon;
    const char* label;
    const std::optional<QString>& value;
  } rows[] = {{"flag", "GOAL", scene.goal}, {"bolt", "CONFLICT", scene.conflict}, {"flag_circle", "OUTCOME", scene.outcome}};
  // Counts the rows really placed, not the ones looked at, so a skipped row leaves no gap in the
  // grid.
  int r = 0;
  for (const auto& row : rows) {
    if (look.dark && (!row.value || row.value->isEmpty())) continue;
    auto* icon = new QLabel;
    icon->setPixmap(materialIconPixmap(QString::fromLatin1(row.icon), look.accent, 14));
    grid->addWidget(icon, r, 0, Qt::AlignTop);
    QLabel* label = inspectorLabel(QString::fromLatin1(row.label), look.soft(), 10, true);
    label->setFixedWidth(60);
    grid->addWidget(label, r, 1, Qt::AlignTop);
    QLabel* value = nullptr;
    if (!row.value) {
      value = faint(QStringLiteral("Add…"), look);
    } else if (look.dark) {
      value = inspectorLabel(QString(), look.text(), 13);
      // The width left for text is the card less everything beside it: 306 - 32 for the content
      // margins - 24 for the box margins - 14 for the icon - 60 for the label column - 16 for two
      // gaps of 8 = 160. A change to any of those sizes above has to be carried into this sum.
      value->setText(firstLines(*row.value, value->font(), cardWidth - 2 * kPad - 24 - 14 - 60 - 16, 2));
    } else {
      value = inspectorLabel(*row.value, look.text(), 13);
    }
    value->setWordWrap(true);
    value->setObjectName(QStringLiteral("inspector") + QString::fromLatin1(row.label));
    grid->addWidget(value, r, 2);
    ++r;
  }
  return box;
}

QPushButton* actionButton(const QString& text, const QString& iconName, const QColor& color, bool filled,
                          std::function<void()> onClick) {
  auto* button = new QPushButton(text);
  button->setCursor(Qt::PointingHandCursor);
  const QColor fg = filled ? QColor(Qt::white) : color;
  button->setIcon(materialIcon(iconName, fg, 16));
  if (filled) {
    button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;"
                                         "padding:9px 14px;font-weight:600;}")
                              .arg(color.name()));
  } else {
    button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;color:%1;border:none;border-radius:8px;"
                                         "padding:9px 14px;font-weight:600;}")
                              .arg(color.name()));
  }
  // The button is the context object as well as the sender, so the connection and the callback it
  // holds end with the button. An empty callback makes the click do nothing.
  QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] {
    if (onClick) onClick();
  });
  return button;
}

// A plain frame one pixel high whose background colour is the line itself.
QFrame* divider(const Look& look) {
  auto* line = new QFrame;
  line->setFixedHeight(1);
  QColor c = look.text();
  c.setAlphaF(0.12f);
  line->setStyleSheet(QStringLiteral("background:%1;").arg(c.name(QColor::HexArgb)));
  return line;
}

// The content of both looks, top to bottom, as the difference between them asks.
QWidget* buildContent(const Theme& theme, const PlotScene& scene, const Look& look, const SceneInspectorActions& actions) {
  // Created without a parent; the caller hands it to the scroll area, which then owns it together
  // with everything below.
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("inspectorContent"));
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(kPad, kPad, kPad, kPad);
  v->setSpacing(look.dark ? 12 : 18);

  auto* header = new QHBoxLayout;
  QLabel* badge = inspectorLabel(QStringLiteral("SCENE ") + QString::number(scene.sceneNumber), look.accent, 11, true);
  badge->setObjectName(QStringLiteral("inspectorBadge"));
  header->addWidget(badge);
  header->addStretch(1);
  auto* close = new QToolButton;
  close->setObjectName(QStringLiteral("inspectorClose"));
  close->setIcon(materialIcon(QStringLiteral("close"), look.soft(), look.dark ? 16 : 20));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  if (!look.dark) close->setToolTip(QStringLiteral("Close inspector"));
  // Captures a copy of the callback, since the actions passed in by reference may be gone by the
  // time someone clicks.
  QObject::connect(close, &QToolButton::clicked, close, [f = actions.close] {
    if (f) f();
  });
  header->addWidget(close);
  v->addLayout(header);

  QLabel* title = inspectorLabel(scene.title, look.text(), look.dark ? 17 : 22, true);
  title->setObjectName(QStringLiteral("inspectorTitle"));
  title->setWordWrap(true);
  v->addWidget(title);

  const double cardWidth = kCardWidth;
  // Made before the branches because both looks place it, each in its own row; every path must put
  // it in a layout exactly once.
  auto* status = new StatusDropdown(theme, scene.status, actions.statusChanged,
                                    look.dark ? StatusDropdown::Look::dark : StatusDropdown::Look::light);
  status->setObjectName(QStringLiteral("inspectorStatus"));

  // The panel shows every field with a placeholder where a value is missing, so the author sees
  // what can be filled in. The card below leaves missing parts out to stay short.
  if (!look.dark) {
    QLabel* summary = scene.summary && !scene.summary->isEmpty() ? inspectorLabel(*scene.summary, look.text(), 14)
                                                                 : faint(QStringLiteral("Add a summary…"), look);
    summary->setObjectName(QStringLiteral("inspectorSummary"));
    summary->setWordWrap(true);
    v->addWidget(field(QStringLiteral("Summary"), summary, look));
    v->addWidget(pair(field(QStringLiteral("POV"),
                            valueChip(QStringLiteral("person"), scene.povCharacter.value_or(QStringLiteral("Unset")), look,
                                      QStringLiteral("inspectorPov")),
                            look),
                      field(QStringLiteral("Location"),
                            valueChip(QStringLiteral("place"), scene.location.value_or(QStringLiteral("Unset")), look,
                                      QStringLiteral("inspectorLocation")),
                            look)));
    v->addWidget(pair(field(QStringLiteral("Status"), status, look),
                      field(QStringLiteral("Scene Type"),
                            valueChip(QStringLiteral("theater_comedy"), scene.sceneType.value_or(QStringLiteral("Unset")),
                                      look, QStringLiteral("inspectorSceneType")),
                            look)));
    // Both possible widgets go through the same row. The trailing stretch there keeps the tag at
    // the left at its natural width.
    QWidget* beat = scene.beatTag ? beatTag(*scene.beatTag, look.accent) : faint(QStringLiteral("No beat assigned"), look);
    if (!scene.beatTag) beat->setObjectName(QStringLiteral("inspectorNoBeat"));
    auto* beatRow = new QWidget;
    auto* beatLayout = new QHBoxLayout(beatRow);
    beatLayout->setContentsMargins(0, 0, 0, 0);
    beatLayout->addWidget(beat);
    beatLayout->addStretch(1);
    v->addWidget(field(QStringLiteral("Beat"), beatRow, look));
    v->addWidget(gmcSection(scene, look, cardWidth));
  } else {
    QWidget* beat = nullptr;
    if (scene.beatTag) {
      auto* beatRow = new QWidget;
      auto* beatLayout = new QHBoxLayout(beatRow);
      beatLayout->setContentsMargins(0, 0, 0, 0);
      beatLayout->addWidget(beatTag(*scene.beatTag, look.accent));
      beatLayout->addStretch(1);
      beat = field(QStringLiteral("Beat"), beatRow, look);
    }
    // Beat may still be null here, in which case the status takes the full row.
    v->addWidget(pair(field(QStringLiteral("Status"), status, look), beat));
    if (scene.summary && !scene.summary->isEmpty()) {
      QLabel* summary = inspectorLabel(QString(), look.text(), 13);
      // The content is 306 - 32 = 274 wide; cutting at 270 leaves four pixels of slack, so the
      // label does not wrap sooner than the measurement did and spill into a fifth line.
      summary->setText(firstLines(*scene.summary, summary->font(), cardWidth - 2 * kPad - 4, 4));
      summary->setObjectName(QStringLiteral("inspectorSummary"));
      summary->setWordWrap(true);
      v->addWidget(field(QStringLiteral("Summary"), summary, look));
    }
    // One of the two is enough to show the pair, with a dash standing in for the other.
    if (scene.povCharacter || scene.location) {
      const QString dash = QStringLiteral("—");
      v->addWidget(pair(field(QStringLiteral("POV"),
                              valueChip(QStringLiteral("person"), scene.povCharacter.value_or(dash), look,
                                        QStringLiteral("inspectorPov")),
                              look),
                        field(QStringLiteral("Location"),
                              valueChip(QStringLiteral("place"), scene.location.value_or(dash), look,
                                        QStringLiteral("inspectorLocation")),
                              look)));
    }
    if (scene.goal || scene.conflict || scene.outcome) v->addWidget(gmcSection(scene, look, cardWidth));
  }

  if (scene.targetWordCount) {
    QLabel* target = inspectorLabel(fmt(*scene.targetWordCount) + QStringLiteral(" words"), look.text(), look.dark ? 15 : 20, true);
    target->setObjectName(QStringLiteral("inspectorTarget"));
    v->addWidget(field(QStringLiteral("Word target"), target, look));
  }
  if (!look.dark && scene.linkedSceneId) {
    auto* linked = valueChip(QStringLiteral("link"), QStringLiteral("Linked to a manuscript scene"), look,
                             QStringLiteral("inspectorLinked"));
    v->addWidget(linked);
  }
  v->addWidget(divider(look));
  if (!look.dark) {
    QPushButton* edit = actionButton(QStringLiteral("Edit scene"), QStringLiteral("edit_note"), look.accent, true, actions.edit);
    edit->setObjectName(QStringLiteral("inspectorEdit"));
    v->addWidget(edit);
    QPushButton* remove = actionButton(QStringLiteral("Delete scene"), QStringLiteral("delete"), kInspectorDanger, false, actions.remove);
    remove->setObjectName(QStringLiteral("inspectorDelete"));
    v->addWidget(remove);
  } else {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    QPushButton* edit = actionButton(QStringLiteral("Edit scene"), QStringLiteral("edit_note"), look.accent, true, actions.edit);
    edit->setObjectName(QStringLiteral("inspectorEdit"));
    row->addWidget(edit, 1);
    QPushButton* remove = actionButton(QStringLiteral("Delete"), QStringLiteral("delete"), kInspectorDanger, false, actions.remove);
    remove->setObjectName(QStringLiteral("inspectorDelete"));
    row->addWidget(remove);
    v->addLayout(row);
  }
  // The scroll area stretches the panel's content to its full height, and this takes up the
  // surplus so the rows stay together at the top. The card is sized to its content and needs none.
  if (!look.dark) v->addStretch(1);
  return content;
}

QScrollArea* makeScroll(QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  // Makes the content follow the viewport's width, which the wrapped labels depend on, as there is
  // no horizontal scroll bar to reach anything wider.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;}"
                                       "QScrollBar:vertical{background:transparent;width:6px;margin:4px 1px;}"
                                       "QScrollBar::handle:vertical{background:rgba(128,128,128,110);border-radius:3px;}"
                                       "QScrollBar::add-line,QScrollBar::sub-line{height:0;}"));
  scroll->viewport()->setAutoFillBackground(false);
  return scroll;
}

// Replaces the scroll area's content. The old one may hold the control whose signal led here, so it
// goes when the event loop next turns.
void replaceContent(QScrollArea* scroll, QWidget* content) {
  // Taking the old widget out first matters: setWidget would delete the one it still holds at
  // once, in the middle of that widget's own signal. Once taken, it no longer belongs to the
  // scroll area, hence the explicit deleteLater.
  if (QWidget* old = scroll->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  scroll->setWidget(content);
  content->setAutoFillBackground(false);  // setWidget turns it on; the card's own background shows
}

}  // namespace

SceneInspectorPanel::SceneInspectorPanel(std::shared_ptr<state::Ref> ref, PlotViewHandlers handlers,
                                         std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_handlers(std::move(handlers)), m_onClose(std::move(onClose)) {
  setObjectName(QStringLiteral("sceneInspectorPanel"));
  setFixedWidth(kPanelWidth);
  // The scroll area is transparent, so the panel itself has to paint the window colour behind it.
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_scroll = makeScroll(this);
  layout->addWidget(m_scroll);
  // Stays hidden until a scene is shown.
  hide();
}

void SceneInspectorPanel::showScene(const std::optional<PlotScene>& scene) {
  m_scene = scene;
  if (!scene) {
    // Clears the content as well as hiding, with the same deferred deletion as a replacement.
    if (QWidget* old = m_scroll->takeWidget()) {
      old->hide();
      old->deleteLater();
    }
    hide();
    return;
  }
  // Each action captures its own copy, so a handler gets the scene these widgets were built from,
  // even if the caller's object has changed since.
  const PlotScene s = *scene;
  SceneInspectorActions actions;
  actions.close = [this] {
    if (m_onClose) m_onClose();
  };
  actions.statusChanged = [this, s](const QString& status) {
    if (m_handlers.updateSceneStatus) m_handlers.updateSceneStatus(s, status);
  };
  actions.edit = [this, s] {
    if (m_handlers.editScene) m_handlers.editScene(s);
  };
  actions.remove = [this, s] {
    if (m_handlers.deleteScene) m_handlers.deleteScene(s);
  };
  replaceContent(m_scroll, buildContent(themeOf(m_ref), s, Look{false, themeOf(m_ref).accent}, actions));
  show();
}

CanvasSceneOverlay::CanvasSceneOverlay(std::shared_ptr<state::Ref> ref, SceneInspectorActions actions, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_actions(std::move(actions)), m_maxHeight(kCardMaxHeight) {
  setObjectName(QStringLiteral("canvasSceneOverlay"));
  // A QWidget subclass does not paint a style sheet background by itself; without this attribute
  // the card would have neither fill nor border.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QWidget#canvasSceneOverlay{background:rgba(18,22,32,235);border:1px solid "
                               "rgba(255,255,255,30);border-radius:14px;}"));
  setFixedWidth(kCardWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_scroll = makeScroll(this);
  layout->addWidget(m_scroll);
}

void CanvasSceneOverlay::showScene(const PlotScene& scene) {
  m_scene = scene;
  replaceContent(m_scroll, buildContent(themeOf(m_ref), scene, Look{true, themeOf(m_ref).accent}, m_actions));
  // Has to come after the swap, because it measures whatever widget the scroll area holds now.
  fit();
}

void CanvasSceneOverlay::setMaxHeight(int height) {
  // Clamped between 0 and 460: a request of 600 gives 460, and a negative one gives 0.
  m_maxHeight = std::max(0, std::min(kCardMaxHeight, height));
  fit();
}

void CanvasSceneOverlay::fit() {
  QWidget* content = m_scroll->widget();
  int wanted = 0;
  if (content) {
    // Wrapped labels make the height depend on the width, so it is asked for at the card's fixed
    // width; the plain size hint may assume another width.
    wanted = content->hasHeightForWidth() ? content->heightForWidth(kCardWidth) : content->sizeHint().height();
  }
  // Content needing 300 gets a card of 300, while 520 under the full limit gives 460 and scrolls.
  // Without content the height is 0.
  setFixedHeight(std::min(wanted, m_maxHeight));
}

}  // namespace qv::plotting

/*
 * Lets the user choose a color palette, an accent color and a display scale. A tap or click starts
 * a user action that passes the choice to the matching notifier. The palette and accent marks do
 * not move by themselves: they change when setSelected or setCurrent is called with the new value,
 * while a scale segment is checked by the click itself. Palette cards and accent swatches are
 * thrown away and remade on each change, so no pointer to one should be kept across an update. The
 * palette picker also rebuilds when its provider watcher calls back.
 */
#include "studio/components/settings/appearance_pickers.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/flow_layout.h"
#include "studio/components/settings/color_picker.h"
#include "studio/components/settings/color_scheme_editor.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_colors.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QConicalGradient>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

const QColor kSelectionBlue = QColor::fromRgba(0xFF6366F1u);

// A card that can be tapped with the pointer or the keyboard and paints its own outline.
class TapCard : public QWidget {
 public:
  // The fixed width is the same kCardWidth that ThemePicker::rebuild uses to shorten palette
  // names, so the two must stay in step.
  TapCard(QColor fill, QColor outline, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), m_fill(fill), m_outline(outline), m_onTap(std::move(onTap)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(ThemePicker::kCardWidth, 64);
  }
  void setSelected(bool selected) {
    m_selected = selected;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double width = m_selected ? 2.5 : 1.0;
    p.setPen(QPen(m_selected ? kSelectionBlue : m_outline, width));
    p.setBrush(m_fill);
    // A pen is drawn centred on its path, so the rectangle is inset by half the pen width to keep
    // the outline inside the widget: 1.25 for the selected 2.5 pen, 0.5 for the plain one.
    p.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 10, 10);
    if (hasFocus()) {
      p.setPen(QPen(QuorvantaColors::info, 1.5, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
    }
  }
  // The tap fires on release and only with the pointer still over the card, so dragging off before
  // letting go cancels it.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
  }
  // Keys other than Return, Enter and Space go to the base class, which ignores them so that they
  // can reach the parent.
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && m_onTap)
      m_onTap();
    else
      QWidget::keyPressEvent(e);
  }

 private:
  QColor m_fill;
  QColor m_outline;
  std::function<void()> m_onTap;
  bool m_selected = false;
};

// HexArgb writes the alpha first, the order Qt style sheets read for eight digits: 0xFF6366F1
// becomes "#ff6366f1".
QWidget* swatch(Argb color, QWidget* parent) {
  auto* s = new QWidget(parent);
  s->setFixedSize(16, 16);
  s->setAttribute(Qt::WA_StyledBackground, true);
  s->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(QColor::fromRgba(color).name(QColor::HexArgb)));
  return s;
}

// The parameters are taken by value because they must live in the coroutine's frame while the
// dialog is open. The anchor is needed only to open the dialog; after the answer just ref and the
// scheme's id are used, so the picker may have been rebuilt or destroyed by then.
QCoro::Task<void> deleteSchemeAfterAsking(QPointer<QWidget> anchor, state::SharedRef ref, CustomColorScheme scheme) {
  if (!anchor) co_return;
  const bool yes = co_await ConfirmDeleteDialog::run(anchor, QStringLiteral("Delete color scheme?"),
                                                    QLatin1Char('"') + scheme.name + QStringLiteral("\" will be permanently removed."),
                                                    QStringLiteral("Delete"));
  if (!yes) co_return;
  co_await ref->notifier(customColorSchemesProvider).deleteScheme(scheme.id);
}

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep
// references into it. Colors are 0xAARRGGBB, and AccentColorPicker matches them by exact equality,
// alpha included.
const std::vector<AccentColorOption>& accentColorOptions() {
  static const std::vector<AccentColorOption> options = {
      {QStringLiteral("Indigo"), 0xFF6366F1}, {QStringLiteral("Copper"), 0xFFE09673},
      {QStringLiteral("Pink"), 0xFFE06090},   {QStringLiteral("Gold"), 0xFFD4A832},
      {QStringLiteral("Forest"), 0xFF72A481}, {QStringLiteral("Teal"), 0xFF62A5A3},
      {QStringLiteral("Slate Blue"), 0xFF7297CD}, {QStringLiteral("Plum"), 0xFFA377B4},
      {QStringLiteral("Steel"), 0xFF88A5B3},  {QStringLiteral("Silver"), 0xFFADB5BD},
  };
  return options;
}

// --- palette picker ---

ThemePicker::ThemePicker(state::SharedRef ref, QuorvantaPalette selected, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_selected(std::move(selected)) {
  setObjectName(QStringLiteral("themePicker"));
  m_flow = new FlowLayout(this, 12);
  m_flow->setContentsMargins(0, 0, 0, 0);
  // rebuild() fills m_flow and reads the schemes through m_watcher, so both have to exist before
  // its first run.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { rebuild(); });
  rebuild();
}

ThemePicker::~ThemePicker() = default;

void ThemePicker::setSelected(QuorvantaPalette selected) {
  // The id alone is not enough to skip the work: a custom scheme that was edited keeps its id but
  // no longer compares equal.
  if (selected.id == m_selected.id && selected == m_selected) return;
  m_selected = std::move(selected);
  rebuild();
}

// Walks the layout rather than the child widgets, because cards replaced by rebuild() stay
// children until their deferred deletion runs. The "Create custom" card is included, as the last
// one.
std::vector<QWidget*> ThemePicker::cards() const {
  std::vector<QWidget*> out;
  for (int i = 0; i < m_flow->count(); ++i)
    if (QWidget* w = m_flow->itemAt(i)->widget()) out.push_back(w);
  return out;
}

// Empties the flow and fills it again: the built-in palettes, then the custom schemes, then the
// card that creates a new one.
void ThemePicker::rebuild() {
  while (QLayoutItem* item = m_flow->takeAt(0)) {
    // Deletion is deferred because a rebuild could come while a card's own tap handler is still
    // running. The layout item does not own its widget, so the two are released separately.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const std::vector<CustomColorScheme>& schemes = m_watcher->watch(customColorSchemesProvider);
  // A null scheme means a built-in palette; otherwise the card gets a menu for editing and
  // deleting that scheme. Selection is decided by id alone.
  auto addCard = [this](const QuorvantaPalette& palette, const CustomColorScheme* scheme) {
    const bool selected = palette.id == m_selected.id;
    auto ref = m_ref;
    // The tap handler holds the palette by value, since it runs long after this call and the
    // reference passed in need not live that long.
    auto* card = new TapCard(QColor::fromRgba(palette.surface2), QColor::fromRgba(palette.storm),
                             [ref, palette, self = QPointer<ThemePicker>(this)] {
                               startUserAction(self, QStringLiteral("choosing the color scheme"),
                                               ref->notifier(themePaletteProvider).setPalette(palette));
                             },
                             this);
    card->setObjectName(QStringLiteral("paletteCard"));
    // The dynamic properties expose the card's palette and selection from outside, as TapCard
    // itself is private to this file; setSelected is what changes the painting.
    card->setProperty("paletteId", palette.id);
    card->setProperty("selected", selected);
    card->setSelected(selected);
    card->setToolTip(palette.name);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 6, 8);
    column->setSpacing(8);
    auto* swatches = new QHBoxLayout;
    swatches->setSpacing(4);
    for (Argb c : {palette.midnight, palette.surface3, palette.storm, palette.mist}) swatches->addWidget(swatch(c, card));
    swatches->addStretch(1);
    column->addLayout(swatches);
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    auto* name = new QLabel(card);
    name->setObjectName(QStringLiteral("paletteName"));
    name->setTextFormat(Qt::PlainText);
    name->setMinimumWidth(10);
    name->setStyleSheet(QStringLiteral("color: #F7F7FC; font-weight: %1; background: transparent;").arg(selected ? 700 : 500));
    // The name is cut to fit beside the mark or the options button: the column's side margins of
    // 10 and 6 take 16 of the 48 pixels, leaving 32 for the rest of the line. The full name stays
    // in the tooltip.
    name->setText(name->fontMetrics().elidedText(palette.name, Qt::ElideRight, kCardWidth - 48));
    line->addWidget(name, 1);
    // A custom scheme shows its options button even when selected, and then has no check mark; its
    // selection shows in the outline and the bolder name.
    if (scheme) {
      auto* options = new QToolButton(card);
      options->setObjectName(QStringLiteral("schemeOptions"));
      options->setToolTip(QStringLiteral("Options"));
      options->setAccessibleName(QStringLiteral("Options"));
      options->setIcon(materialIcon(QStringLiteral("more_vert"), QuorvantaColors::mist, 18));
      options->setAutoRaise(true);
      options->setPopupMode(QToolButton::InstantPopup);
      auto* menu = new QMenu(options);
      // The menu is used later, when the watched list that scheme points into may have changed, so
      // its actions work on a copy.
      const CustomColorScheme copy = *scheme;
      QPointer<ThemePicker> self(this);
      menu->addAction(QStringLiteral("Edit"), this, [self, ref, copy] {
        if (self) startUserAction(self, QStringLiteral("editing the color scheme"), ColorSchemeEditor::show(self.data(), ref, copy));
      });
      menu->addAction(QStringLiteral("Delete"), this, [self, ref, copy] {
        if (self)
          startUserAction(self, QStringLiteral("deleting the color scheme"), deleteSchemeAfterAsking(self.data(), ref, copy));
      });
      options->setMenu(menu);
      line->addWidget(options);
    } else if (selected) {
      auto* check = new QLabel(card);
      check->setObjectName(QStringLiteral("selectedCheck"));
      check->setPixmap(materialIconPixmap(QStringLiteral("check_circle"), kSelectionBlue, 18));
      line->addWidget(check);
    }
    column->addLayout(line);
    m_flow->addWidget(card);
  };
  for (const QuorvantaPalette& p : QuorvantaPalette::builtIns()) addCard(p, nullptr);
  // The pointer to s is only followed during the call; addCard copies what it needs for later.
  for (const CustomColorScheme& s : schemes) addCard(paletteFromCustom(s), &s);

  auto ref = m_ref;
  QPointer<ThemePicker> self(this);
  // This card stands for no palette, so it is never marked as selected. Passing nullopt opens the
  // editor without an existing scheme.
  auto* create = new TapCard(QuorvantaColors::surface1, QuorvantaColors::storm,
                             [self, ref] {
                               if (self) startUserAction(self, QStringLiteral("creating a color scheme"),
                                                         ColorSchemeEditor::show(self.data(), ref, std::nullopt));
                             },
                             this);
  create->setObjectName(QStringLiteral("createCustomCard"));
  auto* column = new QVBoxLayout(create);
  column->setContentsMargins(8, 10, 8, 10);
  auto* plus = new QLabel(create);
  plus->setPixmap(materialIconPixmap(QStringLiteral("add"), QuorvantaColors::mist, 20));
  plus->setAlignment(Qt::AlignCenter);
  column->addWidget(plus);
  auto* text = new QLabel(QStringLiteral("Create custom"), create);
  text->setAlignment(Qt::AlignCenter);
  text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QuorvantaColors::mist.name()));
  column->addWidget(text);
  m_flow->addWidget(create);
}

// --- accent picker ---

namespace {

// A round button for one accent. Without a color of its own it is the custom choice: when marked
// it is filled with the current accent, otherwise it shows a color wheel and a picker icon.
class AccentSwatch : public QAbstractButton {
 public:
  static constexpr int kSize = 36;
  AccentSwatch(std::optional<Argb> color, bool marked, Argb current, QWidget* parent)
      : QAbstractButton(parent), m_color(color), m_marked(marked), m_current(current) {
    // The 8 extra pixels leave 4 on each side of the circle, exactly the room for the glow: the
    // 36-pixel circle spans 4 to 40, and widened by 4 it fills the 44-pixel widget.
    setFixedSize(kSize + 8, kSize + 8);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("marked", marked);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(4, 4, kSize, kSize);
    const bool wheel = !m_color && !m_marked;
    const QColor fill = QColor::fromRgba(m_color.value_or(m_current));
    if (m_marked) {
      QColor glow = fill;
      glow.setAlphaF(0.5f);
      p.setPen(Qt::NoPen);
      p.setBrush(glow);
      p.drawEllipse(circle.adjusted(-4, -4, 4, 4));
    }
    if (wheel) {
      // The gradient starts at the top of the circle and runs counter-clockwise. Red is both the
      // first and the last stop, so the wheel closes without a seam; the stops are a sixth of a
      // turn apart.
      QConicalGradient g(circle.center(), 90);
      const Argb stops[] = {0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF, 0xFFFF00FF, 0xFFFF0000};
      for (int i = 0; i < 7; ++i) g.setColorAt(i / 6.0, QColor::fromRgba(stops[i]));
      p.setBrush(g);
    } else {
      p.setBrush(fill);
    }
    p.setPen(m_marked ? QPen(QuorvantaColors::ink, 2.5) : Qt::NoPen);
    p.drawEllipse(circle);
    const QString icon = m_marked ? QStringLiteral("check") : (wheel ? QStringLiteral("colorize") : QString());
    if (!icon.isEmpty()) {
      const QPixmap pm = materialIconPixmap(icon, Qt::white, 18);
      // Subtracting 9, half of the 18-pixel icon, centres it on the circle.
      p.drawPixmap(QPointF(circle.center().x() - 9, circle.center().y() - 9), pm);
    }
    if (hasFocus()) {
      p.setPen(QPen(QuorvantaColors::info, 1.5, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
  }

 private:
  std::optional<Argb> m_color;
  bool m_marked;
  Argb m_current;
};

}  // namespace

AccentColorPicker::AccentColorPicker(state::SharedRef ref, Argb current, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_current(current) {
  setObjectName(QStringLiteral("accentColorPicker"));
  // Constructing the layout with this as parent installs it on the widget, which is why the rest
  // of the class reaches it through layout().
  new FlowLayout(this, 8);
  layout()->setContentsMargins(0, 0, 0, 0);
  // m_current already equals current here, but setCurrent still builds the swatches because
  // m_swatches is empty.
  setCurrent(current);
}

void AccentColorPicker::setCurrent(Argb current) {
  if (current == m_current && !m_swatches.empty()) return;  // keeps the keyboard focus where it is
  m_current = current;
  // The swatches are deleted later because one of them may be in the middle of emitting the click
  // that led here.
  for (QWidget* w : m_swatches) w->deleteLater();
  m_swatches.clear();
  while (QLayoutItem* item = layout()->takeAt(0)) delete item;
  // Tells whether a preset matches, which decides the custom swatch's look. With 0xFF62A5A3 the
  // Teal swatch is marked and the custom one shows the wheel; with 0xFF123456 no preset matches,
  // so the custom one is marked and filled with that color.
  bool anyPreset = false;
  for (const AccentColorOption& option : accentColorOptions()) {
    const bool selected = option.color == current;
    anyPreset = anyPreset || selected;
    auto* s = new AccentSwatch(option.color, selected, current, this);
    s->setObjectName(QStringLiteral("accentSwatch"));
    s->setToolTip(option.label);
    s->setAccessibleName(option.label);
    auto ref = m_ref;
    const Argb color = option.color;
    connect(s, &QAbstractButton::clicked, this, [this, ref, color] {
      startUserAction(this, QStringLiteral("choosing the accent color"), ref->notifier(accentColorProvider).setColor(color));
    });
    layout()->addWidget(s);
    m_swatches.push_back(s);
  }
  auto* custom = new AccentSwatch(std::nullopt, !anyPreset, current, this);
  custom->setObjectName(QStringLiteral("customAccentSwatch"));
  custom->setToolTip(QStringLiteral("Custom color"));
  custom->setAccessibleName(QStringLiteral("Custom color"));
  connect(custom, &QAbstractButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("choosing the accent color"), showCustomAccentDialog(this, m_ref, m_current));
  });
  layout()->addWidget(custom);
  m_swatches.push_back(custom);
}

// When the dialog gives back no color, the accent is left as it was.
QCoro::Task<void> showCustomAccentDialog(QWidget* anchor, state::SharedRef ref, Argb current) {
  const std::optional<Argb> picked = co_await pickColor(anchor, QStringLiteral("Custom accent color"), current, false, 360);
  if (picked) co_await ref->notifier(accentColorProvider).setColor(*picked);
}

// --- scale picker ---

UiScalePicker::UiScalePicker(state::SharedRef ref, UiScale current, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_group(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("uiScalePicker"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_group->setExclusive(true);
  for (UiScale s : {UiScale::smaller, UiScale::normal, UiScale::larger}) {
    auto* button = new QPushButton(uiScaleLabel(s), this);
    button->setObjectName(QStringLiteral("segment_") + uiScaleId(s));
    button->setProperty("segment", true);
    button->setCheckable(true);
    button->setChecked(s == current);
    // The enum value doubles as the button's id, which lets the click handler and setCurrent
    // convert between the two without a table. No scale may have the value -1, which tells Qt to
    // assign an id itself.
    m_group->addButton(button, int(s));
    row->addWidget(button);
  }
  row->addStretch(1);
  // idClicked comes from clicks and not from setChecked, so setCurrent can follow the stored scale
  // without starting another change.
  connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
    startUserAction(this, QStringLiteral("changing the display scale"),
                    m_ref->notifier(uiScaleProvider).setScale(UiScale(id)));
  });
}

void UiScalePicker::setCurrent(UiScale current) {
  // The exclusive group unchecks the previous segment. A scale that has no button leaves the
  // selection alone.
  if (QAbstractButton* b = m_group->button(int(current))) b->setChecked(true);
}

// Gives null for a scale that has no button.
QPushButton* UiScalePicker::segment(UiScale scale) const { return qobject_cast<QPushButton*>(m_group->button(int(scale))); }

}  // namespace qv

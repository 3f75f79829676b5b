/*
 * Lets the author pick a palette, an accent colour and a display scale. A click starts a user
 * action that calls the matching notifier or opens a dialog. The palette and accent pickers do not
 * mark the click themselves: their mark moves when setSelected or setCurrent brings the new value
 * in. Each of these two owns one HighlightFade and copies its strength for index i to the i-th
 * card or swatch, so child order and fade index must agree. The palette cards are also rebuilt
 * whenever the watched list of custom schemes changes.
 */
#include "studio/settings_controls/appearance_pickers.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/flow_layout.h"
#include "studio/components/highlight_fade.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings_controls/color_picker.h"
#include "studio/settings_controls/color_scheme_editor.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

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

// A fixed colour: card outlines and checks keep it whatever accent the author chooses.
const QColor kSelectionBlue = QColor::fromRgba(0xFF6366F1u);
constexpr std::chrono::milliseconds kSelectionFade{150};

// Blends each channel linearly: share 0 gives from, 1 gives to, and red 38 towards 99 at 0.5 lands
// near 68. Alpha is not carried over, so the result is opaque.
QColor mixed(const QColor& from, const QColor& to, double share) {
  return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
                          float(from.greenF() + (to.greenF() - from.greenF()) * share),
                          float(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// A card that can be tapped with the pointer or the keyboard and paints its own outline.
class TapCard : public QWidget {
 public:
  TapCard(state::SharedRef ref, QColor fill, QColor outline, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), m_ref(std::move(ref)), m_fill(fill), m_outline(outline), m_onTap(std::move(onTap)) {
    // Strong focus lets both Tab and a click reach the card, which keyPressEvent needs to be of
    // use.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(ThemePicker::kCardWidth, 64);
  }
  // How far the selected outline has come: 0 plain, 1 selected.
  void setStrength(double strength) {
    m_strength = strength;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline grows from 1 to 2.5 pixels with the strength. Insetting the rectangle by half
    // that width (1.25 when selected) keeps the whole stroke inside the widget.
    const double width = 1.0 + 1.5 * m_strength;
    p.setPen(QPen(mixed(m_outline, kSelectionBlue, m_strength), width));
    p.setBrush(m_fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 10, 10);
    // The focus ring sits 3 pixels in, clear of even the widest outline, so focus and selection
    // can be seen together.
    if (hasFocus()) {
      p.setPen(QPen(themeOf(m_ref).info, 1.5, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on release, and only inside the card, so the author can drag off it to change their
    // mind.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
  }
  // Other keys go to the base class, which ignores them and so lets the parent widgets handle
  // them.
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && m_onTap)
      m_onTap();
    else
      QWidget::keyPressEvent(e);
  }

 private:
  state::SharedRef m_ref;
  QColor m_fill;
  QColor m_outline;
  std::function<void()> m_onTap;
  double m_strength = 0;
};

QWidget* swatch(Argb color, QWidget* parent) {
  auto* s = new QWidget(parent);
  s->setFixedSize(16, 16);
  s->setAttribute(Qt::WA_StyledBackground, true);
  // HexArgb keeps the alpha in the style sheet: 0x22262A3C is written as #22262a3c.
  s->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(QColor::fromRgba(color).name(QColor::HexArgb)));
  return s;
}

// The parameters are taken by value because the coroutine outlives the caller's call: the picker
// may be gone and the scheme list changed by the time the dialog is answered.
QCoro::Task<void> deleteSchemeAfterAsking(QPointer<QWidget> anchor, state::SharedRef ref, CustomColorScheme scheme) {
  if (!anchor) co_return;
  const bool yes = co_await ConfirmDeleteDialog::run(themeOf(ref), anchor, QStringLiteral("Delete color scheme?"),
                                                    QLatin1Char('"') + scheme.name + QStringLiteral("\" will be permanently removed."),
                                                    QStringLiteral("Delete"));
  if (!yes) co_return;
  // Needs only ref and the copied id, so the deletion goes ahead even if the anchor was destroyed
  // while the dialog was open.
  co_await ref->notifier(customColorSchemesProvider).deleteScheme(scheme.id);
}

}  // namespace

// The order here is the order of the swatches, and AccentColorPicker::setCurrent matches the two
// by index. Colours should stay distinct, since equal entries would both be marked.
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
  m_fade = new HighlightFade(kSelectionFade, this);
  // While a fade runs, each step arrives here and is handed on to the cards by position.
  connect(m_fade, &HighlightFade::changed, this, [this] {
    const auto all = cards();
    for (std::size_t i = 0; i < all.size(); ++i) static_cast<TapCard*>(all[i])->setStrength(m_fade->strength(int(i)));
  });
  // The watcher, like the flow and the fade, must exist before the first rebuild(), which reads
  // the schemes through it.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { rebuild(); });
  rebuild();
}

// Defined here because destroying m_watcher needs the complete ProviderWatcher type.
ThemePicker::~ThemePicker() = default;

void ThemePicker::setSelected(QuorvantaPalette selected) {
  // An equal palette changes nothing and starts no fade. The full comparison lets through an
  // edited scheme that kept its id but has new colours.
  if (selected.id == m_selected.id && selected == m_selected) return;
  m_selected = std::move(selected);
  showSelection();
}

void ThemePicker::showSelection() {
  const auto all = cards();
  // Stays -1 when no card carries the selected id, for instance after that custom scheme was
  // deleted.
  int selectedIndex = -1;
  for (std::size_t i = 0; i < all.size(); ++i) {
    QWidget* card = all[i];
    const bool selected = card->property("paletteId").toString() == m_selected.id;
    if (selected) selectedIndex = int(i);
    card->setProperty("selected", selected);
    // The create card has no such label, so the lookup may answer null.
    if (auto* name = card->findChild<QLabel*>(QStringLiteral("paletteName")))
      name->setStyleSheet(QStringLiteral("color: #F7F7FC; font-weight: %1; background: transparent;").arg(selected ? 700 : 500));
    // Only a built-in card shows the check; a custom one keeps its menu.
    if (auto* check = card->findChild<QLabel*>(QStringLiteral("selectedCheck"))) check->setVisible(selected);
  }
  m_fade->setHighlightedRow(selectedIndex, int(all.size()));
  // With no fade running, the strengths are set here directly; otherwise the changed signal
  // delivers them.
  if (!m_fade->isRunning())
    for (std::size_t i = 0; i < all.size(); ++i) static_cast<TapCard*>(all[i])->setStrength(m_fade->strength(int(i)));
}

// Lists the widgets in layout order: built-ins, custom schemes, then the create card. Callers cast
// them to TapCard, so nothing else may be added to this flow.
std::vector<QWidget*> ThemePicker::cards() const {
  std::vector<QWidget*> out;
  for (int i = 0; i < m_flow->count(); ++i)
    if (QWidget* w = m_flow->itemAt(i)->widget()) out.push_back(w);
  return out;
}

// Throws away the cards and makes new ones, then restores the selection from m_selected, which the
// rebuild leaves alone.
void ThemePicker::rebuild() {
  const Theme& theme = themeOf(m_ref);
  while (QLayoutItem* item = m_flow->takeAt(0)) {
    // The layout item does not own its widget, so both are disposed of. deleteLater keeps a card
    // alive until control is back in the event loop, in case one of its own handlers led to this
    // rebuild.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const std::vector<CustomColorScheme>& schemes = m_watcher->watch(customColorSchemesProvider);
  // A null scheme means a built-in palette, which gets a check mark; otherwise the card gets a
  // menu for editing and deleting.
  auto addCard = [this](const QuorvantaPalette& palette, const CustomColorScheme* scheme) {
    auto ref = m_ref;
    // The handler holds its own copy of the palette, because for a custom scheme the argument is a
    // temporary that is gone after this call.
    auto* card = new TapCard(ref, QColor::fromRgba(palette.surface2), QColor::fromRgba(palette.storm),
                             [ref, palette, self = QPointer<ThemePicker>(this)] {
                               startUserAction(self, QStringLiteral("choosing the color scheme"),
                                               ref->notifier(themePaletteProvider).setPalette(palette));
                             },
                             this);
    card->setObjectName(QStringLiteral("paletteCard"));
    card->setProperty("paletteId", palette.id);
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
    // Scheme names are free text; plain format shows something like <b> as typed instead of
    // reading it as markup.
    name->setTextFormat(Qt::PlainText);
    name->setMinimumWidth(10);
    // QLabel does not shorten text itself. The 48 pixels leave room for the side margins (10 + 6),
    // the spacing and the check or menu button.
    name->setText(name->fontMetrics().elidedText(palette.name, Qt::ElideRight, kCardWidth - 48));
    line->addWidget(name, 1);
    if (scheme) {
      auto* options = new QToolButton(card);
      options->setObjectName(QStringLiteral("schemeOptions"));
      options->setToolTip(QStringLiteral("Options"));
      options->setAccessibleName(QStringLiteral("Options"));
      options->setIcon(materialIcon(QStringLiteral("more_vert"), themeOf(m_ref).mist, 18));
      options->setAutoRaise(true);
      options->setPopupMode(QToolButton::InstantPopup);
      auto* menu = new QMenu(options);
      // Copied because scheme points into the provider's list, which may have changed by the time
      // a menu entry is chosen.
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
    } else {
      auto* check = new QLabel(card);
      check->setObjectName(QStringLiteral("selectedCheck"));
      check->setPixmap(materialIconPixmap(QStringLiteral("check_circle"), kSelectionBlue, 18));
      line->addWidget(check);
    }
    column->addLayout(line);
    m_flow->addWidget(card);
  };
  // This order fixes the fade indices: with five built-ins and two custom schemes, the create card
  // is index 7 of 8.
  for (const QuorvantaPalette& p : QuorvantaPalette::builtIns()) addCard(p, nullptr);
  for (const CustomColorScheme& s : schemes) addCard(paletteFromCustom(s), &s);

  auto ref = m_ref;
  QPointer<ThemePicker> self(this);
  // Has no paletteId, check or menu; it opens the editor without a scheme, which is how a new one
  // begins.
  auto* create = new TapCard(ref, theme.surface1, theme.storm,
                             [self, ref] {
                               if (self) startUserAction(self, QStringLiteral("creating a color scheme"),
                                                         ColorSchemeEditor::show(self.data(), ref, std::nullopt));
                             },
                             this);
  create->setObjectName(QStringLiteral("createCustomCard"));
  auto* column = new QVBoxLayout(create);
  column->setContentsMargins(8, 10, 8, 10);
  auto* plus = new QLabel(create);
  plus->setPixmap(materialIconPixmap(QStringLiteral("add"), theme.mist, 20));
  plus->setAlignment(Qt::AlignCenter);
  column->addWidget(plus);
  auto* text = new QLabel(QStringLiteral("Create custom"), create);
  text->setAlignment(Qt::AlignCenter);
  text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme.mist.name()));
  column->addWidget(text);
  m_flow->addWidget(create);
  // New content shows its selection at once; later changes of the selection fade.
  m_fade->setHighlighted({});
  showSelection();
}

// --- accent picker ---

namespace {

// Draws one accent circle from two separate inputs: setMarked switches what is drawn at once,
// while setStrength controls how visible the ring, glow and check are.
class AccentSwatch : public QAbstractButton {
 public:
  static constexpr int kSize = 36;
  // A preset's swatch, or with no colour the custom swatch.
  AccentSwatch(state::SharedRef ref, std::optional<Argb> color, QWidget* parent)
      : QAbstractButton(parent), m_ref(std::move(ref)), m_color(color) {
    // The extra 8 pixels give the glow 4 pixels on each side of the 36-pixel circle.
    setFixedSize(kSize + 8, kSize + 8);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  // The current accent is passed to presets too, but it affects the fill of the custom swatch
  // alone, as that one has no colour of its own.
  void setMarked(bool marked, Argb current) {
    m_marked = marked;
    m_current = current;
    setProperty("marked", marked);
    update();
  }
  // How far the mark (ring, glow, check) has come in: 0 none, 1 full.
  void setStrength(double strength) {
    m_strength = strength;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(4, 4, kSize, kSize);
    // The custom swatch takes the accent's colour while marked, the colour wheel otherwise.
    const bool wheel = !m_color && !m_marked;
    const QColor fill = QColor::fromRgba(m_color.value_or(m_current));
    // The glow goes first so that the circle covers its middle, leaving a 4-pixel halo at up to
    // half opacity.
    if (m_strength > 0) {
      QColor glow = fill;
      glow.setAlphaF(float(0.5 * m_strength));
      p.setPen(Qt::NoPen);
      p.setBrush(glow);
      p.drawEllipse(circle.adjusted(-4, -4, 4, 4));
    }
    if (wheel) {
      QConicalGradient g(circle.center(), 90);
      // Red stands at both ends so that the wheel closes without a seam; the seven stops are
      // spaced a sixth apart.
      const Argb stops[] = {0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF, 0xFFFF00FF, 0xFFFF0000};
      for (int i = 0; i < 7; ++i) g.setColorAt(i / 6.0, QColor::fromRgba(stops[i]));
      p.setBrush(g);
    } else {
      p.setBrush(fill);
    }
    QColor ring = theme.ink;
    ring.setAlphaF(float(m_strength));
    // The pen has to be set in both cases, since without a glow the painter still has its default
    // pen and would outline the circle.
    p.setPen(m_strength > 0 ? QPen(ring, 2.5) : Qt::NoPen);
    p.drawEllipse(circle);
    // An unmarked preset has no icon. When a mark is taken away the check disappears at once,
    // while the ring and glow fade out.
    const QString icon = m_marked ? QStringLiteral("check") : (wheel ? QStringLiteral("colorize") : QString());
    if (!icon.isEmpty()) {
      p.setOpacity(m_marked ? m_strength : 1.0);
      // Half of the 18-pixel icon is 9, which centres it on the circle.
      p.drawPixmap(QPointF(circle.center().x() - 9, circle.center().y() - 9), materialIconPixmap(icon, Qt::white, 18));
      p.setOpacity(1.0);
    }
    if (hasFocus()) {
      p.setPen(QPen(theme.info, 1.5, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
  }

 private:
  state::SharedRef m_ref;
  std::optional<Argb> m_color;
  bool m_marked = false;
  Argb m_current = 0;
  double m_strength = 0;
};

}  // namespace

AccentColorPicker::AccentColorPicker(state::SharedRef ref, Argb current, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_current(current), m_fade(new HighlightFade(kSelectionFade, this)) {
  setObjectName(QStringLiteral("accentColorPicker"));
  auto* flow = new FlowLayout(this, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const AccentColorOption& option : accentColorOptions()) {
    auto* s = new AccentSwatch(m_ref, option.color, this);
    s->setObjectName(QStringLiteral("accentSwatch"));
    s->setToolTip(option.label);
    s->setAccessibleName(option.label);
    const Argb color = option.color;
    connect(s, &QAbstractButton::clicked, this, [this, color] {
      startUserAction(this, QStringLiteral("choosing the accent color"), m_ref->notifier(accentColorProvider).setColor(color));
    });
    flow->addWidget(s);
    m_swatches.push_back(s);
  }
  auto* custom = new AccentSwatch(m_ref, std::nullopt, this);
  custom->setObjectName(QStringLiteral("customAccentSwatch"));
  custom->setToolTip(QStringLiteral("Custom color"));
  custom->setAccessibleName(QStringLiteral("Custom color"));
  // Reads m_current at the time of the click, so the dialog opens on the latest accent, not on the
  // one given at construction.
  connect(custom, &QAbstractButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("choosing the accent color"), showCustomAccentDialog(this, m_ref, m_current));
  });
  flow->addWidget(custom);
  // The custom swatch must be last: setCurrent addresses it with marks.back(), at index 10 after
  // the ten presets.
  m_swatches.push_back(custom);
  connect(m_fade, &HighlightFade::changed, this, [this] {
    for (std::size_t i = 0; i < m_swatches.size(); ++i)
      static_cast<AccentSwatch*>(m_swatches[i])->setStrength(m_fade->strength(int(i)));
  });
  // The complement differs in every bit (0xFF6366F1 becomes 0x009C990E), so the equality test
  // cannot stop the first call. That call must come after the swatches are added, as it marks the
  // last of them.
  m_current = ~current;  // so that setCurrent takes the value
  setCurrent(current);
}

// Marks the preset that equals the accent, alpha included, or else the custom swatch. 0xFFE09673
// marks Copper at index 1; 0xFF123456 matches no preset and marks index 10.
void AccentColorPicker::setCurrent(Argb current) {
  if (current == m_current) return;
  m_current = current;
  const auto& options = accentColorOptions();
  std::vector<bool> marks(m_swatches.size(), false);
  bool anyPreset = false;
  for (std::size_t i = 0; i < options.size(); ++i) {
    marks[i] = options[i].color == current;
    anyPreset = anyPreset || marks[i];
  }
  marks.back() = !anyPreset;
  for (std::size_t i = 0; i < m_swatches.size(); ++i) static_cast<AccentSwatch*>(m_swatches[i])->setMarked(marks[i], current);
  // The fade starts empty, so the first marks show at once and later changes fade.
  m_fade->setHighlighted(marks);
  // The marks are already in place; without a running fade no signal would bring the strengths, so
  // they are copied here.
  if (!m_fade->isRunning())
    for (std::size_t i = 0; i < m_swatches.size(); ++i)
      static_cast<AccentSwatch*>(m_swatches[i])->setStrength(m_fade->strength(int(i)));
}

QCoro::Task<void> showCustomAccentDialog(QWidget* anchor, state::SharedRef ref, Argb current) {
  const std::optional<Argb> picked = co_await pickColor(themeOf(ref), anchor, QStringLiteral("Custom accent color"), current, false, 360);
  // An empty answer means no colour was picked, and the accent stays as it was.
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
    // The enum value serves as the button id, which lets the click handler and setCurrent convert
    // between the two with a cast.
    m_group->addButton(button, int(s));
    row->addWidget(button);
  }
  row->addStretch(1);
  // idClicked reports clicks, not setChecked, so setCurrent can move the selection without saving
  // the scale again. The clicked segment shows as checked at once, before setScale has finished.
  connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
    startUserAction(this, QStringLiteral("changing the display scale"),
                    m_ref->notifier(uiScaleProvider).setScale(UiScale(id)));
  });
}

void UiScalePicker::setCurrent(UiScale current) {
  // The exclusive group unchecks the previous segment; a scale without a button is ignored.
  if (QAbstractButton* b = m_group->button(int(current))) b->setChecked(true);
}

QPushButton* UiScalePicker::segment(UiScale scale) const { return qobject_cast<QPushButton*>(m_group->button(int(scale))); }

}  // namespace qv

/*
 * Lets the author create or change a colour scheme in a dialog, with a small painted sample of it.
 * m_palette is the working copy: choosing a base or a single colour changes it, and showPalette
 * then carries it to the sample, the hex texts and the swatches. Nothing reaches the notifier
 * before save. Saving runs as a coroutine on copies of the palette, name and sharing choice, since
 * the dialog may be gone before it ends; success closes the dialog, while failure unlocks it and
 * shows a message.
 */
#include "studio/settings_controls/color_scheme_editor.h"

#include "platform/async/user_action.h"
#include "studio/components/busy_ring.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/appearance_notifiers.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings_controls/color_picker.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

// --- preview ---

ColorSchemePreview::ColorSchemePreview(QuorvantaPalette palette, int height, QWidget* parent)
    : QWidget(parent), m_palette(std::move(palette)) {
  setObjectName(QStringLiteral("colorSchemePreview"));
  setFixedHeight(height);
  setMinimumWidth(120);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ColorSchemePreview::setPalette(QuorvantaPalette palette) {
  m_palette = std::move(palette);
  update();
}

// Draws a miniature window: a side bar 64 pixels wide, then an editor with an 8 pixel margin
// around it and a header on top. Bars stand in for text, so each palette colour used here is seen
// against the background it belongs to.
void ColorSchemePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  QPainterPath clip;
  clip.addRoundedRect(r, 8, 8);
  p.setClipPath(clip);
  p.fillRect(r, QColor::fromRgba(m_palette.inkBlack));
  auto line = [&p](QRectF at, Argb color) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(color));
    p.drawRoundedRect(at, 3, 3);
  };
  const QRectF side(r.left(), r.top(), 64, r.height());
  p.fillRect(side, QColor::fromRgba(m_palette.surface1));
  line(QRectF(side.left() + 10, side.top() + 12, 40, 6), m_palette.mist);
  line(QRectF(side.left() + 10, side.top() + 26, 34, 6), m_palette.softInk);
  line(QRectF(side.left() + 10, side.top() + 40, 30, 6), m_palette.softInk);
  line(QRectF(side.left() + 10, side.bottom() - 16, 36, 6), m_palette.info);
  // The editor takes what the side bar and two margins leave: at the minimum width of 120 that is
  // 120 - 64 - 16 = 40 pixels, and its text bars are 20 wide. A much smaller minimum would make
  // these widths negative.
  const QRectF editor(side.right() + 8, r.top() + 8, r.width() - side.width() - 16, r.height() - 16);
  p.fillRect(editor, QColor::fromRgba(m_palette.editorBackground));
  // The header is 18 pixels high unless a quarter of the editor is less: a preview 120 high has an
  // editor of 104, whose quarter is 26, so 18 holds.
  const QRectF header(editor.left(), editor.top(), editor.width(), std::min(18.0, editor.height() / 4));
  p.fillRect(header, QColor::fromRgba(m_palette.surface3));
  double y = header.bottom() + 10;
  line(QRectF(editor.left() + 10, y, editor.width() - 20, 6), m_palette.mist);
  y += 14;
  line(QRectF(editor.left() + 10, y, editor.width() - 20, 6), m_palette.mist);
  y += 14;
  line(QRectF(editor.left() + 10, y, std::min(120.0, editor.width() - 20), 6), m_palette.softInk);
}

// Alpha comes first here, unlike in formatHexColor: 0xFF112233 shows as "#FF112233", while the
// picker's field shows the same colour as "#112233FF". parseHexColor would therefore misread this
// text.
QString schemeColorText(Argb color) {
  return QLatin1Char('#') + QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

// --- editor ---

namespace {

// The base colour at 45 % over the dialog's surface, darkened as far as small text needs to be read.
QColor captionColor(const Theme& theme) {
  const QColor surface = QuorvantaTheme::lightEditorial(theme).dialogBackground;
  const QColor ink = theme.inkBlack;
  // Each channel goes 45 % of the way from surface to ink: white 1.0 and black 0.0 give 1 - 0.45 =
  // 0.55. readableOn then has the last word on the contrast.
  const QColor faded = QColor::fromRgbF(float(surface.redF() + (ink.redF() - surface.redF()) * 0.45),
                                        float(surface.greenF() + (ink.greenF() - surface.greenF()) * 0.45),
                                        float(surface.blueF() + (ink.blueF() - surface.blueF()) * 0.45));
  return readableOn(faded, surface);
}

QLabel* caption(const Theme& theme, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text.toUpper(), parent);
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 700; letter-spacing: 1.2px;")
                           .arg(cssColor(captionColor(theme)))
                           .arg(theme.scaled(11)));
  return label;
}

}  // namespace

// Finishes when the dialog closes, however that happens; the dialog's result is dropped, so a
// caller cannot tell a saved scheme from a cancelled one.
QCoro::Task<void> ColorSchemeEditor::show(QWidget* anchor, state::SharedRef ref, std::optional<CustomColorScheme> existing) {
  if (!anchor) co_return;
  auto* editor = new ColorSchemeEditor(std::move(ref), std::move(existing));
  co_await showOverlayDialog(anchor, editor);
}

// The base class is built first and reads ref and existing before they are moved into the members.
// m_palette reads m_existing, so m_existing has to be declared before it in the class. The base
// gets an empty body and no buttons; both are filled in below.
ColorSchemeEditor::ColorSchemeEditor(state::SharedRef ref, std::optional<CustomColorScheme> existing)
    : QuorvantaDialog(*ref, existing ? QStringLiteral("Edit Color Scheme") : QStringLiteral("Create Color Scheme"), new QWidget,
                      std::vector<QWidget*>{}, 520),
      m_ref(std::move(ref)),
      m_existing(std::move(existing)),
      m_palette(m_existing ? paletteFromCustom(*m_existing) : QuorvantaPalette::classic()) {
  setObjectName(QStringLiteral("colorSchemeEditor"));
  QWidget* body = content();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  m_name = new QLineEdit(body);
  m_name->setObjectName(QStringLiteral("schemeNameField"));
  inputDecoration(*m_ref, m_name, QStringLiteral("Name"), QStringLiteral("My color scheme"),
                  materialIcon(QStringLiteral("palette"), themeOf(m_ref).softInk, 18));
  if (m_existing) m_name->setText(m_existing->name);
  column->addWidget(m_name);

  auto* startRow = new QHBoxLayout;
  auto* startLabel = new QLabel(QStringLiteral("Start from"), body);
  startRow->addWidget(startLabel);
  m_startFrom = new QComboBox(body);
  m_startFrom->setObjectName(QStringLiteral("startFromList"));
  startLabel->setBuddy(m_startFrom);
  // The id travels as item data, so the handler looks the palette up by id and not by its shown
  // name.
  for (const QuorvantaPalette& p : QuorvantaPalette::builtIns()) m_startFrom->addItem(p.name, p.id);
  m_startFrom->setCurrentIndex(0);
  startRow->addWidget(m_startFrom, 1);
  column->addLayout(startRow);
  // activated comes only from the author's choice, so setting index 0 above does not replace the
  // colours of an existing scheme. It also comes when the shown entry is chosen again, which lets
  // the author go back to the first base without a detour.
  connect(m_startFrom, &QComboBox::activated, this, [this](int index) {
    const QuorvantaPalette& base = QuorvantaPalette::byId(m_startFrom->itemData(index).toString());
    QuorvantaPalette next = base;
    // Only the colours come from the base, and they replace all those edited so far; the scheme
    // keeps its own id and name.
    next.id = m_palette.id;
    next.name = m_palette.name;
    m_palette = next;
    showPalette();
  });

  column->addWidget(caption(themeOf(m_ref), QStringLiteral("Preview"), body));
  m_preview = new ColorSchemePreview(m_palette, 120, body);
  column->addWidget(m_preview);

  QString group;
  for (const PaletteColorField& field : paletteColorFields()) {
    // A caption is added where the group changes from one field to the next, so fields of a group
    // must stand together in the list or their caption repeats.
    if (field.group != group) {
      group = field.group;
      column->addWidget(caption(themeOf(m_ref), group, body));
    }
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(field.label, body);
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label, 1);
    auto* text = new QLabel(body);
    text->setObjectName(QStringLiteral("schemeColorText"));
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    row->addWidget(text);
    auto* button = new QPushButton(body);
    button->setObjectName(QStringLiteral("schemeColorSwatch"));
    button->setFixedSize(28, 28);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(field.label);
    button->setToolTip(field.label);
    row->addWidget(button);
    column->addLayout(row);
    // The label is the key for later updates, so labels must be unique: a second field with the
    // same label would take over the entry and leave the first row without its colour.
    m_rows[field.label] = {button, text};
    const QString fieldLabel = field.label;
    // The getter is copied into the handler and called at the click, so the picker starts from the
    // colour as edited by then, not from the one at construction.
    connect(button, &QPushButton::clicked, this, [this, fieldLabel, get = field.get] {
      QPointer<ColorSchemeEditor> self(this);
      QCoro::Task<std::optional<Argb>> picked = pickColor(themeOf(m_ref), this, fieldLabel, get(m_palette), true, 420);
      // This lambda captures nothing and takes all it needs as parameters, because the coroutine
      // keeps its parameters across the wait while the closure object is destroyed after the call.
      startUserAction(this, QStringLiteral("choosing a color"),
                      [](QPointer<ColorSchemeEditor> self, QString label,
                         QCoro::Task<std::optional<Argb>> picked) -> QCoro::Task<void> {
                        const std::optional<Argb> color = co_await std::move(picked);
                        // The editor may have been destroyed while the picker was open, and a
                        // cancelled picker gives no colour; in both cases nothing changes.
                        if (self && color) self->setFieldColor(label, *color);
                      }(self, fieldLabel, std::move(picked)));
    });
  }

  m_share = new QCheckBox(QStringLiteral("Share publicly"), body);
  m_share->setObjectName(QStringLiteral("shareSwitch"));
  m_share->setChecked(m_existing && m_existing->isPublic);
  column->addWidget(m_share);
  auto* shareLine = new QLabel(QStringLiteral("Let other authors browse and copy this scheme."), body);
  shareLine->setProperty("textRole", QStringLiteral("bodySmall"));
  column->addWidget(shareLine);

  m_cancel = actionButton(QStringLiteral("Cancel"), [this] { closeWithoutResult(); }, false);
  m_primary = actionButton(m_existing ? QStringLiteral("Save Changes") : QStringLiteral("Create"), [this] { save(); });
  m_primary->setObjectName(QStringLiteral("schemePrimaryButton"));
  actionsRow()->layout()->addWidget(m_cancel);
  actionsRow()->layout()->addWidget(m_primary);
  // Must come after the preview and the rows exist: it gives the hex texts and swatches their
  // first content.
  showPalette();
  // Waits for the next turn of the event loop, as the dialog is not on screen during construction.
  // With m_name as context, the call is dropped if the field is destroyed first.
  if (!m_existing) QTimer::singleShot(0, m_name, [name = m_name] { name->setFocus(); });
}

QPushButton* ColorSchemeEditor::swatchButton(const QString& label) const {
  const auto it = m_rows.find(label);
  return it == m_rows.end() ? nullptr : it->second.first;
}

QLabel* ColorSchemeEditor::colorText(const QString& label) const {
  const auto it = m_rows.find(label);
  return it == m_rows.end() ? nullptr : it->second.second;
}

// The setter returns a changed copy, which replaces the working palette. A label that matches no
// field leaves the colours as they were.
void ColorSchemeEditor::setFieldColor(const QString& label, Argb color) {
  for (const PaletteColorField& field : paletteColorFields())
    if (field.label == label) m_palette = field.set(m_palette, color);
  showPalette();
}

void ColorSchemeEditor::showPalette() {
  const Theme& theme = themeOf(m_ref);
  m_preview->setPalette(m_palette);
  for (const PaletteColorField& field : paletteColorFields()) {
    // The constructor made a row for each field of this same list, so the lookup finds one. For a
    // label without a row, [] would insert null pointers, and the lines below would use them.
    const auto& [button, text] = m_rows[field.label];
    const Argb c = field.get(m_palette);
    text->setText(schemeColorText(c));
    // The faint ink border keeps a swatch visible when its colour equals the dialog's background.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 6px; }")
                              .arg(cssColor(QColor::fromRgba(c)), cssColor(theme.inkBlack, 0.2)));
  }
}

// Cancel is disabled so that the author cannot drop the dialog with it while a save is under way.
// The button texts repeat those of the constructor and must change together with them.
void ColorSchemeEditor::setSaving(bool saving) {
  m_saving = saving;
  m_cancel->setEnabled(!saving);
  showButtonBusy(m_primary, m_existing ? QStringLiteral("Save Changes") : QStringLiteral("Create"), saving, Qt::white, 18);
}

void ColorSchemeEditor::save() {
  // Keeps a second press during a save from storing the scheme twice.
  if (m_saving) return;
  const QString name = m_name->text().trimmed();
  if (name.isEmpty()) {
    SnackBarHost::showMessage(this, QStringLiteral("Give your scheme a name."), std::chrono::seconds(4));
    return;
  }
  setSaving(true);
  // No id means a new scheme; an existing one passes its own id along with the changes.
  std::optional<Uuid> id;
  if (m_existing) id = m_existing->id;
  startUserAction(this, QStringLiteral("saving the color scheme"),
                  runSave(QPointer<ColorSchemeEditor>(this), m_ref, m_palette, id, m_share->isChecked(), name));
}

QCoro::Task<void> ColorSchemeEditor::runSave(QPointer<ColorSchemeEditor> self, state::SharedRef ref,
                                             QuorvantaPalette palette, std::optional<Uuid> existingId, bool isPublic,
                                             QString name) {
  // The exception is kept and handled after the try block, so that one check of self covers
  // success and failure alike before the dialog is touched.
  std::exception_ptr failure;
  try {
    co_await ref->notifier(customColorSchemesProvider).save(palette, existingId, isPublic, name);
  } catch (...) {
    failure = std::current_exception();
  }
  // With the dialog gone there is nothing to close or unlock, and a failure ends here without a
  // message.
  if (!self) co_return;
  if (!failure) {
    self->closeWith(true);
    co_return;
  }
  // The dialog stays open with the name and colours as entered, so the author can try again.
  self->setSaving(false);
  SnackBarHost::showMessage(self, QStringLiteral("Failed to save scheme: ") + withoutCodeNames(describeException(failure)));
}

}  // namespace qv

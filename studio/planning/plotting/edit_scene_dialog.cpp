#include "studio/planning/plotting/edit_scene_dialog.h"

#include "platform/state/provider_watcher.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/components/snack_bar_host.h"
#include "studio/planning/plotting/plot_scene_inspector.h"
#include "studio/planning/plotting/plot_structure.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv::plotting {

namespace {

// This QColor constructor ignores the alpha byte of the literal and gives an opaque colour, here
// red 138, green 74, blue 74.
const QColor kDanger(0xFF8A4A4A);
constexpr int kDialogWidth = 520;
// Cap in pixels for the open list: render fits the list to its rows up to this height, beyond
// which it scrolls.
constexpr int kListMaxHeight = 200;

// The default branch gives any other node type a neutral tint, so dot and chip still have a
// colour; typeName falls back to "node" in the same way.
QColor nodeTypeColor(WorldNodeType type) {
  switch (type) {
    case WorldNodeType::character:
      return QColor(0xFF6D8EAD);
    case WorldNodeType::location:
      return QColor(0xFF6DAD8E);
    default:
      return QColor(0xFF9698B4);
  }
}

// Multiplies `alpha` into the colour's own alpha, so an opaque ink with 0.12 ends in 0.12 and a
// half-transparent one in about 0.06.
QString rgba(const QColor& c, double alpha = 1.0) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF() * alpha);
}

// The dialog's fields share the look of its single-line fields: the light editorial surface and ink.
QString areaSheet(const Theme& theme) {
  const QuorvantaTheme look = QuorvantaTheme::lightEditorial(theme);
  // On focus the border grows by one pixel and the padding shrinks by one, so 1 + 6 equals 2 + 5
  // vertically and 1 + 10 equals 2 + 9 sideways. The text therefore stays put when the box gains
  // focus.
  return QStringLiteral("QPlainTextEdit{background:%1;color:%2;border:1px solid %3;border-radius:8px;padding:6px 10px;}"
                        "QPlainTextEdit:focus{border:2px solid %4;padding:5px 9px;}")
      .arg(rgba(look.surface), rgba(look.ink), rgba(look.ink, 0.12), rgba(look.primary));
}

QString pickerSheet(const Theme& theme) {
  const QuorvantaTheme look = QuorvantaTheme::lightEditorial(theme);
  // The frame draws the surface and border around both search field and list, so the widgets
  // inside are transparent and borderless. The selectors depend on the object name the picker's
  // constructor gives the frame; renaming one without the other drops the styling.
  return QStringLiteral("QFrame#worldNodeBox{background:%1;border:1px solid %2;border-radius:8px;}"
                        "QFrame#worldNodeBox QLineEdit{background:transparent;color:%3;border:none;padding:6px 4px;}"
                        "QFrame#worldNodeBox QListWidget{background:transparent;color:%3;border:none;}"
                        "QFrame#worldNodeBox QLabel{color:%4;}")
      .arg(rgba(look.surface), rgba(look.ink, 0.12), rgba(look.ink), rgba(look.ink, 0.6));
}

// Paints at double resolution and marks the pixmap with ratio 2, so the drawing coordinates stay
// logical: size 8 gives 16 by 16 device pixels filled by an 8 by 8 ellipse.
QPixmap dotPixmap(const QColor& color, int size) {
  QPixmap pm(size * 2, size * 2);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(QRectF(0, 0, size, size));
  return pm;
}

QLabel* sectionLabel(const Theme& theme, const QString& text) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  label->setText(text.toUpper());
  QFont f = label->font();
  f.setPixelSize(11);
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, theme.softInk);
  label->setPalette(pal);
  return label;
}

// Stacks a heading over the control, which becomes a child of the returned box. The heading is not
// linked to the control, so the control also gets the label as accessible name, in its original
// case rather than the heading's capitals.
QWidget* labelled(const Theme& theme, const QString& label, QWidget* control) {
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  v->addWidget(sectionLabel(theme, label));
  v->addWidget(control);
  control->setAccessibleName(label);
  return box;
}

QLineEdit* lineField(const Theme& theme, const QString& label, const QString& hint, const QString& icon, const QString& text) {
  auto* edit = new QLineEdit;
  QuorvantaDialog::inputDecoration(theme, edit, label, hint, entityFieldIcon(theme, icon));
  edit->setText(text);
  return edit;
}

// A filled text box that grows with its text up to `maxLines` lines, then scrolls.
QPlainTextEdit* areaField(const Theme& theme, const QString& hint, const QString& text, int maxLines) {
  auto* edit = new QPlainTextEdit;
  edit->setPlaceholderText(hint);
  edit->setPlainText(text);
  // Tab moves on to the next field, as it does in the single-line fields, instead of inserting a
  // tab character.
  edit->setTabChangesFocus(true);
  edit->setStyleSheet(areaSheet(theme));
  auto fit = [edit, maxLines] {
    const double line = QFontMetricsF(edit->font()).lineSpacing();
    // The layout of a QPlainTextEdit document reports its height in lines, not pixels, so it is
    // clamped as a line count and then multiplied by the line spacing. The lower bound keeps an
    // empty box one line tall. With a spacing of 17 and a document margin of 4, three lines give
    // 51 + 8 + 12 = 71 pixels.
    const int lines = std::clamp(int(edit->document()->size().height()), 1, maxLines);
    edit->setFixedHeight(int(std::ceil(lines * line)) + 2 * int(edit->document()->documentMargin()) + 12);
  };
  // With `edit` as context the connection ends when the box is destroyed, so the captured pointer
  // is not used after that. The initial text was set before this connection, hence the direct call
  // that follows.
  QObject::connect(edit->document(), &QTextDocument::contentsChanged, edit, fit);
  fit();
  return edit;
}

// Turns blank text into "no value", so clearing a field in the form removes it from the scene
// instead of storing an empty string: "  " gives nothing, " duel " gives "duel".
std::optional<QString> trimmedOrNone(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

QToolButton* iconButton(const Theme& theme, const QString& icon, const QString& tooltip) {
  auto* b = new QToolButton;
  b->setIcon(materialIcon(icon, theme.softInk, 18));
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  if (!tooltip.isEmpty()) b->setToolTip(tooltip);
  // An empty tooltip leaves the button without a name, so such a caller must set one itself, as
  // the picker does for its arrow.
  b->setAccessibleName(tooltip);
  return b;
}

}  // namespace

// Absent values become empty strings, which trimmedOrNone turns back into absent ones on Save, so
// an untouched form adds no empty fields. The status is taken over as stored, even if the menu has
// no such entry.
EditSceneForm EditSceneForm::fromScene(const PlotScene& scene) {
  EditSceneForm form;
  form.title = scene.title;
  form.summary = scene.summary.value_or(QString());
  form.sceneType = scene.sceneType.value_or(QString());
  form.goal = scene.goal.value_or(QString());
  form.conflict = scene.conflict.value_or(QString());
  form.outcome = scene.outcome.value_or(QString());
  form.targetWordCount = scene.targetWordCount ? QString::number(*scene.targetWordCount) : QString();
  form.notes = scene.notes.value_or(QString());
  form.status = scene.status;
  form.povName = scene.povCharacter;
  form.locationName = scene.location;
  return form;
}

// Checks the title first and then the target, returning the message of the first failure; the
// scene is copied after both have passed.
std::variant<PlotScene, QString> editedScene(const PlotScene& scene, const EditSceneForm& form) {
  const QString title = form.title.trimmed();
  if (title.isEmpty()) return QStringLiteral("Scene title is required");
  std::optional<std::int64_t> target;
  // An empty field leaves `target` unset, which clears a stored target on Save.
  if (!form.targetWordCount.isEmpty()) {
    // A whole number with an optional sign; blanks around it are allowed, blanks alone are not a number.
    static const QRegularExpression integer(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    const QString text = form.targetWordCount.trimmed();
    bool ok = integer.match(text).hasMatch();
    // The pattern settles the shape and toLongLong the range: "+2500" gives 2500, while a string
    // of twenty nines matches the pattern but overflows and is refused.
    const qlonglong value = ok ? text.toLongLong(&ok) : 0;
    if (!ok) return QStringLiteral("Target word count must be a valid number");
    target = value;
  }
  // Starting from a whole copy lets fields that are not assigned below pass through Save
  // unchanged.
  PlotScene edited = scene;
  edited.title = title;
  edited.summary = trimmedOrNone(form.summary);
  // Names are taken as picked, without trimming; the pickers keep search text out of them.
  edited.povCharacter = form.povName;
  edited.location = form.locationName;
  edited.status = form.status;
  edited.sceneType = trimmedOrNone(form.sceneType);
  edited.goal = trimmedOrNone(form.goal);
  edited.conflict = trimmedOrNone(form.conflict);
  edited.outcome = trimmedOrNone(form.outcome);
  edited.targetWordCount = target;
  edited.notes = trimmedOrNone(form.notes);
  return edited;
}

// Connects each control to a small method that changes state and ends in render, directly or
// through a provider change. `ref` must already be owned by a shared pointer, since
// shared_from_this throws otherwise; the picker then keeps it alive for its own lifetime.
WorldNodePicker::WorldNodePicker(state::Ref& ref, Uuid projectId, WorldNodeType type, const QString& label,
                                 const QString& iconName, std::optional<QString> name, SceneWorldNodes nodes,
                                 QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_projectId(projectId),
      m_type(type),
      m_nodes(std::move(nodes)),
      m_name(std::move(name)) {
  const Theme& theme = themeOf(m_ref);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("worldNodeBox"));
  box->setStyleSheet(pickerSheet(theme));
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(4, 4, 4, 4);
  boxColumn->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  m_search = new QLineEdit;
  m_search->setPlaceholderText(QStringLiteral("Search or type ") + label);
  m_search->setAccessibleName(label);
  m_search->setFrame(false);
  m_search->addAction(materialIcon(iconName, theme.softInk, 18), QLineEdit::LeadingPosition);
  // QLineEdit has no clicked signal, so presses on the field are caught in eventFilter.
  m_search->installEventFilter(this);
  connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
    m_query = text;  // typing only filters: the list neither opens nor closes
    render();
  });
  row->addWidget(m_search, 1);
  m_clear = iconButton(theme, QStringLiteral("clear"), QStringLiteral("Clear selection"));
  connect(m_clear, &QToolButton::clicked, this, &WorldNodePicker::clear);
  row->addWidget(m_clear);
  m_refresh = iconButton(theme, QStringLiteral("refresh"), QStringLiteral("Refresh ") + typeName() + QStringLiteral("s"));
  connect(m_refresh, &QToolButton::clicked, this, &WorldNodePicker::refresh);
  row->addWidget(m_refresh);
  m_toggle = iconButton(theme, QStringLiteral("expand_more"), QString());
  m_toggle->setAccessibleName(label + QStringLiteral(" list"));
  connect(m_toggle, &QToolButton::clicked, this, &WorldNodePicker::toggle);
  row->addWidget(m_toggle);
  boxColumn->addLayout(row);

  m_dropdown = new QWidget;
  auto* dropdown = new QVBoxLayout(m_dropdown);
  dropdown->setContentsMargins(4, 4, 4, 4);
  m_ring = new BusyRing(theme.accent, 20, 2, m_dropdown);
  dropdown->addWidget(m_ring, 0, Qt::AlignHCenter);
  m_message = new QLabel(m_dropdown);
  m_message->setObjectName(QStringLiteral("worldNodeMessage"));
  m_message->setTextFormat(Qt::PlainText);
  m_message->setWordWrap(true);
  dropdown->addWidget(m_message);
  m_list = new QListWidget(m_dropdown);
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setMaximumHeight(kListMaxHeight);
  // Rows are taken to be equally high, which is also what render assumes when it multiplies the
  // height of row 0.
  m_list->setUniformItemSizes(true);
  m_list->setIconSize(QSize(8, 8));
  // The click signal serves the mouse and the activation below serves the keyboard. Where a click
  // also activates, pick runs twice with the same name, which changes nothing further.
  connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { pick(item->text()); });
  connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { pick(item->text()); });
  dropdown->addWidget(m_list);
  boxColumn->addWidget(m_dropdown);
  column->addWidget(box);

  m_chip = new QFrame;
  m_chip->setObjectName(QStringLiteral("worldNodeChip"));
  QColor tint = nodeTypeColor(type);
  tint.setAlphaF(0.15f);
  // HexArgb puts the alpha first, a form Qt style sheets accept: the character tint at 0.15
  // becomes #266d8ead.
  m_chip->setStyleSheet(QStringLiteral("QFrame#worldNodeChip{background:%1;border-radius:6px;}").arg(tint.name(QColor::HexArgb)));
  auto* chipRow = new QHBoxLayout(m_chip);
  chipRow->setContentsMargins(8, 4, 8, 4);
  auto* chipIcon = new QLabel;
  chipIcon->setPixmap(materialIconPixmap(iconName, nodeTypeColor(type), 16));
  chipRow->addWidget(chipIcon);
  m_chipText = new QLabel;
  m_chipText->setTextFormat(Qt::PlainText);
  chipRow->addWidget(m_chipText, 1);
  column->addWidget(m_chip, 0, Qt::AlignLeft);

  // Created once the widgets that render touches exist, and before the first render, which passes
  // it to m_nodes.watch when the list is open.
  m_watcher = new state::ProviderWatcher(*m_ref, this, [this] { render(); });
  render();
}

QString WorldNodePicker::typeName() const {
  return m_type == WorldNodeType::character ? QStringLiteral("character")
         : m_type == WorldNodeType::location ? QStringLiteral("location")
                                              : QStringLiteral("node");
}

// Reacts to the press but lets it through, so the field still takes focus and places its cursor.
// Each press toggles, so a second click in the field closes the list again.
bool WorldNodePicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_search && event->type() == QEvent::MouseButtonPress) toggle();
  return QWidget::eventFilter(watched, event);
}

// Refreshes before rendering, so an opening list watches data that has just been asked to reload.
// The refresh also runs when the list closes.
void WorldNodePicker::toggle() {
  refresh();
  m_open = !m_open;
  render();
}

void WorldNodePicker::refresh() {
  // Either function of SceneWorldNodes may be left empty, and calling an empty std::function
  // throws, hence the test.
  if (m_nodes.refresh) m_nodes.refresh(*m_ref, m_projectId, m_type, m_query);
}

void WorldNodePicker::pick(const QString& name) {
  m_name = name;
  // Must be false before render runs: a closed picker returns there before m_list->clear(), so the
  // row whose click led here is not deleted in the middle of its own signal.
  m_open = false;
  // textEdited follows the user's typing and not a clear() from code, so the query is emptied by
  // hand along with the field.
  m_query.clear();
  m_search->clear();
  render();
}

// Drops the name but leaves the query and the open state alone, so a list being browsed stays as
// it is.
void WorldNodePicker::clear() {
  m_name.reset();
  render();
}

// Derives the picker's look from the name, the open flag, the query and the watched nodes. Methods
// that change one of these must do so before calling it.
void WorldNodePicker::render() {
  const Theme& theme = themeOf(m_ref);
  m_clear->setVisible(m_name.has_value());
  m_toggle->setIcon(materialIcon(m_open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                 theme.softInk, 18));
  m_chip->setVisible(m_name.has_value());
  m_chipText->setText(m_name.value_or(QString()));
  m_dropdown->setVisible(m_open);
  // A closed picker stops here and starts no search; the watch happens when the list is open.
  if (!m_open || !m_nodes.watch) return;
  const state::AsyncValue<std::vector<WorldNode>> nodes = m_nodes.watch(*m_watcher, m_projectId, m_type, m_query);
  m_ring->setVisible(nodes.isLoading());
  m_list->clear();
  // The order of the tests matters: while loading, the ring stands alone whatever else the value
  // holds, and an error is reported before an empty list.
  if (nodes.isLoading()) {
    m_message->hide();
    m_list->hide();
  } else if (nodes.hasError()) {
    m_message->setText(QStringLiteral("Error loading ") + typeName() + QStringLiteral("s"));
    m_message->setStyleSheet(QStringLiteral("color:%1;").arg(kDanger.name()));
    m_message->show();
    m_list->hide();
  } else if (!nodes.value || nodes.value->empty()) {
    m_message->setText(QStringLiteral("No ") + typeName() + QStringLiteral("s found"));
    // Removes the red left by an earlier error, so the picker's own sheet colours the text again.
    m_message->setStyleSheet(QString());
    m_message->show();
    m_list->hide();
  } else {
    m_message->hide();
    const QIcon dot(dotPixmap(nodeTypeColor(m_type), 8));
    for (const WorldNode& node : *nodes.value) m_list->addItem(new QListWidgetItem(dot, node.name));
    // Row 0 exists because the empty case was handled above. At 24 pixels a row, three nodes give
    // 3 * 24 + 4 = 76, while twenty would need 484 and are cut to 200 with scrolling.
    const int rowHeight = std::max(24, m_list->sizeHintForRow(0));
    m_list->setFixedHeight(std::min(kListMaxHeight, rowHeight * m_list->count() + 4));
    m_list->show();
  }
}

// The heading can read scene.sceneNumber although `scene` is moved into m_scene, because a base
// class is initialised before the members. Each picker receives its own copy of `nodes`.
EditSceneDialog::EditSceneDialog(state::Ref& ref, Uuid projectId, PlotScene scene, std::function<void()> onDelete,
                                 SceneWorldNodes nodes, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("Edit Scene ") + QString::number(scene.sceneNumber), kDialogWidth, parent),
      m_scene(std::move(scene)),
      m_onDelete(std::move(onDelete)) {
  const Theme& theme = themeOf(ref);
  setObjectName(QStringLiteral("editSceneDialog"));
  // Many fields are typed here: a stray click outside must not throw them away.
  setDismissible(false);
  const EditSceneForm start = EditSceneForm::fromScene(m_scene);
  m_status = start.status;

  m_title = lineField(theme, QStringLiteral("Title"), QStringLiteral("Scene title"), QStringLiteral("title"), start.title);
  form()->addWidget(labelled(theme, QStringLiteral("Title"), m_title));
  m_summary = areaField(theme, QStringLiteral("Scene summary (optional)"), start.summary, 3);
  form()->addWidget(labelled(theme, QStringLiteral("Summary"), m_summary));
  m_pov = new WorldNodePicker(ref, projectId, WorldNodeType::character, QStringLiteral("POV Character"),
                              QStringLiteral("person"), start.povName, nodes);
  form()->addWidget(labelled(theme, QStringLiteral("POV Character"), m_pov));
  m_location = new WorldNodePicker(ref, projectId, WorldNodeType::location, QStringLiteral("Location"),
                                   QStringLiteral("place"), start.locationName, nodes);
  form()->addWidget(labelled(theme, QStringLiteral("Location"), m_location));

  m_statusChoice = new QComboBox;
  for (const QString& s : sceneStatuses()) m_statusChoice->addItem(QIcon(dotPixmap(statusColor(theme, s), 8)), statusLabel(s), s);
  // Affects what the box shows and not m_status: setCurrentIndex does not emit activated, so
  // opening the dialog cannot overwrite the stored status.
  m_statusChoice->setCurrentIndex(int(sceneStatuses().indexOf(statusMenuValue(m_status))));
  m_statusChoice->setIconSize(QSize(8, 8));
  // A stored status outside the five shows as Outlined but is kept unless the author picks one.
  connect(m_statusChoice, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) m_status = m_statusChoice->itemData(index).toString();
  });
  form()->addWidget(labelled(theme, QStringLiteral("Status"), m_statusChoice));

  m_sceneType = lineField(theme, QStringLiteral("Scene Type"), QStringLiteral("e.g., Action, Dialog, Flashback"),
                          QStringLiteral("theater_comedy"), start.sceneType);
  form()->addWidget(labelled(theme, QStringLiteral("Scene Type"), m_sceneType));
  form()->addWidget(sectionLabel(theme, QStringLiteral("Goal, Motivation & Conflict")));
  m_goal = areaField(theme, QStringLiteral("What does the character want?"), start.goal, 2);
  form()->addWidget(labelled(theme, QStringLiteral("Goal"), m_goal));
  m_conflict = areaField(theme, QStringLiteral("What opposes them?"), start.conflict, 2);
  form()->addWidget(labelled(theme, QStringLiteral("Conflict"), m_conflict));
  m_outcome = areaField(theme, QStringLiteral("What is the result?"), start.outcome, 2);
  form()->addWidget(labelled(theme, QStringLiteral("Outcome"), m_outcome));
  m_target = lineField(theme, QStringLiteral("Target Word Count"), QStringLiteral("e.g., 2500"), QStringLiteral("numbers"),
                       start.targetWordCount);
  // A hint for on-screen keyboards that does not restrict what can be entered; editedScene does
  // the checking.
  m_target->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  form()->addWidget(labelled(theme, QStringLiteral("Target Word Count"), m_target));
  m_notes = areaField(theme, QStringLiteral("Additional notes (optional)"), start.notes, 3);
  form()->addWidget(labelled(theme, QStringLiteral("Notes"), m_notes));

  addActions(QStringLiteral("Save"), true, CancelResult::none, false);
  m_delete = new QPushButton(QStringLiteral("Delete"));
  m_delete->setObjectName(QStringLiteral("editSceneDelete"));
  m_delete->setIcon(materialIcon(QStringLiteral("delete"), kDanger, 18));
  m_delete->setCursor(Qt::PointingHandCursor);
  m_delete->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;color:%1;font-weight:600;"
                                         "padding:8px 12px;}")
                              .arg(kDanger.name()));
  connect(m_delete, &QPushButton::clicked, this, &EditSceneDialog::onDeletePressed);
  // Delete takes the first slot and the stretch the second, which pushes the buttons from
  // addActions to the far end of the row.
  actionRow()->insertWidget(0, m_delete);
  actionRow()->insertStretch(1, 1);
  focusOnOpen(m_title);
}

// Reads the widgets raw and leaves trimming and checks to editedScene. Status and names come from
// the stored choices, so text left in a picker's search field is not saved.
EditSceneForm EditSceneDialog::typedForm() const {
  EditSceneForm f;
  f.title = m_title->text();
  f.summary = m_summary->toPlainText();
  f.sceneType = m_sceneType->text();
  f.goal = m_goal->toPlainText();
  f.conflict = m_conflict->toPlainText();
  f.outcome = m_outcome->toPlainText();
  f.targetWordCount = m_target->text();
  f.notes = m_notes->toPlainText();
  f.status = m_status;
  f.povName = m_pov->name();
  f.locationName = m_location->name();
  return f;
}

// A refused form shows its message and leaves the dialog open with everything as typed. An
// accepted one travels as a QVariant, which needs the metatype declaration for PlotScene in the
// header.
void EditSceneDialog::onSubmit() {
  auto result = editedScene(m_scene, typedForm());
  if (const QString* message = std::get_if<QString>(&result)) {
    SnackBarHost::showMessage(this, *message, SnackBarHost::kDefaultDuration, QStringLiteral("error"));
    return;
  }
  closeWith(QVariant::fromValue(std::get<PlotScene>(result)));
}

void EditSceneDialog::onDeletePressed() {
  // A press that arrives after the dialog has finished is ignored, so the delete action cannot
  // follow an answer already given.
  if (isFinished()) return;
  // The dialog may be gone once it has closed: keep the action, close, then run it once.
  std::function<void()> onDelete = std::move(m_onDelete);
  // A moved-from std::function is in an unspecified state; this makes it definitely empty.
  m_onDelete = nullptr;
  closeWithoutResult();
  if (onDelete) onDelete();
}

// Not a coroutine itself: it adds the default node source and hands on the task of the overload
// below.
QCoro::Task<std::optional<PlotScene>> EditSceneDialog::show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                            PlotScene scene, std::function<void()> onDelete) {
  return show(anchor, *ref, projectId, std::move(scene), std::move(onDelete), defaultSceneWorldNodes());
}

// The scene, callback and nodes come by value, so the coroutine frame owns them and does not
// depend on the caller's variables.
QCoro::Task<std::optional<PlotScene>> EditSceneDialog::show(QWidget* anchor, state::SharedRef ref, Uuid projectId,
                                                            PlotScene scene, std::function<void()> onDelete,
                                                            SceneWorldNodes nodes) {
  auto shown = showEntityDialog(anchor, new EditSceneDialog(*ref, projectId, std::move(scene), std::move(onDelete),
                                                            std::move(nodes)));
  const std::optional<QVariant> answer = co_await std::move(shown);
  // A missing answer or one of another type counts as "no edit", which covers Cancel and Delete.
  if (!answer || !answer->canConvert<PlotScene>()) co_return std::nullopt;
  co_return answer->value<PlotScene>();
}

}  // namespace qv::plotting

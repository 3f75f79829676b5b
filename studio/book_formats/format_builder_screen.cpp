/*
 * Builds a form over the whole window from a formatting theme and reads its fields back into one.
 * The constructor copies the given theme, or a default one, into m_base and fills the fields from
 * it; edited() starts from m_base again and overwrites what the form covers, so a member without a
 * field is carried through, apart from the author. _save checks the name, raises m_saving and
 * hands a snapshot from edited() to runSave, which stores it through bookFormatsProvider and then
 * closes the screen or shows the failure.
 */
#include "studio/book_formats/format_builder_screen.h"

#include "export/format/font_library.h"
#include "export/format/format_enums.h"
#include "export/format/scene_break_ornaments.h"
#include "platform/async/user_action.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/book_formats_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace qv {

namespace {

using Choices = std::vector<std::pair<QString, QString>>;  // stored text, label

// Each item keeps the stored text as its data, which current() reads back. A text that matches no
// item selects the first one, and edited() then returns that key: a textAlign of "centre" would
// show Justified and be saved as "justify". The first choice of a list is therefore its default.
QComboBox* choiceBox(const Choices& choices, const QString& current, QWidget* parent) {
  auto* box = new QComboBox(parent);
  for (const auto& [key, label] : choices) box->addItem(label, key);
  const int at = box->findData(current);
  box->setCurrentIndex(at >= 0 ? at : 0);
  return box;
}

// Resolves the key through FontLibrary::byKey before matching, so the box selects the font the
// library settles on, even where its key differs from the stored text.
QComboBox* fontBox(const QString& current, QWidget* parent) {
  Choices fonts;
  for (const BookFont& font : FontLibrary::all()) fonts.emplace_back(font.key, font.label);
  return choiceBox(fonts, FontLibrary::byKey(current).key, parent);
}

// The range must come before the value: a fresh QDoubleSpinBox stops at 99.99 and would cut a 144
// pt margin. A value outside low..high is clamped, so a stored margin of 10 opens as 18 and
// edited() returns 18. Steps under 1 get two decimals, without which a line height of 1.15 would
// be rounded on entry.
QDoubleSpinBox* pointsBox(double value, double low, double high, QWidget* parent, double step = 1.0) {
  auto* box = new QDoubleSpinBox(parent);
  box->setRange(low, high);
  box->setSingleStep(step);
  box->setDecimals(step < 1 ? 2 : 1);
  box->setValue(value);
  return box;
}

QLabel* sectionTitle(const Theme& theme, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("font-size:12px;font-weight:700;letter-spacing:1px;color:%1;")
                           .arg(cssColor(theme.softInk)));
  return label;
}

QString current(const QComboBox* box) { return box->currentData().toString(); }

}  // namespace

// value_or copies out of existing, so existing still tells below whether the title says Edit or
// New. m_ref shares ownership of the state, which lets a running save outlive the screen.
FormatBuilderScreen::FormatBuilderScreen(state::Ref& ref, std::optional<BookFormat> existing, QWidget* parent)
    : OverlayDialog(parent), m_ref(ref.shared_from_this()), m_base(existing.value_or(BookFormat{})) {
  setObjectName(QStringLiteral("formatBuilderScreen"));
  setDismissible(false);
  setAttribute(Qt::WA_TranslucentBackground);
  const BookFormat& f = m_base;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(32, 20, 32, 20);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(existing ? QStringLiteral("Edit formatting theme") : QStringLiteral("New formatting theme"), this);
  title->setObjectName(QStringLiteral("formatBuilderTitle"));
  title->setWordWrap(true);
  title->setStyleSheet(QStringLiteral("QLabel#formatBuilderTitle { font-family:\"%1\"; font-size:24px;"
                                      " font-weight:700; }").arg(headingFontFamily()));
  header->addWidget(title, 1);
  m_cancel = QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [this] { closeWithoutResult(); }, false);
  m_save = QuorvantaDialog::actionButton(QStringLiteral("Save theme"), [this] { _save(); });
  header->addWidget(m_cancel);
  header->addWidget(m_save);
  outer->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  body->setMaximumWidth(640);
  auto* column = new QVBoxLayout(body);
  // Adds a section heading with an empty form under it. The locals are captured by reference, so
  // the lambda must not outlive the constructor.
  auto addForm = [&](const QString& heading) {
    column->addWidget(sectionTitle(themeOf(m_ref), heading, body));
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    column->addLayout(form);
    return form;
  };

  QFormLayout* theme = addForm(QStringLiteral("THEME"));
  m_name = new QLineEdit(f.name, body);
  m_name->setObjectName(QStringLiteral("formatBuilderName"));
  m_name->setPlaceholderText(QStringLiteral("e.g., Quiet Serif"));
  theme->addRow(QStringLiteral("Name"), m_name);
  m_nameError = new QLabel(body);
  m_nameError->setStyleSheet(QStringLiteral("color:#B3261E;font-size:12px;"));
  m_nameError->hide();
  theme->addRow(QString(), m_nameError);
  m_public = new QCheckBox(QStringLiteral("Share in the gallery of formatting themes"), body);
  m_public->setChecked(f.isPublic);
  theme->addRow(QString(), m_public);

  QFormLayout* text = addForm(QStringLiteral("TEXT"));
  m_bodyFont = fontBox(f.bodyFontKey, body);
  text->addRow(QStringLiteral("Body font"), m_bodyFont);
  m_headingFont = fontBox(f.headingFontKey, body);
  text->addRow(QStringLiteral("Heading font"), m_headingFont);
  m_fontSize = pointsBox(f.baseFontSizePt, 8, 24, body, 0.5);
  m_fontSize->setSuffix(QStringLiteral(" pt"));
  text->addRow(QStringLiteral("Font size"), m_fontSize);
  m_lineHeight = pointsBox(f.lineHeight, 1.0, 3.0, body, 0.05);
  text->addRow(QStringLiteral("Line height"), m_lineHeight);
  m_textAlign = choiceBox({{QStringLiteral("justify"), QStringLiteral("Justified")}, {QStringLiteral("left"), QStringLiteral("Left")}},
                          f.textAlign, body);
  text->addRow(QStringLiteral("Alignment"), m_textAlign);
  m_firstLineIndent = new QCheckBox(QStringLiteral("Indent the first line of paragraphs"), body);
  m_firstLineIndent->setChecked(f.firstLineIndent);
  text->addRow(QString(), m_firstLineIndent);

  QFormLayout* chapters = addForm(QStringLiteral("CHAPTERS"));
  m_headingStyle = choiceBox({{QStringLiteral("plain"), QStringLiteral("Plain")},
                              {QStringLiteral("uppercase"), QStringLiteral("Upper case")},
                              {QStringLiteral("smallCaps"), QStringLiteral("Small capitals")}},
                             f.chapterHeadingStyle, body);
  chapters->addRow(QStringLiteral("Heading style"), m_headingStyle);
  m_headingAlign = choiceBox({{QStringLiteral("left"), QStringLiteral("Left")},
                              {QStringLiteral("center"), QStringLiteral("Centred")},
                              {QStringLiteral("right"), QStringLiteral("Right")}},
                             f.chapterHeadingAlign, body);
  chapters->addRow(QStringLiteral("Heading alignment"), m_headingAlign);
  m_numberFormat = choiceBox({{QStringLiteral("numeric"), QStringLiteral("1, 2, 3")},
                              {QStringLiteral("word"), QStringLiteral("One, Two, Three")},
                              {QStringLiteral("roman"), QStringLiteral("I, II, III")},
                              {QStringLiteral("none"), QStringLiteral("No number")}},
                             f.chapterNumberFormat, body);
  chapters->addRow(QStringLiteral("Chapter numbers"), m_numberFormat);
  m_startsRecto = new QCheckBox(QStringLiteral("Start chapters on a right-hand page"), body);
  m_startsRecto->setChecked(f.chapterStartsRecto);
  chapters->addRow(QString(), m_startsRecto);
  m_dropCap = new QCheckBox(QStringLiteral("Drop cap"), body);
  m_dropCap->setChecked(f.dropCapEnabled);
  chapters->addRow(QString(), m_dropCap);
  m_dropCapLines = new QSpinBox(body);
  m_dropCapLines->setRange(2, 4);
  // Clamps in 64 bits before narrowing to int, so a huge stored count ends at 4 instead of
  // wrapping to another number. The bounds repeat the range above and must change with it.
  m_dropCapLines->setValue(int(std::clamp<std::int64_t>(f.dropCapLines, 2, 4)));
  // The first state is set by hand, because setChecked ran before the connection below existed.
  // Switching the drop cap off greys the count but keeps it, and edited() still stores it.
  m_dropCapLines->setEnabled(f.dropCapEnabled);
  connect(m_dropCap, &QCheckBox::toggled, m_dropCapLines, &QWidget::setEnabled);
  chapters->addRow(QStringLiteral("Drop cap lines"), m_dropCapLines);
  // One list stands for two stored fields, the style and the ornament key. The "ornament:" prefix
  // keeps ornament keys apart from the plain "glyph" entry, and edited() strips it again.
  Choices breaks{{QStringLiteral("glyph"), QStringLiteral("* * *")}};
  for (const SceneBreakOrnament& ornament : SceneBreakOrnaments::all())
    breaks.emplace_back(QStringLiteral("ornament:") + ornament.key, ornament.glyph + QStringLiteral("  ") + ornament.label);
  // A style without an entry here, such as "custom", or an ornament style without a key shows as
  // "* * *". An ornament key missing from the list ends there too, through choiceBox's fallback.
  const QString breakNow = f.sceneBreakStyle == QLatin1String("ornament") && f.sceneBreakOrnamentKey
                               ? QStringLiteral("ornament:") + *f.sceneBreakOrnamentKey
                               : QStringLiteral("glyph");
  m_sceneBreak = choiceBox(breaks, breakNow, body);
  chapters->addRow(QStringLiteral("Scene break"), m_sceneBreak);

  QFormLayout* page = addForm(QStringLiteral("PAGE"));
  Choices trims;
  for (TrimSize size : {TrimSize::s5x8, TrimSize::s55x85, TrimSize::s6x9, TrimSize::letter, TrimSize::a4})
    trims.emplace_back(trimSizeKey(size), trimSizeLabel(size));
  m_trimSize = choiceBox(trims, trimSizeKey(trimSizeFromKey(f.trimSize)), body);
  page->addRow(QStringLiteral("Trim size"), m_trimSize);
  m_marginTop = pointsBox(f.marginTopPt, 18, 144, body);
  m_marginBottom = pointsBox(f.marginBottomPt, 18, 144, body);
  m_marginInside = pointsBox(f.marginInsidePt, 18, 144, body);
  m_marginOutside = pointsBox(f.marginOutsidePt, 18, 144, body);
  for (QDoubleSpinBox* box : {m_marginTop, m_marginBottom, m_marginInside, m_marginOutside}) box->setSuffix(QStringLiteral(" pt"));
  page->addRow(QStringLiteral("Top margin"), m_marginTop);
  page->addRow(QStringLiteral("Bottom margin"), m_marginBottom);
  page->addRow(QStringLiteral("Inside margin"), m_marginInside);
  page->addRow(QStringLiteral("Outside margin"), m_marginOutside);
  m_mirrorMargins = new QCheckBox(QStringLiteral("Mirror margins for print (gutter)"), body);
  m_mirrorMargins->setChecked(f.mirrorMargins);
  page->addRow(QString(), m_mirrorMargins);
  m_runningHeader = new QCheckBox(QStringLiteral("Running header"), body);
  m_runningHeader->setChecked(f.runningHeaderEnabled);
  page->addRow(QString(), m_runningHeader);
  m_pageNumbers = new QCheckBox(QStringLiteral("Page numbers"), body);
  m_pageNumbers->setChecked(f.pageNumbersEnabled);
  page->addRow(QString(), m_pageNumbers);
  column->addStretch(1);

  auto* centre = new QWidget;
  auto* centreRow = new QHBoxLayout(centre);
  centreRow->addStretch(1);
  // The side stretches centre the body once it reaches its 640 limit. With about 1136 pixels to
  // share, 4 parts in 6 would be 757, so the body stops at 640 and roughly 248 remain on each
  // side.
  centreRow->addWidget(body, 4);
  centreRow->addStretch(1);
  scroll->setWidget(centre);
  outer->addWidget(scroll, 1);
}

// The name is trimmed but not checked here; an empty one passes through, and _save is what refuses
// it.
BookFormat FormatBuilderScreen::edited() const {
  BookFormat f = m_base;
  f.name = m_name->text().trimmed();
  f.isPublic = m_public->isChecked();
  f.bodyFontKey = current(m_bodyFont);
  f.headingFontKey = current(m_headingFont);
  f.baseFontSizePt = m_fontSize->value();
  f.lineHeight = m_lineHeight->value();
  f.textAlign = current(m_textAlign);
  f.firstLineIndent = m_firstLineIndent->isChecked();
  f.chapterHeadingStyle = current(m_headingStyle);
  f.chapterHeadingAlign = current(m_headingAlign);
  f.chapterNumberFormat = current(m_numberFormat);
  f.chapterStartsRecto = m_startsRecto->isChecked();
  f.dropCapEnabled = m_dropCap->isChecked();
  f.dropCapLines = m_dropCapLines->value();
  const QString breakChoice = current(m_sceneBreak);
  if (breakChoice.startsWith(QLatin1String("ornament:"))) {
    f.sceneBreakStyle = QStringLiteral("ornament");
    // 9 is the length of "ornament:", so "ornament:leaf" gives the key "leaf".
    f.sceneBreakOrnamentKey = breakChoice.mid(9);
  } else if (f.sceneBreakStyle != QLatin1String("custom")) {
    // A "custom" style from m_base is kept, since the form shows it as "* * *" and cannot tell an
    // untouched box from that choice. Another style becomes "glyph"; an older ornament key stays
    // in the record, but the constructor ignores it under that style.
    f.sceneBreakStyle = QStringLiteral("glyph");
  }
  f.trimSize = current(m_trimSize);
  f.marginTopPt = m_marginTop->value();
  f.marginBottomPt = m_marginBottom->value();
  f.marginInsidePt = m_marginInside->value();
  f.marginOutsidePt = m_marginOutside->value();
  f.mirrorMargins = m_mirrorMargins->isChecked();
  f.runningHeaderEnabled = m_runningHeader->isChecked();
  f.pageNumbersEnabled = m_pageNumbers->isChecked();
  // The profile copied from m_base is dropped, so the theme sent for saving carries no author.
  f.author.reset();
  return f;
}

// This method is public, so the disabled button alone would not stop a second call during a save;
// the flag does. The name is tested trimmed, so three spaces count as no name, and a valid name
// clears an earlier error.
void FormatBuilderScreen::_save() {
  if (m_saving) return;
  const bool named = !m_name->text().trimmed().isEmpty();
  m_nameError->setText(named ? QString() : QStringLiteral("Please enter a name"));
  m_nameError->setVisible(!named);
  if (!named) return;
  // Raised before the coroutine starts, because runSave lowers it and may finish without
  // suspending; raised afterwards, it could stay set and block later saves.
  m_saving = true;
  m_save->setEnabled(false);
  startBackground(QStringLiteral("saving a formatting theme"), runSave(this, m_ref, edited()));
}

// Static, with its arguments held by value in the coroutine frame, so the save can go on after the
// screen is closed. Only self points at the widget, and a QPointer turns null when its widget is
// destroyed.
QCoro::Task<void> FormatBuilderScreen::runSave(QPointer<FormatBuilderScreen> self, state::SharedRef ref, BookFormat format) {
  std::exception_ptr failure;
  try {
    co_await ref->notifier(bookFormatsProvider).save(std::move(format));
  } catch (...) {
    failure = std::current_exception();
  }
  // Has to follow the await and precede any use of self, since Cancel still works while the save
  // is pending.
  if (!self) co_return;
  // Saving is enabled again on both outcomes; after a failure the screen stays open with its
  // fields as they were, ready for another try.
  self->m_saving = false;
  self->m_save->setEnabled(true);
  if (!failure) {
    self->closeWithoutResult();
    co_return;
  }
  SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Error saving theme: "), failure));
}

void FormatBuilderScreen::fitTo(const QSize& window) { resize(window); }

QCoro::Task<void> FormatBuilderScreen::show(QWidget* anchor, state::SharedRef ref, std::optional<BookFormat> existing) {
  auto* screen = new FormatBuilderScreen(*ref, std::move(existing));
  co_await showOverlayDialog(anchor, screen);
}

void FormatBuilderScreen::paintEvent(QPaintEvent*) { paintDialogCard(this, 0); }

}  // namespace qv

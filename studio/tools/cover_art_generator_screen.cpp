/*
 * Collects cover settings from the author, asks the server to generate a front cover and
 * optionally a matching back cover, and lets the result be viewed, saved, restored from history or
 * applied to a book. Choices and replies land in member fields, and render() refreshes the lasting
 * controls and rebuilds the result pane from them, so widgets in that pane can vanish at any
 * render. Server work runs in static coroutines that hold the screen through a QPointer, because
 * it may close while they wait; they test the pointer before using members again. The flags
 * m_generating and m_historyLoading admit one generation and one history load at a time. Images
 * are kept as base64 text and decoded where they are painted, checked, saved or uploaded.
 */
#include "studio/tools/cover_art_generator_screen.h"

#include "client/protocol/client.h"
#include "client/protocol/remote_call_exception.h"

#include "platform/async/clock.h"
#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "platform/state/clock_provider.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/file_pick.h"
#include "studio/components/flow_layout.h"
#include "studio/components/snack_bar_host.h"
#include "studio/events/tool_events.h"
#include "studio/illustrations/image_generation_status.h"
#include "studio/providers/action_support.h"
#include "studio/providers/api_keys_provider.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/project_actions.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/settings_controls/tool_platform_dropdown.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"
#include "studio/tools/tool_screen_parts.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace cover_art_generator_screen {
namespace {

constexpr int kControlsWidth = 300;
// Shared by the platform dropdown, the availability check and the generation request, so that all
// three resolve the same stored choice. Changing it in one place only would check one platform and
// use another.
const QString kToolKey = QStringLiteral("cover_art");
// The tool's indigo, deep enough for white text on it and for text on white.
const QColor kAccent = QColor::fromRgba(0xFF4F46E5u);

// Drawn in the theme's soft ink unless given a colour.
QToolButton* iconButton(const Theme& theme, const QString& icon, const QString& tip, QWidget* parent, QColor color = {}) {
  return toolIconButton(icon, tip, parent, color.isValid() ? color : theme.softInk);
}

// The parent is also the context of the connection, so the callback can't run once the parent is
// gone. An empty icon name gives a button with text alone.
QPushButton* outlinedButton(const QString& text, const QString& icon, QWidget* parent, std::function<void()> onClick) {
  auto* b = new QPushButton(text, parent);
  if (!icon.isEmpty()) b->setIcon(materialIcon(icon, kAccent, 18));
  b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 8px;"
                                  " padding: 6px 12px; color: %2; }"
                                  "QPushButton:focus { border: 2px solid %2; }")
                       .arg(cssColor(kAccent, 0.5), cssColor(kAccent)));
  QObject::connect(b, &QPushButton::clicked, parent, [onClick = std::move(onClick)] { onClick(); });
  return b;
}

// Connects nothing: each caller adds its own click handler. The disabled colour is the accent at
// 45 percent, which is how a running generation or a cover being applied shows on the button.
QPushButton* filledButton(const Theme& theme, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                  " padding: 8px 14px; font-weight: 600; }"
                                  "QPushButton:disabled { background: %2; }"
                                  "QPushButton:focus { border: 2px solid %3; }")
                       .arg(cssColor(kAccent), cssColor(kAccent, 0.45), cssColor(theme.ink)));
  return b;
}

// A cover image at a fixed aspect ratio: fitted whole inside its box, or filling it (cropped).
class CoverPicture : public QWidget {
 public:
  // Takes the decoded image by value and moves it in, so the picture doesn't depend on the base64
  // text it came from. The caller sets the widget's size; this class only fits the image into it.
  CoverPicture(QImage image, bool fill, QWidget* parent) : QWidget(parent), m_image(std::move(image)), m_fill(fill) {
    setObjectName(QStringLiteral("coverPicture"));
  }
  const QImage& image() const { return m_image; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // An image that could not be decoded leaves the box blank, while its fixed size still holds
    // the layout in place.
    if (m_image.isNull()) return;
    // For a 200x300 image in a 300x300 box, fitting gives 200x300 with 50 pixels free on each
    // side. Filling gives 300x450, which is then centred, so 75 pixels fall outside at the top and
    // at the bottom.
    QSize size = m_image.size().scaled(this->size(), m_fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(rect().center());
    QPainterPath clip;
    // The rounded corners must sit on the part that is visible: a fitted image is smaller than the
    // widget, a filling one larger. Intersecting the two rectangles gives the right outline in
    // both cases.
    clip.addRoundedRect(QRectF(rect()).intersected(QRectF(target)), 10, 10);
    p.setClipPath(clip);
    p.drawImage(target, m_image);
  }

 private:
  QImage m_image;
  bool m_fill;
};

// The lenient counterpart of pngBytes(): bad base64 or unknown image data gives a null image
// instead of an exception, so one damaged history entry can't stop a render.
QImage imageOf(const QString& base64) {
  const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return {};
  return QImage::fromData(*decoded);
}

QString joinDot(const QStringList& parts) { return parts.join(QStringLiteral(" \u00B7 ")); }


}  // namespace
}  // namespace cover_art_generator_screen


// Lays the choices out as a card at the bottom edge, held there by the stretch above it. The
// dialog's result is the id of the tapped book as text; the caller finds the book by it.
CoverBookChooserSheet::CoverBookChooserSheet(const Theme& theme, const std::vector<Book>& books, bool back, QWidget* parent)
    : OverlayDialog(parent) {
  using namespace cover_art_generator_screen;
  setObjectName(QStringLiteral("coverBookChooser"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addStretch(1);
  m_sheet = new QFrame(this);
  m_sheet->setObjectName(QStringLiteral("coverBookCard"));
  m_sheet->setAttribute(Qt::WA_StyledBackground, true);
  m_sheet->setStyleSheet(QStringLiteral("#coverBookCard { background: white; border-top-left-radius: 16px;"
                                        " border-top-right-radius: 16px; }"));
  outer->addWidget(m_sheet);
  auto* column = new QVBoxLayout(m_sheet);
  column->setContentsMargins(24, 20, 24, 20);
  QLabel* title = plainLabel(back ? QStringLiteral("Set as Back Cover") : QStringLiteral("Set as Front Cover"), m_sheet, false);
  title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme.scaled(18)));
  column->addWidget(title);
  column->addWidget(plainLabel(QStringLiteral("Select a book to apply this cover to."), m_sheet));
  for (const Book& book : books) {
    // Button texts take a single "&" as a shortcut mark, so a title such as "Salt & Ash" is passed
    // as "Salt && Ash" to be drawn as written.
    auto* row = new QPushButton(materialIcon(QStringLiteral("menu_book"), kAccent, 18),
                                QString(book.title).replace(QLatin1Char('&'), QStringLiteral("&&")), m_sheet);
    row->setObjectName(QStringLiteral("coverBookRow"));
    row->setFlat(true);
    row->setStyleSheet(QStringLiteral("text-align: left; padding: 10px;"));
    // The id is copied into the handler because the reference to the book list is not kept beyond
    // the constructor.
    connect(row, &QPushButton::clicked, this, [this, id = book.id] { closeWith(id.toString()); });
    column->addWidget(row);
  }
}

// Covers the whole window and not just the card, so that a click beside the card reaches
// mousePressEvent() and can close the sheet.
void CoverBookChooserSheet::fitTo(const QSize& window) { resize(window); }

// A press outside the card counts as dismissal and gives no result, which _handleSetCover() takes
// as "apply nothing". Presses on the card go to the base class.
void CoverBookChooserSheet::mousePressEvent(QMouseEvent* event) {
  if (!m_sheet->geometry().contains(event->position().toPoint())) {
    closeWithoutResult();
    return;
  }
  OverlayDialog::mousePressEvent(event);
}

// The position in this list is also the row in the genre box: buildControls() turns a row into a
// name and renderControls() a name into a row. The box must therefore be filled from this list, in
// this order.
const QStringList& CoverArtGeneratorScreen::genres() {
  static const QStringList list{"Fantasy",   "Dark Fantasy", "Science Fiction", "Space Opera",       "Romance",
                                "Thriller",  "Mystery",      "Horror",          "Historical Fiction", "Western",
                                "Steampunk", "Cyberpunk",    "Literary Fiction", "Mythology"};
  return list;
}
const QStringList& CoverArtGeneratorScreen::moods() {
  static const QStringList list{"Epic",    "Dark",    "Mysterious",  "Romantic", "Whimsical",
                                "Tense",   "Melancholic", "Hopeful", "Atmospheric", "Ominous"};
  return list;
}
const QStringList& CoverArtGeneratorScreen::artStyles() {
  static const QStringList list{"Illustrated", "Photorealistic", "Watercolor", "Oil Painting",
                                "Digital Art", "Minimalist",     "Vintage",    "Cinematic"};
  return list;
}
const QStringList& CoverArtGeneratorScreen::colorPalettes() {
  static const QStringList list{"Dark & Moody", "Warm & Golden", "Cool & Blue", "Vibrant", "Monochrome", "Earthy", "Pastel"};
  return list;
}
// aspectRatio() compares against these exact texts, so a renamed or added format needs a matching
// case there or it is drawn square.
const QStringList& CoverArtGeneratorScreen::imageSizes() {
  static const QStringList list{"Portrait", "Square", "Landscape"};
  return list;
}

// Width divided by height. Portrait is 2/3, so a picture 400 wide is 600 high; Landscape is 1.5,
// so 600 wide is 400 high. Square and any text not listed give 1, which keeps the divisions by
// this value valid.
double CoverArtGeneratorScreen::aspectRatio(const QString& imageSize) {
  if (imageSize == QStringLiteral("Landscape")) return 1.5;
  if (imageSize == QStringLiteral("Portrait")) return 2.0 / 3.0;
  return 1.0;
}

// Turns "Dark Fantasy" into "cover_art_dark_fantasy.png". Only spaces are replaced; the name is a
// suggestion for the save dialog.
QString CoverArtGeneratorScreen::downloadName(const QString& genre) {
  return QStringLiteral("cover_art_") + genre.toLower().replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png");
}

QString CoverArtGeneratorScreen::historyDate(const std::optional<Timestamp>& at) { return toolHistoryTime(at); }

// Decodes the text strictly, then reads the image in full, and throws the same error whether the
// base64, the image data or the conversion fails. readReply() uses it purely as a check, while
// saving and uploading use the bytes, so both can rely on the result being PNG data.
QByteArray CoverArtGeneratorScreen::pngBytes(const QString& base64) {
  const Error unreadable(QStringLiteral("The generated image could not be read."));
  const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) throw unreadable;
  QBuffer source;
  source.setData(*decoded);
  source.open(QIODevice::ReadOnly);
  QImageReader reader(&source);
  // Asked before read(), because reading moves the buffer to its end and the format could then no
  // longer be detected from it.
  const QByteArray format = reader.format();
  QImage image = reader.read();
  if (image.isNull()) throw unreadable;
  // Data that is already PNG goes out byte for byte, so nothing is re-encoded or lost; other
  // readable formats are converted below.
  if (format == "png") return *decoded;
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!image.save(&out, "PNG")) throw unreadable;
  return png;
}

// The order matters: buildControls() sets m_controls, which toolPanes() needs, and render() uses
// the panes as well as the watcher, so the watcher is made before the first explicit render.
CoverArtGeneratorScreen::CoverArtGeneratorScreen(state::SharedRef ref, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_onBack(std::move(onBack)), m_calls(std::make_unique<CallGroup>()) {
  setObjectName(QStringLiteral("coverArtGeneratorScreen"));
  buildControls();
  m_body = toolPanes(themeOf(m_ref), this, m_controls, &m_divider, QStringLiteral("coverArtBody"));
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { render(); });
  render();
}

// Destroying the screen also clears the QPointer that waiting coroutines hold; that is how they
// learn to stop touching its members.
CoverArtGeneratorScreen::~CoverArtGeneratorScreen() = default;

// Gives an empty list while the project or its books have no value yet, and when no project is
// open. It only reads: the subscription that brings later changes is made in render().
std::vector<Book> CoverArtGeneratorScreen::books() const {
  const auto& project = m_ref->read(initialLoadProvider);
  if (!project.hasValue() || !*project.value) return {};
  const auto& list = m_ref->read(projectBooksProvider(OptionalId((*project.value)->id)));
  return list.hasValue() ? *list.value : std::vector<Book>{};
}

// Looks the id up afresh on each call, so a renamed book gives its present title. No result means
// either that nothing is selected or that the selected book has left the list.
std::optional<Book> CoverArtGeneratorScreen::selectedBook() const {
  if (!m_selectedBookId) return std::nullopt;
  for (const Book& b : books())
    if (b.id == *m_selectedBookId) return b;
  return std::nullopt;
}

// Runs once, from the constructor, and creates the controls without their current values;
// renderControls() fills those in at each render. The local helpers capture by reference and are
// used only while this method runs, whereas the click handlers capture what they need by value.
void CoverArtGeneratorScreen::buildControls() {
  const Theme& theme = themeOf(m_ref);
  using namespace cover_art_generator_screen;
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("coverArtControls"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Made without a parent because the scroll area takes ownership in setWidget().
  auto* page = new QWidget;
  scroll->setWidget(page);
  m_controls = scroll;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(8);
  QHBoxLayout* header = toolHeader(theme, page, QStringLiteral("Cover Art"), [this] { m_onBack(); });
  m_viewResult = flatButton(QStringLiteral("View Result"), page, [this] { showResultView(); });
  header->addWidget(m_viewResult);
  column->addLayout(header);
  m_unavailableNote = plainLabel(QString(), page);
  m_unavailableNote->setObjectName(QStringLiteral("imageUnavailableNote"));
  m_unavailableNote->setTextFormat(Qt::PlainText);
  m_unavailableNote->setStyleSheet(QStringLiteral("color: #B3261E;"));
  m_unavailableNote->hide();
  column->addWidget(m_unavailableNote);

  const auto section = [&](const QString& name, QVBoxLayout* into, QWidget* holder) {
    into->addSpacing(8);
    into->addWidget(captionLabel(themeOf(m_ref), name, holder));
  };
  const auto chips = [&](const QString& name, const QStringList& options, std::function<void(const QString&)> onTap) {
    section(name, column, page);
    auto* box = new QWidget(page);
    auto* flow = new FlowLayout(box, 6, 6);
    std::vector<QPushButton*> made;
    for (const QString& o : options) {
      // "&" would mark a shortcut letter on a button ("Dark & Moody").
      QPushButton* c = toolChip(themeOf(m_ref), QString(o).replace(QLatin1Char('&'), QStringLiteral("&&")), box, kAccent);
      c->setObjectName(QStringLiteral("coverChip"));
      // The plain option is stored beside the label, since the label may hold a doubled "&" and
      // would not equal the value in the member field.
      c->setProperty("chipValue", o);
      connect(c, &QPushButton::clicked, this, [onTap, o] { onTap(o); });
      flow->addWidget(c);
      made.push_back(c);
    }
    column->addWidget(box);
    // Groups are stored in the order of the chips() calls below: mood, art style, palette, format.
    // renderControls() pairs them with the fields by position alone.
    m_chipGroups.emplace_back(name, std::move(made));
  };
  section(QStringLiteral("Genre"), column, page);
  m_genreBox = new QComboBox(page);
  m_genreBox->setObjectName(QStringLiteral("coverGenreBox"));
  m_genreBox->addItems(genres());
  // The activated signal comes only from a choice by the user, so the setCurrentIndex() in
  // renderControls() does not lead back into setGenre() and another render.
  connect(m_genreBox, &QComboBox::activated, this, [this](int i) { setGenre(genres().value(i)); });
  column->addWidget(m_genreBox);
  chips(QStringLiteral("Mood"), moods(), [this](const QString& v) { setMood(v); });
  chips(QStringLiteral("Art Style"), artStyles(), [this](const QString& v) { setArtStyle(v); });
  chips(QStringLiteral("Color Palette"), colorPalettes(), [this](const QString& v) { setColorPalette(v); });
  chips(QStringLiteral("Image Format"), imageSizes(), [this](const QString& v) { setImageSize(v); });
  section(QStringLiteral("Subject / Theme (optional)"), column, page);
  m_subject = new QPlainTextEdit(page);
  m_subject->setObjectName(QStringLiteral("coverSubjectField"));
  m_subject->setPlaceholderText(QStringLiteral("e.g. lone warrior, enchanted forest"));
  m_subject->setTabChangesFocus(true);
  m_subject->setFixedHeight(fontMetrics().lineSpacing() * 2 + 16);
  // Typing only stores the text and does not render, so the result pane is not rebuilt, and its
  // images not decoded again, at every keystroke.
  connect(m_subject, &QPlainTextEdit::textChanged, this, [this] { m_mainSubject = m_subject->toPlainText(); });
  column->addWidget(m_subject);

  m_bookBlock = new QWidget(page);
  auto* bookColumn = new QVBoxLayout(m_bookBlock);
  bookColumn->setContentsMargins(0, 0, 0, 0);
  section(QStringLiteral("Book (optional)"), bookColumn, m_bookBlock);
  m_bookBox = new QComboBox(m_bookBlock);
  m_bookBox->setObjectName(QStringLiteral("coverBookBox"));
  m_bookBox->setPlaceholderText(QStringLiteral("None"));
  connect(m_bookBox, &QComboBox::activated, this, [this](int i) {
    // The "None" row is added without data, so its QVariant is invalid and clears the selection;
    // the other rows carry a book id as text.
    const QVariant id = m_bookBox->itemData(i);
    selectBook(id.isValid() ? std::optional<Uuid>(Uuid::parse(id.toString())) : std::nullopt);
  });
  bookColumn->addWidget(m_bookBox);
  m_backCheck = new QCheckBox(QStringLiteral("Generate complementary back cover"), m_bookBlock);
  m_backCheck->setObjectName(QStringLiteral("coverBackCheck"));
  // Unlike activated, toggled also fires when the code changes the box. renderControls() therefore
  // blocks the signal, and the setter ignores a value it already has.
  connect(m_backCheck, &QCheckBox::toggled, this, [this](bool on) { setGenerateBackCover(on); });
  bookColumn->addWidget(m_backCheck);
  column->addWidget(m_bookBlock);

  column->addWidget(new ToolPlatformDropdown(*m_ref, kToolKey, true, QMargins(0, 8, 0, 0), page));
  column->addSpacing(8);
  // Created without a label, since renderControls() chooses between "Generate Cover" and
  // "Generating..." from the state.
  m_generate = filledButton(theme, QString(), page);
  m_generate->setObjectName(QStringLiteral("generateCoverButton"));
  m_generate->setMinimumHeight(40);
  connect(m_generate, &QPushButton::clicked, this, [this] { generate(); });
  column->addWidget(m_generate);
  QLabel* note = plainLabel(QStringLiteral("Uses your selected image platform when configured, otherwise the built-in image model."), page);
  note->setAlignment(Qt::AlignCenter);
  note->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;").arg(theme.scaled(11)).arg(cssColor(theme.softInk)));
  column->addWidget(note);
  column->addStretch(1);
}

bool CoverArtGeneratorScreen::narrow() const { return isMobileWidth(width()); }

// As in the setters below, the text is stored unchecked. A genre outside the list gives index -1
// and an empty genre box; an unknown mood, style, palette or format leaves its group with no chip
// checked. A generation under way is unaffected, as it works on copies.
void CoverArtGeneratorScreen::setGenre(const QString& genre) {
  m_genre = genre;
  render();
}
void CoverArtGeneratorScreen::setMood(const QString& mood) {
  m_mood = mood;
  render();
}
void CoverArtGeneratorScreen::setArtStyle(const QString& style) {
  m_artStyle = style;
  render();
}
void CoverArtGeneratorScreen::setColorPalette(const QString& palette) {
  m_colorPalette = palette;
  render();
}
void CoverArtGeneratorScreen::setImageSize(const QString& size) {
  m_imageSize = size;
  render();
}
// Goes through the field, whose textChanged handler copies the text into m_mainSubject, so the
// field and the value sent to the server stay equal.
void CoverArtGeneratorScreen::setSubject(const QString& subject) { m_subject->setPlainText(subject); }
// An id that is not in the current book list is accepted here, then dropped by checkSelection()
// after the render has noticed it.
void CoverArtGeneratorScreen::selectBook(std::optional<Uuid> bookId) {
  m_selectedBookId = bookId;
  render();
}
void CoverArtGeneratorScreen::setGenerateBackCover(bool on) {
  // Ends the loop of box, setter and render when the value is already the current one.
  if (m_generateBackCover == on) return;
  m_generateBackCover = on;
  render();
}
void CoverArtGeneratorScreen::showControlsView() {
  m_showControls = true;
  render();
}
void CoverArtGeneratorScreen::showResultView() {
  m_showControls = false;
  render();
}

// A selected book that left the list is let go after the current frame.
void CoverArtGeneratorScreen::checkSelection() {
  // Several renders can run before the timer fires; the flag keeps them from queuing more than one
  // check.
  if (!m_selectedBookId || m_selectionCheckQueued) return;
  m_selectionCheckQueued = true;
  // Deferred because the call comes from within renderControls(), and rendering from there would
  // re-enter the render in progress. The selection is tested again when the timer fires, as the
  // author may have chosen another book or the list may have come back. With the screen as
  // context, the timer does nothing after it closes.
  QTimer::singleShot(0, this, [this] {
    m_selectionCheckQueued = false;
    if (m_selectedBookId && !selectedBook()) {
      m_selectedBookId.reset();
      render();
    }
  });
}

// Copies the state into the controls built by buildControls() without replacing them, so the
// subject field keeps its focus and cursor. The subject itself is not written here, because the
// field is where it comes from.
void CoverArtGeneratorScreen::renderControls() {
  // The positions must match the order of the chips() calls in buildControls(). A new chip group
  // needs its field added here at the same place, or the loop would read past the end of the
  // array.
  const QString* values[] = {&m_mood, &m_artStyle, &m_colorPalette, &m_imageSize};
  for (std::size_t g = 0; g < m_chipGroups.size(); ++g)
    for (QPushButton* chip : m_chipGroups[g].second) chip->setChecked(chip->property("chipValue").toString() == *values[g]);
  m_genreBox->setCurrentIndex(int(genres().indexOf(m_genre)));
  const std::vector<Book> list = books();
  {
    // Clearing and refilling the list moves the current row several times; these moves are not
    // choices by the author, so the box stays silent until it is complete.
    const QSignalBlocker block(m_bookBox);
    m_bookBox->clear();
    m_bookBox->addItem(QStringLiteral("None"));
    int current = 0;
    for (const Book& b : list) {
      m_bookBox->addItem(b.title, b.id.toString());
      // The row is taken after the item was added: with "None" and two books, matching the second
      // book gives a count of 3 and so row 2. Without a match the row stays 0, "None".
      if (m_selectedBookId == b.id) current = m_bookBox->count() - 1;
    }
    m_bookBox->setCurrentIndex(current);
  }
  // The option for a back cover sits in this block too, so it is hidden together with the book
  // list when the project has no books.
  m_bookBlock->setVisible(!list.empty());
  {
    const QSignalBlocker block(m_backCheck);
    m_backCheck->setChecked(m_generateBackCover);
  }
  // Offered only in the narrow layout, and only once there is an image to go to.
  m_viewResult->setVisible(narrow() && (m_frontImage || m_backImage));
  m_unavailableNote->setText(m_unavailable.value_or(QString()));
  m_unavailableNote->setVisible(m_unavailable.has_value());
  // A refusal in m_unavailable disables the button for as long as it stands, and the note above it
  // gives the reason.
  m_generate->setEnabled(!m_generating && !m_unavailable);
  m_generate->setText(m_generating ? QStringLiteral("Generating...") : QStringLiteral("Generate Cover"));
  m_generate->setIcon(m_generating ? QIcon() : materialIcon(QStringLiteral("auto_awesome"), Qt::white, 18));
  if (m_selectedBookId && !selectedBook()) checkSelection();
  checkAvailable();
}

// Called at each render, but asks only when the effective platform differs from the one last asked
// about. The platform is noted before the request starts, so renders during the wait, and the one
// that shows the answer, don't start the same check again.
void CoverArtGeneratorScreen::checkAvailable() {
  using namespace cover_art_generator_screen;
  const std::optional<AiPlatform> platform =
      effectivePlatformForTool(currentApiKeys(*m_ref), currentToolPlatformPrefs(*m_ref), kToolKey, true);
  if (m_checkedPlatform && *m_checkedPlatform == platform) return;
  m_checkedPlatform = platform;
  startBackground(QStringLiteral("checking whether covers can be made"), _checkAvailable(this, platform));
}

QCoro::Task<void> CoverArtGeneratorScreen::_checkAvailable(QPointer<CoverArtGeneratorScreen> self,
                                                           std::optional<AiPlatform> platform) {
  // The client is taken from the screen here, while it is known to exist; after the wait below,
  // self may be null.
  QCoro::Task<std::optional<QString>> asked = imageGenerationRefusal(actions::clientOf(*self->m_ref), platform);
  std::optional<QString> refusal = co_await std::move(asked);
  // An answer for a platform the author has since changed is not this one's.
  if (!self || !self->m_checkedPlatform || *self->m_checkedPlatform != platform) co_return;
  // An empty answer means covers can be made, and storing it also clears a refusal left from the
  // previous platform.
  self->m_unavailable = std::move(refusal);
  self->render();
}

// The single place where state becomes visible. The controls are updated in place, while the
// contents of the result pane are thrown away and built again, so pointers to widgets in that pane
// must not be kept from one render to the next.
void CoverArtGeneratorScreen::render() {
  using namespace cover_art_generator_screen;
  // The watcher keeps the book list current.
  const auto& project = m_watcher->watch(initialLoadProvider);
  // The book list belongs to the project, so it can be watched only once a project is there.
  // Another project leads to a render, which then watches the list of that one.
  if (project.hasValue() && *project.value) m_watcher->watch(projectBooksProvider(OptionalId((*project.value)->id)));
  // Remembered so that resizeEvent() can tell a change of layout from a mere change of size.
  m_wasNarrow = narrow();
  renderControls();
  layoutToolPanes(m_controls, m_divider, m_body, narrow(), m_showControls, kControlsWidth);
  // The cast is unchecked and relies on toolPanes() giving the body a vertical layout.
  auto* column = static_cast<QVBoxLayout*>(m_body->layout());
  clearLayout(column);
  // The button was among the widgets just cleared, so the pointer must not outlive it;
  // renderOutput() sets it again while a generation runs.
  m_cancelGeneration = nullptr;
  if (m_showHistory) renderHistory(column);
  else renderOutput(column);
}

// The first state that applies wins: generating, then failed, then no image, then the result.
// While m_generating is set, an image that has already come stays hidden behind the progress view.
void CoverArtGeneratorScreen::renderOutput(QVBoxLayout* column) {
  const Theme& theme = themeOf(m_ref);
  using namespace cover_art_generator_screen;
  const QColor grey = theme.softInk;
  if (m_generating) {
    column->addStretch(1);
    auto* sparkle = new QLabel(m_body);
    sparkle->setObjectName(QStringLiteral("coverSparkle"));
    sparkle->setPixmap(materialIconPixmap(QStringLiteral("auto_awesome"), kAccent, 48));
    auto* fade = new QGraphicsOpacityEffect(sparkle);
    fade->setOpacity(0.3);
    sparkle->setGraphicsEffect(fade);
    // The animation is a child of the label, so it ends with it when the pane is rebuilt in the
    // middle of the fade.
    auto* rise = new QPropertyAnimation(fade, "opacity", sparkle);
    rise->setDuration(900);
    rise->setStartValue(0.3);
    rise->setEndValue(1.0);
    rise->setEasingCurve(QEasingCurve::InOutCubic);
    rise->start(QAbstractAnimation::DeleteWhenStopped);
    column->addWidget(sparkle, 0, Qt::AlignHCenter);
    QLabel* crafting = plainLabel(QStringLiteral("Crafting your cover..."), m_body);
    crafting->setAlignment(Qt::AlignCenter);
    crafting->setStyleSheet(QStringLiteral("font-weight: 700; font-size: %1px;").arg(theme.scaled(16)));
    column->addWidget(crafting);
    QLabel* wait = plainLabel(m_generateBackCover
                                  ? QStringLiteral("Generating front and back covers. This may take 40\u201380 seconds.")
                                  : QStringLiteral("This may take 20\u201340 seconds."),
                              m_body);
    wait->setAlignment(Qt::AlignCenter);
    wait->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(grey)));
    column->addWidget(wait);
    auto* bar = new QProgressBar(m_body);
    // An empty range makes the bar a busy indicator, as the server reports no progress.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(200, 4);
    column->addWidget(bar, 0, Qt::AlignHCenter);
    m_cancelGeneration = flatButton(QStringLiteral("Cancel"), m_body, [this] { cancelGeneration(); });
    m_cancelGeneration->setObjectName(QStringLiteral("cancelGenerationButton"));
    column->addWidget(m_cancelGeneration, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return;
  }
  if (m_error) {
    auto* retry = filledButton(theme, QStringLiteral("Try Again"), m_body);
    retry->setObjectName(QStringLiteral("tryAgainButton"));
    connect(retry, &QPushButton::clicked, this, [this] { generate(); });
    addCentredMessage(column, m_body, QStringLiteral("error_outline"), grey, {QStringLiteral("Generation failed"), *m_error}, retry);
    return;
  }
  if (!m_frontImage && !m_backImage) {
    QPushButton* view = outlinedButton(QStringLiteral("View History"), QStringLiteral("history"), m_body, [this] { openHistory(); });
    view->setObjectName(QStringLiteral("viewHistoryButton"));
    addCentredMessage(column, m_body, QStringLiteral("image"), grey,
                      {QStringLiteral("Your cover art will appear here"), QStringLiteral("Configure style and click Generate Cover.")},
                      view);
    return;
  }
  renderImage(column);
}

// The handler keeps the book and the side it was built for. Without a book the click leads to the
// chooser in _handleSetCover(). A change of selection renders again and so gives a new button with
// the new book.
QPushButton* CoverArtGeneratorScreen::applyButton(const QString& text, bool back, bool busy, std::optional<Book> book) {
  using namespace cover_art_generator_screen;
  const Theme& theme = themeOf(m_ref);
  QPushButton* b = filledButton(theme, text, m_body);
  b->setObjectName(back ? QStringLiteral("setBackCoverButton") : QStringLiteral("setFrontCoverButton"));
  b->setEnabled(!busy);
  b->setIcon(busy ? QIcon() : materialIcon(QStringLiteral("menu_book"), Qt::white, 18));
  if (busy) b->setText(text + QStringLiteral("  \u2026"));
  connect(b, &QPushButton::clicked, this, [this, back, book] { setCover(book, back); });
  return b;
}

// Needs at least one image, which renderOutput() has made certain; the picture below dereferences
// the back image whenever the front one is missing.
void CoverArtGeneratorScreen::renderImage(QVBoxLayout* column) {
  const Theme& theme = themeOf(m_ref);
  using namespace cover_art_generator_screen;
  const bool small = narrow();
  // A restored back cover stands alone: shown as the one cover, applied as the back.
  const bool backOnly = !m_frontImage;
  const bool dual = m_frontImage && m_backImage;
  const std::optional<Book> book = selectedBook();
  const bool hasBooks = !books().empty();
  auto* header = new QHBoxLayout;
  if (small) {
    QToolButton* configure = iconButton(theme, QStringLiteral("tune"), QStringLiteral("Configure"), m_body);
    connect(configure, &QToolButton::clicked, this, [this] { showControlsView(); });
    header->addWidget(configure);
  }
  auto* titles = new QVBoxLayout;
  QLabel* title = plainLabel(dual ? QStringLiteral("Generated Covers") : QStringLiteral("Generated Cover"), m_body, false);
  title->setObjectName(QStringLiteral("coverResultTitle"));
  title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme.scaled(18)));
  titles->addWidget(title);
  QLabel* sub = plainLabel(joinDot({m_artStyle, m_genre, m_mood}), m_body, false);
  sub->setObjectName(QStringLiteral("coverResultLine"));
  sub->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(theme.softInk)));
  titles->addWidget(sub);
  header->addLayout(titles, 1);
  if (small) {
    const std::pair<const char*, const char*> icons[] = {{"refresh", "Regenerate"}, {"history", "History"}, {"download", "Download"}};
    for (const auto& [icon, tip] : icons) {
      QToolButton* b = iconButton(theme, QString::fromLatin1(icon), QString::fromLatin1(tip), m_body);
      const QString which = QString::fromLatin1(tip);
      connect(b, &QToolButton::clicked, this, [this, which] {
        // The tooltip text decides the action, so rewording a tip in the table above needs the
        // same change here. A text matching neither comparison starts a download.
        if (which == QStringLiteral("Regenerate")) generate();
        else if (which == QStringLiteral("History")) openHistory();
        else download();
      });
      header->addWidget(b);
    }
  } else {
    header->addWidget(outlinedButton(QStringLiteral("Regenerate"), QStringLiteral("refresh"), m_body, [this] { generate(); }));
    header->addWidget(outlinedButton(QStringLiteral("History"), QStringLiteral("history"), m_body, [this] { openHistory(); }));
    header->addWidget(outlinedButton(QStringLiteral("Download"), QStringLiteral("download"), m_body, [this] { download(); }));
    // The header gets an apply button for a single cover only; with two covers, side() below puts
    // one under each picture.
    if (backOnly && hasBooks)
      header->addWidget(applyButton(QStringLiteral("Set as Back Cover"), true, m_settingBack, book));
    else if (!dual && hasBooks)
      header->addWidget(applyButton(book ? QStringLiteral("Set as Front Cover") : QStringLiteral("Set as Cover"), false,
                                    m_settingFront, book));
  }
  column->addLayout(header);
  column->addSpacing(16);

  const double aspect = aspectRatio(m_imageSize);
  // The body's margins and room for its vertical scroll bar.
  const int available = std::max(120, m_body->parentWidget()->width() - 48 - style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  if (!dual) {
    // Limits the width first and the height second. With 900 available, a portrait cover starts at
    // 600 wide and 900 high; that is over 700, so it becomes 700 high and int(700 * 2/3) = 466
    // wide. A landscape cover stays at 600x400.
    int w = std::min(600, available);
    int h = int(w / aspect);
    if (h > 700) {
      h = 700;
      w = int(h * aspect);
    }
    // Fitted and not cropped, so the whole image stays visible even when the chosen format has
    // changed since it was made.
    auto* picture = new CoverPicture(imageOf(backOnly ? *m_backImage : *m_frontImage), false, m_body);
    picture->setFixedSize(w, h);
    column->addWidget(picture, 0, Qt::AlignHCenter);
  } else {
    const int gap = small ? 28 : 24;
    // Two covers share the width when there is room: 900 available less a gap of 24 leaves 438 for
    // each, and a portrait cover is then 657 high. In the narrow layout they are stacked, each at
    // the full width.
    const int w = small ? available : (available - gap) / 2;
    QBoxLayout* covers = small ? static_cast<QBoxLayout*>(new QVBoxLayout) : new QHBoxLayout;
    covers->setSpacing(gap);
    const auto side = [&](const QString& label, const QString& image, bool back) {
      auto* col = new QVBoxLayout;
      col->addWidget(captionLabel(themeOf(m_ref), label, m_body));
      auto* picture = new CoverPicture(imageOf(image), true, m_body);
      picture->setFixedSize(w, int(w / aspect));
      col->addWidget(picture);
      const QString text = back ? QStringLiteral("Set as Back Cover") : QStringLiteral("Set as Front Cover");
      // Without a selected book the label ends in an ellipsis, because the click first asks which
      // book to use. Each side has its own busy flag, so one can be applied while the other is
      // still being saved.
      col->addWidget(applyButton(book ? text : text + QStringLiteral("\u2026"), back, back ? m_settingBack : m_settingFront, book));
      covers->addLayout(col);
    };
    side(QStringLiteral("Front Cover"), *m_frontImage, false);
    side(QStringLiteral("Back Cover"), *m_backImage, true);
    column->addLayout(covers);
  }
  column->addSpacing(16);
  // With a restored back cover the front prompt is empty, so of the panels below only the back one
  // appears; with two covers both do.
  if (m_frontPrompt)
    column->addWidget(promptPanel(m_frontPromptExpanded, dual ? QStringLiteral("Front cover prompt") : QStringLiteral("Prompt used"),
                                  *m_frontPrompt),
                      0, Qt::AlignHCenter);
  if (backOnly && m_backPrompt)
    column->addWidget(promptPanel(m_backPromptExpanded, QStringLiteral("Back cover prompt"), *m_backPrompt), 0, Qt::AlignHCenter);
  if (dual && m_backPrompt)
    column->addWidget(promptPanel(m_backPromptExpanded, QStringLiteral("Back cover prompt"), *m_backPrompt), 0, Qt::AlignHCenter);
  column->addStretch(1);
}

// The open state is passed by reference and its address is kept in the click handler, so it must
// be a field of the screen, never a local variable. The panel itself does not survive the click,
// as the toggle renders everything again.
QWidget* CoverArtGeneratorScreen::promptPanel(bool& open, const QString& title, const QString& prompt) {
  const Theme& theme = themeOf(m_ref);
  auto* box = new QFrame(m_body);
  box->setObjectName(QStringLiteral("coverPromptPanel"));
  box->setMaximumWidth(700);
  // Between 200 and 700 wide, following the pane: a visible width of 500 gives 452. Below 248 the
  // minimum of 200 applies.
  box->setMinimumWidth(std::min(700, std::max(200, m_body->parentWidget()->width() - 48)));
  box->setStyleSheet(QStringLiteral("#coverPromptPanel { border: 1px solid %1; border-radius: 10px; }").arg(cssColor(theme.ink, 0.12)));
  auto* column = new QVBoxLayout(box);
  auto* toggle = new QPushButton(title.toUpper(), box);
  toggle->setObjectName(QStringLiteral("coverPromptToggle"));
  toggle->setFlat(true);
  toggle->setIcon(materialIcon(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), theme.softInk, 18));
  toggle->setLayoutDirection(Qt::RightToLeft);
  toggle->setStyleSheet(QStringLiteral("text-align: left; font-weight: 700; letter-spacing: 1px;"));
  bool* flag = &open;
  connect(toggle, &QPushButton::clicked, this, [this, flag] {
    *flag = !*flag;
    render();
  });
  column->addWidget(toggle);
  if (open) {
    QLabel* text = plainLabel(prompt, box);
    text->setObjectName(QStringLiteral("coverPromptText"));
    text->setStyleSheet(QStringLiteral("font-style: italic;"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
  }
  return box;
}

// Draws the history in place of the result and below a header that is always there, so it can be
// closed while loading or when empty. Each render decodes every entry's image again for its
// thumbnail.
void CoverArtGeneratorScreen::renderHistory(QVBoxLayout* column) {
  using namespace cover_art_generator_screen;
  const Theme& theme = themeOf(m_ref);
  const bool small = narrow();
  auto* header = new QHBoxLayout;
  if (small) {
    QToolButton* configure = iconButton(theme, QStringLiteral("tune"), QStringLiteral("Configure"), m_body);
    connect(configure, &QToolButton::clicked, this, [this] { showControlsView(); });
    header->addWidget(configure);
  }
  QLabel* title = plainLabel(QStringLiteral("Generation History"), m_body, false);
  title->setObjectName(QStringLiteral("coverHistoryTitle"));
  title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme.scaled(small ? 16 : 18)));
  header->addWidget(title, 1);
  if (small) {
    QToolButton* close = iconButton(theme, QStringLiteral("close"), QStringLiteral("Close"), m_body);
    connect(close, &QToolButton::clicked, this, [this] { closeHistory(); });
    header->addWidget(close);
  } else {
    header->addWidget(outlinedButton(QStringLiteral("Close"), QStringLiteral("close"), m_body, [this] { closeHistory(); }));
  }
  column->addLayout(header);
  column->addWidget(toolDivider(theme, Qt::Horizontal, m_body));
  column->addSpacing(8);
  // Entries from an earlier load are still in m_history but are not drawn until the running load
  // ends, whether it succeeds or fails.
  if (m_historyLoading) {
    addCentredMessage(column, m_body, {}, theme.softInk, {});
    return;
  }
  if (m_history.empty()) {
    addCentredMessage(column, m_body, QStringLiteral("history"), theme.softInk, {QStringLiteral("No history yet")});
    return;
  }
  column->setSpacing(12);
  for (const CoverArtGeneratorHistory& entry : m_history) {
    auto* tile = new HoverTile(QStringLiteral("coverHistoryTile"), small, m_body);
    // Captures the tile it is stored in, so it lasts no longer than the tile, and reads the theme
    // at each call.
    const auto look = [this, tile](bool lifted) {
      const Theme& theme = themeOf(m_ref);
      tile->setStyleSheet(lifted ? QStringLiteral("#coverHistoryTile { background: white; border-radius: 10px; border: 1px solid %1; }")
                                       .arg(cssColor(kAccent, 0.2))
                                 : QStringLiteral("#coverHistoryTile { background: %1; border-radius: 10px; border: 1px solid %2; }")
                                       .arg(cssColor(theme.ink, 0.03), cssColor(theme.ink, 0.08)));
    };
    look(false);
    tile->onLifted = look;
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 10, 10, 10);
    auto* thumb = new CoverPicture(imageOf(entry.imageBase64), true, tile);
    // The height follows the format of the entry, not the one now chosen: 80 wide gives 120 high
    // for Portrait, 80 for Square and 53 for Landscape.
    thumb->setFixedSize(80, int(80 / aspectRatio(entry.imageSize)));
    row->addWidget(thumb, 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    auto* first = new QHBoxLayout;
    QStringList parts{entry.artStyle, entry.genre, entry.mood};
    if (entry.mainSubject && !entry.mainSubject->isEmpty()) parts << *entry.mainSubject;
    QLabel* line = plainLabel(joinDot(parts), tile);
    line->setObjectName(QStringLiteral("coverHistoryLine"));
    line->setStyleSheet(QStringLiteral("font-weight: 600;"));
    first->addWidget(line, 1);
    if (entry.isBackCover) {
      QLabel* badge = plainLabel(QStringLiteral("Back Cover"), tile, false);
      badge->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %2; border-radius: 8px; padding: 1px 6px; font-size: %3px;")
                               .arg(cssColor(kAccent), cssColor(kAccent, 0.4))
                               .arg(theme.scaled(11)));
      first->addWidget(badge, 0, Qt::AlignTop);
    }
    text->addLayout(first);
    if (entry.bookTitle && !entry.bookTitle->isEmpty()) {
      QString bookLine = *entry.bookTitle;
      // The pen name only ever follows a book title, as in "Title by Name"; an entry without a
      // title shows no such line.
      if (entry.penName && !entry.penName->isEmpty()) bookLine += QStringLiteral(" by ") + *entry.penName;
      auto* bookRow = new QHBoxLayout;
      auto* icon = new QLabel(tile);
      icon->setPixmap(materialIconPixmap(QStringLiteral("menu_book"), theme.softInk, 14));
      bookRow->addWidget(icon);
      QLabel* b = plainLabel(bookLine, tile, false);
      b->setObjectName(QStringLiteral("coverHistoryBook"));
      bookRow->addWidget(b, 1);
      text->addLayout(bookRow);
    }
    text->addWidget(plainLabel(joinDot({entry.colorPalette, entry.imageSize}), tile));
    QLabel* date = plainLabel(historyDate(entry.createdAt), tile);
    date->setObjectName(QStringLiteral("coverHistoryDate"));
    date->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;").arg(theme.scaled(11)).arg(cssColor(theme.softInk)));
    text->addWidget(date);
    row->addLayout(text, 1);
    row->addWidget(tile->actions(), 0, Qt::AlignTop);
    QToolButton* restoreButton = iconButton(theme, QStringLiteral("restore"), QStringLiteral("Restore image & settings"), tile, kAccent);
    // The entry is copied into the handler, since a later load or deletion changes m_history and
    // would leave a reference to its element dangling.
    connect(restoreButton, &QToolButton::clicked, this, [this, entry] { restore(entry); });
    tile->addAction(restoreButton);
    QToolButton* remove = iconButton(theme, QStringLiteral("delete_outline"), QStringLiteral("Delete"), tile);
    connect(remove, &QToolButton::clicked, this, [this, entry] { deleteEntry(entry); });
    tile->addAction(remove);
    column->addWidget(tile);
  }
  column->addStretch(1);
}

void CoverArtGeneratorScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The image sizes follow the width; a change of layout rebuilds at once.
  if (narrow() != m_wasNarrow) render();
  else QTimer::singleShot(0, this, [self = QPointer<CoverArtGeneratorScreen>(this)] {
    // Runs after the resize has settled into the layout, so the pane's width is current when the
    // picture sizes are computed. The other views don't derive their picture sizes from the width
    // and need no rebuild.
    if (self && (self->m_frontImage || self->m_backImage) && !self->m_showHistory) self->render();
  });
}

// Generation ---------------------------------------------------------------------------------------

void CoverArtGeneratorScreen::generate() {
  using namespace cover_art_generator_screen;
  // Three buttons lead here, and a second click during a run is ignored. The flag is set before
  // the coroutine starts, and the old result is dropped first, so a failed or cancelled run does
  // not bring the previous cover back.
  if (m_generating) return;
  m_generating = true;
  m_error.reset();
  m_frontImage.reset();
  m_frontPrompt.reset();
  m_backImage.reset();
  m_backPrompt.reset();
  render();
  startUserAction(this, QStringLiteral("generating the cover"), _generate(this));
}

void CoverArtGeneratorScreen::cancelGeneration() {
  if (!m_generating) return;
  // The request ends with CallCancelledError from the event loop; _generate then shows what is left.
  if (m_cancelGeneration) m_cancelGeneration->setEnabled(false);
  // Front and back requests are both made under m_calls, so this reaches whichever is under way.
  // Cancelled at the front, the run ends with no image; cancelled at the back, the front remains.
  m_calls->cancel();
}

namespace cover_art_generator_screen {
namespace {

// The reply: an object with the texts "imageBase64" and "prompt"; the image must be one.
std::pair<QString, QString> readReply(const QString& reply) {
  const Json j = parseJson(reply.toUtf8());
  // The types are checked before get() is used, so a reply such as {"imageBase64": 5} gives this
  // readable message and not an error from the JSON library.
  if (!j.is_object() || !j.contains("imageBase64") || !j.contains("prompt") || !j["imageBase64"].is_string() ||
      !j["prompt"].is_string())
    throw Error(QStringLiteral("The server's reply could not be read."));
  const QString image = jsonToQString(j["imageBase64"].get<std::string>());
  CoverArtGeneratorScreen::pngBytes(image);  // throws for anything that is not an image
  // Returns the base64 text as it came; the PNG bytes made by the check are discarded, and made
  // again when the cover is saved or applied.
  return {image, jsonToQString(j["prompt"].get<std::string>())};
}

}  // namespace
}  // namespace cover_art_generator_screen

// Asks for the front, then the back if wanted, and gathers success, failure and cancelling into
// one ending that clears m_generating. Ways out that skip this ending are allowed only when the
// screen is gone, as otherwise the button would stay disabled.
QCoro::Task<void> CoverArtGeneratorScreen::_generate(QPointer<CoverArtGeneratorScreen> self) {
  using namespace cover_art_generator_screen;
  state::SharedRef ref = self->m_ref;
  // Copied before the first wait, so that settings changed meanwhile don't reach the request for
  // the back cover or the event: both describe the cover that was asked for.
  const QString genre = self->m_genre, mood = self->m_mood, artStyle = self->m_artStyle;
  const QString palette = self->m_colorPalette, imageSize = self->m_imageSize, subject = self->m_mainSubject;
  const bool wantBack = self->m_generateBackCover;
  std::optional<QString> bookTitle;
  if (const std::optional<Book> book = self->selectedBook()) bookTitle = book->title;
  std::optional<QString> failure;
  bool posted = false;
  try {
    const auto& profile = ref->read(authorProfileProvider);
    // A profile that has not loaded sends no pen name; the generation doesn't wait for it.
    const std::optional<QString> penName =
        profile.hasValue() ? std::optional<QString>(profile.value->penName) : std::nullopt;
    const std::optional<AiPlatform> platform =
        effectivePlatformForTool(currentApiKeys(*ref), currentToolPlatformPrefs(*ref), kToolKey, true);
    Client& client = actions::clientOf(*ref);
    EndpointCoverArtGenerator& covers = client.coverArtGenerator;
    QCoro::Task<QString> front = [&] {
      // Ties the request to m_calls so that Cancel can end it. The lambda closes the scope before
      // the wait begins, so the scope is not held while other code runs on the event loop.
      Client::CallScope scope(client, *self->m_calls);
      return covers.generateCoverArt(genre, mood, artStyle, palette, subject, imageSize, bookTitle, penName,
                                     std::nullopt, platform);
    }();
    const auto [image, prompt] = readReply(co_await std::move(front));
    if (!self) co_return;
    self->m_frontImage = image;
    self->m_frontPrompt = prompt;
    // In the narrow layout this turns from the controls to the result. As m_generating is still
    // set, the render below shows the progress view, and the cover itself appears with the final
    // render.
    if (self->narrow()) self->m_showControls = false;
    self->render();
    if (wantBack) {
      // Has its own try because the front is already a result. A cancelled back request is caught
      // here too, not by the outer handler, so the event is still sent and the history still
      // loaded.
      try {
        QCoro::Task<QString> back = [&] {
          Client::CallScope scope(client, *self->m_calls);
          return covers.generateCoverArt(genre, mood, artStyle, palette, subject, imageSize, bookTitle, penName, true,
                                         platform);
        }();
        const auto [backImage, backPrompt] = readReply(co_await std::move(back));
        if (!self) co_return;
        self->m_backImage = backImage;
        self->m_backPrompt = backPrompt;
      } catch (...) {
        // A back cover that failed leaves the front as the result.
      }
      if (!self) co_return;
    }
    // Reached only after a front cover has come; the last value tells whether a back cover came
    // with it.
    actions::fireEvent<CoverArtGeneratedEvent>(*ref, genre, artStyle, bookTitle, self->m_backImage.has_value());
    posted = true;
  } catch (const CallCancelledError&) {
    // The author cancelled before the front cover came: nothing to show, nothing failed.
  } catch (...) {
    failure = toolFailureText(std::current_exception());
  }
  if (!self) co_return;  // the screen closed: no event, no history
  if (failure) self->m_error = failure;
  // Cleared before the render, which would otherwise draw the progress view again and keep the
  // button disabled.
  self->m_generating = false;
  self->render();
  if (posted) self->loadHistory();
}

// History ------------------------------------------------------------------------------------------

void CoverArtGeneratorScreen::openHistory() {
  // Shown before the load starts, so the panel opens at once. If a load is already running,
  // loadHistory() returns immediately and this render shows it as loading.
  m_showHistory = true;
  render();
  loadHistory();
}

void CoverArtGeneratorScreen::closeHistory() {
  m_showHistory = false;
  render();
}

void CoverArtGeneratorScreen::loadHistory() {
  if (m_historyLoading) return;  // one load at a time
  m_historyLoading = true;
  render();
  startBackground(QStringLiteral("loading the cover art history"), _loadHistory(this));
}

QCoro::Task<void> CoverArtGeneratorScreen::_loadHistory(QPointer<CoverArtGeneratorScreen> self) {
  // A copy of the shared reference keeps the providers, and the client obtained through them,
  // usable during the wait even if the screen closes.
  state::SharedRef ref = self->m_ref;
  std::optional<std::vector<CoverArtGeneratorHistory>> list;
  try {
    list = co_await actions::clientOf(*ref).coverArtGenerator.getHistory();
  } catch (...) {
    // The panel keeps what it had.
  }
  if (!self) co_return;
  // Empty only after a failed load, whereas an author without covers gets a list with no entries,
  // which does replace the old one.
  if (list) self->m_history = std::move(*list);
  self->m_historyLoading = false;
  self->render();
}

// Brings back both the image and the settings it was made with, so a following Regenerate asks for
// the same kind of cover. The entry is not used after the final render, which clears the tile it
// came from.
void CoverArtGeneratorScreen::restore(const CoverArtGeneratorHistory& entry) {
  std::optional<Uuid> bookId;
  // The book is found by its title: with two books of the same name the first is selected, and
  // after a renaming or deletion none is.
  if (entry.bookTitle)
    for (const Book& b : books())
      if (b.title == *entry.bookTitle) {
        bookId = b.id;
        break;
      }
  m_genre = entry.genre;
  m_mood = entry.mood;
  m_artStyle = entry.artStyle;
  m_colorPalette = entry.colorPalette;
  m_imageSize = entry.imageSize;
  {
    // With its signals blocked the field doesn't report the new text, so m_mainSubject is set by
    // hand below.
    const QSignalBlocker block(m_subject);
    m_subject->setPlainText(entry.mainSubject.value_or(QString()));
  }
  m_mainSubject = entry.mainSubject.value_or(QString());
  m_selectedBookId = bookId;
  // A back cover comes back as the back result with the option set; the result area shows it alone
  // (the front result is none) with its own "Set as Back Cover".
  m_generateBackCover = entry.isBackCover;
  if (entry.isBackCover) {
    m_frontImage.reset();
    m_frontPrompt.reset();
    m_backImage = entry.imageBase64;
    m_backPrompt = entry.prompt;
    m_backPromptExpanded = false;
  } else {
    m_frontImage = entry.imageBase64;
    m_frontPrompt = entry.prompt;
    m_frontPromptExpanded = false;
    // Restoring a front cover removes any back cover on show, so images from two different
    // generations never stand side by side as a pair.
    m_backImage.reset();
    m_backPrompt.reset();
  }
  m_showHistory = false;
  render();
}

void CoverArtGeneratorScreen::deleteEntry(const CoverArtGeneratorHistory& entry) {
  startUserAction(this, QStringLiteral("deleting the history entry"), _deleteHistory(this, entry));
}

// Takes the entry by value, as it must last through the dialog and the request while the tiles may
// be rebuilt. The server deletes first and the list follows, so a failed request leaves the entry
// in view.
QCoro::Task<void> CoverArtGeneratorScreen::_deleteHistory(QPointer<CoverArtGeneratorScreen> self, CoverArtGeneratorHistory entry) {
  QCoro::Task<bool> asking = ConfirmDeleteDialog::run(themeOf(self->m_ref), self, QStringLiteral("Delete history entry?"),
                                                      QStringLiteral("This generated-cover history entry will be permanently removed."));
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !self) co_return;
  state::SharedRef ref = self->m_ref;
  try {
    co_await actions::clientOf(*ref).coverArtGenerator.deleteHistory(entry.id);
  } catch (...) {
    co_return;  // the entry stays
  }
  if (!self) co_return;
  // Removed by id and not by position, since the list may have been loaded anew during the wait;
  // if the entry is no longer in it, nothing happens.
  std::erase_if(self->m_history, [&](const CoverArtGeneratorHistory& h) { return h.id == entry.id; });
  self->render();
}

// Using a result -----------------------------------------------------------------------------------

void CoverArtGeneratorScreen::setCover(std::optional<Book> book, bool back) {
  if (back ? m_settingBack : m_settingFront) return;  // that side is being applied
  // Hands over a copy of the book list, so the chooser and the search for the chosen id use the
  // same books even if the list changes while the dialog is open.
  startUserAction(this, QStringLiteral("setting the cover"), _handleSetCover(this, books(), std::move(book), back));
}

QCoro::Task<void> CoverArtGeneratorScreen::_handleSetCover(QPointer<CoverArtGeneratorScreen> self, std::vector<Book> books,
                                                           std::optional<Book> book, bool back) {
  using namespace cover_art_generator_screen;
  // Only a click without a selected book asks. Dismissing the chooser, or having no books at all,
  // ends here without a message.
  if (!book) {
    if (books.empty()) co_return;
    QCoro::Task<std::optional<QVariant>> asking = showOverlayDialog(self, new CoverBookChooserSheet(themeOf(self->m_ref), books, back));
    const std::optional<QVariant> chosen = co_await std::move(asking);
    if (!self || !chosen) co_return;
    for (const Book& b : books)
      if (b.id.toString() == chosen->toString()) book = b;
    if (!book) co_return;
  }
  QCoro::Task<void> applying = _setAsBookCover(self, *book, back);
  co_await std::move(applying);
}

// Uploads the image, puts its path into the book and saves the book. A failure at any of these
// steps ends up in the same message, and the busy flag is cleared either way. If the screen closes
// meanwhile, the saving goes on and only the message is left out.
QCoro::Task<void> CoverArtGeneratorScreen::_setAsBookCover(QPointer<CoverArtGeneratorScreen> self, Book book, bool back) {
  if (!self) co_return;
  // Copied before the waits, because a new generation or a restored entry can replace the image
  // while the upload runs.
  const std::optional<QString> image = back ? self->m_backImage : self->m_frontImage;
  if (!image) co_return;
  (back ? self->m_settingBack : self->m_settingFront) = true;
  self->render();
  state::SharedRef ref = self->m_ref;
  std::optional<QString> failure;
  try {
    const QByteArray bytes = pngBytes(*image);
    // The clock's milliseconds tell successive uploads apart: a back cover set at 5000 is named
    // "ai_back_cover_5000.png". Taking the time from the provider lets it be replaced by a fixed
    // clock.
    const QString fileName = (back ? QStringLiteral("ai_back_cover_") : QStringLiteral("ai_cover_")) +
                             QString::number(ref->read(clockProvider)->now().millis()) + QStringLiteral(".png");
    Client& client = actions::clientOf(*ref);
    const QString path = co_await client.fileUpload.uploadCover(bytes, fileName);
    const auto& loaded = ref->read(initialLoadProvider);
    // The project is copied, since the value behind the provider's reference may change during the
    // waits that follow.
    const std::optional<Project> project = loaded.hasValue() && *loaded.value ? std::optional<Project>(**loaded.value) : std::nullopt;
    // The book as the server holds it now, so that edits made since the list loaded are kept.
    Book current = book;
    if (project) {
      const std::vector<Book> fresh = co_await client.projects.getBooksForProject(project->id);
      const auto it = std::find_if(fresh.begin(), fresh.end(), [&](const Book& b) { return b.id == book.id; });
      // Missing from the fresh list means the book was deleted or moved; saving the older copy
      // would be wrong, so this ends in the failure message.
      if (it == fresh.end()) throw Error(QStringLiteral("The book is no longer in this project."));
      current = *it;
    }
    (back ? current.backCoverPath : current.frontCoverPath) = path;
    // Only the one cover path differs from the book just fetched. Without a loaded project there
    // is no list to fetch, and the book as passed in is saved.
    QCoro::Task<void> saving = ProjectActions::updateBook(ref, current, project);
    co_await std::move(saving);
  } catch (...) {
    failure = describeException(std::current_exception());
  }
  if (!self) co_return;
  (back ? self->m_settingBack : self->m_settingFront) = false;
  self->render();
  const QString message = failure ? (back ? QStringLiteral("Failed to set back cover: ") : QStringLiteral("Failed to set cover: ")) + *failure
                                  : (back ? QStringLiteral("Back cover set for \"") : QStringLiteral("Front cover set for \"")) +
                                        book.title + QLatin1Char('"');
  SnackBarHost::showMessage(self, message, std::chrono::seconds(2), {}, failure ? 320 : 300);
}

void CoverArtGeneratorScreen::download() {
  if (!m_frontImage) return;
  startUserAction(this, QStringLiteral("saving the cover art"), _download(this));
}

QCoro::Task<void> CoverArtGeneratorScreen::_download(QPointer<CoverArtGeneratorScreen> self) {
  if (!self || !self->m_frontImage) co_return;
  // Converted before the dialog opens, so an unreadable image fails before the author is asked for
  // a file name, and a new result during the dialog doesn't change what is saved.
  const QByteArray bytes = pngBytes(*self->m_frontImage);
  // The shared pointer keeps the picker alive until its dialog has answered, even if the screen
  // closes first.
  std::shared_ptr<FilePicker> picker = self->m_ref->read(filePickerProvider);
  QCoro::Task<QString> asking = picker->saveFile(self, QStringLiteral("Save Cover Art"), downloadName(self->m_genre), QStringLiteral("png"));
  const QString path = co_await std::move(asking);
  // An empty path means the dialog was dismissed. From here on only local values are used, so the
  // screen need not exist any more.
  if (path.isEmpty()) co_return;
  writeWholeFile(path, bytes);
}

}  // namespace qv

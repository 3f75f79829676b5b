/*
 * Lets an author edit one book's publishing data in a form and then saves or deletes the book
 * through ProjectActions. The constructor fills the fields from the received record; a submit
 * checks them, merges them into a copy of that record and hands the write to the base class, which
 * shows the busy state and closes on success. Cover paths and running uploads live apart from the
 * widgets, in a shared EditBookCovers, so an upload or a save can finish after the dialog is gone.
 * The coroutines are static and take what they need by value or shared pointer; those that come
 * back to the dialog hold a QPointer and test it after each wait. A save waits until no upload is
 * running before it reads the final paths.
 */
#include "studio/components/dialogs/entity/edit_book_dialog.h"

#include "platform/async/user_action.h"
#include "platform/core/errors.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/book_cover_image.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/cover_image_url.h"
#include "studio/components/dialogs/entity/entity_seams.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/components/file_pick.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace qv {

namespace edit_book_dialog {
namespace {

// Compared once, at opening, with the width of the anchor's whole window: 719 gives the 560-pixel
// form with short button labels, 720 the 680-pixel one.
constexpr int kWideFrom = 720;
const QColor kDanger(0x8A, 0x4A, 0x4A);

// Used when the dialog is given no picker of its own. An empty path from the file dialog counts as
// nothing picked.
QCoro::Task<std::optional<PickedFile>> pickImageFile(QWidget* parent) {
  QCoro::Task<QString> pick = pickFileToOpen(parent, QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"));
  const QString path = co_await std::move(pick);
  if (path.isEmpty()) co_return std::nullopt;
  co_return PickedFile{path, QFileInfo(path).fileName()};
}

// Enter in the description saves, as the keyboard's "done" action does; Shift+Enter breaks the line.
class SubmitOnEnter : public QObject {
 public:
  // The field is the filter's parent, so the filter goes away with the field and nobody else has
  // to delete it.
  SubmitOnEnter(QPlainTextEdit* field, std::function<void()> submit) : QObject(field), m_submit(std::move(submit)) {
    field->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Return and the keypad's Enter are two different keys. Only Shift is tested, so Ctrl+Enter
    // saves as well. Returning true below keeps the line break out of the text.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      m_submit();
      return true;
    }
    return false;
  }

 private:
  std::function<void()> m_submit;
};

// Equal stretch factors share the width evenly. Adding the two widgets to the layout makes the row
// their parent, so callers may create them without one.
QWidget* halves(QWidget* left, QWidget* right, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(16);
  h->addWidget(left, 1);
  h->addWidget(right, 1);
  return row;
}

// Blank text passes because both number fields are optional. The rule uses the same parser as
// bookToSave(), so text that passes is either blank or has a value to save: "1987" passes, "12a"
// gets the message.
EntityTextField::Rule wholeNumberRule() {
  return [](const QString& text) -> std::optional<QString> {
    if (text.trimmed().isEmpty() || EditBookDialog::parseWholeNumber(text)) return std::nullopt;
    return QStringLiteral("Please enter a whole number");
  };
}

// The project of the book: the copy the book carries, else the studio's own copy of the project it
// names (the current project, or one of the author's projects). The books of a loaded project carry
// no copy of it. None when the studio holds no such project.
QCoro::Task<std::optional<Project>> projectOfBook(std::shared_ptr<state::Ref> ref, Book book) {
  // Each source is asked only when the one before it had no match. The book is taken by value
  // because it must outlive the waits in between.
  if (book.project) co_return *book.project;
  auto current = ref->future(initialLoadProvider);
  const std::optional<Project> loaded = co_await std::move(current);
  if (loaded && loaded->id == book.projectId) co_return *loaded;
  auto listing = ref->future(projectListProvider);
  const std::vector<Project> projects = co_await std::move(listing);
  for (const Project& project : projects)
    if (project.id == book.projectId) co_return project;
  co_return std::nullopt;
}

}  // namespace
}  // namespace edit_book_dialog

// The status box is filled from this list and saves the chosen text, so a stored "draft" goes back
// as "Draft". The first entry is also the choice for a status that matches none.
const QStringList& bookStatuses() {
  static const QStringList statuses{QStringLiteral("Draft"), QStringLiteral("Editing"), QStringLiteral("Published"),
                                    QStringLiteral("Archived")};
  return statuses;
}

void EditBookCovers::setUploading(bool front, bool on) {
  (front ? uploadingFront : uploadingBack) = on;
  // Sent after the flag has changed, since the listeners (the tiles and a waiting save) read the
  // flags again when they hear it.
  emit changed();
}

std::optional<std::int64_t> EditBookDialog::parseWholeNumber(const QString& text) {
  // The pattern settles the form and the conversion settles the range. " 1987 " gives 1987 and
  // "+5" gives 5, while "12.5" and blank text stop at the pattern.
  static const QRegularExpression whole(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
  const QString trimmed = text.trimmed();
  if (!whole.match(trimmed).hasMatch()) return std::nullopt;
  bool ok = false;
  const qlonglong value = trimmed.toLongLong(&ok, 10);
  // Digits alone do not guarantee a fit: 9223372036854775808 matches the pattern but is one above
  // the largest 64-bit value, so the conversion fails.
  if (!ok) return std::nullopt;
  return std::int64_t(value);
}

// Cover tile ----------------------------------------------------------------------------------------

CoverUploadTile::CoverUploadTile(state::Ref& ref, const QString& caption, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* label = new QLabel(caption, this);
  label->setTextFormat(Qt::PlainText);
  column->addWidget(label);
  m_picture = new QWidget(this);
  m_picture->setObjectName(QStringLiteral("coverTile"));
  m_picture->setFixedSize(90, 124);
  // Without a focus policy the picture would get no key presses, and the keyboard could not start
  // an upload.
  m_picture->setFocusPolicy(Qt::StrongFocus);
  m_picture->setAccessibleName(caption);
  // The picture is a plain QWidget; its painting, clicks and keys are all handled in
  // eventFilter().
  m_picture->installEventFilter(this);
  column->addWidget(m_picture);
  // Kept as a child of the picture and in no member; setState() finds it by type, and shows or
  // hides it.
  new BusyRing(themeOf(m_ref).accent, 22, 2, m_picture);
}

// Replaces the tile's whole state at once. The tile does not change it by itself: a click only
// emits a signal, and the dialog decides what follows.
void CoverUploadTile::setState(std::optional<QString> address, bool uploading, bool clickable) {
  m_address = std::move(address);
  m_uploading = uploading;
  m_clickable = clickable;
  m_picture->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (auto* ring = m_picture->findChild<BusyRing*>()) {
    ring->setVisible(uploading);
    // Centres the ring on the picture: a ring 22 pixels wide and high lands at (90 - 22) / 2 = 34
    // and (124 - 22) / 2 = 51.
    ring->move((m_picture->width() - ring->width()) / 2, (m_picture->height() - ring->height()) / 2);
  }
  m_picture->update();
}

QString CoverUploadTile::face() const {
  // A running upload wins over an address, so a tile whose existing cover is being replaced says
  // "uploading", not "change". The painting follows the same order.
  if (m_uploading) return QStringLiteral("uploading");
  return m_address ? QStringLiteral("change") : QStringLiteral("upload");
}

bool CoverUploadTile::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_picture) return false;
  switch (event->type()) {
    case QEvent::MouseButtonRelease:
      // The release is consumed below even when nothing is emitted, so a click on a disabled tile
      // goes no further.
      if (m_clickable && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) emit clicked();
      return true;
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // The keyboard's counterpart of a click. Other keys, and these keys while the tile is not
      // clickable, go on to the picture itself.
      if (m_clickable && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        emit clicked();
        return true;
      }
      return false;
    }
    // Takes the place of the widget's own painting, hence the true at the end. The layers go from
    // back to front: grey ground, cover, prompt or strip, focus frame.
    case QEvent::Paint: {
      const Theme& theme = themeOf(m_ref);
      QPainter painter(m_picture);
      painter.setRenderHint(QPainter::Antialiasing);
      const QRect box = m_picture->rect();
      painter.fillRect(box, QColor(0, 0, 0, 13));
      // The dialog attaches the loader as a dynamic property. Without it the value is a null
      // pointer and no cover is drawn.
      auto* loader = property("loader").value<AvatarImageLoader*>();
      // Only web addresses are fetched; a picture that fails leaves the plain background.
      if (m_address && !m_uploading && loader) {
        // A null image leaves the ground showing for now; the dialog repaints the tiles on the
        // loader's imageReady signal.
        const QImage image = loader->image(*m_address);
        if (!image.isNull()) painter.drawImage(box, BookCoverImage::coverFill(image, box.size()));
      }
      if (!m_uploading) {
        if (!m_address) {
          // Half of the 24-pixel icon is taken off to centre it across. In the 90 x 124 box the
          // centre is (44, 61), so the icon starts at (32, 39) and ends above the word, which is
          // centred in the area from 40 down.
          painter.drawPixmap(box.center().x() - 12, box.center().y() - 22,
                             materialIconPixmap(QStringLiteral("add_photo_alternate"), theme.softInk, 24));
          painter.setPen(theme.softInk);
          painter.drawText(box.adjusted(0, 40, 0, 0), Qt::AlignCenter, QStringLiteral("Upload"));
        } else {
          // The bottom 24 pixels, from 100 to 123 in a picture 124 high. The dark strip keeps the
          // white word readable on a light cover.
          const QRect strip(0, box.height() - 24, box.width(), 24);
          painter.fillRect(strip, QColor(0, 0, 0, 140));
          painter.setPen(Qt::white);
          painter.drawText(strip, Qt::AlignCenter, QStringLiteral("Change"));
        }
      }
      if (m_picture->hasFocus()) {
        painter.setPen(QPen(theme.accent, 2));
        // Moved in by one pixel, half the pen's width, so that the frame is not cut off at the
        // picture's edge.
        painter.drawRect(box.adjusted(1, 1, -1, -1));
      }
      return true;
    }
    default:
      return false;
  }
}

// The dialog ----------------------------------------------------------------------------------------

EditBookDialog::EditBookDialog(state::Ref& ref, Book book, bool narrow, ImagePicker picker, QWidget* parent)
    : EntityDialog(ref, QStringLiteral("Edit Book"), narrow ? 560 : 680, parent),
      m_book(std::move(book)),
      m_picker(picker ? std::move(picker) : edit_book_dialog::pickImageFile),
      m_covers(std::make_shared<Covers>()) {
  const Theme& theme = themeOf(ref);
  using namespace edit_book_dialog;
  setObjectName(QStringLiteral("editBookDialog"));
  // From here on the shared object holds the current paths; m_book keeps the ones it came with.
  m_covers->front = m_book.frontCoverPath;
  m_covers->back = m_book.backCoverPath;
  // Naming the dialog as context ends the connection when it is destroyed, while uploads may still
  // hold the covers object and signal through it.
  connect(m_covers.get(), &EditBookCovers::changed, this, [this] { renderCovers(); });

  // The cover row: the designer's notice for a designed print cover, else the two uploads.
  if (m_book.printCoverJson && !m_book.printCoverJson->trimmed().isEmpty()) {
    // This branch leaves both tiles null and the other leaves the designer button null, so the
    // render methods test these pointers before use.
    auto* notice = new QFrame(content());
    notice->setObjectName(QStringLiteral("coverDesignerNotice"));
    notice->setStyleSheet(QStringLiteral("QFrame#coverDesignerNotice { border: 1px solid rgba(0, 0, 0, 25); border-radius: 10px; }"));
    auto* h = new QHBoxLayout(notice);
    auto* icon = new QLabel(notice);
    icon->setPixmap(materialIconPixmap(QStringLiteral("palette"), theme.accent, 24));
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Managed in Cover Designer"), notice);
    QFont bold = heading->font();
    bold.setWeight(QFont::Bold);
    heading->setFont(bold);
    texts->addWidget(heading);
    auto* line = new QLabel(QStringLiteral("Front, back, spine, and derived preview images are saved together."), notice);
    line->setWordWrap(true);
    texts->addWidget(line);
    m_designer = new QPushButton(materialIcon(QStringLiteral("open_in_new"), theme.accent, 16),
                                 QStringLiteral("Open Cover Designer"), notice);
    m_designer->setObjectName(QStringLiteral("openCoverDesigner"));
    connect(m_designer, &QPushButton::clicked, this, &EditBookDialog::openCoverDesigner);
    texts->addWidget(m_designer, 0, Qt::AlignLeft);
    h->addLayout(texts, 1);
    form()->addWidget(notice);
  } else {
    auto* row = new QWidget(content());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(16);
    m_frontTile = new CoverUploadTile(ref, QStringLiteral("Front Cover"), row);
    m_backTile = new CoverUploadTile(ref, QStringLiteral("Back Cover"), row);
    for (CoverUploadTile* tile : {m_frontTile, m_backTile}) {
      // Read back under the same name when the tile paints.
      tile->setProperty("loader", QVariant::fromValue(ref.read(avatarImageLoaderProvider)));
      h->addWidget(tile);
    }
    h->addStretch(1);
    connect(m_frontTile, &CoverUploadTile::clicked, this, [this] { pickCover(true); });
    connect(m_backTile, &CoverUploadTile::clicked, this, [this] { pickCover(false); });
    // The signal redraws both tiles, whichever picture has arrived.
    if (AvatarImageLoader* loader = ref.read(avatarImageLoaderProvider))
      connect(loader, &AvatarImageLoader::imageReady, this, [this] { renderCovers(); });
    form()->addWidget(row);
  }

  m_title = addField(QStringLiteral("Title"), QString(), entityFieldIcon(theme, QStringLiteral("menu_book")), m_book.title, false);
  m_title->setRule(requiredText(QStringLiteral("Title is required")));
  m_subtitle = addField(QStringLiteral("Subtitle (optional)"), QString(), entityFieldIcon(theme, QStringLiteral("subtitles")),
                        m_book.subtitle.value_or(QString()), false);

  m_genre = new QComboBox;
  m_genre->setObjectName(QStringLiteral("genreChoice"));
  m_genre->addItems(bookGenres());
  m_genre->setPlaceholderText(QStringLiteral("Select a genre"));
  // Only an exact entry counts; anything else opens with no genre chosen.
  m_genre->setCurrentIndex(m_book.genre ? int(bookGenres().indexOf(*m_book.genre)) : -1);
  m_status = new QComboBox;
  m_status->setObjectName(QStringLiteral("statusChoice"));
  m_status->addItems(bookStatuses());
  // Matching ignores case: "PUBLISHED" selects entry 2. An unknown status stays at entry 0, and a
  // save sends whatever entry is shown.
  int status = 0;
  for (int i = 0; i < bookStatuses().size(); ++i)
    if (bookStatuses()[i].compare(m_book.status, Qt::CaseInsensitive) == 0) {
      status = i;
      break;
    }
  m_status->setCurrentIndex(status);
  form()->addWidget(halves(labelledChoice(QStringLiteral("Genre"), m_genre), labelledChoice(QStringLiteral("Status"), m_status),
                           content()));
  disableWhileBusy(m_genre);
  disableWhileBusy(m_status);

  // The two number fields are not made with addField(), because they share a row. They are
  // therefore missing from the base class's field list and need their own busy handling here,
  // their own check in validateForm() and their own Enter links.
  m_target = new EntityTextField(theme, QStringLiteral("Target Word Count"), QString(),
                                 entityFieldIcon(theme, QStringLiteral("text_fields")),
                                 m_book.targetWordCount ? QString::number(*m_book.targetWordCount) : QString());
  m_year = new EntityTextField(theme, QStringLiteral("Year Published"), QString(),
                               entityFieldIcon(theme, QStringLiteral("calendar_today")),
                               m_book.yearPublished ? QString::number(*m_book.yearPublished) : QString());
  for (EntityTextField* number : {m_target, m_year}) {
    // A hint to on-screen keyboards only; a hardware keyboard can still type letters, which the
    // rule then reports.
    number->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A number the field cannot hold is said, never silently dropped from the book.
    number->setRule(wholeNumberRule());
    disableWhileBusy(number);
  }
  form()->addWidget(halves(m_target, m_year, content()));
  m_isbn = addField(QStringLiteral("ISBN (optional)"), QString(), entityFieldIcon(theme, QStringLiteral("qr_code")),
                    m_book.isbn.value_or(QString()), false);
  // addField() already linked Enter in the subtitle to the ISBN field. Slots run in the order they
  // were connected, so this link must be made after that one for the genre box to end up with the
  // focus.
  connect(m_subtitle->edit(), &QLineEdit::returnPressed, m_genre, [g = m_genre] { g->setFocus(); });
  connect(m_target->edit(), &QLineEdit::returnPressed, m_year->edit(), [e = m_year->edit()] { e->setFocus(); });
  connect(m_year->edit(), &QLineEdit::returnPressed, m_isbn->edit(), [e = m_isbn->edit()] { e->setFocus(); });

  auto* descriptionBox = new QWidget(content());
  auto* descriptionColumn = new QVBoxLayout(descriptionBox);
  descriptionColumn->setContentsMargins(0, 0, 0, 0);
  descriptionColumn->setSpacing(4);
  descriptionColumn->addWidget(new QLabel(QStringLiteral("Description"), descriptionBox));
  m_description = new QPlainTextEdit(m_book.description.value_or(QString()), descriptionBox);
  m_description->setObjectName(QStringLiteral("descriptionField"));
  m_description->setAccessibleName(QStringLiteral("Description"));
  // Tab moves to the next control instead of putting a tab character in the text.
  m_description->setTabChangesFocus(true);
  // Room for three lines plus 16 pixels for frame and margins: a line spacing of 17 gives 67.
  m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 3 + 16);
  new SubmitOnEnter(m_description, [this] { submit(); });
  descriptionColumn->addWidget(m_description);
  form()->addWidget(descriptionBox);
  disableWhileBusy(m_description);
  connect(m_isbn->edit(), &QLineEdit::returnPressed, m_description, [d = m_description] { d->setFocus(); });

  addActions(narrow ? QStringLiteral("Save") : QStringLiteral("Save Changes"), false);
  m_delete = new QPushButton(materialIcon(QStringLiteral("delete_outline"), kDanger, 18),
                             narrow ? QStringLiteral("Delete") : QStringLiteral("Delete Book"));
  m_delete->setObjectName(QStringLiteral("deleteBook"));
  m_delete->setFlat(true);
  m_delete->setCursor(Qt::PointingHandCursor);
  m_delete->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(kDanger.name()));
  connect(m_delete, &QPushButton::clicked, this, &EditBookDialog::deleteBook);
  // Delete goes in front of the buttons already in the row, and the stretch after it pushes Cancel
  // and Save to the right edge.
  actionRow()->insertWidget(0, m_delete);
  actionRow()->insertStretch(1, 1);
  disableWhileBusy(m_delete);
  // Gives the tiles their first state, which also hides the busy rings before the dialog is shown.
  renderCovers();
  focusOnOpen(m_title->edit());
}

EditBookDialog::~EditBookDialog() = default;

std::optional<QString> EditBookDialog::frontCoverPath() const { return m_covers->front; }
std::optional<QString> EditBookDialog::backCoverPath() const { return m_covers->back; }
bool EditBookDialog::isUploading() const { return m_covers->uploading(); }

void EditBookDialog::renderCovers() {
  // An upload does not make its tile unclickable here; pickCover() turns such a click away, and
  // the other tile stays usable.
  const bool clickable = !isBusy();
  if (m_frontTile) m_frontTile->setState(coverImageUrl(m_covers->front), m_covers->uploadingFront, clickable);
  if (m_backTile) m_backTile->setState(coverImageUrl(m_covers->back), m_covers->uploadingBack, clickable);
}

void EditBookDialog::renderBusy() {
  // The base class handles its own fields and buttons; the tiles and the designer button are not
  // registered with it and follow here.
  EntityDialog::renderBusy();
  renderCovers();
  if (m_designer) m_designer->setEnabled(!isBusy());
}

Book EditBookDialog::bookToSave() const {
  // Starts from the received record so that values the form does not show, such as the id and the
  // project id, are sent back unchanged.
  Book book = m_book;
  book.title = m_title->trimmed();
  book.subtitle = m_subtitle->trimmed();  // an empty text stays an empty text
  // Index -1 means that no genre is chosen, and the book is sent without one.
  book.genre = m_genre->currentIndex() >= 0 ? std::optional<QString>(m_genre->currentText()) : std::nullopt;
  book.status = m_status->currentText();
  book.description = m_description->toPlainText().trimmed();
  // Blank gives no year. Text that is no number would give none too, but validateForm() stops a
  // submit before that can happen.
  book.yearPublished = parseWholeNumber(m_year->text());
  book.isbn = m_isbn->trimmed();
  book.targetWordCount = parseWholeNumber(m_target->text());
  book.frontCoverPath = m_covers->front;
  book.backCoverPath = m_covers->back;
  return book;
}

bool EditBookDialog::validateForm() {
  bool ok = EntityDialog::validateForm();
  // validate() stands left of && so that it runs even after a failure and both fields show their
  // messages.
  for (EntityTextField* number : {m_target, m_year}) ok = number->validate() && ok;
  return ok;
}

// The field values are fixed at this moment. The covers go along separately because their paths
// may still change.
void EditBookDialog::onSubmit() { runWrite(QStringLiteral("Error saving book: "), _save(sharedRef(), m_covers, bookToSave())); }

// Has no access to the dialog, so closing it does not disturb a save. When both covers are
// uploading, the first to finish leaves the other's flag set and the loop waits again.
QCoro::Task<QVariant> EditBookDialog::_save(std::shared_ptr<state::Ref> ref, std::shared_ptr<Covers> covers, Book draft) {
  // An upload still running would land after the save and never reach the book: wait for it.
  while (covers->uploading()) co_await qCoro(covers.get(), &EditBookCovers::changed);
  // The draft was made at submit time. If the front was "a" then and an upload has since brought
  // "b", the draft still says "a"; a failed upload leaves the old path in place.
  draft.frontCoverPath = covers->front;
  draft.backCoverPath = covers->back;
  auto finding = edit_book_dialog::projectOfBook(ref, draft);
  const std::optional<Project> project = co_await std::move(finding);
  // Caught in EntityDialog::_run(), which reports it and leaves the dialog open with its entries.
  if (!project) throw Error(QStringLiteral("The book's project is missing"));
  auto saving = ProjectActions::updateBook(*ref, std::move(draft), *project);
  co_await std::move(saving);
  co_return QVariant(true);
}

void EditBookDialog::pickCover(bool front) {
  // The guard is per side: a running front upload does not hold up the back one.
  if (isBusy() || (front ? m_covers->uploadingFront : m_covers->uploadingBack)) return;
  // The returned task is dropped and the coroutine carries on by itself, which is why it gets its
  // own copies and a guarded pointer.
  _pickCover(this, sharedRef(), m_covers, m_picker, m_book, front);
}

QCoro::Task<void> EditBookDialog::_pickCover(QPointer<EditBookDialog> self, std::shared_ptr<state::Ref> ref,
                                             std::shared_ptr<Covers> covers, ImagePicker picker, Book book, bool front) {
  QCoro::Task<std::optional<PickedFile>> picking = picker(self);
  const std::optional<PickedFile> file = co_await std::move(picking);
  // The dialog may have been destroyed while the author was choosing a file; then no upload
  // starts.
  if (!file || !file->path || !self) co_return;
  // From here the upload needs only the shared objects and its copies, so it runs on if the dialog
  // goes away.
  covers->setUploading(front, true);
  try {
    QCoro::Task<QString> upload = ProjectActions::uploadBookCover(*ref, *file, book);
    const QString path = co_await std::move(upload);
    (front ? covers->front : covers->back) = path;
  } catch (...) {
    // A failure is told only while the dialog is open. The path is assigned after a successful
    // wait, so the earlier cover remains.
    if (self && !self->isFinished())
      SnackBarHost::showMessage(self, userFailureText(QStringLiteral("Error uploading cover: "), std::current_exception()),
                                SnackBarHost::kDefaultDuration, QStringLiteral("error"));
  }
  // Must come after the path is stored: clearing the flag wakes a waiting save, which reads the
  // path at once. It must also run after a failure, or that save would wait forever.
  covers->setUploading(front, false);
}

void EditBookDialog::deleteBook() {
  if (isBusy()) return;
  _delete(this, m_book);
}

QCoro::Task<void> EditBookDialog::_delete(QPointer<EditBookDialog> self, Book book) {
  // Names the title the book came with, not one being typed in the form.
  const QString message = QStringLiteral("Are you sure you want to delete \"") + book.title +
                          QStringLiteral("\"? This cannot be undone.");
  QCoro::Task<bool> asking =
      ConfirmDeleteDialog::run(self ? self->theme() : Theme::classic(), self, QStringLiteral("Delete Book"), message);
  const bool confirmed = co_await std::move(asking);
  // The dialog is not busy while the question is open, so by now it may have been destroyed,
  // closed or started on a save. Each of these cancels the deletion.
  if (!confirmed || !self || self->isFinished() || self->isBusy()) co_return;
  self->runWrite(QStringLiteral("Error deleting book: "), _remove(self->sharedRef(), std::move(book)));
}

QCoro::Task<QVariant> EditBookDialog::_remove(std::shared_ptr<state::Ref> ref, Book book) {
  auto finding = edit_book_dialog::projectOfBook(ref, book);
  const std::optional<Project> project = co_await std::move(finding);
  if (!project) throw Error(QStringLiteral("The book's project is missing"));
  // The call needs the project's name as well as its id, which is why the project is looked up
  // first.
  auto deleting = ProjectActions::deleteBook(*ref, book.id, book.title, project->name, book.projectId);
  co_await std::move(deleting);
  // The same result as a save, so the caller of show() learns that the book changed but not which
  // of the two happened.
  co_return QVariant(true);
}

void EditBookDialog::openCoverDesigner() {
  if (isBusy()) return;
  // The workflow may be absent; the author then gets a message instead of the designer.
  const std::shared_ptr<ProseCoverWorkflow> workflow = ref().read(proseCoverWorkflowProvider);
  if (!workflow) {
    SnackBarHost::showMessage(this, QStringLiteral("The Cover Designer is not available in this version."),
                              SnackBarHost::kDefaultDuration, QStringLiteral("error"));
    return;
  }
  // The designer receives the record as the dialog received it, without edits still in the form.
  startUserAction(this, QStringLiteral("opening the Cover Designer"), workflow->design(this, themeOf(ref()), m_book));
}

QCoro::Task<std::optional<bool>> EditBookDialog::show(QWidget* anchor, state::SharedRef ref, Book book, ImagePicker picker) {
  // Without an anchor the wide layout is picked, but nothing is shown: showEntityDialogForBool()
  // deletes the dialog and answers with nothing.
  const bool narrow = anchor && anchor->window()->width() < edit_book_dialog::kWideFrom;
  return showEntityDialogForBool(anchor, new EditBookDialog(*ref, std::move(book), narrow, std::move(picker)));
}

}  // namespace qv

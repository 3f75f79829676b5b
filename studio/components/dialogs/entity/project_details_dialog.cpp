/*
 * Presents one project in an overlay, with its books, figures and last edit date, and starts the
 * dialogs that add a book, edit a book or edit the project. The constructor builds the fixed frame
 * once, then creates a watcher whose callback fills the two changing areas again. renderBooks
 * copies the watched list into m_books, and renderStats, bookTitles and openBook work from that
 * copy, so the books must be rendered before the statistics. The project and the remaining figures
 * are copies handed in at opening and are not read again here. fitTo adapts the finished layout to
 * the window size and finds its parts by object name.
 */
#include "studio/components/dialogs/entity/project_details_dialog.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "platform/text/number_text.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/book_cover_image.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/entity/edit_book_dialog.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "studio/components/dialogs/entity/project_dialogs.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace qv {

namespace project_details_dialog {
namespace {

const QColor kStatusColor(0x5C, 0x8A, 0x64);

QLabel* plainLabel(const QString& text, QWidget* parent, int pixelSize = 13, bool bold = false) {
  auto* label = new QLabel(text, parent);
  // Plain text format shows markup typed into a title or description letter for letter, where
  // QLabel's automatic detection could render it as rich text.
  label->setTextFormat(Qt::PlainText);  // names and texts come from the author
  label->setWordWrap(true);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  if (bold) font.setWeight(QFont::Bold);
  label->setFont(font);
  return label;
}

QLabel* sectionLabel(const QString& text, QWidget* parent) {
  auto* label = plainLabel(text.toUpper(), parent, 11, true);
  label->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 160); letter-spacing: 1px;"));  // small caps that still read
  return label;
}

QLabel* chip(const QString& text, QWidget* parent) {
  auto* label = plainLabel(text, parent, 11);
  label->setObjectName(QStringLiteral("bookChip"));
  // plainLabel turns wrapping on; a chip switches it off again so that its rounded background
  // stays one line high.
  label->setWordWrap(false);
  label->setStyleSheet(QStringLiteral("QLabel#bookChip { color: rgba(0, 0, 0, 150); background: rgba(0, 0, 0, 13);"
                                      " border-radius: 6px; padding: 2px 8px; }"));
  return label;
}

// A card that opens its book when clicked anywhere.
class BookCard : public QFrame {
 public:
  // The callback is invoked without a check, so it must not be empty. Strong focus lets the card
  // be reached by Tab as well as by click, which the key handler depends on, and the accent border
  // shows which card has the focus.
  BookCard(const Theme& theme, std::function<void()> onClick, QWidget* parent)
      : QFrame(parent), m_onClick(std::move(onClick)) {
    setObjectName(QStringLiteral("bookCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("QFrame#bookCard { border: 1px solid rgba(0, 0, 0, 25); border-radius: 10px; }"
                                 "QFrame#bookCard:focus { border: 2px solid %1; }")
                      .arg(theme.accent.name()));
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The widget that took the press also receives the release, even when the pointer has left it.
    // The rectangle test therefore lets the user cancel a click by dragging off the card before
    // letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_onClick();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Other keys go to the base class, which leaves them unaccepted so that they can travel on to
    // the parent widgets.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) m_onClick();
    else QFrame::keyPressEvent(event);
  }

 private:
  std::function<void()> m_onClick;
};

}  // namespace
}  // namespace project_details_dialog

// Takes a fraction, not a percentage: 0.4567 gives "45.7% complete". Values outside 0 to 1 are
// clamped, so 1.2, a project past its target, reads "100.0% complete".
QString ProjectDetailsDialog::percentText(double progress) {
  return QString::number(std::clamp(progress * 100.0, 0.0, 100.0), 'f', 1) + QStringLiteral("% complete");
}

// Shows whole thousands, so 80,000 reads "80k words target" and 80,400 reads the same.
QString ProjectDetailsDialog::targetText(std::int64_t targetWordCount) {
  return QString::number(roundHalfAwayFromZero(double(targetWordCount) / 1000.0)) + QStringLiteral("k words target");
}

// Exactly one takes the singular; zero takes the plural, as in "Chapters 0".
QString ProjectDetailsDialog::countLabel(std::int64_t count, const QString& singular, const QString& plural) {
  return count == 1 ? singular : plural;
}

QString ProjectDetailsDialog::lastEditedText(const Project& project) {
  // A project that has never been updated falls back to its creation time. The instant is moved to
  // local time before the date is taken, because the day can differ: 23:30 UTC on March 4 is March
  // 5 for a reader two hours ahead. The fixed US English locale keeps the month name in the
  // language of the other labels, whatever the system locale.
  const Timestamp at = project.updatedAt.value_or(project.createdAt);
  return QLocale(QLocale::English, QLocale::UnitedStates)
      .toString(QDateTime::fromMSecsSinceEpoch(at.millis(), Qt::UTC).toLocalTime().date(),
                QStringLiteral("MMMM d, yyyy"));
}

// The ref must already be owned by a shared pointer, since shared_from_this throws otherwise;
// holding the result keeps it alive as long as the dialog. The first render comes last because it
// needs the watcher, the books column and the statistics box to exist.
ProjectDetailsDialog::ProjectDetailsDialog(state::Ref& ref, Project project, Figures figures, QWidget* parent)
    : OverlayDialog(parent), m_ref(ref.shared_from_this()), m_project(std::move(project)), m_figures(std::move(figures)) {
  const Theme& theme = themeOf(m_ref);
  using namespace project_details_dialog;
  setObjectName(QStringLiteral("projectDetailsDialog"));
  // Without this the corners outside the card's rounded outline could be filled with an opaque
  // window background.
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_card = new QWidget(this);
  m_card->setObjectName(QStringLiteral("projectDetailsCard"));
  m_card->setAttribute(Qt::WA_StyledBackground, true);
  // The light surface of every dialog: the dark ink of the labels on it stays readable whatever the
  // studio's palette.
  m_card->setStyleSheet(QStringLiteral("QWidget#projectDetailsCard { background: %1; border-radius: 16px; }")
                            .arg(QuorvantaTheme::lightEditorial(theme).dialogBackground.name()));
  auto* shadow = new QGraphicsDropShadowEffect(m_card);
  shadow->setColor(QColor(0, 0, 0, 40));
  shadow->setOffset(0, 10);
  shadow->setBlurRadius(30);
  m_card->setGraphicsEffect(shadow);
  outer->addWidget(m_card);
  auto* column = new QVBoxLayout(m_card);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(12);

  // Header: name, status chip and genres, the close icon.
  auto* header = new QHBoxLayout;
  auto* headerTexts = new QVBoxLayout;
  auto* name = plainLabel(m_project.name, m_card, 24, true);
  name->setObjectName(QStringLiteral("projectName"));
  // Room for two lines of the name plus a few pixels of slack; a longer name is cut off instead of
  // pushing the body down.
  name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
  headerTexts->addWidget(name);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  // The project's own status; no chip without one.
  if (m_project.status && !m_project.status->trimmed().isEmpty()) {
    m_status = plainLabel(*m_project.status, m_card, 12, true);
    m_status->setObjectName(QStringLiteral("statusChip"));
    m_status->setWordWrap(false);
    // Text and tint come from the same constant: its name gives #5c8a64 and its channels give
    // rgba(92, 138, 100, 40), a faint fill of the same hue.
    m_status->setStyleSheet(QStringLiteral("QLabel#statusChip { color: %1; background: rgba(%2, %3, %4, 40);"
                                           " border-radius: 8px; padding: 2px 10px; }")
                                .arg(kStatusColor.name())
                                .arg(kStatusColor.red())
                                .arg(kStatusColor.green())
                                .arg(kStatusColor.blue()));
    chips->addWidget(m_status);
  }
  chips->addWidget(plainLabel(m_figures.genresText, m_card, 13));
  chips->addStretch(1);
  headerTexts->addLayout(chips);
  header->addLayout(headerTexts, 1);
  auto* close = new QToolButton(m_card);
  close->setObjectName(QStringLiteral("projectDetailsClose"));
  close->setIcon(materialIcon(QStringLiteral("close"), theme.inkBlack, 20));
  close->setToolTip(QStringLiteral("Close"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, &OverlayDialog::closeWithoutResult);
  header->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(header);

  // Body: the books and the side panel, side by side in a wide window, stacked in a narrow one.
  auto* body = new QWidget(m_card);
  body->setObjectName(QStringLiteral("projectDetailsBody"));
  // A plain QBoxLayout is used because its direction can be changed later, which fitTo does when
  // the window becomes narrow. fitTo finds this body by its object name and casts its layout to
  // QBoxLayout, so both the name and the layout type have to stay as they are.
  auto* bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight, body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  bodyLayout->setSpacing(16);

  auto* booksScroll = new QScrollArea(body);
  booksScroll->setFrameShape(QFrame::NoFrame);
  booksScroll->setWidgetResizable(true);
  auto* booksArea = new QWidget;
  auto* booksLayout = new QVBoxLayout(booksArea);
  booksLayout->setContentsMargins(0, 0, 8, 0);
  auto* booksHeading = new QHBoxLayout;
  booksHeading->addWidget(plainLabel(QStringLiteral("Books"), booksArea, 16, true), 1);
  m_addBook = new QPushButton(materialIcon(QStringLiteral("add"), theme.accent, 16), QStringLiteral("Add Book"), booksArea);
  m_addBook->setObjectName(QStringLiteral("addBook"));
  m_addBook->setFlat(true);
  m_addBook->setCursor(Qt::PointingHandCursor);
  // This dialog stays open beneath the new one, and the list is redrawn when the watcher's
  // callback runs, not by this handler.
  connect(m_addBook, &QPushButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("opening the new book dialog"),
                    NewBookDialog::show(this, *m_ref, m_project));
  });
  booksHeading->addWidget(m_addBook);
  booksLayout->addLayout(booksHeading);
  m_booksColumn = new QVBoxLayout;
  m_booksColumn->setSpacing(8);
  booksLayout->addLayout(m_booksColumn);
  booksLayout->addStretch(1);
  booksScroll->setWidget(booksArea);
  bodyLayout->addWidget(booksScroll, 1);

  auto* divider = new QFrame(body);
  divider->setObjectName(QStringLiteral("projectDetailsDivider"));
  divider->setFrameShape(QFrame::VLine);
  divider->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 25);"));
  bodyLayout->addWidget(divider);

  auto* sideScroll = new QScrollArea(body);
  sideScroll->setObjectName(QStringLiteral("projectDetailsSide"));
  sideScroll->setFrameShape(QFrame::NoFrame);
  sideScroll->setWidgetResizable(true);
  // fitTo sets this same width again when a narrow window becomes wide, so the two numbers must be
  // changed together.
  sideScroll->setFixedWidth(260);
  auto* side = new QWidget;
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(8, 0, 0, 0);
  sideLayout->setSpacing(8);
  sideLayout->addWidget(sectionLabel(QStringLiteral("Progress"), side));
  sideLayout->addWidget(plainLabel(m_figures.wordsText, side, 13, true));
  m_bar = new QProgressBar(side);
  m_bar->setRange(0, 1000);
  // The bar counts in thousandths, which gives it steps of a tenth of a percent, like the label
  // below. The conversion truncates: 0.4567 sets 456 while the label rounds to 45.7%. Clamping
  // matters because QProgressBar ignores a value outside its range.
  m_bar->setValue(int(std::clamp(m_figures.progress, 0.0, 1.0) * 1000.0));
  m_bar->setTextVisible(false);
  m_bar->setFixedHeight(8);
  sideLayout->addWidget(m_bar);
  m_percent = plainLabel(percentText(m_figures.progress), side, 12);
  m_percent->setObjectName(QStringLiteral("percentComplete"));
  sideLayout->addWidget(m_percent);
  sideLayout->addSpacing(8);
  sideLayout->addWidget(sectionLabel(QStringLiteral("Statistics"), side));
  m_statsBox = new QFrame(side);
  m_statsBox->setObjectName(QStringLiteral("statsBox"));
  // Constructing the layout with the box as parent installs it there and gives the box ownership;
  // renderStats later fetches it through layout().
  new QVBoxLayout(m_statsBox);
  sideLayout->addWidget(m_statsBox);
  sideLayout->addSpacing(8);
  sideLayout->addWidget(sectionLabel(QStringLiteral("Last Edited"), side));
  m_lastEdited = plainLabel(lastEditedText(m_project), side, 13);
  m_lastEdited->setObjectName(QStringLiteral("lastEdited"));
  sideLayout->addWidget(m_lastEdited);
  sideLayout->addStretch(1);
  sideScroll->setWidget(side);
  bodyLayout->addWidget(sideScroll);
  column->addWidget(body, 1);

  // Footer.
  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  m_closeFooter = new QPushButton(QStringLiteral("Close"), m_card);
  m_closeFooter->setProperty("actionKind", "secondary");
  connect(m_closeFooter, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
  footer->addWidget(m_closeFooter);
  m_editProject = new QPushButton(materialIcon(QStringLiteral("edit"), Qt::white, 16), QStringLiteral("Edit Project"), m_card);
  m_editProject->setProperty("actionKind", "primary");
  m_editProject->setObjectName(QStringLiteral("editProject"));
  connect(m_editProject, &QPushButton::clicked, this, [this] {
    // This dialog closes first; the edit dialog opens over the same window.
    QPointer<QWidget> window = this->window();
    // The ref and the project are copied into locals before closing, so the lines after the close
    // do not depend on this dialog's members.
    auto ref = m_ref;
    const Project project = m_project;
    closeWithoutResult();
    // The QPointer turns null if the window is destroyed while the dialog closes, and then no
    // editor is opened. The action is started on the window because this dialog is already on its
    // way out.
    if (window) startUserAction(window, QStringLiteral("opening the project editor"), EditProjectDialog::show(window, *ref, project));
  });
  footer->addWidget(m_editProject);
  column->addLayout(footer);

  // renderBooks reads through m_watcher, so the watcher has to be assigned before the first render
  // below. Both here and there the books come first, because the statistics take their book count
  // from m_books.
  m_watcher = new state::ProviderWatcher(ref, this, [this] {
    renderBooks();
    renderStats();
  });
  renderBooks();
  renderStats();
}

ProjectDetailsDialog::~ProjectDetailsDialog() = default;

QWidget* ProjectDetailsDialog::bookRow(const Book& book, QWidget* parent) {
  using namespace project_details_dialog;
  // The book is captured by value. renderBooks replaces m_books on each new list, so a reference
  // into it could dangle while an old card is still waiting to be deleted.
  auto* card = new BookCard(themeOf(m_ref), [this, book] {
    startUserAction(this, QStringLiteral("opening the book"), EditBookDialog::show(this, *m_ref, book));
  }, parent);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(12);
  auto* cover = new BookCoverImage(m_ref->read(avatarImageLoaderProvider), book.frontCoverPath, card);
  cover->setFixedSize(52, 72);
  row->addWidget(cover, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(plainLabel(book.title, card, 15, true));
  // Subtitle, genre, target and description each leave no gap when absent, while the status chip
  // is added for every book.
  if (book.subtitle && !book.subtitle->isEmpty()) texts->addWidget(plainLabel(*book.subtitle, card, 13));
  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  if (book.genre && !book.genre->isEmpty()) chips->addWidget(chip(*book.genre, card));
  chips->addWidget(chip(book.status, card));
  if (book.targetWordCount) chips->addWidget(chip(targetText(*book.targetWordCount), card));
  chips->addStretch(1);
  texts->addLayout(chips);
  if (book.description && !book.description->isEmpty()) {
    auto* description = plainLabel(*book.description, card, 12);
    // About two lines of the description are shown and the rest is cut off, which keeps long texts
    // from stretching the list.
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(description);
  }
  row->addLayout(texts, 1);
  return card;
}

void ProjectDetailsDialog::renderBooks() {
  const Theme& theme = themeOf(m_ref);
  // The provider is read through the watcher rather than directly, which ties the callback given
  // in the constructor to this project's book list.
  const auto& books = m_watcher->watch(projectBooksProvider(OptionalId(m_project.id)));
  // A reload keeps the last list on screen until the new one is here.
  if (books.value) m_books = *books.value;
  // Empties the column before drawing the new state. The layout items are deleted at once, but
  // their widgets through deleteLater, so a card that is still handling an event is not destroyed
  // in the middle of it.
  while (QLayoutItem* item = m_booksColumn->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The value is tested before the error, so a list that is present is shown even if an error
  // accompanies it. Without a value m_books keeps its previous content, and m_booksState records
  // that the screen shows a message or the spinner instead.
  if (!books.value) {
    if (books.hasError()) {
      m_booksState = QStringLiteral("failed");
      m_booksColumn->addWidget(project_details_dialog::plainLabel(QStringLiteral("Failed to load books."), this));
    } else {
      m_booksState = QStringLiteral("loading");
      m_booksColumn->addWidget(new BusyRing(theme.accent, 20, 2, this), 0, Qt::AlignCenter);
    }
    return;
  }
  if (m_books.empty()) {
    m_booksState = QStringLiteral("empty");
    auto* box = project_details_dialog::plainLabel(QStringLiteral("No books in this project yet."), this);
    box->setAlignment(Qt::AlignCenter);
    box->setMinimumHeight(80);
    box->setStyleSheet(QStringLiteral("border: 1px dashed rgba(0, 0, 0, 40); border-radius: 10px;"));
    m_booksColumn->addWidget(box);
    return;
  }
  m_booksState = QStringLiteral("books");
  for (const Book& book : m_books) m_booksColumn->addWidget(bookRow(book, this));
}

void ProjectDetailsDialog::renderStats() {
  const Theme& theme = themeOf(m_ref);
  auto* layout = m_statsBox->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (item->layout()) {
      while (QLayoutItem* inner = item->layout()->takeAt(0)) {
        if (QWidget* w = inner->widget()) w->deleteLater();
        delete inner;
      }
    }
    if (QWidget* w = item->widget()) {
      // deleteLater keeps the old row as a child of the box until the event loop runs. The mark
      // lets statRows skip it: right after a second render the box can hold six rows, three of
      // them dead.
      w->setProperty("dead", true);
      w->deleteLater();
    }
    delete item;
  }
  struct Row {
    const char* icon;
    const char* singular;
    const char* plural;
    std::int64_t count;
  };
  // The cast is needed because brace initialisation rejects the narrowing from size_t to a signed
  // type. The book count follows the loaded list, whereas chapters and scenes keep the figures the
  // dialog was opened with.
  const Row rows[] = {{"menu_book", "Book", "Books", std::int64_t(m_books.size())},
                      {"list", "Chapter", "Chapters", m_figures.chapterCount},
                      {"grid_view", "Scene", "Scenes", m_figures.sceneCount}};
  for (const Row& r : rows) {
    auto* line = new QWidget(m_statsBox);
    line->setObjectName(QStringLiteral("statRow"));
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 2, 0, 2);
    auto* icon = new QLabel(line);
    icon->setPixmap(materialIconPixmap(QString::fromLatin1(r.icon), theme.softInk, 16));
    h->addWidget(icon);
    auto* label = project_details_dialog::plainLabel(
        countLabel(r.count, QString::fromLatin1(r.singular), QString::fromLatin1(r.plural)), line);
    label->setObjectName(QStringLiteral("statLabel"));
    h->addWidget(label, 1);
    auto* value = project_details_dialog::plainLabel(QString::number(r.count), line, 13, true);
    value->setObjectName(QStringLiteral("statValue"));
    h->addWidget(value);
    layout->addWidget(line);
  }
}

QStringList ProjectDetailsDialog::bookTitles() const {
  QStringList titles;
  for (const Book& b : m_books) titles << b.title;
  // m_books may still hold an earlier list while the column shows loading or failure, so titles
  // are returned just when the cards themselves are on display.
  return m_booksState == QStringLiteral("books") ? titles : QStringList();
}

QStringList ProjectDetailsDialog::statRows() const {
  QStringList rows;
  // The search is limited to direct children and returns them in creation order, which gives
  // books, chapters, scenes. Each row becomes its label and value joined by a space, such as
  // "Chapters 12".
  for (QWidget* line : m_statsBox->findChildren<QWidget*>(QStringLiteral("statRow"), Qt::FindDirectChildrenOnly)) {
    if (line->property("dead").toBool()) continue;
    auto* label = line->findChild<QLabel*>(QStringLiteral("statLabel"));
    auto* value = line->findChild<QLabel*>(QStringLiteral("statValue"));
    if (label && value) rows << label->text() + QLatin1Char(' ') + value->text();
  }
  return rows;
}

void ProjectDetailsDialog::openBook(int index) {
  // The index counts through m_books in display order; a negative one or one past the end does
  // nothing.
  if (index < 0 || index >= int(m_books.size())) return;
  startUserAction(this, QStringLiteral("opening the book"), EditBookDialog::show(this, *m_ref, m_books[size_t(index)]));
}

void ProjectDetailsDialog::fitTo(const QSize& window) {
  const bool narrow = isMobileWidth(window.width());
  if (auto* body = findChild<QWidget*>(QStringLiteral("projectDetailsBody"))) {
    auto* layout = static_cast<QBoxLayout*>(body->layout());
    layout->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (auto* side = findChild<QWidget*>(QStringLiteral("projectDetailsSide"))) {
      // setFixedWidth pins both the minimum and the maximum, so both must be released before the
      // panel can take the full width of the stacked layout.
      if (narrow) side->setMinimumWidth(0), side->setMaximumWidth(QWIDGETSIZE_MAX);
      else side->setFixedWidth(260);
    }
    if (auto* divider = findChild<QFrame*>(QStringLiteral("projectDetailsDivider")))
      divider->setFrameShape(narrow ? QFrame::HLine : QFrame::VLine);
  }
  // Leaves 16 pixels of the window free and stops at 860: a window 1200 wide gives 860, one 500
  // wide gives 484. The lower bound of zero covers windows narrower than the margin.
  const int width = std::max(0, std::min(window.width() - 16, 860));
  const int maxHeight = narrow ? window.height() - 120 : 680;
  setFixedWidth(width);
  // Applies the new direction and width now, so that the size hint read next describes the changed
  // layout and not the previous one.
  layout()->activate();
  // The smallest of content, limit and window wins: content of 900 in a wide window 600 high gives
  // 600. In a narrow window less than 120 high the limit is negative, and the outer bound turns it
  // into zero.
  setFixedHeight(std::max(0, std::min({sizeHint().height(), maxHeight, window.height()})));
}

QCoro::Task<void> ProjectDetailsDialog::show(QWidget* anchor, state::SharedRef ref, Project project, Figures figures) {
  // Without an anchor there is nothing to show the dialog over, so the task finishes at once.
  if (!anchor) co_return;
  QCoro::Task<std::optional<QVariant>> shown =
      showOverlayDialog(anchor, new ProjectDetailsDialog(*ref, std::move(project), std::move(figures)));
  // Waits until the dialog has closed and drops the answer, since both close buttons and the edit
  // button close it without a result. The ref is a by-value parameter, so the coroutine holds it
  // for the whole wait.
  co_await std::move(shown);
}

}  // namespace qv

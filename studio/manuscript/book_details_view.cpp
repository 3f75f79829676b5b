/*
 * Builds a book's page from a copy of the Book: cover, title, action buttons, chips, counts and
 * description are laid out once in the constructor. The sharing section below them is live: it
 * watches the collaborators provider and replaces its rows whenever that changes. Rows and the
 * invite dialog send their changes through CollaboratorActions and leave the list alone, so new
 * rows come by way of the provider. That work runs in static coroutines that take copies and
 * guarded pointers, because the widget that started one may be gone when it resumes.
 */
#include "studio/manuscript/book_details_view.h"
#include "platform/text/font_size.h"
#include "platform/text/number_text.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/theme.h"

#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/collaboration_panels/book_collaborator_role_color.h"
#include "studio/collaboration_panels/collaboration_colors.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/book_cover_image.h"
#include "studio/components/busy_ring.h"
#include "studio/components/dialogs/confirm_delete_dialog.h"
#include "studio/components/dialogs/entity/edit_book_dialog.h"
#include "studio/components/dialogs/entity/entity_seams.h"
#include "studio/components/snack_bar_host.h"
#include "studio/providers/collaborator_provider.h"
#include "studio/theme/material_icons.h"

#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace book_details_view {
namespace {

// A QLabel left at its default format guesses whether its text is rich, so a title such as
// "<b>One</b>" would lose its tags and turn bold.
QLabel* plainLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);  // titles, names and e-mails come from people
  return label;
}

// Absent, empty and white-space-only texts count alike. Callers rely on a false result to
// dereference the optional.
bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QColor roleColor(const Theme& theme, BookCollaboratorRole role) {
  return BookCollaboratorRoleExt::color(role, CollaborationColors::of(theme));
}

// The return after the switch serves a value outside the enumerators and gives a null icon.
QIcon roleIcon(BookCollaboratorRole role) {
  switch (role) {
    case BookCollaboratorRole::owner: return studioIcon(QStringLiteral("star"));
    case BookCollaboratorRole::coAuthor: return studioIcon(QStringLiteral("edit"));
    case BookCollaboratorRole::editor: return studioIcon(QStringLiteral("rate_review"));
    case BookCollaboratorRole::viewer: return studioIcon(QStringLiteral("visibility"));
  }
  return {};
}

// This order is shared by the row's role menu and the invite dialog's combo box, whose preselected
// index 1 means Editor because of it. Owner is left out, so neither place can hand out that role.
constexpr BookCollaboratorRole kOfferedRoles[] = {BookCollaboratorRole::coAuthor, BookCollaboratorRole::editor,
                                                  BookCollaboratorRole::viewer};

QWidget* chip(const QString& iconName, const QString& text) {
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("bookChip"));
  // The #bookChip selector limits the border to the frame; a bare rule would also reach the labels
  // inside it, since QLabel is a QFrame.
  box->setStyleSheet(QStringLiteral("#bookChip { border: 1px solid #E0D8CA; border-radius: 12px; }"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(8, 2, 10, 2);
  auto* icon = new QLabel;
  icon->setPixmap(studioIcon(iconName).pixmap(14, 14));
  row->addWidget(icon);
  auto* label = plainLabel(text);
  // chipTexts() finds the labels by this name, so the two must change together.
  label->setObjectName(QStringLiteral("chipText"));
  row->addWidget(label);
  return box;
}

QWidget* statCard(const QString& number, const QString& label) {
  auto* card = new QFrame;
  card->setFrameShape(QFrame::StyledPanel);
  auto* column = new QVBoxLayout(card);
  auto* value = plainLabel(number);
  value->setObjectName(QStringLiteral("statValue"));
  QFont big = value->font();
  big = scaledFont(big, 1.8);
  big.setBold(true);
  value->setFont(big);
  column->addWidget(value, 0, Qt::AlignCenter);
  column->addWidget(plainLabel(label), 0, Qt::AlignCenter);
  return card;
}

QLabel* sectionLabel(const QString& text) {
  auto* label = plainLabel(text.toUpper());
  QFont font = label->font();
  font.setBold(true);
  font = scaledFont(font, 0.85);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  label->setFont(font);
  return label;
}

// The first non-empty one of pen name, invitation e-mail and fallback wins. The fallback is the
// caller's because it must fit the wording: "Unknown author" heads a row, while "This
// collaborator" starts a sentence.
QString collaboratorDisplayName(const BookCollaborator& c, const QString& fallback) {
  if (c.profile && c.profile->penName && !c.profile->penName->isEmpty()) return *c.profile->penName;
  if (c.inviteEmail && !c.inviteEmail->isEmpty()) return *c.inviteEmail;
  return fallback;
}

void showError(QWidget* anchor, const QString& text) {
  SnackBarHost::showMessage(anchor, text, SnackBarHost::kDefaultDuration, QStringLiteral("error"));
}

// The parameters are values, not references, because the coroutine can be suspended long after the
// click handler has returned. Holding the workflow here keeps it alive until design() has
// finished.
QCoro::Task<void> runDesign(QPointer<QWidget> anchor, Theme theme, std::shared_ptr<ProseCoverWorkflow> workflow, Book book) {
  co_await workflow->design(anchor, std::move(theme), std::move(book));
}

QCoro::Task<void> runPreview(QPointer<QWidget> anchor, Theme theme, std::shared_ptr<ProseCoverWorkflow> workflow, Book book) {
  co_await workflow->preview(anchor, std::move(theme), std::move(book));
}

}  // namespace
}  // namespace book_details_view

QString collaboratorRoleLabel(BookCollaboratorRole role) { return BookCollaboratorRoleExt::name(role); }

// The owner's text is empty because that role isn't among the offered ones.
QString collaboratorRoleDescription(BookCollaboratorRole role) {
  switch (role) {
    case BookCollaboratorRole::owner: return {};
    case BookCollaboratorRole::coAuthor: return QStringLiteral("Co-authors can read and write the manuscript alongside you.");
    case BookCollaboratorRole::editor: return QStringLiteral("Editors can suggest tracked changes and leave comments.");
    case BookCollaboratorRole::viewer: return QStringLiteral("Viewers can read the manuscript but not make changes.");
  }
  return {};
}

QString withoutExceptionPrefix(const QString& text) {
  QString out = text;
  // Looks for the marker anywhere in the text, not just at its start, and cuts the first
  // occurrence; 11 is the marker's length with its trailing space. "Exception: No such author"
  // becomes "No such author", and a text without the marker comes back unchanged.
  const qsizetype at = out.indexOf(QLatin1String("Exception: "));
  if (at >= 0) out.remove(at, 11);
  return out;
}

// Without a ref or a book the result is an empty content with no view. Otherwise the view gets its
// own copy of the book.
WorkspaceTabContent buildBookDetailsTab(const WorkspaceTabContentContext& context, QWidget* parent) {
  if (!context.ref || !context.book) return {};
  return {new BookDetailsView(*context.ref, *context.book, parent), {}};
}

// ---- page ----

BookDetailsView::BookDetailsView(state::Ref& ref, Book book, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_book(std::move(book)) {
  using namespace book_details_view;
  // The page shows m_book as it was at construction; nothing here watches the book, so a changed
  // book needs a new view. The buttons pass on that same copy.
  setObjectName(QStringLiteral("bookDetailsView"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("bookDetailsPage"));
  // The selector keeps this background off the child widgets, which would otherwise inherit the
  // rule.
  page->setStyleSheet(QStringLiteral("#bookDetailsPage { background: #FAF7F2; }"));
  scroll->setWidget(page);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(32, 24, 32, 24);

  // Cover and header side by side.
  auto* top = new QHBoxLayout;
  auto* cover = new BookCoverImage(ref.read(avatarImageLoaderProvider), m_book.frontCoverPath);
  cover->setFixedSize(150, 210);
  auto* shadow = new QGraphicsDropShadowEffect(cover);
  shadow->setBlurRadius(16);
  shadow->setOffset(0, 4);
  shadow->setColor(QColor(0, 0, 0, 50));
  // The cover takes ownership of the effect.
  cover->setGraphicsEffect(shadow);
  top->addWidget(cover, 0, Qt::AlignTop);
  auto* header = new QVBoxLayout;
  auto* titleRow = new QHBoxLayout;
  auto* title = plainLabel(m_book.title);
  title->setWordWrap(true);
  QFont large = title->font();
  large = scaledFont(large, 1.8);
  large.setBold(true);
  title->setFont(large);
  titleRow->addWidget(title, 1);
  m_design = new QPushButton(studioIcon(QStringLiteral("palette")), QString());
  m_design->setToolTip(QStringLiteral("Design cover"));
  m_design->setAccessibleName(QStringLiteral("Design cover"));
  m_preview = new QPushButton(studioIcon(QStringLiteral("preview")), QString());
  m_preview->setToolTip(QStringLiteral("Preview cover"));
  m_preview->setAccessibleName(QStringLiteral("Preview cover"));
  m_preview->setEnabled(m_book.printCoverJson.has_value());  // an empty text still enables it
  m_share = new QPushButton(studioIcon(QStringLiteral("person_add")), QStringLiteral("Share"));
  m_edit = new QPushButton(studioIcon(QStringLiteral("edit")), QStringLiteral("Edit"));
  for (QPushButton* b : {m_design, m_preview, m_share, m_edit}) titleRow->addWidget(b);
  header->addLayout(titleRow);

  connect(m_design, &QPushButton::clicked, this, [this] {
    // The workflow is read at the click, not at construction. A null one means that the feature is
    // absent, which the user learns from a message, as the button itself stays enabled.
    const auto workflow = m_ref->read(proseCoverWorkflowProvider);
    if (!workflow) {
      showError(this, QStringLiteral("The Cover Designer is not available in this version."));
      return;
    }
    startUserAction(this, QStringLiteral("opening the Cover Designer"), runDesign(this, themeOf(m_ref), workflow, m_book));
  });
  connect(m_preview, &QPushButton::clicked, this, [this] {
    const auto workflow = m_ref->read(proseCoverWorkflowProvider);
    if (!workflow) {
      showError(this, QStringLiteral("The cover preview is not available in this version."));
      return;
    }
    startUserAction(this, QStringLiteral("previewing the cover"), runPreview(this, themeOf(m_ref), workflow, m_book));
  });
  connect(m_share, &QPushButton::clicked, this, &BookDetailsView::openInvite);
  connect(m_edit, &QPushButton::clicked, this, [this] {
    startUserAction(this, QStringLiteral("editing the book"), EditBookDialog::show(this, *m_ref, m_book));
  });

  if (!blank(m_book.subtitle)) {
    auto* subtitle = plainLabel(m_book.subtitle->trimmed());
    QFont italic = subtitle->font();
    italic.setItalic(true);
    subtitle->setFont(italic);
    subtitle->setObjectName(QStringLiteral("bookSubtitle"));
    header->addWidget(subtitle);
  }
  // Texts are left out when blank, but numbers are tested for presence alone, so a target of 0
  // still gets a chip. The status is shown in every case.
  m_chips = new QWidget;
  auto* chips = new QHBoxLayout(m_chips);
  chips->setContentsMargins(0, 0, 0, 0);
  if (!blank(m_book.genre)) chips->addWidget(chip(QStringLiteral("sell"), *m_book.genre));
  chips->addWidget(chip(QStringLiteral("flag"), m_book.status));
  if (m_book.yearPublished) chips->addWidget(chip(QStringLiteral("calendar_today"), QString::number(*m_book.yearPublished)));
  if (!blank(m_book.isbn)) chips->addWidget(chip(QStringLiteral("qr_code"), QStringLiteral("ISBN ") + m_book.isbn->trimmed()));
  if (m_book.targetWordCount)
    chips->addWidget(chip(QStringLiteral("text_fields"),
                          QStringLiteral("Target ") + groupedDigits(*m_book.targetWordCount) + QStringLiteral(" words")));
  chips->addStretch(1);
  header->addWidget(m_chips);
  header->addStretch(1);
  top->addLayout(header, 1);
  column->addLayout(top);

  // Counts over every draft.
  std::int64_t drafts = 0, chapters = 0, scenes = 0;
  // A missing list counts as empty. The temporary that value_or() returns lives until its loop
  // ends, so the references into it stay valid. A chapter present in two drafts counts twice:
  // drafts of 10 and 12 chapters give 22.
  for (const Draft& draft : m_book.drafts.value_or(std::vector<Draft>{})) {
    ++drafts;
    for (const Chapter& chapter : draft.chapters.value_or(std::vector<Chapter>{})) {
      ++chapters;
      scenes += std::int64_t(chapter.scenes.value_or(std::vector<Scene>{}).size());
    }
  }
  auto* stats = new QHBoxLayout;
  stats->addWidget(statCard(QString::number(drafts), QStringLiteral("Drafts")));
  stats->addWidget(statCard(QString::number(chapters), QStringLiteral("Chapters")));
  stats->addWidget(statCard(QString::number(scenes), QStringLiteral("Scenes")));
  column->addLayout(stats);

  if (!blank(m_book.description)) {
    column->addWidget(sectionLabel(QStringLiteral("Description")));
    auto* description = plainLabel(m_book.description->trimmed());
    description->setObjectName(QStringLiteral("bookDescription"));
    description->setWordWrap(true);
    QFont serif = description->font();
    serif.setFamilies({QStringLiteral("EB Garamond"), QStringLiteral("serif")});
    description->setFont(serif);
    column->addWidget(description);
  }

  auto* sharing = new SharingSection(ref, m_book);
  // The section offers the button but leaves the action to the page, so Share in the header and
  // Invite here open the same dialog.
  connect(sharing->inviteButton(), &QPushButton::clicked, this, &BookDetailsView::openInvite);
  column->addWidget(sharing);
  column->addStretch(1);
}

BookDetailsView::~BookDetailsView() = default;

QStringList BookDetailsView::chipTexts() const {
  QStringList out;
  for (QLabel* label : m_chips->findChildren<QLabel*>(QStringLiteral("chipText"))) out << label->text();
  return out;
}

void BookDetailsView::openInvite() {
  // The dialog gets its own copy of the book and runs in the background; this call doesn't wait
  // for its answer.
  startBackground(QStringLiteral("showing the invitation"), showOverlayDialog(this, new InviteCollaboratorDialog(*m_ref, m_book)));
}

// ---- sharing ----

SharingSection::SharingSection(state::Ref& ref, Book book, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()), m_book(std::move(book)) {
  setObjectName(QStringLiteral("sharingSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 16, 0, 0);
  auto* header = new QHBoxLayout;
  header->addWidget(book_details_view::sectionLabel(QStringLiteral("Sharing")));
  header->addStretch(1);
  m_invite = new QPushButton(studioIcon(QStringLiteral("person_add")), QStringLiteral("Invite"));
  m_invite->setFlat(true);
  header->addWidget(m_invite);
  column->addLayout(header);
  m_list = new QVBoxLayout;
  column->addLayout(m_list);
  // The watcher must exist before the first rebuild(), which reads the list through it, and m_list
  // must already be in place because rebuild() fills it. From then on the callback repeats the
  // rebuild when the watched provider changes.
  m_watcher = std::make_unique<state::ProviderWatcher>(*m_ref, this, [this] { rebuild(); });
  rebuild();
}

SharingSection::~SharingSection() = default;

void SharingSection::rebuild() {
  const Theme& theme = themeOf(m_ref);
  using namespace book_details_view;
  const auto& list = m_watcher->watch(collaboratorsProvider(m_book.id));
  // Taking an item out of a layout frees neither the item nor its widget, so both are handled
  // here. The widget goes by deleteLater() because a rebuild may come while one of that row's own
  // signal handlers is still running.
  while (QLayoutItem* item = m_list->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The ring is for the first load. A reload that still has the earlier value passes on and keeps
  // showing the rows.
  if (list.isLoading() && !list.hasValue()) {
    m_list->addWidget(new BusyRing(theme.accent, 18, 2.0), 0, Qt::AlignLeft);
    return;
  }
  // Tested before the value is used, so a failed reload shows this message in place of the rows,
  // even if an older value is at hand.
  if (list.hasError()) {
    auto* failed = plainLabel(QStringLiteral("Could not load collaborators."));
    failed->setStyleSheet(QStringLiteral("color: #8A4A4A;"));
    m_list->addWidget(failed);
    return;
  }
  int shown = 0;
  for (const BookCollaborator& c : *list.value) {
    // Owners are skipped before counting, so a list that holds just the owner ends in the "isn't
    // shared" message below.
    if (c.role == BookCollaboratorRole::owner) continue;
    m_list->addWidget(new CollaboratorRow(*m_ref, c, m_book.title));
    ++shown;
  }
  if (shown == 0) {
    auto* icon = new QLabel;
    icon->setPixmap(studioIcon(QStringLiteral("group")).pixmap(32, 32));
    m_list->addWidget(icon, 0, Qt::AlignCenter);
    auto* empty = plainLabel(QStringLiteral("This book isn't shared with anyone yet.\nUse Invite to add a co-author, editor, or reader."));
    empty->setAlignment(Qt::AlignCenter);
    m_list->addWidget(empty);
  }
}

// Reads back what the list shows, in layout order. A row gives, for example, "Ann / Invited —
// awaiting sign-up"; messages give their own text, and the icon label of the empty state is left
// out because it has no text.
QStringList SharingSection::texts() const {
  QStringList out;
  for (int i = 0; i < m_list->count(); ++i) {
    QWidget* w = m_list->itemAt(i)->widget();
    if (auto* row = qobject_cast<CollaboratorRow*>(w)) {
      out << row->nameText() + QStringLiteral(" / ") + row->statusText();
    } else if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
      out << label->text();
    }
  }
  return out;
}

// ---- row ----

CollaboratorRow::CollaboratorRow(state::Ref& ref, BookCollaborator collaborator, QString bookTitle, QWidget* parent)
    : QFrame(parent), m_ref(ref.shared_from_this()), m_collaborator(std::move(collaborator)), m_bookTitle(std::move(bookTitle)) {
  using namespace book_details_view;
  setObjectName(QStringLiteral("collaboratorRow"));
  setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(this);
  const BookCollaboratorRole role = m_collaborator.role;
  auto* avatar = new QLabel;
  avatar->setFixedSize(36, 36);
  avatar->setAlignment(Qt::AlignCenter);
  QColor tint = roleColor(themeOf(m_ref), role);
  // HexArgb puts the alpha first, the order Qt style sheets read in an eight-digit colour: 0.18 of
  // 255 is about 46, so the tint begins with #2e. The radius of 18 is half the 36-pixel side,
  // which makes the square a circle.
  tint.setAlphaF(0.18f);
  avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;").arg(tint.name(QColor::HexArgb)));
  avatar->setPixmap(roleIcon(role).pixmap(18, 18));
  row->addWidget(avatar);
  auto* text = new QVBoxLayout;
  m_name = plainLabel(collaboratorDisplayName(m_collaborator, QStringLiteral("Unknown author")));
  QFont bold = m_name->font();
  bold.setBold(true);
  m_name->setFont(bold);
  text->addWidget(m_name);
  QString status;
  // A missing acceptance date means that the invitation is open. A profile then tells someone who
  // has yet to answer from someone who must first sign up; once accepted, the role is shown
  // instead.
  if (!m_collaborator.acceptedAt) {
    status = m_collaborator.profile ? QStringLiteral("Invited \u2014 awaiting response")
                                    : QStringLiteral("Invited \u2014 awaiting sign-up");
  } else {
    status = collaboratorRoleLabel(role) + QStringLiteral(" \u00B7 Accepted");
  }
  m_status = plainLabel(status);
  if (!m_collaborator.acceptedAt) m_status->setStyleSheet(QStringLiteral("color: #9698B4;"));
  text->addWidget(m_status);
  row->addLayout(text, 1);

  m_role = new QToolButton;
  m_role->setText(collaboratorRoleLabel(role));
  m_role->setToolTip(QStringLiteral("Change role"));
  // A press opens the menu at once, as the button has no action of its own.
  m_role->setPopupMode(QToolButton::InstantPopup);
  m_role->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // The button is made the menu's parent because setMenu() doesn't take ownership.
  auto* menu = new QMenu(m_role);
  for (BookCollaboratorRole offered : kOfferedRoles) {
    QAction* action = menu->addAction(roleIcon(offered), collaboratorRoleLabel(offered));
    // The role is captured by value, since the loop variable is gone by the time the action fires.
    connect(action, &QAction::triggered, this, [this, offered] { chooseRole(offered); });
  }
  m_role->setMenu(menu);
  row->addWidget(m_role);
  m_remove = new QToolButton;
  m_remove->setIcon(studioIcon(QStringLiteral("close")));
  m_remove->setToolTip(QStringLiteral("Remove"));
  m_remove->setAccessibleName(QStringLiteral("Remove"));
  connect(m_remove, &QToolButton::clicked, this, &CollaboratorRow::confirmRemove);
  row->addWidget(m_remove);
}

QString CollaboratorRow::nameText() const { return m_name->text(); }
QString CollaboratorRow::statusText() const { return m_status->text(); }

void CollaboratorRow::chooseRole(BookCollaboratorRole role) {
  // Choosing the present role sends nothing. For another role the row's text isn't touched here:
  // it keeps the old role until the list is rebuilt.
  if (role == m_collaborator.role) return;
  startBackground(QStringLiteral("changing a collaborator's role"),
                  _updateRole(this, m_ref, m_collaborator, role, m_bookTitle));
}

// The row serves just to find its window before the wait. Afterwards the coroutine works with its
// own copies and the window pointer, so the request goes on and a failure can still be shown when
// the row has been replaced.
QCoro::Task<void> CollaboratorRow::_updateRole(QPointer<CollaboratorRow> self, std::shared_ptr<state::Ref> ref,
                                               BookCollaborator collaborator, BookCollaboratorRole role,
                                               QString bookTitle) {
  // The window outlives the row, which the refreshed list replaces.
  QPointer<QWidget> window = self ? self->window() : nullptr;
  try {
    co_await CollaboratorActions::updateRole(*ref, collaborator, role, bookTitle);
  } catch (...) {
    if (window) book_details_view::showError(window, userFailureText(QStringLiteral("Error updating role: "), std::current_exception()));
  }
}

void CollaboratorRow::confirmRemove() {
  startBackground(QStringLiteral("removing a collaborator"), _remove(this, m_ref, m_collaborator, m_bookTitle));
}

// Unlike a role change, this needs a living row at the start, because the confirmation dialog is
// opened over it. Once the question is answered the row isn't used again, and anything but a yes
// ends here without a request.
QCoro::Task<void> CollaboratorRow::_remove(QPointer<CollaboratorRow> self, std::shared_ptr<state::Ref> ref,
                                           BookCollaborator collaborator, QString bookTitle) {
  if (!self) co_return;
  QPointer<QWidget> window = self->window();
  const QString name = book_details_view::collaboratorDisplayName(collaborator, QStringLiteral("This collaborator"));
  const bool yes = co_await ConfirmDeleteDialog::run(themeOf(ref),
      self, QStringLiteral("Remove collaborator?"),
      name + QStringLiteral(" will lose access to ") + book_details_view::quoted(bookTitle) + QLatin1Char('.'),
      QStringLiteral("Remove"));
  if (!yes) co_return;
  try {
    // A removal can fail in two ways: the call returns false when the server removed no one, or it
    // throws. Both must reach the user, hence a message in each branch.
    const bool removed = co_await CollaboratorActions::remove(*ref, collaborator, bookTitle);
    if (!removed && window)
      book_details_view::showError(window, QStringLiteral("Error removing collaborator: the server did not remove them."));
  } catch (...) {
    if (window) book_details_view::showError(window, userFailureText(QStringLiteral("Error removing collaborator: "), std::current_exception()));
  }
}

// ---- invite dialog ----

namespace book_details_view {
namespace {

// The body is made by a free function because the base class needs it before the dialog's own
// members exist. The object names set here are how the constructor finds the fields afterwards, so
// a rename must be made in both places.
QWidget* inviteBody(const Theme& theme) {
  QLineEdit* identifier = nullptr;
  QComboBox* role = nullptr;
  QLabel* description = nullptr;
  QLabel* error = nullptr;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  identifier = new QLineEdit;
  identifier->setObjectName(QStringLiteral("inviteIdentifier"));
  QuorvantaDialog::inputDecoration(theme, identifier, QStringLiteral("Email or pen name"),
                                   QStringLiteral("Their email address or exact pen name"),
                                   studioIcon(QStringLiteral("person_add")));
  column->addWidget(identifier);
  error = plainLabel(QString());
  error->setObjectName(QStringLiteral("inviteError"));
  error->setStyleSheet(QStringLiteral("color: #8A4A4A;"));
  // Stays hidden until submit() finds the identifier empty.
  error->hide();
  column->addWidget(error);
  auto* note = plainLabel(QStringLiteral(
      "Not on Quorvanta yet? Invite them by email and they'll get access automatically when they sign up."));
  note->setWordWrap(true);
  QFont small = note->font();
  small = scaledFont(small, 0.85);
  note->setFont(small);
  column->addWidget(note);
  column->addWidget(plainLabel(QStringLiteral("Role")));
  role = new QComboBox;
  role->setObjectName(QStringLiteral("inviteRole"));
  role->setAccessibleName(QStringLiteral("Role"));
  // The role travels as the item's data, not as its index, so reading the choice doesn't depend on
  // the order of the list.
  for (BookCollaboratorRole offered : kOfferedRoles)
    role->addItem(roleIcon(offered), collaboratorRoleLabel(offered), int(offered));
  role->setCurrentIndex(1);  // Editor
  column->addWidget(role);
  // Set by hand to match the preselected role: the signal that updates this text is connected
  // later, in the dialog's constructor, and so misses the selection above.
  description = plainLabel(collaboratorRoleDescription(BookCollaboratorRole::editor));
  description->setObjectName(QStringLiteral("roleDescription"));
  description->setWordWrap(true);
  column->addWidget(description);
  return body;
}

}  // namespace
}  // namespace book_details_view

// The base class and its arguments are built first, so book.title is read before book is moved
// into m_book. The two buttons get empty actions because the real handlers need a finished dialog;
// they are connected in the body.
InviteCollaboratorDialog::InviteCollaboratorDialog(state::Ref& ref, Book book, QWidget* parent)
    : QuorvantaDialog(ref, QStringLiteral("Share ") + book_details_view::quoted(book.title),
                      book_details_view::inviteBody(themeOf(ref)),
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [] {}, false),
                                            QuorvantaDialog::actionButton(QStringLiteral("Send Invite"), [] {}, true)},
                      450, parent),
      m_ref(ref.shared_from_this()),
      m_book(std::move(book)) {
  setObjectName(QStringLiteral("inviteCollaboratorDialog"));
  m_identifier = findChild<QLineEdit*>(QStringLiteral("inviteIdentifier"));
  m_role = findChild<QComboBox*>(QStringLiteral("inviteRole"));
  m_roleDescription = findChild<QLabel*>(QStringLiteral("roleDescription"));
  m_error = findChild<QLabel*>(QStringLiteral("inviteError"));
  // The buttons are told apart by their text, so a changed label must also be changed here, or its
  // pointer isn't set and the connections below have no button.
  for (QPushButton* b : findChildren<QPushButton*>()) {
    if (b->text() == u"Cancel") m_cancel = b;
    if (b->text() == u"Send Invite") m_send = b;
  }
  connect(m_send, &QPushButton::clicked, this, &InviteCollaboratorDialog::submit);
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    // Cancel does nothing while an invitation is under way; setSubmitting() also disables the
    // button then.
    if (!m_submitting) closeWithoutResult();
  });
  // Return in the field takes the same path as the Send button, with the same checks.
  connect(m_identifier, &QLineEdit::returnPressed, this, &InviteCollaboratorDialog::submit);
  connect(m_role, &QComboBox::currentIndexChanged, this, [this] {
    m_roleDescription->setText(collaboratorRoleDescription(BookCollaboratorRole(m_role->currentData().toInt())));
  });
  m_identifier->setFocus();
}

void InviteCollaboratorDialog::submit() {
  // Keeps a second Return or click from sending the same invitation twice.
  if (m_submitting) return;
  // Surrounding spaces are dropped before the test, so "  Ann " is sent as "Ann" and a field of
  // spaces counts as empty.
  const QString identifier = m_identifier->text().trimmed();
  if (identifier.isEmpty()) {
    m_error->setText(QStringLiteral("Enter an email or pen name"));
    m_error->show();
    return;
  }
  m_error->hide();
  // Must come before the coroutine starts. A QCoro task runs at once up to its first suspension,
  // so an early failure could already call setSubmitting(false); locking the fields after that
  // would leave the dialog locked.
  setSubmitting(true);
  startBackground(QStringLiteral("inviting a collaborator"),
                  _submit(this, m_ref, m_book.id, identifier, BookCollaboratorRole(m_role->currentData().toInt()),
                          m_book.title));
}

// The flag and the enabled states change together: the flag stops the handlers, the disabled
// fields show why. Both are undone after a failure, so that the user can correct the entry and
// send again.
void InviteCollaboratorDialog::setSubmitting(bool submitting) {
  m_submitting = submitting;
  m_identifier->setEnabled(!submitting);
  m_role->setEnabled(!submitting);
  m_send->setEnabled(!submitting);
  m_cancel->setEnabled(!submitting);
}

// Success closes the dialog with true. A failure keeps it open with the entry intact and shows the
// reason in a snack bar, not in the field's error label. The values needed for the request are
// copies, so it can finish after the dialog is gone.
QCoro::Task<void> InviteCollaboratorDialog::_submit(QPointer<InviteCollaboratorDialog> self,
                                                    std::shared_ptr<state::Ref> ref, Uuid bookId, QString identifier,
                                                    BookCollaboratorRole role, QString bookTitle) {
  try {
    co_await CollaboratorActions::invite(*ref, bookId, identifier, role, bookTitle);
  } catch (...) {
    // The text is cleaned of its technical prefix because it is shown as it stands, with no
    // introduction before it.
    const QString message = withoutExceptionPrefix(describeException(std::current_exception()));
    if (self) {
      book_details_view::showError(self, message);
      self->setSubmitting(false);
    }
    // Leaves before the closing step, which is meant for success.
    co_return;
  }
  // The dialog may have been deleted or finished in another way during the wait, and a finished
  // one must not be closed a second time.
  if (self && !self->isFinished()) self->closeWith(true);
}

}  // namespace qv

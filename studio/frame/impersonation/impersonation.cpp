/*
 * Switches the studio to another author's data and back, and builds the two widgets around that
 * switch. In the dialog, the field's text goes to the search state, and both a keystroke and the
 * search's own callback end in render(), which picks the spinner, a message or the list. A clicked
 * row runs startImpersonation, which sets impersonatedProfileProvider; the banner watches that
 * provider to show itself, and its Exit button clears it again. List rows carry only an index into
 * the search results, so the rows have to be rebuilt from the results they point into.
 */
#include "studio/frame/impersonation/impersonation.h"

#include "client/protocol/client.h"
#include "platform/async/user_action.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "platform/state/provider_watcher.h"
#include "studio/components/avatar/avatar_circle.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/busy_ring.h"
#include "studio/frame/impersonation/author_search_state.h"
#include "studio/providers/author_profile_provider.h"
#include "studio/providers/project_loaders.h"
#include "studio/providers/server_client_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString kPrefix = QStringLiteral("Viewing as ");
const QString kSuffix = QStringLiteral(" \u2014 changes are saved to their account.");
constexpr int kProfileRole = Qt::UserRole + 1;
constexpr int kImpersonationAvatarRadius = 18;
constexpr int kImpersonationIconSize = 16;
const QColor kImpersonationRowIconColor(0, 0, 0, 140);
const QColor kImpersonationDividerColor(0, 0, 0, 30);

}  // namespace

// Both parameters are taken by value: the coroutine resumes after the server's answer, when the
// caller's own variables may be gone, so its frame must own the ref and the profile.
QCoro::Task<void> startImpersonation(std::shared_ptr<state::Ref> ref, AuthorProfile profile) {
  try {
    Client* client = ref->read(serverClientProvider);
    co_await client->admin.logImpersonationStart(profile.id);
  } catch (...) {
    // The server's record of the start is for its audit only; viewing goes ahead without it.
  }
  // Another author's data is about to show (or the own again): nothing loaded for the one before stays.
  invalidateAllProviders(*ref, [&] { ref->notifier(impersonatedProfileProvider).start(profile); });
}

void stopImpersonation(state::Ref& ref) {
  invalidateAllProviders(ref, [&] { ref.notifier(impersonatedProfileProvider).stop(); });
}

// --- dialog ---

namespace {

// The avatar of a row: the author's picture in a circle of radius 18, or a person icon while there is
// none (no address, not downloaded yet, or a failed download).
QPixmap impersonationAvatar(const QImage& picture, qreal devicePixelRatio) {
  const int side = 2 * kImpersonationAvatarRadius;
  // The pixmap is sized in device pixels, but with its ratio set before the painter opens, drawing
  // stays in logical units. At a ratio of 1.5 it is 54 pixels wide, while the circle is still
  // drawn as 36.
  QPixmap avatar(qRound(side * devicePixelRatio), qRound(side * devicePixelRatio));
  avatar.setDevicePixelRatio(devicePixelRatio);
  // A new pixmap's contents are undefined, so the corners outside the circle have to be cleared
  // first.
  avatar.fill(Qt::transparent);
  QPainter painter(&avatar);
  painter.setRenderHint(QPainter::Antialiasing);
  if (!picture.isNull()) {
    paintImageInCircle(painter, QRectF(0, 0, side, side), picture);
    return avatar;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 20));
  painter.drawEllipse(QRectF(0, 0, side, side));
  constexpr int iconSide = 22;
  painter.drawPixmap((side - iconSide) / 2, (side - iconSide) / 2,
                     materialIconPixmap(QStringLiteral("person"), kImpersonationRowIconColor, iconSide,
                                        IconStyle::filled, devicePixelRatio));
  return avatar;
}

// A result row as the list draws it, with the sign-in arrow at its right end.
class ImpersonationRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base class paints into a copy of the option that is 44 pixels narrower, so a long pen
    // name ends before the arrow. The arrow covers the span from 32 to 12 pixels before the right
    // edge, which leaves 12 pixels clear on either side of it.
    QStyleOptionViewItem shortened = option;
    shortened.rect.setRight(option.rect.right() - kArrowRoom);
    QStyledItemDelegate::paint(p, shortened, index);
    constexpr int side = 20;
    const QPixmap arrow = materialIconPixmap(QStringLiteral("login"), kImpersonationRowIconColor, side,
                                             IconStyle::filled, p->device()->devicePixelRatioF());
    p->drawPixmap(option.rect.right() - 12 - side, option.rect.center().y() - side / 2, arrow);
    // The row's divider runs on under the arrow.
    p->save();
    p->setPen(kImpersonationDividerColor);
    // Starts one pixel past the part the base class painted: the colour is translucent, and
    // overlapping the item's own border would show a darker spot.
    p->drawLine(QPoint(shortened.rect.right() + 1, option.rect.bottom()), option.rect.bottomRight());
    p->restore();
  }

 private:
  static constexpr int kArrowRoom = 44;
};

// Runs before the dialog's members exist, because its result is an argument to the base
// constructor. The object names are therefore the only link: the dialog's constructor looks its
// widgets up by them, and a name changed in one place alone would leave a null pointer there.
QWidget* buildDialogBody(const Theme& theme) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  auto* intro = new QLabel(QStringLiteral(
      "View the app as another author to diagnose issues. Any changes you make are saved to their account."));
  intro->setWordWrap(true);
  column->addWidget(intro);
  auto* field = new QLineEdit(body);
  field->setObjectName(QStringLiteral("impersonateSearchField"));
  QuorvantaDialog::inputDecoration(theme, field, QStringLiteral("Search by pen name or email"), {},
                                   materialIcon(QStringLiteral("search"), kImpersonationRowIconColor, 20));
  column->addWidget(field);
  auto* area = new QStackedWidget(body);
  area->setObjectName(QStringLiteral("impersonateResultsArea"));
  // One fixed height for all three pages, so that moving between spinner, message and list does
  // not resize the dialog.
  area->setFixedHeight(320);
  auto* loading = new QWidget(area);
  loading->setObjectName(QStringLiteral("impersonateLoading"));
  auto* centre = new QVBoxLayout(loading);
  centre->addWidget(new BusyRing(QColor(0x63, 0x66, 0xF1), 28, 3, loading), 0, Qt::AlignCenter);
  auto* message = new QLabel(area);
  message->setObjectName(QStringLiteral("impersonateMessage"));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  message->setTextFormat(Qt::PlainText);  // an error may carry server text
  auto* list = new QListWidget(area);
  list->setObjectName(QStringLiteral("impersonateResults"));
  list->setFrameShape(QFrame::NoFrame);
  // The colour is written with its alpha, here #1e000000, since the plain name() form would drop
  // it and give a solid black line.
  list->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid %1; min-height: 52px; }")
                          .arg(kImpersonationDividerColor.name(QColor::HexArgb)));
  list->viewport()->setCursor(Qt::PointingHandCursor);
  list->setIconSize(QSize(2 * kImpersonationAvatarRadius, 2 * kImpersonationAvatarRadius));
  // The view does not take ownership of its delegate, so the list is made its parent.
  list->setItemDelegate(new ImpersonationRowDelegate(list));
  area->addWidget(loading);
  area->addWidget(message);
  area->addWidget(list);
  column->addWidget(area);
  return body;
}

}  // namespace

ImpersonateAuthorDialog::ImpersonateAuthorDialog(state::Ref& ref)
    : QuorvantaDialog(ref, QStringLiteral("Impersonate Author"),
                      buildDialogBody(themeOf(ref)), std::nullopt, 500),
      m_ref(ref.shared_from_this()) {
  m_field = content()->findChild<QLineEdit*>(QStringLiteral("impersonateSearchField"));
  m_area = content()->findChild<QStackedWidget*>(QStringLiteral("impersonateResultsArea"));
  m_loading = content()->findChild<QWidget*>(QStringLiteral("impersonateLoading"));
  m_message = content()->findChild<QLabel*>(QStringLiteral("impersonateMessage"));
  m_list = content()->findChild<QListWidget*>(QStringLiteral("impersonateResults"));
  setObjectName(QStringLiteral("impersonateAuthorDialog"));
  // Held weakly by the search callback, so that the callback alone does not keep the ref alive.
  std::weak_ptr<state::Ref> weak = m_ref;
  m_search = std::make_unique<AuthorSearchState>(
      *ref.read(clockProvider),
      [weak](QString query) -> QCoro::Task<std::vector<AuthorProfile>> {
        // This lambda is not a coroutine: a missing ref throws at the call rather than inside a
        // task, and the strong ref is held only until searchAuthors has handed back its task.
        const auto ref = weak.lock();
        if (!ref) throw Error(QStringLiteral("The studio is closing."));
        return ref->read(serverClientProvider)->admin.searchAuthors(std::move(query));
      },
      [this] { render(); });
  connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
    m_search->_onQueryChanged(text);
    // The page depends on the field's text as well as on the search's state, so a keystroke has to
    // render by itself.
    render();
  });
  connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const auto index = item->data(kProfileRole).toInt();
    const auto& results = m_search->results();
    // Guards the lookup in case the results are now shorter than when the row was made; rows are
    // rebuilt only when the results page is rendered.
    if (index < 0 || index >= int(results.size())) return;
    // The profile is copied into the coroutine's by-value parameter, so a later change to the
    // results cannot alter whom it starts with.
    startUserAction(this, QStringLiteral("impersonating author"), _impersonate(results[size_t(index)]));
  });
  m_avatars = ref.read(avatarImageLoaderProvider);
  // Without a loader the dialog still works; its rows just keep the person icon.
  if (m_avatars) {
    connect(m_avatars, &AvatarImageLoader::imageReady, this, [this](const QString&) { updateAvatars(); });
  }
  render();
}

// Defined here, where AuthorSearchState is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
ImpersonateAuthorDialog::~ImpersonateAuthorDialog() = default;

// Goes over all rows whenever any picture arrives instead of matching the address. Rows without a
// picture get a null image, which impersonationAvatar turns into the icon.
void ImpersonateAuthorDialog::updateAvatars() {
  const auto& results = m_search->results();
  for (int row = 0; row < m_list->count(); ++row) {
    QListWidgetItem* item = m_list->item(row);
    const int index = item->data(kProfileRole).toInt();
    if (index < 0 || index >= int(results.size())) continue;
    const auto& url = results[size_t(index)].avatarUrl;
    const QImage picture = m_avatars && url && !url->isEmpty() ? m_avatars->image(*url) : QImage();
    item->setIcon(QIcon(impersonationAvatar(picture, devicePixelRatioF())));
  }
}

void ImpersonateAuthorDialog::showEvent(QShowEvent* event) {
  QuorvantaDialog::showEvent(event);
  m_field->setFocus();
}

void ImpersonateAuthorDialog::render() {
  using Area = AuthorSearchState::Area;
  const QString text = m_field->text();
  const Area area = m_search->area(text);
  if (area == Area::loading) {
    // Returns without touching the list: its old rows stay in place, hidden behind the spinner,
    // until new results are rendered.
    m_area->setCurrentWidget(m_loading);
    return;
  }
  if (area != Area::results) {
    m_message->setText(m_search->areaText(text));
    // The empty style sheet matters, as it clears the red left by an earlier error.
    m_message->setStyleSheet(area == Area::error ? QStringLiteral("color: #CF7070;") : QString());
    m_area->setCurrentWidget(m_message);
    return;
  }
  m_list->clear();
  const auto& results = m_search->results();
  for (size_t i = 0; i < results.size(); ++i) {
    auto* item = new QListWidgetItem(penNameOrPlaceholder(results[i]));
    QFont font = item->font();
    font.setWeight(QFont::DemiBold);
    item->setFont(font);
    // Ties the row to its place in results(); clicks and updateAvatars() both read it back.
    item->setData(kProfileRole, int(i));
    m_list->addItem(item);
  }
  updateAvatars();
  m_area->setCurrentWidget(m_list);
}

QCoro::Task<void> ImpersonateAuthorDialog::_impersonate(AuthorProfile profile) {
  // The dialog can be destroyed during the wait, after which `this` must not be used. The guarded
  // pointer covers that case, and isFinished() the one where it was closed but still exists.
  QPointer<ImpersonateAuthorDialog> self(this);
  co_await startImpersonation(m_ref, std::move(profile));
  if (self && !self->isFinished()) self->closeWithoutResult();
}

QCoro::Task<void> showImpersonateAuthorDialog(QWidget* anchor, std::shared_ptr<state::Ref> ref) {
  co_await showOverlayDialog(anchor, new ImpersonateAuthorDialog(*ref));
}

// --- banner ---

ImpersonationBanner::ImpersonationBanner(state::Ref& ref, QWidget* parent)
    : QWidget(parent), m_ref(ref.shared_from_this()) {
  setObjectName(QStringLiteral("impersonationBanner"));
  // A QWidget subclass does not paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#impersonationBanner { background: #B4791F; } QLabel, QPushButton { color: white; }"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 4, 8, 4);
  auto* eye = new QLabel(this);
  eye->setObjectName(QStringLiteral("impersonationEye"));
  eye->setPixmap(materialIconPixmap(QStringLiteral("visibility"), Qt::white, kImpersonationIconSize, IconStyle::filled,
                                    devicePixelRatioF()));
  row->addWidget(eye);
  m_text = new QLabel(this);
  m_text->setTextFormat(Qt::RichText);  // only for the bold pen name, which is escaped
  // Ignoring the size hint lets the layout alone decide the label's width. Otherwise the text
  // would influence the very width it is being cut to.
  m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(m_text, 1);
  m_exit = new QPushButton(materialIcon(QStringLiteral("logout"), Qt::white, kImpersonationIconSize),
                           QStringLiteral("Exit"), this);
  m_exit->setIconSize(QSize(kImpersonationIconSize, kImpersonationIconSize));
  m_exit->setObjectName(QStringLiteral("impersonationExit"));
  m_exit->setFlat(true);
  m_exit->setCursor(Qt::PointingHandCursor);
  row->addWidget(m_exit);
  connect(m_exit, &QPushButton::clicked, this, [this] { stopImpersonation(*m_ref); });
  // Has to exist before the first render(), which reads the profile through it.
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

QString ImpersonationBanner::fullText() const { return kPrefix + m_penName + kSuffix; }

void ImpersonationBanner::render() {
  const auto& profile = m_watcher->watch(impersonatedProfileProvider);
  setVisible(profile.has_value());
  // While hidden, the banner keeps the last pen name and text.
  if (!profile) return;
  m_penName = penNameOrPlaceholder(*profile);
  fitText();
}

void ImpersonationBanner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitText();
}

void ImpersonationBanner::fitText() {
  // Cut the whole sentence to the width as if it were all bold, then bold what is left of the name.
  QFont bold = m_text->font();
  bold.setBold(true);
  const QString full = fullText();
  // A label without a width yet counts as very wide, so the sentence is not cut down to nothing.
  const int width = m_text->width() > 0 ? m_text->width() : 10000;
  const QString cut = QFontMetrics(bold).elidedText(full, Qt::ElideRight, width);
  const bool elided = cut != full;
  // `kept` counts the characters of the full sentence that survive. The prefix has 11, so for the
  // name "Mira" a cut of "Viewing as Mi…" has 14, kept is 13, nameEnd is min(13, 15) = 13, and the
  // result is "Viewing as " with a bold "Mi" and the ellipsis. A cut inside the prefix gives no
  // bold part.
  const qsizetype kept = elided ? cut.size() - 1 : cut.size();  // the ellipsis is one character
  const qsizetype nameEnd = std::min<qsizetype>(kept, kPrefix.size() + m_penName.size());
  // Each piece is escaped after slicing, because the positions count plain characters and an
  // escaped "&" would take up several.
  QString html = full.left(std::min<qsizetype>(kept, kPrefix.size())).toHtmlEscaped();
  if (nameEnd > kPrefix.size())
    html += QStringLiteral("<b>") + full.mid(kPrefix.size(), nameEnd - kPrefix.size()).toHtmlEscaped() +
            QStringLiteral("</b>");
  if (kept > nameEnd) html += full.mid(nameEnd, kept - nameEnd).toHtmlEscaped();
  if (elided) html += QStringLiteral("\u2026");
  m_text->setText(html);
}

}  // namespace qv

/*
 * Shows the signed-in author's avatar, name and presence, and runs the menu that opens from a
 * click on the card. render refreshes the card from the profile, the presence status, the
 * collapsed flag and m_menuOpen, and starts the animation between the closed and open looks. A
 * click starts _runMenu, a coroutine that shows the menu, waits for it to hide, acts on the stored
 * choice and restores the closed look. As the card can be destroyed during any of its waits, that
 * coroutine holds it through a guarded pointer and checks it again after waiting.
 */
#include "studio/frame/navigation/profile_card.h"

#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include "client/protocol/client.h"
#include "platform/async/next_turn.h"
#include "platform/async/user_action.h"
#include "platform/state/provider_watcher.h"
#include "studio/collaboration_panels/team_chat_format.h"
#include "studio/components/avatar/avatar_circle.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/dialogs/overlay_dialog.h"
#include "studio/components/elided_label.h"
#include "studio/frame/impersonation/impersonation.h"
#include "studio/frame/navigation/above_tooltip.h"
#include "studio/frame/navigation/navigation_items.h"
#include "studio/frame/title_bar/frame_sources.h"
#include "studio/profile/edit_profile_dialog.h"
#include "studio/providers/app_info_providers.h"
#include "studio/providers/collaboration_session.h"
#include "studio/providers/presence_provider.h"
#include "studio/providers/server_client_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include <qcoro/qcorosignal.h>

namespace qv {

namespace {

// Takes its arguments by value, so they live in the coroutine's frame while the request is under
// way, whatever becomes of the dialog that supplied them.
QCoro::Task<void> storeProfile(std::shared_ptr<state::Ref> ref, Uuid authorId, QString penName,
                               std::optional<QString> avatarUrl, QString bio, QString websiteUrl, bool isPublic) {
  Client& client = *ref->read(serverClientProvider);
  // Both texts are wrapped as present values, so an emptied field is passed as an empty string and
  // not as an absent one.
  const std::optional<QString> bioText = bio;
  const std::optional<QString> website = websiteUrl;
  co_await client.author.updateProfile(authorId, penName, avatarUrl, bioText, website, isPublic);
  // Reached only when the update succeeded; if it throws, the reload is skipped and the exception
  // goes to whoever awaits the save.
  ref->read(frameActionsProvider).reloadProfile(*ref);
}

QCoro::Task<void> runLogOut(std::shared_ptr<state::Ref> ref) {
  // Copied into this frame on purpose. If the action is a coroutine lambda, it reads its captures
  // from the function object even after suspending, so the object has to outlive the await.
  auto logOut = ref->read(frameActionsProvider).logOut;
  QCoro::Task<void> call = logOut(*ref);
  co_await std::move(call);
}

}  // namespace

namespace {

// The own presence: a 10 px dot with a 2 px ring in the rail's colour.
class ProfilePresenceDot : public QWidget {
 public:
  ProfilePresenceDot(std::shared_ptr<state::Ref> ref, QWidget* parent) : QWidget(parent), m_ref(std::move(ref)) {
    setFixedSize(10, 10);
    // Lets clicks on the dot pass through to the widgets beneath, so the whole card stays one
    // click target.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setColor(const QColor& color) {
    m_color = color;
    update();
  }
  QColor color() const { return m_color; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme.midnight, 2));
    p.setBrush(m_color);
    // The 2 px pen is centred on the outline, so a circle from 1 to 9 paints from 0 to 10 and
    // exactly fills the widget.
    p.drawEllipse(QRectF(1, 1, 8, 8));
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
  QColor m_color;
};

// The menu arrow: points down, and turns half a turn to point up while the menu is open.
class ProfileMenuArrow : public QWidget {
 public:
  ProfileMenuArrow(std::shared_ptr<state::Ref> ref, QWidget* parent) : QWidget(parent), m_ref(std::move(ref)) {
    setFixedSize(18, 18);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setTurn(double degrees) {
    m_turn = degrees;
    update();
  }
  double turn() const { return m_turn; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The origin moves to the centre before the rotation, and the 18 px icon is drawn from -9, -9,
    // so it turns about its own middle. Rotating first would swing it round the top-left corner.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(m_turn);
    p.drawPixmap(QPointF(-9, -9), materialIconPixmap(QStringLiteral("keyboard_arrow_down"), theme.mist, 18,
                                                     IconStyle::filled, devicePixelRatioF()));
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
  double m_turn = 0;
};

// One row of the profile menu: a 17 px icon, a 10 px gap and the label, 48 px tall; the danger row
// (Log Out) in red.
class ProfileMenuRow : public QWidget {
 public:
  ProfileMenuRow(const ProfileMenuEntry& entry, QAction* action, QWidget* parent)
      : QWidget(parent), m_action(action) {
    setObjectName(QStringLiteral("profileMenuRow"));
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse test in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(48);
    setMinimumWidth(200);
    const QColor ink = entry.danger ? QColor::fromRgba(0xFFCF7070) : QColor::fromRgba(0xFFD4C9B8);
    setProperty("inkColor", ink);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(materialIconPixmap(entry.icon, ink, 17, IconStyle::outlined, devicePixelRatioF()));
    row->addWidget(icon);
    auto* label = new QLabel(entry.label, this);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink);
    label->setPalette(palette);
    row->addWidget(label, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!underMouse()) return;
    QPainter(this).fillRect(rect(), QColor(255, 255, 255, 15));
  }
  void mousePressEvent(QMouseEvent* event) override {
    m_pressed = event->button() == Qt::LeftButton;
    // Accepted for every button, so the press is not passed on to the menu behind the row.
    event->accept();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Only a click made on the row chooses it: the release of the click that opened the menu, or of
    // a press that began elsewhere, must never pick an entry.
    const bool pressedHere = std::exchange(m_pressed, false);
    if (!pressedHere || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    // Reported through the menu's triggered signal like any entry, then the menu closes.
    m_action->trigger();
    // Closing after the trigger means that, for a click, the choice is already stored when the
    // hiding menu wakes _runMenu.
    if (auto* menu = qobject_cast<QMenu*>(parentWidget())) menu->close();
  }

 private:
  QAction* m_action;
  bool m_pressed = false;
};

}  // namespace

// Creates the child widgets and the animation first and the watcher after them, since render,
// called last, uses them all.
ProfileCard::ProfileCard(state::Ref& ref, QWidget* parent) : QWidget(parent), m_ref(ref.shared_from_this()) {
  const Theme& theme = themeOf(m_ref);
  setObjectName(QStringLiteral("profileCard"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  m_avatarBox = new QWidget(this);
  m_avatarBox->setFixedSize(40, 40);
  m_avatar = new AvatarCircle(ref.read(avatarImageLoaderProvider), 20, AvatarCircle::Placeholder::landscape,
                              QColor(0xFF7A8C80), m_avatarBox);
  auto* dot = new ProfilePresenceDot(m_ref, m_avatarBox);
  // Puts the dot at 30, 30, flush with the bottom right corner of the 40 px box.
  dot->move(40 - 10, 40 - 10);
  m_dot = dot;
  row->addWidget(m_avatarBox);
  auto* texts = new QVBoxLayout();
  // A long pen name ends in an ellipsis rather than running under the menu arrow.
  m_name = new ElidedLabel(QString(), 1, this);
  m_role = new QLabel(QStringLiteral("Author"), this);
  QFont nameFont = m_name->font();
  nameFont.setPixelSize(13);
  nameFont.setWeight(QFont::DemiBold);
  m_name->setFont(nameFont);
  QPalette cream = m_name->palette();
  cream.setColor(QPalette::WindowText, QColor::fromRgba(0xFFF2EBDD));
  m_name->setPalette(cream);
  QFont roleFont = m_role->font();
  roleFont.setPixelSize(12);
  m_role->setFont(roleFont);
  QPalette muted = m_role->palette();
  muted.setColor(QPalette::WindowText, theme.mist);
  m_role->setPalette(muted);
  texts->setSpacing(0);
  texts->addWidget(m_name);
  texts->addWidget(m_role);
  row->addLayout(texts, 1);
  m_arrow = new ProfileMenuArrow(m_ref, this);
  m_arrow->setObjectName(QStringLiteral("profileMenuArrow"));
  row->addWidget(m_arrow);
  AboveToolTip::attach(this, 400);
  m_openAnimation = new QVariantAnimation(this);
  m_openAnimation->setDuration(150);
  m_openAnimation->setEasingCurve(QEasingCurve::InOutCubic);
  // The animation carries only progress from 0 to 1. The handler below maps it onto the stretch
  // from m_openFrom to the current target, so one animation serves both directions and can start
  // from a half-open look.
  m_openAnimation->setStartValue(0.0);
  m_openAnimation->setEndValue(1.0);
  connect(m_openAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    const double t = value.toDouble();
    const double to = m_menuOpen ? 1.0 : 0.0;
    // The end value is set exactly when the animation finishes.
    m_openLook = t >= 1.0 ? to : m_openFrom + (to - m_openFrom) * t;
    static_cast<ProfileMenuArrow*>(m_arrow)->setTurn(180.0 * m_openLook);
    update();
  });
  connect(m_openAnimation, &QVariantAnimation::finished, this, [this] {
    m_openLook = m_menuOpen ? 1.0 : 0.0;
    static_cast<ProfileMenuArrow*>(m_arrow)->setTurn(180.0 * m_openLook);
    update();
  });
  m_watcher = new state::ProviderWatcher(ref, this, [this] { render(); });
  render();
}

void ProfileCard::setCollapsed(bool collapsed) {
  m_collapsed = collapsed;
  render();
}

QString ProfileCard::nameText() const { return m_name->text(); }

QMenu* ProfileCard::openMenu() const { return m_menu.data(); }

QColor ProfileCard::presenceColor() const { return static_cast<ProfilePresenceDot*>(m_dot)->color(); }

// Called for watched changes, on collapsing, and by _runMenu on both sides of the menu's life. It
// recomputes every visible part, so callers only set their flag and call it.
void ProfileCard::render() {
  const Theme& theme = themeOf(m_ref);
  const std::optional<AuthorProfile> profile = appContextAuthor(*m_ref);
  const QString name = profileCardName(profile ? profile->penName : std::nullopt, profile.has_value());
  m_name->setText(name);
  m_name->setVisible(!m_collapsed);
  m_role->setVisible(!m_collapsed);
  m_arrow->setVisible(!m_collapsed);
  // The frame and the arrow change over to the menu's state (half a turn while it is open).
  const double openTarget = m_menuOpen ? 1.0 : 0.0;
  if (m_openLook != openTarget &&
      !(m_openAnimation->state() == QAbstractAnimation::Running && m_openAnimation->property("to") == openTarget)) {
    // Reached only when the look is off its target and no run is already heading there. The target
    // of the current run is kept in the animation's "to" property, so further renders in the
    // meantime do not restart it.
    m_openAnimation->stop();
    if (isVisible()) {
      m_openFrom = m_openLook;
      m_openAnimation->setProperty("to", openTarget);
      m_openAnimation->start();
    } else {
      // A card that is not visible takes the final look at once.
      m_openLook = openTarget;
      static_cast<ProfileMenuArrow*>(m_arrow)->setTurn(180.0 * openTarget);
    }
  }
  layout()->setContentsMargins(m_collapsed ? 4 : 10, 8, m_collapsed ? 4 : 10, 8);
  update();
  // The name label is hidden while collapsed, so the tooltip carries the name then and is empty
  // otherwise.
  setToolTip(m_collapsed ? name : QString());
  m_avatar->setImageUrl(profile ? profile->avatarUrl : std::nullopt);
  const QString status = m_watcher->select(presenceProvider, [](const PresenceState& s) { return s.ownStatus; });
  static_cast<ProfilePresenceDot*>(m_dot)->setColor(presenceDotColor(status, theme.softInk));
}

void ProfileCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Faint white fill and border, twice as strong while the menu is open.
  const double strength = 1.0 + m_openLook;
  p.setPen(QPen(QColor(255, 255, 255, int(std::lround(15 * strength))), 1));
  p.setBrush(QColor(255, 255, 255, int(std::lround(8 * strength))));
  // The half-pixel inset centres the 1 px border on whole pixels and keeps it inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// Accepting the left press makes Qt deliver the matching release here. Other buttons are ignored
// and go on to the parent.
void ProfileCard::mousePressEvent(QMouseEvent* event) {
  // The menu opens when the click ends, so the release of this click cannot land on one of its rows.
  event->setAccepted(event->button() == Qt::LeftButton);
}

void ProfileCard::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the card opens nothing, so a press can be cancelled by dragging off it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) _openMenu();
}

QMenu* ProfileCard::_buildMenu() {
  const Theme& theme = themeOf(m_ref);
  // Read once for each opening, so the rows do not change under the pointer. While the
  // administrator check has no data, the answer counts as no.
  const auto& admin = m_ref->read(isAdminProvider);
  // As a child of the card the menu dies with it, which is why _runMenu holds the menu through a
  // guarded pointer too.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("profileMenu"));
  menu->setStyleSheet(QStringLiteral("QMenu#profileMenu { background: %1; border: 1px solid rgba(255,255,255,0.06); "
                                     "border-radius: 10px; padding: 4px 0; }")
                          .arg(theme.interfaceSecondary.name()));
  for (const ProfileMenuEntry& entry : profileMenuEntries(admin.hasData() && *admin.value)) {
    auto* action = new QWidgetAction(menu);
    action->setText(entry.label);
    // The entry's action travels as an int, and _runMenu casts it back to ProfileMenuAction for
    // its switch.
    action->setData(int(entry.action));
    action->setDefaultWidget(new ProfileMenuRow(entry, action, menu));
    menu->addAction(action);
  }
  return menu;
}

void ProfileCard::_openMenu() {
  // m_menu stays set from opening until _runMenu has seen the menu hide, so clicks in between
  // cannot open a second one.
  if (!isVisible() || m_menu) return;
  // A failing choice is logged, not shown: the card itself reports nothing.
  startBackground(QStringLiteral("running the profile menu"), _runMenu(this));
}

// Receives the card as a QPointer because a plain this would dangle if the card were destroyed
// during a wait. Any new co_await needs a fresh check of self before the card is touched again.
QCoro::Task<void> ProfileCard::_runMenu(QPointer<ProfileCard> self) {
  self->m_menuOpen = true;
  self->render();
  QPointer<QMenu> menu = self->_buildMenu();
  self->m_menu = menu;
  // Shared between the signal handler and this coroutine, so neither depends on the other's
  // lifetime. It stays empty when the menu is dismissed without a choice.
  auto choice = std::make_shared<std::optional<int>>();
  QObject::connect(menu, &QMenu::triggered, menu, [choice](QAction* action) { *choice = action->data().toInt(); });
  menu->adjustSize();
  QWidget* top = self->window();
  const QPoint cardTop = self->mapTo(top, QPoint(0, 0));
  // profileMenuTop works in window coordinates, so the card's position is mapped to the window
  // first and the result to the screen afterwards.
  const int y = profileMenuTop(cardTop.y(), menu->sizeHint().height(), top->height());
  // Shown without a nested event loop; the menu hides before it reports the chosen entry, so the
  // choice is read one turn of the loop later.
  menu->popup(top->mapToGlobal(QPoint(cardTop.x(), y)));
  // If the menu did not come up there would be no hide signal to wait for, and the coroutine would
  // never get past this point.
  if (menu->isVisible()) co_await qCoro(menu.data(), &QMenu::aboutToHide);
  co_await nextTurn();
  // The menu can be gone already, deleted together with the card, so each is tested on its own.
  if (menu) menu->deleteLater();
  if (!self) co_return;
  self->m_menu = nullptr;
  std::exception_ptr failure;
  // A failure is held back until the card has returned to its closed look, and then thrown on to
  // the caller. Letting it escape directly would leave m_menuOpen set and the card drawn as open.
  try {
    if (*choice) {
      switch (ProfileMenuAction(**choice)) {
        case ProfileMenuAction::editProfile: self->_showEditProfileDialog(); break;
        case ProfileMenuAction::impersonateAuthor:
          // The dialog is started in the background and not awaited, so the card takes its closed
          // look while the dialog is still up. Logging out is awaited, and the card keeps its open
          // look until that ends.
          emit self->impersonateRequested();
          startBackground(QStringLiteral("showing the impersonation dialog"),
                          showOverlayDialog(self, new ImpersonateAuthorDialog(*self->m_ref)));
          break;
        case ProfileMenuAction::logOut: {
          QCoro::Task<void> logOut = runLogOut(self->m_ref);
          co_await std::move(logOut);
          break;
        }
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Tested again because the card may have gone while the log-out was awaited.
  if (self) {
    self->m_menuOpen = false;
    self->render();
  }
  if (failure) std::rethrow_exception(failure);
}

void ProfileCard::_showEditProfileDialog() {
  const std::optional<AuthorProfile> profile = appContextAuthor(*m_ref);
  // Without a profile there is nothing to edit, and the choice has no effect.
  if (!profile) return;
  // The save callback holds its own copies of the ref and the author's id rather than the card, so
  // saving still works if the card is destroyed while the dialog is open.
  std::shared_ptr<state::Ref> ref = m_ref;
  const Uuid authorId = profile->id;
  ProfileSaveCallback save = [ref, authorId](QString pen, std::optional<QString> avatar, QString bio, QString web,
                                             bool isPublic) {
    return storeProfile(ref, authorId, pen, avatar, bio, web, isPublic);
  };
  // The card only starts the dialog; the dialog reports its own failures.
  startBackground(QStringLiteral("showing the profile dialog"),
                  showEditProfileDialog(this, *m_ref, *profile, std::move(save)));
}

}  // namespace qv

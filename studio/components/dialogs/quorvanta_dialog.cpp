/*
 * Builds the framed card that dialogs put their content in, sizes it to the window, and makes
 * matching buttons and text fields. Both public constructors end in the private one, which either
 * keeps a Ref or a fixed theme. theme() chooses between the two at each call, so a card with a Ref
 * picks up a changed theme at its next paint. Decorated fields make the same choice through an
 * event filter that rewrites their style sheet on a style change. fitTo() sets the body's height
 * limits first, because the card's height is then read from the layout.
 */
#include "studio/components/dialogs/quorvanta_dialog.h"

#include "studio/components/busy_ring.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {
// Taken off the window's width once, for both sides together: a 400 pixel window leaves at most
// 368 for the card.
constexpr int kWindowSideMargin = 32;
constexpr qreal kCardRadius = 16;

// The dialog's card paints its own opaque surface, so the page behind never shows through the body,
// whatever style sheet is (or is not) in force.
class DialogSurface : public QWidget {
 public:
  // The dialog is also the parent, so the surface is destroyed with it and the back pointer holds
  // for as long as the surface can paint.
  explicit DialogSurface(QuorvantaDialog* dialog) : QWidget(dialog), m_dialog(dialog) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(m_dialog->theme());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = theme.onSurface;
    border.setAlphaF(0.10);
    painter.setPen(QPen(border, 1));
    painter.setBrush(theme.dialogBackground);
    // A 1 pixel pen is centred on its path. Moving the path in by half a pixel makes the border
    // cover whole pixels: on a 450 wide card it runs from 0.5 to 449.5 and stays inside the
    // widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
  }

 private:
  QuorvantaDialog* m_dialog;
};

// These bound heights in fitTo(). In a window 900 high the body may take 900 - 300 = 600 and the
// card 900 - 80 = 820; at 400 high the body's 100 is raised to 200, and the card is held to 320.
constexpr int kWindowVerticalMargin = 80;
constexpr int kBodyReserve = 300;
constexpr int kBodyMinimumLimit = 200;
}  // namespace

// The Ref must already be owned by a shared_ptr, or shared_from_this() throws. The classic theme
// passed here only fills the fixed slot, which theme() ignores while there is a Ref.
QuorvantaDialog::QuorvantaDialog(state::Ref& ref, QString title, QWidget* content,
                                 std::optional<std::vector<QWidget*>> actions, int width, QWidget* parent)
    : QuorvantaDialog(ref.shared_from_this(), Theme::classic(), std::move(title), content, std::move(actions), width,
                      parent) {}

QuorvantaDialog::QuorvantaDialog(const Theme& theme, QString title, QWidget* content,
                                 std::optional<std::vector<QWidget*>> actions, int width, QWidget* parent)
    : QuorvantaDialog(nullptr, theme, std::move(title), content, std::move(actions), width, parent) {}

QuorvantaDialog::QuorvantaDialog(std::shared_ptr<state::Ref> ref, const Theme& fixedTheme, QString title,
                                 QWidget* content, std::optional<std::vector<QWidget*>> actions, int width,
                                 QWidget* parent)
    : OverlayDialog(parent),
      m_ref(std::move(ref)),
      m_fixedTheme(fixedTheme),
      m_preferredWidth(width),
      m_content(content) {
  setObjectName(QStringLiteral("quorvantaDialog"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  m_card = new DialogSurface(this);
  m_card->setObjectName(QStringLiteral("quorvantaDialogCard"));
  auto* shadow = new QGraphicsDropShadowEffect(m_card);
  shadow->setColor(QColor(0, 0, 0, 26));
  shadow->setOffset(0, 10);
  shadow->setBlurRadius(30);
  m_card->setGraphicsEffect(shadow);
  outer->addWidget(m_card);

  auto* column = new QVBoxLayout(m_card);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(24, 24, 16, 8);
  m_titleIcon = new QLabel(m_card);
  m_titleIcon->setObjectName(QStringLiteral("quorvantaDialogTitleIcon"));
  m_titleIcon->hide();
  header->addWidget(m_titleIcon, 0, Qt::AlignVCenter);
  m_title = new QLabel(title, m_card);
  m_title->setObjectName(QStringLiteral("quorvantaDialogTitle"));
  // Left to itself, QLabel guesses the format and would render a title that looks like HTML.
  m_title->setTextFormat(Qt::PlainText);
  m_title->setWordWrap(true);
  header->addWidget(m_title, 1);
  m_close = new QToolButton(m_card);
  m_close->setObjectName(QStringLiteral("quorvantaDialogClose"));
  m_close->setText(QStringLiteral("\u2715"));
  m_close->setToolTip(QStringLiteral("Close"));
  m_close->setCursor(Qt::PointingHandCursor);
  connect(m_close, &QToolButton::clicked, this, &OverlayDialog::closeWithoutResult);
  header->addWidget(m_close, 0, Qt::AlignTop);
  column->addLayout(header);

  m_body = new QScrollArea(m_card);
  m_body->setObjectName(QStringLiteral("quorvantaDialogBody"));
  followScopedStyleSheet(m_body);  // the rules for what the body holds
  m_body->setFrameShape(QFrame::NoFrame);
  m_body->setWidgetResizable(true);
  // The content is resized to the width of the viewport; if its minimum width is larger, the
  // excess is cut off, with no bar to reach it.
  m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_body->setContentsMargins(0, 0, 0, 0);
  // The card's own surface shows through the body: nothing here fills or clears a background.
  auto* bodyInner = new QWidget;
  auto* bodyLayout = new QVBoxLayout(bodyInner);
  bodyLayout->setContentsMargins(24, 8, 24, 8);
  // The layout reparents the content, so the dialog owns it from here on. Null is accepted and
  // leaves the body empty.
  if (content) bodyLayout->addWidget(content);
  m_body->setWidget(bodyInner);
  // setWidget() makes the body fill itself with the window colour it inherits (the page behind);
  // the card's surface is meant to show instead.
  bodyInner->setAutoFillBackground(false);
  m_body->viewport()->setAutoFillBackground(false);
  column->addWidget(m_body, 1);
  column->addSpacing(16);

  // A list that is present but empty still makes the row, so buttons can be added through
  // actionsRow() later.
  if (actions) {
    m_actionsRow = new QWidget(m_card);
    auto* row = new QHBoxLayout(m_actionsRow);
    row->setContentsMargins(24, 0, 24, 24);
    row->setSpacing(8);
    row->addStretch(1);
    for (QWidget* action : *actions) row->addWidget(action);
    column->addWidget(m_actionsRow);
  }
}

// The button is made without a parent; it belongs to the caller until a layout or parent takes it.
QPushButton* QuorvantaDialog::actionButton(const QString& label, std::function<void()> onPressed, bool isPrimary,
                                           bool isLoading) {
  auto* button = new QPushButton(label);
  button->setProperty("actionKind", isPrimary ? "primary" : "secondary");
  button->setCursor(Qt::PointingHandCursor);
  // Must come before the connect below, which moves the callback out of onPressed.
  button->setEnabled(bool(onPressed) && !isLoading);
  if (onPressed) QObject::connect(button, &QPushButton::clicked, button, [fn = std::move(onPressed)] { fn(); });
  // A loading button that is not primary is just disabled and keeps its label.
  if (isLoading && isPrimary) {
    // The ring takes the label's place; the button keeps its size so the row does not jump.
    const QSize size = button->sizeHint();
    button->setText(QString());
    button->setMinimumSize(size);
    auto* ring = new BusyRing(QColor(Qt::white), 18, 2, button);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    button->setProperty("loading", true);
  }
  return button;
}

namespace {

QString themedFieldSheet(const Theme& served) {
  const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(served);
  // The focus border is one pixel thicker and the padding one unit smaller, so at a scale of one
  // the text does not shift: 1 + 13 equals 2 + 12, and 1 + 15 equals 2 + 14. The arg() calls fill
  // the lowest marker left, so their order has to match the numbering.
  return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                        " padding: %4px %5px; }"
                        "QLineEdit:focus { border: 2px solid %6; padding: %7px %8px; }")
      .arg(cssColor(theme.surface), cssColor(theme.ink), cssColor(theme.ink, 0.12))
      .arg(served.scaled(13))
      .arg(served.scaled(15))
      .arg(cssColor(theme.primary))
      .arg(served.scaled(12))
      .arg(served.scaled(14));
}

// Keeps a decorated field on the theme of the moment: a new accent or scale restyles the application,
// which reaches every widget as a style change. Without a Ref the field keeps the theme it was given.
class ThemedFieldFollower : public QObject {
 public:
  explicit ThemedFieldFollower(QLineEdit* field) : QObject(field) {
    setObjectName(QStringLiteral("themedFieldFollower"));
    field->installEventFilter(this);
  }

  // Replaces both sources, so decorating a field again can move it from a Ref to a fixed theme or
  // back.
  void follow(std::shared_ptr<state::Ref> ref, const Theme& fixedTheme) {
    m_ref = std::move(ref);
    m_fixedTheme = fixedTheme;
  }
  const Theme& theme() const { return m_ref ? themeOf(m_ref) : m_fixedTheme; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::StyleChange) {
      // The cast holds because the filter is installed only on the field given to the constructor.
      auto* field = static_cast<QLineEdit*>(watched);
      const QString sheet = themedFieldSheet(theme());
      if (field->styleSheet() != sheet) field->setStyleSheet(sheet);  // equal sheets end the echo
    }
    // The event is not consumed, so the field still handles its own style change.
    return false;
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
  Theme m_fixedTheme;
};

void decorateField(std::shared_ptr<state::Ref> ref, const Theme& fixedTheme, QLineEdit* field, const QString& label,
                   const QString& hintText, const QIcon& prefixIcon) {
  field->setAccessibleName(label);
  field->setPlaceholderText(hintText.isEmpty() ? label : hintText);
  field->setToolTip(label);
  if (!prefixIcon.isNull()) field->addAction(prefixIcon, QLineEdit::LeadingPosition);
  // The follower is the field's only child of that name, so the cast is sound.
  QObject* existing = field->findChild<QObject*>(QStringLiteral("themedFieldFollower"), Qt::FindDirectChildrenOnly);
  // Reusing the follower keeps one filter on each field. Two with different themes would each find
  // the other's sheet wrong and keep rewriting it.
  auto* follower = existing ? static_cast<ThemedFieldFollower*>(existing) : new ThemedFieldFollower(field);
  // Has to precede the next line, since the follower's theme() reads what is stored here.
  follower->follow(std::move(ref), fixedTheme);
  field->setStyleSheet(themedFieldSheet(follower->theme()));
}

}  // namespace

void QuorvantaDialog::inputDecoration(state::Ref& ref, QLineEdit* field, const QString& label, const QString& hintText,
                                      const QIcon& prefixIcon) {
  decorateField(ref.shared_from_this(), Theme::classic(), field, label, hintText, prefixIcon);
}

void QuorvantaDialog::inputDecoration(const Theme& theme, QLineEdit* field, const QString& label,
                                      const QString& hintText, const QIcon& prefixIcon) {
  decorateField(nullptr, theme, field, label, hintText, prefixIcon);
}

const Theme& QuorvantaDialog::theme() const { return m_ref ? themeOf(m_ref) : m_fixedTheme; }

void QuorvantaDialog::setTitleIcon(const QPixmap& icon) {
  m_titleIcon->setPixmap(icon);
  // A null pixmap hides the label, which takes it out of the header's layout, so it also serves to
  // remove an icon.
  m_titleIcon->setVisible(!icon.isNull());
}

// Sizes the card for a window of the given size. With a preferred width of 450 in a 1200 by 900
// window, the width is 450 and the body's limit 600; content 700 high then gets a 600 high body
// with a scroll bar, and content 250 high gets 250 and none.
void QuorvantaDialog::fitTo(const QSize& window) {
  const int cardWidth = qMax(0, qMin(m_preferredWidth, window.width() - kWindowSideMargin));
  const int bodyLimit = qMax(kBodyMinimumLimit, window.height() - kBodyReserve);
  m_body->setMaximumHeight(bodyLimit);
  // Wrapped text makes the height depend on the width. heightForWidth() gives -1 when nothing in
  // the layout does so, and the plain size hint is used instead.
  const int contentHeight = m_body->widget() ? m_body->widget()->heightForWidth(cardWidth) : 0;
  const int wanted = contentHeight > 0 ? contentHeight : (m_body->widget() ? m_body->widget()->sizeHint().height() : 0);
  // QScrollArea caps its own size hint, so without this minimum a tall body could open shorter
  // than its content even with room to spare.
  m_body->setMinimumHeight(qMin(wanted, bodyLimit));
  m_body->setVerticalScrollBarPolicy(wanted > bodyLimit ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setFixedWidth(cardWidth);
  // Brings the layout up to date, so that the sizeHint() read next counts the body heights set
  // above.
  layout()->activate();
  const int cardHeight = qMin(sizeHint().height(), window.height() - kWindowVerticalMargin);
  // In a window less than 80 high the difference is negative; a widget's height must not be.
  setFixedHeight(qMax(0, cardHeight));
}

}  // namespace qv

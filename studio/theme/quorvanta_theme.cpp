#include "studio/theme/quorvanta_theme.h"

#include "studio/theme/readable_color.h"
#include "studio/theme/theme.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QStyle>
#include <QWidget>

#include <cmath>

namespace qv {

namespace {

QString px(double logical, double scale) { return QString::number(std::lround(logical * scale)) + QStringLiteral("px"); }

// Rules that only reach the widgets inside one container ride in the application's sheet as a comment the
// sheet's parser skips; followScopedStyleSheet() gives them to the container as its own sheet. Matching
// a rule like "#container QLabel" walks every label's ancestors, wherever the label is; on the container,
// only the widgets inside it are asked. A container's own sheet outranks the application's, so a rule
// belongs in a block only where no application rule won over it on the widgets inside that container;
// each rule in a block names its container, so its reach and its weight among the block's rules stay.
const QLatin1String kScopeOpen("/* scope ");
const QLatin1String kScopeClose("end scope */\n");

QString scoped(const QString& container, const QString& rules) { return kScopeOpen + container + u'\n' + rules + kScopeClose; }

QString scopedRules(const QString& appSheet, const QString& container) {
  if (container.isEmpty()) return {};
  const QString open = kScopeOpen + container + u'\n';
  const qsizetype from = appSheet.indexOf(open);
  if (from < 0) return {};
  const qsizetype begin = from + open.size();
  const qsizetype end = appSheet.indexOf(kScopeClose, begin);
  return end < 0 ? QString() : appSheet.mid(begin, end - begin);
}

// Keeps its container's own sheet equal to the container's rules in the application's current sheet: a new
// application sheet reaches every styled widget as a style change.
class ScopedSheetFollower final : public QObject {
 public:
  explicit ScopedSheetFollower(QWidget* container) : QObject(container), m_container(container) {
    container->installEventFilter(this);
    apply();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_container && event->type() == QEvent::StyleChange) apply();
    return false;
  }

 private:
  void apply() {
    const QString rules = scopedRules(qApp->styleSheet(), m_container->objectName());
    if (m_container->styleSheet() != rules) m_container->setStyleSheet(rules);  // equal sheets end the echo
    // A changed application sheet reaches only the widgets whose rules were asked for: ask for the
    // container's now, so that it hears of the next sheet even before it is first shown.
    m_container->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_container);
  }

  QWidget* m_container;
};

}  // namespace

void followScopedStyleSheet(QWidget* container) { new ScopedSheetFollower(container); }

QString cssColor(const QColor& color, double opacity) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(QString::number(color.alphaF() * opacity, 'f', 3));
}

QColor accentInk(const QColor& accent) {
  const QColor page = QuorvantaTheme{}.pageBackground;
  constexpr float kTint = 0.2f;
  const QColor tinted = QColor::fromRgbF(page.redF() + (accent.redF() - page.redF()) * kTint,
                                         page.greenF() + (accent.greenF() - page.greenF()) * kTint,
                                         page.blueF() + (accent.blueF() - page.blueF()) * kTint);
  return readableOn(accent, tinted);
}

QString headingFontFamily() {
  // Asked for by name where it is missing, every text in it would first look for fonts to fall back on.
  const QString preferred = QStringLiteral("Plus Jakarta Sans");
  return QFontDatabase::styles(preferred).isEmpty() ? QFont::substitute(preferred) : preferred;
}

QuorvantaTheme QuorvantaTheme::lightEditorial(const Theme& theme) {
  QuorvantaTheme t;
  t.primary = theme.accent;
  t.ink = theme.ink;
  t.softInk = theme.softInk;
  t.onSurface = theme.ink;
  t.scale = theme.scale;
  t.railDivider = theme.deepSlate;
  t.interfaceBlue = theme.interfaceBlue;
  t.mist = theme.mist;
  return t;
}

QFont QuorvantaTheme::bodyFont(QFont base) const {
  base.setPixelSize(int(std::lround(14 * scale)));
  return base;
}

QPalette QuorvantaTheme::palette() const {
  QPalette p;
  p.setColor(QPalette::Window, pageBackground);
  p.setColor(QPalette::WindowText, ink);
  p.setColor(QPalette::Base, surface);
  p.setColor(QPalette::AlternateBase, pageBackground);
  p.setColor(QPalette::Text, ink);
  p.setColor(QPalette::PlaceholderText, softInk);
  p.setColor(QPalette::Button, surface);
  p.setColor(QPalette::ButtonText, ink);
  p.setColor(QPalette::Highlight, QColor(0, 0, 0, 77));  // selected text behind black at 30 %
  p.setColor(QPalette::HighlightedText, ink);
  p.setColor(QPalette::Link, primary);
  p.setColor(QPalette::ToolTipBase, surface);
  p.setColor(QPalette::ToolTipText, ink);
  return p;
}

QString QuorvantaTheme::styleSheet() const {
  const double s = scale;
  const auto P = [s](double v) { return px(v, s); };
  const QString heading = headingFontFamily();
  const QString accent = cssColor(primary);
  const QString form = QStringLiteral("#6366F1");
  QString css;

  // Light editorial defaults. The body size is the application font's (bodyFont()), not a rule here: a
  // style sheet font size would override every font a widget sets for itself.
  css += QStringLiteral("QLabel[textRole=\"displayLarge\"] { font-family: \"%1\"; font-size: %2; font-weight: 500; color: %3; }\n")
             .arg(heading, P(46), cssColor(ink));
  css += QStringLiteral("QLabel[textRole=\"titleLarge\"] { font-size: %1; font-weight: 700; color: %2; }\n")
             .arg(P(20), cssColor(ink));
  css += QStringLiteral("QLabel[textRole=\"titleMedium\"] { font-size: %1; font-weight: 700; color: %2; }\n")
             .arg(P(15), cssColor(ink));
  css += QStringLiteral("QLabel[textRole=\"bodyLarge\"] { font-size: %1; color: %2; }\n").arg(P(18), cssColor(ink));
  css += QStringLiteral("QLabel[textRole=\"bodyMedium\"] { font-size: %1; color: %2; }\n").arg(P(14), cssColor(softInk));
  css += QStringLiteral("QLabel[textRole=\"labelMedium\"] { font-size: %1; font-weight: 800; color: %2; }\n")
             .arg(P(11), accent);

  // Buttons: filled with the accent, text buttons in soft ink, all rounded 8.
  css += QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: %3 %4; }\n")
             .arg(accent, cssColor(onPrimary), P(10), P(18));
  css += QStringLiteral("QPushButton:disabled { background: %1; color: %2; }\n")
             .arg(cssColor(primary, 0.35), cssColor(onPrimary, 0.6));
  css += QStringLiteral("QPushButton[buttonKind=\"text\"] { background: transparent; color: %1; }\n").arg(cssColor(softInk));
  // A flat button (a text action, a list row, a card) draws no fill: its text is in the accent's ink.
  css += QStringLiteral("QPushButton:flat { background: transparent; color: %1; }\n").arg(cssColor(accentInk(primary)));
  css += QStringLiteral("QPushButton[buttonKind=\"error\"] { background: transparent; color: %1; }\n").arg(cssColor(error));

  // Input fields.
  css += QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: %4 %5; selection-background-color: %6; }\n")
             .arg(cssColor(surface), cssColor(ink), cssColor(ink, 0.12), P(13), P(15), cssColor(QColor(0, 0, 0), 0.3));
  // The focus ring draws the focused edge at 1.5 px over this line.
  css += QStringLiteral("QLineEdit:focus { border: 1px solid %1; }\n").arg(accent);

  // Menus and the lists combo boxes open: the studio's surface and ink, a rounded frame and an
  // accent-tinted current row, instead of the platform's stock look.
  css += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 4px 0; }\n"
                        "QMenu::item { padding: %4 %5; background: transparent; }\n"
                        "QMenu::item:selected { background: %6; color: %2; }\n"
                        "QMenu::item:disabled { color: %7; }\n"
                        "QMenu::separator { height: 1px; background: %3; margin: 4px 8px; }\n"
                        "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3; "
                        "selection-background-color: %6; selection-color: %2; outline: 0; }\n")
             .arg(cssColor(surface), cssColor(ink), cssColor(ink, 0.12), P(6), P(16), cssColor(primary, 0.14),
                  cssColor(softInk));

  // Scroll bars: a thin rounded handle in a grey that reads on light and dark grounds alike.
  css += QStringLiteral("QScrollBar:vertical { background: transparent; width: %1; margin: 0; }\n"
                        "QScrollBar:horizontal { background: transparent; height: %1; margin: 0; }\n"
                        "QScrollBar::handle { background: rgba(128, 128, 140, 0.45); border-radius: %2; margin: 2px; }\n"
                        "QScrollBar::handle:hover { background: rgba(128, 128, 140, 0.65); }\n"
                        "QScrollBar::handle:vertical { min-height: %3; }\n"
                        "QScrollBar::handle:horizontal { min-width: %3; }\n"
                        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }\n"
                        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
             .arg(P(10), P(3), P(28));

  // Home frame.
  css += QStringLiteral("#mainContentFrame, #comingLaterView { background: #EDEEF8; }\n");
  css += QStringLiteral("#comingLaterView QLabel[textRole=\"titleLarge\"] { font-family: \"%1\"; }\n").arg(heading);

  // Dialog frame.
  css += QStringLiteral("#dialogScrim { background: rgba(0, 0, 0, 0.32); }\n");
  css += QStringLiteral("#quorvantaDialogCard { background: %1; border: 1px solid %2; border-radius: 16px; }\n")
             .arg(cssColor(dialogBackground), cssColor(onSurface, 0.10));
  css += QStringLiteral("#quorvantaDialogTitle { font-family: \"%1\"; font-size: %2; font-weight: 700; color: %3; }\n")
             .arg(heading, P(22), cssColor(ink));
  css += QStringLiteral("#quorvantaDialogClose { background: transparent; border: none; color: %1; font-size: %2; padding: 0; }\n")
             .arg(cssColor(onSurface, 0.8), P(20));  // reads on the card
  css += QStringLiteral("#quorvantaDialogBody { background: transparent; }\n");
  // Colour only: a size here would override the fonts the dialogs give their own labels.
  css += scoped(QStringLiteral("quorvantaDialogBody"),
                QStringLiteral("#quorvantaDialogBody > QWidget { background: transparent; }\n"
                               "#quorvantaDialogBody QLabel { color: %1; }\n")
                    .arg(cssColor(onSurface, 0.75)));
  css += QStringLiteral("QPushButton[actionKind=\"primary\"] { padding: %1 %2; font-weight: 700; border-radius: 8px; }\n")
             .arg(P(14), P(24));
  css += QStringLiteral("QPushButton[actionKind=\"secondary\"] { background: transparent; color: %1; padding: %2 %3; font-weight: 600; }\n")
             .arg(cssColor(onSurface, 0.68), P(14), P(24));

  // Snack bar.
  css += QStringLiteral("#snackBar { background: #323232; border-radius: 4px; }\n");
  css += QStringLiteral("#snackBar[tone=\"signIn\"] { background: #8A4A4A; }\n");
  css += QStringLiteral("#snackBar[tone=\"error\"] { background: #D32F2F; }\n");
  css += scoped(QStringLiteral("snackBar"), QStringLiteral("#snackBar QLabel { color: white; font-size: %1; }\n").arg(P(14)));

  // Start-up screens.
  css += QStringLiteral("#splashScreen, #startupErrorScreen, #signInScreen, #signInChecking { background: #06060C; }\n");
  css += QStringLiteral("#startupErrorTitle { color: white; font-size: %1; font-weight: 600; }\n").arg(P(18));
  css += QStringLiteral("#startupErrorMessage { color: rgba(255, 255, 255, 0.70); font-size: %1; }\n").arg(P(14));
  css += QStringLiteral("#startupErrorDetail { color: rgba(255, 255, 255, 0.38); font-size: %1; }\n").arg(P(12));
  css += QStringLiteral("#startupErrorRetry { background: %1; color: white; }\n").arg(form);

  // The line between the rail and the content.
  css += QStringLiteral("#railDivider { background: %1; }\n").arg(cssColor(railDivider));

  // The sign-in form's own dark theme.
  css += QStringLiteral("#signInFormPanel { background: #13141F; border-left: 1px solid rgba(255, 255, 255, 0.10); }\n");
  QString formPanel;
  formPanel += QStringLiteral("#signInFormPanel QLabel { color: #C4C5DA; font-size: %1; }\n").arg(P(14));
  formPanel += QStringLiteral("#signInFormPanel QLabel[formText=\"headline\"] { font-family: \"%1\"; font-size: %2; font-weight: 700; color: #F7F7FC; }\n")
             .arg(heading, P(26));
  formPanel += QStringLiteral("#signInFormPanel QLabel[formText=\"bodyLarge\"] { color: #F7F7FC; font-size: %1; }\n").arg(P(15));
  formPanel += QStringLiteral("#signInFormPanel QLabel[formText=\"small\"] { color: rgba(150, 152, 180, 0.90); font-size: %1; }\n").arg(P(13));
  formPanel += QStringLiteral("#signInFormPanel QLabel[formText=\"fieldLabel\"] { color: #C4C5DA; font-size: %1; }\n").arg(P(14));
  formPanel += QStringLiteral("#signInFormPanel QLineEdit { background: #1A1C29; color: #F7F7FC; border: 1px solid rgba(255, 255, 255, 0.10); border-radius: 8px; padding: %1; }\n")
             .arg(P(15));
  formPanel += QStringLiteral("#signInFormPanel QLineEdit:focus { border: 1px solid %1; }\n").arg(form);
  formPanel += QStringLiteral("#signInFormPanel QLineEdit:disabled { border: 1px solid rgba(255, 255, 255, 0.05); }\n");
  formPanel += QStringLiteral("#signInFormPanel QPushButton { background: %1; color: white; font-size: %2; font-weight: 600; padding: %3 %4; border-radius: 8px; }\n")
             .arg(form, P(15), P(14), P(16));
  formPanel += QStringLiteral("#signInFormPanel QPushButton:disabled { background: rgba(99, 102, 241, 0.35); color: rgba(255, 255, 255, 0.45); }\n");
  formPanel += QStringLiteral("#signInFormPanel QPushButton[buttonKind=\"text\"] { background: transparent; color: #818CF8; font-weight: 500; padding: %1 0; }\n")
             .arg(P(4));
  formPanel += QStringLiteral("#signInFormPanel QFrame[formDivider=\"true\"] { background: rgba(255, 255, 255, 0.08); }\n");
  // The new password's rules on the reset's last step, marked as on the forced change.
  formPanel += QStringLiteral("#signInFormPanel QLabel[formText=\"error\"] { color: #CF6679; font-size: %1; }\n").arg(P(13));
  formPanel += QStringLiteral("#signInFormPanel QLabel[requirement=\"unmet\"] { color: #9E9E9E; font-size: %1; }\n").arg(P(13));
  formPanel += QStringLiteral("#signInFormPanel QLabel[requirement=\"met\"] { color: #4CAF50; font-size: %1; }\n").arg(P(13));
  css += scoped(QStringLiteral("signInFormPanel"), formPanel);

  // Branding panel.
  css += QStringLiteral("#brandingPanel { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #0A0B12, stop:0.55 #141838, stop:1 #06060C); }\n");
  css += QStringLiteral("#brandName { font-family: \"%1\"; font-size: %2; font-weight: 700; color: #F7F7FC; }\n").arg(heading, P(26));
  css += QStringLiteral("#brandBadge { color: #6366F1; font-size: %1; font-weight: 600; border: 1px solid rgba(99, 102, 241, 0.5); border-radius: 3px; padding: %2 %3; }\n")
             .arg(P(10), P(3), P(8));
  css += QStringLiteral("#brandHeadline { font-family: \"%1\"; font-size: %2; font-weight: 700; color: #F7F7FC; }\n").arg(heading, P(52));
  css += QStringLiteral("#brandTagline { color: rgba(196, 197, 218, 0.85); font-size: %1; }\n").arg(P(16));
  css += QStringLiteral("#brandQuote { border-left: 2px solid #6366F1; padding-left: %1; }\n").arg(P(18));
  css += QStringLiteral("#brandQuoteText { color: rgba(247, 247, 252, 0.70); font-size: %1; font-style: italic; }\n").arg(P(14));
  css += QStringLiteral("#brandQuoteAttribution { color: rgba(99, 102, 241, 0.85); font-size: %1; }\n").arg(P(12));

  // The forced password change.
  const QString iface = cssColor(interfaceBlue);
  const QString mistCss = cssColor(mist);
  css += QStringLiteral("#forcePasswordChangeCard { background: %1; border: 1px solid rgba(255, 255, 255, 0.08); border-radius: 12px; }\n").arg(iface);
  css += QStringLiteral("#forcePasswordTitle { font-family: \"%1\"; font-size: %2; font-weight: 700; color: #F2EBDD; }\n").arg(heading, P(22));
  QString card;
  card += QStringLiteral("#forcePasswordChangeCard QLabel { color: %1; font-size: %2; }\n").arg(mistCss, P(14));
  card += QStringLiteral("#forcePasswordChangeCard QLabel[formText=\"error\"] { color: #CF6679; font-size: %1; }\n").arg(P(13));
  card += QStringLiteral("#forcePasswordChangeCard QLabel[requirement=\"unmet\"] { color: #9E9E9E; font-size: %1; }\n").arg(P(13));
  card += QStringLiteral("#forcePasswordChangeCard QLabel[requirement=\"met\"] { color: #4CAF50; font-size: %1; }\n").arg(P(13));
  card += QStringLiteral("#forcePasswordChangeCard QLineEdit { background: %1; color: #F2EBDD; border: 1px solid rgba(255, 255, 255, 0.10); border-radius: 8px; padding: %2; }\n")
             .arg(iface, P(13));
  card += QStringLiteral("#forcePasswordChangeCard QLineEdit:focus { border: 1px solid #6366F1; }\n");
  card += QStringLiteral("#forcePasswordChangeCard QPushButton { background: #6366F1; color: white; padding: %1 %2; border-radius: 8px; font-weight: 600; }\n")
             .arg(P(14), P(16));
  card += QStringLiteral("#forcePasswordChangeCard QPushButton:disabled { background: rgba(99, 102, 241, 0.35); }\n");
  card += QStringLiteral("#forcePasswordChangeCard QPushButton[buttonKind=\"text\"] { background: transparent; color: %1; }\n").arg(mistCss);
  card += QStringLiteral("#forcePasswordChangeCard QToolButton { background: transparent; border: none; color: %1; }\n").arg(mistCss);
  css += scoped(QStringLiteral("forcePasswordChangeCard"), card);
  return css;
}

}  // namespace qv

/*
 * Grabs a rendered screen as a picture and measures it together with the live widget tree, turning
 * unreadable text, clipped or misplaced widgets, empty icons and overlapping controls into
 * findings. The checks in audit share one grab and report through add, which drops exempted
 * widgets; the picture is saved last, once its marks are known, and its path is then written back
 * into that screen's findings. Menus and dialog cards have entry points of their own that append
 * to the same list. Qt's warnings are gathered separately, through a message handler with
 * file-wide state, so just one WarningLog may be alive at a time.
 */
#include "tests/ui_audit/audit_checks.h"

#include "studio/components/elided_label.h"
#include "studio/theme/readable_color.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace qvtest::audit {
namespace {

// The name that findings print and exemptions are matched against. A push button without an object
// name that reads Save becomes QPushButton "Save", so an exemption for it must hold the quoted
// text too.
QString describe(const QWidget* w) {
  if (!w->objectName().isEmpty()) return w->objectName();
  QString text;
  if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
  // Uses the placeholder rather than the typed text, so a field's name does not change with its
  // content.
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) text = edit->placeholderText();
  QString name = QString::fromLatin1(w->metaObject()->className());
  if (!text.isEmpty()) name += QStringLiteral(" \"%1\"").arg(text.left(40));
  return name;
}

// Makes a file name by turning each character that is no letter or digit into one hyphen: "Plot:
// Act I" gives "plot--act-i". Screen names must still differ after this, or they share one picture
// file.
QString slug(QString text) {
  for (QChar& c : text) {
    if (!c.isLetterOrNumber()) c = QLatin1Char('-');
  }
  return text.toLower();
}

// The area of `w` in `root`'s coordinates that is not clipped away by its ancestors.
QRect visibleArea(const QWidget* w, const QWidget* root) {
  // Empty for a hidden widget; the null rectangle returned then has width and height 0, which
  // fails the callers' size tests.
  const QRect own = w->visibleRegion().boundingRect();
  if (own.isEmpty()) return {};
  QRect area(w->mapTo(root, own.topLeft()), own.size());
  // What a scroll area holds shows only through its viewport.
  for (const QWidget* up = w->parentWidget(); up && up != root; up = up->parentWidget()) {
    // Each viewport on the way up trims the area again. A field 40 px high at y 90 in a viewport
    // 100 px high keeps 10 rows.
    auto* scroller = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
    if (scroller && scroller->viewport() == up) area &= QRect(up->mapTo(root, QPoint(0, 0)), up->size());
  }
  return area;
}

// Picks the controls compared for overlap. Labels and plain containers are not among them, so a
// label lying over a button gives no finding.
bool isInteractive(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QAbstractSlider*>(w);
}

// Follows QLabel's own choice: with automatic format, Qt guesses from the text whether it is HTML.
bool isRichText(const QLabel* label) {
  return label->textFormat() == Qt::RichText ||
         (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// Text a reader is meant to see on the widget, without mnemonic marks.
QString shownText(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    // Measured as markup, the tags would count as text; "<b>Save</b>" has to be read as "Save".
    if (isRichText(label)) {
      QTextDocument doc;
      doc.setHtml(label->text());
      return doc.toPlainText();
    }
    return label->text();
  }
  if (auto* tool = qobject_cast<const QToolButton*>(w)) {
    // An icon-only button does not paint its text, so there is nothing to measure. One without an
    // icon goes on and is judged by its text.
    if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return {};
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return QString(button->text()).remove(QLatin1Char('&'));
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
    // Fields that mask their input count as having no text, which leaves them out of the contrast
    // and fit checks.
    if (edit->echoMode() != QLineEdit::Normal) return {};
    return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
  }
  // Other kinds, combo boxes among them, report no text, so their contrast and fit are not judged.
  return {};
}

// True just for a widget lying directly on a viewport, which may be larger than it or scrolled
// away. That widget's own children are still held to its bounds.
bool insideScrollContent(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  if (!parent) return false;
  auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
  return area && area->viewport() == parent;
}

// How far the text of `w` runs past the room it has, in pixels; 0 when it fits or elides on purpose.
int overflowOf(const QWidget* w) {
  const QString text = shownText(w);
  if (text.trimmed().isEmpty() || text.contains(QChar(0x2026))) return 0;
  // Labels that elide their own text with an ellipsis when painting keep the whole text in text().
  if (auto* elided = dynamic_cast<const qv::ElidedLabel*>(w)) {
    // Its last line ends in an ellipsis, but each line it lays out must have the height to show.
    return elided->hasHeightForWidth() ? std::max(0, elided->heightForWidth(elided->width()) - elided->height()) : 0;
  }
  // Other eliding widgets are known by the class name their meta-object reports, so a new one is
  // let off only if that name contains "Elided".
  if (QString::fromLatin1(w->metaObject()->className()).contains(QLatin1String("Elided"))) return 0;
  const QFontMetrics fm = w->fontMetrics();
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                     -label->margin());
    if (label->wordWrap()) {
      // A wrapped label gives way in height, not width: one that needs 48 px at its present width
      // and has 32 overflows by 16.
      const int need = label->heightForWidth(label->width());
      return std::max(0, need - label->height());
    }
    if (isRichText(label)) {
      // Rich text sets its own sizes per run: lay it out as the label does.
      QTextDocument doc;
      doc.setDefaultFont(label->font());
      // QTextDocument adds a margin around its text by default, which would make text that fits
      // seem too wide.
      doc.setDocumentMargin(0);
      doc.setHtml(label->text());
      return std::max(0, int(std::ceil(doc.idealWidth())) - room.width());
    }
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    const int wide = widest - room.width();
    // A single line may lack the room for its descent. With a font height of 16 and a descent of
    // 4, a 12 px box gives 16 - 12 - 4 = 0, while a 9 px box gives 3, past the slack of 2 below.
    const int tall = lines * fm.height() - room.height() - (lines == 1 ? fm.descent() : 0);
    return std::max({0, wide, tall > 2 ? tall : 0});
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
    int need = fm.horizontalAdvance(text);
    auto* tool = qobject_cast<const QToolButton*>(w);
    // A tool button may put its icon above the text or leave it out, so its icon adds width only
    // in the beside style. A 60 px text with a 16 px icon needs 60 + 16 + 4 = 80.
    const bool iconBeside = !button->icon().isNull() && (!tool || tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon);
    if (iconBeside) need += button->iconSize().width() + 4;
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) need += 20;
    return std::max(0, need - button->contentsRect().width());
  }
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
    if (!edit->text().isEmpty()) return 0;  // a line edit scrolls what the author typed
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    // Asks the style for the text's rectangle instead of using the widget's width, because frame
    // and padding differ between styles.
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    room = room.marginsRemoved(margins);
    // Actions added to a line edit appear as tool buttons that are its direct children, and each
    // visible one takes width from the text.
    for (auto* action : edit->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
      if (action->isVisible()) room.setWidth(room.width() - action->width());
    }
    return std::max(0, fm.horizontalAdvance(text) - room.width() + 4);
  }
  return 0;
}

}  // namespace

// One arg call fills all five places in a single pass, so a "%1" inside a widget's own text is
// left as it is.
QString Finding::text() const {
  return QStringLiteral("%1: %2 — %3: %4 (frame %5)").arg(screen, widget, check, figure, frame);
}

double requiredContrast(const QWidget* widget) {
  const QFont font = widget->font();
  // A font set in pixels has no positive point size; at 96 dpi a pixel is 0.75 pt. So 24 px counts
  // as 18 pt and needs 3:1, as does 20 px bold at 15 pt, while 20 px regular needs 4.5:1.
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
  const bool bold = font.weight() >= QFont::Bold;
  return (points >= 18 || (bold && points >= 14)) ? 3.0 : 4.5;
}

// An area outside the frame keeps the default ratio of 21 and passes. An area of one colour gives
// 1, so text painted in its own background colour fails. The frame must have 32 bits per pixel,
// since its lines are read as QRgb.
InkOnGround measureInk(const QImage& frame, const QRect& area) {
  InkOnGround out;
  const QRect box = area.intersected(frame.rect());
  if (box.isEmpty()) return out;
  QHash<QRgb, int> counts;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
    // Forcing alpha to opaque counts pixels that differ in alpha alone as one colour.
    for (int x = box.left(); x <= box.right(); ++x) ++counts[line[x] | 0xFF000000u];
  }
  QRgb ground = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) most = it.value(), ground = it.key();
  }
  out.ground = QColor::fromRgb(ground);
  double best = 1.0;
  QRgb ink = ground;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    const double ratio = qv::contrastRatio(QColor::fromRgb(it.key()), out.ground);
    if (ratio > best) best = ratio, ink = it.key();
  }
  out.ink = QColor::fromRgb(ink);
  out.ratio = best;
  return out;
}

Auditor::Auditor(QString artifactDir, std::vector<Exemption> exemptions)
    : m_artifactDir(std::move(artifactDir)), m_exemptions(std::move(exemptions)) {}

bool Auditor::exempt(const QWidget* widget, const QString& check) const {
  const QString name = describe(widget);
  return std::any_of(m_exemptions.begin(), m_exemptions.end(), [&](const Exemption& e) {
    return name == QLatin1String(e.objectName) && check == QLatin1String(e.check);
  });
}

// The finding's frame path stays empty here, until audit has saved the picture. The mark is in
// root's coordinates, which are also the picture's.
void Auditor::add(const QString& screen, QWidget* widget, const QString& check, const QString& figure,
                  QStringList& screenFindings, std::vector<QRect>& marks, QWidget* root) {
  if (exempt(widget, check)) return;
  m_findings.push_back(Finding{screen, describe(widget), check, figure, {}});
  screenFindings << figure;
  marks.push_back(QRect(widget->mapTo(root, QPoint(0, 0)), widget->size()));
}

void Auditor::audit(const QString& screen, QWidget* root) {
  const QImage frame = root->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  // m_findings grows over all screens; this index marks where the present screen's findings begin.
  const std::size_t firstFinding = m_findings.size();
  QStringList screenFindings;
  std::vector<QRect> marks;
  std::vector<QWidget*> interactive;

  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  for (QWidget* w : widgets) {
    // Child windows are skipped because the grab of root does not contain them.
    if (!w->isVisible() || w->isWindow() || w->visibleRegion().isEmpty()) continue;
    const QRect area = visibleArea(w, root);
    if (area.width() < 2 || area.height() < 2) continue;

    // Readable: the strongest ink over the commonest ground of the widget's own pixels.
    const QString text = shownText(w);
    // A strip of a field scrolled nearly out of view shows its frame, not its text.
    const bool textInView = area.height() >= w->fontMetrics().height();
    if (!text.trimmed().isEmpty() && w->isEnabled() && textInView) {
      const InkOnGround measured = measureInk(frame, area);
      const double needed = requiredContrast(w);
      // The 0.05 absorbs rounding: where 4.5 is needed, 4.46 passes and 4.44 is reported.
      if (measured.ratio + 0.05 < needed) {
        add(screen, w, QStringLiteral("contrast"),
            QStringLiteral("%1:1, needs %2:1 (%3 on %4)")
                .arg(measured.ratio, 0, 'f', 2)
                .arg(needed, 0, 'f', 1)
                .arg(measured.ink.name(), measured.ground.name()),
            screenFindings, marks, root);
      }
    }
    // Whole: text fits its widget unless the widget elides it with an ellipsis.
    if (const int overflow = overflowOf(w); overflow > 1) {
      add(screen, w, QStringLiteral("clipped"),
          QStringLiteral("\"%1\" needs %2 px more").arg(text.left(40)).arg(overflow), screenFindings, marks, root);
    }
    // Whole: a child stays inside its parent (scrolled content excepted).
    if (QWidget* parent = w->parentWidget(); parent && !insideScrollContent(w) && !w->isWindow()) {
      // Lets a widget stick out by one pixel: at x -1 and 202 px wide it still fits a parent of
      // 200.
      const QRect inner = w->geometry().adjusted(1, 1, -1, -1);
      if (!parent->rect().contains(inner)) {
        add(screen, w, QStringLiteral("outside parent"),
            QStringLiteral("geometry %1,%2 %3x%4 in %5 of %6x%7")
                .arg(w->x())
                .arg(w->y())
                .arg(w->width())
                .arg(w->height())
                .arg(describe(parent))
                .arg(parent->width())
                .arg(parent->height()),
            screenFindings, marks, root);
      }
    }
    // Icons: a visible icon draws something.
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->icon().isNull()) {
      // Rendered from the icon, not read from the frame, so the button's background cannot pass
      // for a drawing. An icon that yields no picture has no rows and is reported as well.
      const QImage icon = button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
      bool drawn = false;
      for (int y = 0; y < icon.height() && !drawn; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(icon.constScanLine(y));
        for (int x = 0; x < icon.width() && !drawn; ++x) drawn = qAlpha(line[x]) != 0;
      }
      if (!drawn) add(screen, w, QStringLiteral("empty icon"), QStringLiteral("no visible pixel"), screenFindings, marks, root);
    }
    if (isInteractive(w)) interactive.push_back(w);
  }

  // Whole: no two controls share pixels (one inside the other, like a field's clear button, is fine).
  for (std::size_t i = 0; i < interactive.size(); ++i) {
    // Starting after i visits each pair once. The finding, and so any exemption, belongs to the
    // first control of the pair.
    for (std::size_t j = i + 1; j < interactive.size(); ++j) {
      QWidget* a = interactive[i];
      QWidget* b = interactive[j];
      if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
      const QRect both = visibleArea(a, root).intersected(visibleArea(b, root));
      if (both.width() > 2 && both.height() > 2) {
        add(screen, a, QStringLiteral("overlap"),
            QStringLiteral("shares %1x%2 px with %3").arg(both.width()).arg(both.height()).arg(describe(b)),
            screenFindings, marks, root);
      }
    }
  }

  // QV_AUDIT_ALL_FRAMES keeps every screen's frame, for looking at screens that pass.
  if (m_findings.size() > firstFinding || qEnvironmentVariableIsSet("QV_AUDIT_ALL_FRAMES")) {
    const QString saved = saveFrame(screen, frame, marks);
    for (std::size_t i = firstFinding; i < m_findings.size(); ++i) m_findings[i].frame = saved;
  }
}

// A pop-up menu is a window, which audit skips. It is held to 4.5:1 whatever its font size.
void Auditor::checkMenu(const QString& screen, QWidget* menu) {
  const QImage frame = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const InkOnGround measured = measureInk(frame, frame.rect());
  if (measured.ratio + 0.05 < 4.5 && !exempt(menu, QStringLiteral("contrast"))) {
    m_findings.push_back(Finding{screen, describe(menu), QStringLiteral("contrast"),
                                 QStringLiteral("menu %1:1, needs 4.5:1 (%2 on %3)")
                                     .arg(measured.ratio, 0, 'f', 2)
                                     .arg(measured.ink.name(), measured.ground.name()),
                                 saveFrame(screen, frame, {})});
  }
}

// Grabs the card twice through its host, the second time with a magenta sheet between page and
// dialog; an opaque card looks the same in both. Does nothing when the dialog has no parent widget
// or there is no card.
void Auditor::checkSolid(const QString& screen, QWidget* dialog, QWidget* card) {
  QWidget* host = dialog->parentWidget();
  if (!host || !card) return;
  const QRect cardArea(card->mapTo(host, QPoint(0, 0)), card->size());
  const QImage before = host->grab(cardArea).toImage().convertToFormat(QImage::Format_ARGB32);
  // A loud page behind the dialog: a see-through card shows it.
  QWidget probe(host);
  probe.setAutoFillBackground(true);
  QPalette loud = probe.palette();
  loud.setColor(QPalette::Window, QColor(255, 0, 255));
  probe.setPalette(loud);
  probe.setGeometry(host->rect());
  // A new child lies on top of its siblings, so without this the probe would cover the dialog
  // itself.
  probe.stackUnder(dialog);
  probe.show();
  const QImage after = host->grab(cardArea).toImage().convertToFormat(QImage::Format_ARGB32);
  probe.hide();
  // The rounded corners and the antialiased rim outside the card's outline may show the page.
  constexpr int kCorner = 16;
  // A corner needs both edges near: on a 400 by 300 card (10, 10) is skipped, but (10, 100) is
  // compared.
  const auto inCorner = [&](int x, int y) {
    const bool nearX = x < kCorner || x >= before.width() - kCorner;
    const bool nearY = y < kCorner || y >= before.height() - kCorner;
    return nearX && nearY;
  };
  int changed = 0;
  for (int y = 1; y < before.height() - 1; ++y) {
    for (int x = 1; x < before.width() - 1; ++x) {
      if (!inCorner(x, y)) changed += before.pixel(x, y) != after.pixel(x, y);
    }
  }
  // On a 400 by 300 card, 0.5% is 600 pixels, so 601 changed ones make a finding. An empty card is
  // answered with 0 before the division.
  const double share = before.isNull() ? 0 : 100.0 * changed / (before.width() * before.height());
  if (share > 0.5 && !exempt(card, QStringLiteral("see-through"))) {
    const QString saved = saveFrame(screen, after, {});
    m_findings.push_back(Finding{screen, describe(card), QStringLiteral("see-through"),
                                 QStringLiteral("%1% of the card shows the page behind").arg(share, 0, 'f', 1), saved});
  }
}

// Takes the frame by value, so the red outlines do not reach the caller's picture.
QString Auditor::saveFrame(const QString& screen, QImage frame, const std::vector<QRect>& marks) const {
  QPainter painter(&frame);
  painter.setPen(QPen(QColor(255, 0, 0), 2));
  for (const QRect& r : marks) painter.drawRect(r.adjusted(0, 0, -1, -1));
  painter.end();
  QDir().mkpath(m_artifactDir);
  const QString path = QDir(m_artifactDir).filePath(slug(screen) + QStringLiteral(".png"));
  frame.save(path);
  return path;
}

QString Auditor::report() const {
  QStringList lines;
  for (const Finding& f : m_findings) lines << f.text();
  return lines.join(QLatin1Char('\n'));
}

QString artifactDir() {
  const QByteArray fromEnv = qgetenv("QV_ARTIFACT_DIR");
  if (!fromEnv.isEmpty()) return QDir(QString::fromLocal8Bit(fromEnv)).filePath(QStringLiteral("ui_audit"));
  QDir dir(QCoreApplication::applicationDirPath());
  // Climbs from the program's folder to the build folder; cdUp fails at the file system's root,
  // which ends the search.
  while (!dir.exists(QStringLiteral("CMakeCache.txt")) && dir.cdUp()) {
  }
  return dir.filePath(QStringLiteral("artifacts/ui_audit"));
}

namespace {
QMutex warningsLock;
QStringList* warnings = nullptr;
QtMessageHandler previousHandler = nullptr;

// Keeps warnings and critical messages, and passes every message on. The lock is released before
// the previous handler runs, so that handler may take its time or log.
void collect(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg || type == QtCriticalMsg) {
    QMutexLocker lock(&warningsLock);
    if (warnings) *warnings << message;
  }
  if (previousHandler) previousHandler(type, context, message);
}
}  // namespace

WarningLog::WarningLog() {
  QMutexLocker lock(&warningsLock);
  // The list exists before the handler is installed, so the first message already has a place to
  // go.
  warnings = new QStringList;
  previousHandler = qInstallMessageHandler(collect);
}

WarningLog::~WarningLog() {
  // The handler goes first and the list after it, under the lock, so a message being collected on
  // another thread finds either the whole list or null.
  qInstallMessageHandler(previousHandler);
  QMutexLocker lock(&warningsLock);
  delete warnings;
  warnings = nullptr;
}

// Empties the list as it hands it over, so each call returns just the warnings since the last one.
QStringList WarningLog::takeAll() {
  QMutexLocker lock(&warningsLock);
  QStringList all = *warnings;
  warnings->clear();
  return all;
}

}  // namespace qvtest::audit

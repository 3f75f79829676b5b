/*
 * Turns raw profile data into the small visual pieces that author lists are built from. The free
 * functions reduce names, works and addresses to something that can be shown or opened, and the
 * widgets do the drawing. An avatar settles in its constructor whether it shows a picture or
 * initials, then repaints when the loader announces its picture. A row has its look fixed at
 * construction and reports activation through the callback it was given.
 */
#include "studio/social/social_shared.h"

#include "platform/state/ref.h"
#include "studio/components/avatar/avatar_circle.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/providers/theme_provider.h"
#include "studio/services/url_opener.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>


namespace qv {

namespace {

// The white space of names: the set of ECMAScript's \s.
bool isNameSpace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      // U+200B, the zero-width space, lies just past this range and so counts as part of a word.
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

QString avatarInitials(const std::optional<QString>& name) {
  if (!name) return QStringLiteral("?");
  const std::u32string points = name->toStdU32String();
  std::vector<char32_t> firsts;
  bool inWord = false;
  for (char32_t c : points) {
    if (isNameSpace(c)) {
      inWord = false;
      continue;
    }
    // Only the first character after a gap is taken: "ada  lovelace byron" gives a and l, and the
    // loop stops before the third word.
    if (!inWord) firsts.push_back(c);
    inWord = true;
    if (firsts.size() == 2) break;
  }
  if (firsts.empty()) return QStringLiteral("?");
  // Upper-casing works on the whole string and may lengthen it: a leading "ß" becomes "SS".
  return QString::fromUcs4(firsts.data(), qsizetype(firsts.size())).toUpper();
}

QStringList _uniqueGenres(const std::optional<std::vector<PublishedWork>>& works) {
  QStringList out;
  if (!works) return out;
  for (const PublishedWork& work : *works) {
    if (!work.genre || out.contains(*work.genre, Qt::CaseSensitive)) continue;
    out << *work.genre;
    if (out.size() == 3) break;
  }
  return out;
}

void openExternalLink(UrlOpener* opener, const QString& text) {
  if (!opener) return;
  // Strict parsing rejects malformed addresses instead of repairing them, so surrounding blanks
  // have to be trimmed first.
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || !isWebUrl(url)) return;
  opener->openUrl(url);
}

_AvatarCircle::_AvatarCircle(state::Ref& ref, std::optional<QString> name, std::optional<QString> avatarUrl, int size,
                             QWidget* parent)
    : QWidget(parent),
      m_ref(ref.shared_from_this()),
      m_loader(ref.read(avatarImageLoaderProvider)), m_initials(avatarInitials(name)), m_size(size) {
  setObjectName(QStringLiteral("avatarCircle"));
  setFixedSize(size, size);
  // An empty address counts as none, so the circle falls back to initials.
  if (avatarUrl && !avatarUrl->isEmpty()) m_url = avatarUrl;
  if (m_url && m_loader) {
    // Connected before the first request below, so a picture announced during that request is not
    // missed. The signal carries an address because the loader serves other avatars too; those are
    // ignored.
    connect(m_loader, &AvatarImageLoader::imageReady, this, [this](const QString& url) {
      if (url != m_url || !m_loader) return;
      m_image = m_loader->image(url);
      update();
    });
    m_image = m_loader->image(*m_url);
  }
}

void _AvatarCircle::paintEvent(QPaintEvent*) {
  const Theme& theme = themeOf(m_ref);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by half a pixel so the one-pixel border stays inside the widget: at size 32 the box runs
  // from 0.5 to 31.5 and the pen covers 0 to 32.
  const QRectF box(0.5, 0.5, m_size - 1.0, m_size - 1.0);
  QColor fill = theme.accent;
  fill.setAlphaF(0.10f);
  QColor border = theme.accent;
  border.setAlphaF(0.20f);
  p.setPen(QPen(border, 1));
  p.setBrush(fill);
  p.drawEllipse(box);
  if (m_url) {
    if (!m_image.isNull()) paintImageInCircle(p, box, m_image);
    return;
  }
  QFont font = this->font();
  font.setBold(true);
  // Rounded to the nearest pixel: size 32 gives 10.24 and so 10, size 40 gives 12.8 and so 13. Qt
  // needs a pixel size above zero, hence the lower bound.
  font.setPixelSize(std::max(1, int(m_size * 0.32 + 0.5)));
  p.setFont(font);
  p.setPen(accentInk(theme.accent));
  p.drawText(rect(), Qt::AlignCenter, m_initials);
}

_SelectableRow::_SelectableRow(const Theme& theme, const QString& objectName, bool selected,
                               std::function<void()> onSelect, QWidget* parent)
    : QFrame(parent), m_onSelect(std::move(onSelect)) {
  setObjectName(objectName);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setProperty("selected", selected);
  QColor tint = theme.accent;
  tint.setAlphaF(0.07f);
  // The object name in the selector keeps the style off child frames and labels. An unselected row
  // has a transparent bar of the same width, so its content does not shift when selected.
  setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-left: 3px solid %3; }")
                    .arg(objectName, selected ? cssColor(tint) : QStringLiteral("transparent"),
                         selected ? theme.accent.name() : QStringLiteral("transparent")));
}

void _SelectableRow::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the row before release selects nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onSelect) m_onSelect();
}

void _SelectableRow::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Space) && m_onSelect) return m_onSelect();
  QFrame::keyPressEvent(event);
}

QWidget* sharedAvatarCircle(state::Ref& ref, const std::optional<QString>& name,
                            const std::optional<QString>& avatarUrl, QWidget* parent) {
  return new _AvatarCircle(ref, name, avatarUrl, 32, parent);
}

}  // namespace qv

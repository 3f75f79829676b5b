#pragma once

// What the pages of the Social section share: the round avatar of an author with its initials, the
// short list of an author's genres, the gold of the favourite stars and the opening of outside links.

#include "client/protocol/definitions/published_work.h"

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class AvatarImageLoader;
struct Theme;
class UrlOpener;
namespace state {
class Ref;
}

// The colour of every filled favourite star.
inline const QColor kFavoriteGold = QColor::fromRgba(0xFFD4A93A);

// "?" for a missing or blank name; else the first character of the first two words of the trimmed
// name (split at runs of white space), upper-cased. Characters are whole code points, so a leading
// emoji is kept whole.
QString avatarInitials(const std::optional<QString>& name);

// The distinct genres of the works in order of first appearance (exact comparison, works without a
// genre skipped), at most three; none when the list is missing.
QStringList _uniqueGenres(const std::optional<std::vector<PublishedWork>>& works);

// Hands an address from a profile to the browser: only one that parses as an http or https address,
// and only when the opener accepts it; anything else does nothing.
void openExternalLink(UrlOpener* opener, const QString& text);

// A circle tinted with the primary colour: the picture at the avatar address over it once loaded
// (a failed picture leaves it empty), or without an address the author's initials.
class _AvatarCircle : public QWidget {
  Q_OBJECT
 public:
  _AvatarCircle(state::Ref& ref, std::optional<QString> name, std::optional<QString> avatarUrl, int size,
                QWidget* parent = nullptr);

  QString initials() const { return m_initials; }
  bool showsImage() const { return !m_image.isNull(); }
  bool showsInitials() const { return !m_url; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::shared_ptr<state::Ref> m_ref;
  QPointer<AvatarImageLoader> m_loader;
  std::optional<QString> m_url;
  QString m_initials;
  int m_size;
  QImage m_image;
};

// A row of the directory and the favourites: a click or Enter anywhere but on its own buttons selects
// it; the selected row has the primary tint and a bar along its left edge.
class _SelectableRow : public QFrame {
  Q_OBJECT
 public:
  _SelectableRow(const Theme& theme, const QString& objectName, bool selected, std::function<void()> onSelect,
                 QWidget* parent);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> m_onSelect;
};

// The avatar circle at 32 logical pixels, for the discussion board and the moderation queue.
QWidget* sharedAvatarCircle(state::Ref& ref, const std::optional<QString>& name,
                            const std::optional<QString>& avatarUrl, QWidget* parent = nullptr);

}  // namespace qv

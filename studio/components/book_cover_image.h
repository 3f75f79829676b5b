#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace qv {

class AvatarImageLoader;

// A book's stored front cover, cropped to fill the box it is given. Without a cover, or when the
// picture cannot be loaded, the studio's default front cover takes its place; while a picture
// downloads nothing is drawn. Only web addresses are ever fetched.
class BookCoverImage : public QWidget {
  Q_OBJECT
 public:
  BookCoverImage(AvatarImageLoader* loader, std::optional<QString> coverPath, QWidget* parent = nullptr);

  // The address the cover loads from; none when it shows the default cover without asking.
  std::optional<QString> address() const { return m_address; }
  // What is drawn now.
  enum class Showing { nothing, cover, defaultCover };
  Showing showing() const;

  // The default front cover among the application's assets.
  static QImage defaultCover();
  // `image` scaled to cover `size` (proportions kept, the overflow cut evenly from both sides).
  static QImage coverFill(const QImage& image, const QSize& size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<AvatarImageLoader> m_loader;
  std::optional<QString> m_address;
};

}  // namespace qv

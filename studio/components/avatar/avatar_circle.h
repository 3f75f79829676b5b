#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QPainter;
class QRectF;

#include <optional>

namespace qv {

class AvatarImageLoader;

// Paints `image` over the circle inscribed in `box`, scaled to cover it and cropped to the middle.
void paintImageInCircle(QPainter& painter, const QRectF& box, const QImage& image);

// A round profile picture: a local file when one is set, else the picture at a web address once
// the shared loader has it, else a placeholder icon on a tinted ground.
class AvatarCircle : public QWidget {
  Q_OBJECT
 public:
  enum class Placeholder { landscape, person };

  AvatarCircle(AvatarImageLoader* loader, int radius, Placeholder placeholder, QColor placeholderGround,
               QWidget* parent = nullptr);

  void setImageUrl(const std::optional<QString>& url);
  void setLocalFile(const std::optional<QString>& path);
  // Whether a picture (rather than the placeholder) is drawn.
  bool showsImage() const { return !m_image.isNull(); }

  QSize sizeHint() const override { return {2 * m_radius, 2 * m_radius}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  QPointer<AvatarImageLoader> m_loader;
  int m_radius;
  Placeholder m_placeholder;
  QColor m_ground;
  std::optional<QString> m_url;
  std::optional<QString> m_file;
  QImage m_image;
};

}  // namespace qv

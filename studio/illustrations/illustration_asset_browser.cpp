/*
 * Shows a project's illustrations as a two-column grid of picture tiles under a heading of action
 * buttons, with a separate page for an empty library. The owner pushes state in through
 * setContent, which sets the upload ring, the message and the visible page, then rebuilds the
 * tiles only when the asset list differs from the last one. User actions go out through the
 * callbacks, each tile passing along its own copy of its asset. Pictures are fetched while
 * painting, and a change signal from the image store makes the tiles paint again.
 */
#include "studio/illustrations/illustration_asset_browser.h"

#include "studio/components/activatable_tile.h"
#include "studio/components/busy_ring.h"
#include "studio/illustrations/illustration_images.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace illustration_asset_browser {
namespace {

const QColor kLabelColor = QColor::fromRgb(0x96, 0x98, 0xB4);
// Height kept free for the caption at the foot of a tile. Painting gives the picture all that lies
// above it, while the tile's layout pushes the caption to the bottom, so a taller caption would
// run over the picture.
constexpr int kCaptionHeight = 46;

// Builds the declarations for a label. White, 12 and bold give "color: #ffffff; font-size: 12px;
// font-weight: 700; background: transparent;", and without bold the weight is left out. The
// transparent background lets the painted tile or panel show through.
QString labelStyle(const QColor& color, int pixels, bool bold) {
  return QStringLiteral("color: %1; font-size: %2px; %3 background: transparent;")
      .arg(color.name())
      .arg(pixels)
      .arg(bold ? QStringLiteral("font-weight: 700;") : QString());
}

// A compact tonal button: primary background, on-primary icon.
void styleTonal(QToolButton* button, const QuorvantaTheme& theme) {
  button->setFixedSize(30, 30);
  button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 8px; }"
                                       "QToolButton:disabled { background: %2; }"
                                       "QToolButton:focus { border: 2px solid %3; }")
                            .arg(theme.primary.name(), theme.primary.darker(140).name(), theme.onPrimary.name()));
}

}  // namespace
}  // namespace illustration_asset_browser

using namespace illustration_asset_browser;

// One illustration: its picture above a caption with its name, its size and two buttons.
class IllustrationAssetBrowser::Tile : public ActivatableTile {
 public:
  // The base class gets the insert action, which captures its own copy of the asset. Base classes
  // are initialized before members, so that copy is made before the parameter is moved into
  // m_asset. From then on the body must use m_ref and m_asset, not the parameters.
  Tile(std::shared_ptr<state::Ref> ref, IllustrationImages* images, IllustrationAsset asset, const Callbacks& callbacks,
       QWidget* parent)
      : ActivatableTile([insert = callbacks.onInsert, asset] {
          if (insert) insert(asset);
        }, parent),
        m_ref(std::move(ref)),
        m_images(images),
        m_asset(std::move(asset)) {
    setObjectName(QStringLiteral("illustrationTile"));
    setAccessibleName(m_asset.originalFileName);
    const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(themeOf(m_ref));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 4, 6);
    column->addStretch(1);
    auto* caption = new QHBoxLayout();
    caption->setSpacing(2);
    auto* words = new QVBoxLayout();
    words->setSpacing(0);
    m_name = new QLabel(this);
    // Plain text, so a file name holding markup such as "<b>cat</b>.png" appears as typed.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setStyleSheet(labelStyle(Qt::white, 12, true));
    // Lets the label shrink below its text width, so a long name cannot force the caption wider
    // than the tile. The text itself is set in resizeEvent, once the width is known.
    m_name->setMinimumWidth(1);
    words->addWidget(m_name);
    auto* size = new QLabel(QString::number(m_asset.pixelWidth) + QStringLiteral(" × ") + QString::number(m_asset.pixelHeight), this);
    size->setObjectName(QStringLiteral("illustrationSize"));
    size->setTextFormat(Qt::PlainText);
    size->setStyleSheet(labelStyle(kLabelColor, 11, false));
    words->addWidget(size);
    caption->addLayout(words, 1);
    auto button = [&](const QString& tooltip, const QString& icon, std::function<void(const IllustrationAsset&)> run) {
      auto* b = new QToolButton(this);
      b->setToolTip(tooltip);
      b->setAccessibleName(tooltip);
      b->setIcon(materialIcon(icon, theme.primary.lighter(150), 16));
      b->setAutoRaise(true);
      b->setFixedSize(26, 26);
      // The handler keeps this copy and does not read the tile when clicked, and an unset callback
      // makes the button do nothing.
      const IllustrationAsset asset = m_asset;
      connect(b, &QToolButton::clicked, this, [run, asset] {
        if (run) run(asset);
      });
      caption->addWidget(b);
    };
    button(QStringLiteral("Edit alt text"), QStringLiteral("accessibility_new"), callbacks.onEditAltText);
    button(QStringLiteral("Delete illustration"), QStringLiteral("delete_outline"), callbacks.onDelete);
    column->addLayout(caption);
    // A picture that was missing when the tile was painted appears through this repaint, because
    // paintEvent asks the store for it again. With the tile as context object, the connection ends
    // when the tile is destroyed.
    if (m_images) connect(m_images, &IllustrationImages::changed, this, qOverload<>(&QWidget::update));
  }
  const IllustrationAsset& asset() const { return m_asset; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The 70 covers what the name cannot use: margins of 8 and 4, two buttons of 26 and two gaps
    // of 2 make 68, plus 2 to spare. The full name is elided afresh each time, so widening the
    // tile brings letters back.
    m_name->setText(m_name->fontMetrics().elidedText(m_asset.originalFileName, Qt::ElideRight, std::max(10, width() - 70)));
  }
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.setClipPath(shape);
    painter.fillRect(rect(), theme.interfaceSecondary);
    const QRectF picture(0, 0, width(), std::max(0, height() - kCaptionHeight));
    // The picture area in device pixels. An area of 150 x 146 at a pixel ratio of 2 gives 300 x
    // 292, and the store is then asked for twice that, 600 x 584.
    const QSize wanted = (picture.size() * devicePixelRatioF()).toSize();
    const QImage image = m_images ? m_images->image(m_asset.storagePath, wanted * 2) : QImage();
    if (!image.isNull()) {
      // Scaled to cover the picture area, the overflow cut off evenly.
      const QSizeF cover = QSizeF(image.size()).scaled(picture.size(), Qt::KeepAspectRatioByExpanding);
      // Centres the scaled picture on the area, so its origin can be negative. A 400 x 200 image
      // covering 150 x 146 becomes 292 x 146 and starts at x = -71, losing 71 on the left and 71
      // on the right.
      const QRectF target(picture.center().x() - cover.width() / 2, picture.center().y() - cover.height() / 2,
                          cover.width(), cover.height());
      painter.save();
      // Intersecting keeps the tile's rounded corners while stopping the overflow from reaching
      // the caption. Replacing the clip would square the top corners, and the restore below brings
      // back the rounded clip alone.
      painter.setClipRect(picture, Qt::IntersectClip);
      painter.drawImage(target, image);
      painter.restore();
    } else {
      painter.fillRect(picture, theme.surface3);
      // The broken picture icon is only for a failed load or a missing image store. A picture that
      // has merely not arrived yet shows the plain fill.
      if (!m_images || m_images->failed(m_asset.storagePath)) {
        const QPixmap icon = materialIconPixmap(QStringLiteral("broken_image"), kLabelColor, 28, IconStyle::filled,
                                                devicePixelRatioF());
        // Drawing the whole pixmap into a 28 x 28 square keeps the icon's size on screen the same
        // however many pixels the pixmap has.
        painter.drawPixmap(QRectF(picture.center() - QPointF(14, 14), QSizeF(28, 28)), icon, icon.rect());
      }
    }
    if (hasFocus()) {
      // The ring is drawn last and without the clip. Its rectangle is inset by 1, so the 2 wide
      // pen covers 0 to 2 from the edge and stays inside the widget.
      painter.setClipping(false);
      painter.setPen(QPen(QuorvantaTheme::lightEditorial(theme).primary.lighter(140), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
  }
 private:
  std::shared_ptr<state::Ref> m_ref;
  IllustrationImages* m_images;
  IllustrationAsset m_asset;
  QLabel* m_name = nullptr;
};

// Two columns of tiles, each as wide as 0.78 of its height, 10 apart both ways.
class IllustrationAssetBrowser::Grid : public QWidget {
 public:
  using QWidget::QWidget;
  // The tiles in display order. They are owned as child widgets, so this list must be cleared when
  // they are scheduled for deletion, or place() would move dead ones.
  std::vector<Tile*> tiles;
  // Works out the geometry from the current width alone. With two columns, a spacing of 10 and an
  // aspect of 0.78, a width of 310 gives tiles 150 wide and about 192.3 high. The lower bound of 1
  // keeps sizes positive while the grid is still too narrow.
  void place() {
    const double width = std::max(1.0, (double(this->width()) - kSpacing * (kColumns - 1)) / kColumns);
    const double height = width / kTileAspect;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      const int column = int(i % kColumns);
      const int row = int(i / kColumns);
      tiles[i]->setGeometry(QRectF(column * (width + kSpacing), row * (height + kSpacing), width, height).toRect());
    }
    // Rounds up, so 5 tiles in two columns take 3 rows. No layout manages the tiles, so this
    // minimum height is what tells the scroll area how far it can scroll.
    const int rows = int((tiles.size() + kColumns - 1) / kColumns);
    setMinimumHeight(rows > 0 ? int(rows * height + (rows - 1) * kSpacing) : 0);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }
};

IllustrationAssetBrowser::IllustrationAssetBrowser(std::shared_ptr<state::Ref> ref, IllustrationImages* images,
                                                   Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_ref(std::move(ref)), m_images(images), m_callbacks(std::move(callbacks)) {
  const Theme& theme = themeOf(m_ref);
  const QuorvantaTheme light = QuorvantaTheme::lightEditorial(theme);
  setObjectName(QStringLiteral("illustrationAssetBrowser"));
  // A plain QWidget subclass does not paint its style sheet background without this attribute. The
  // object name in the selector keeps the colour from spreading to child widgets.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#illustrationAssetBrowser { background: %1; }").arg(theme.interfaceBlue.name()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(10);

  // Must exist before the first headingButton call, which uses it as the button's parent.
  m_heading = new QWidget(this);
  auto* row = new QHBoxLayout(m_heading);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* title = new QLabel(QStringLiteral("ILLUSTRATIONS"), m_heading);
  QFont font = title->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
  title->setFont(font);
  title->setStyleSheet(labelStyle(kLabelColor, 11, true));
  row->addWidget(title, 1);
  auto add = [&](QToolButton* button) {
    row->addWidget(button);
    row->addSpacing(8);
  };
  // The three generate buttons exist only when their callback is set at construction. Upload is
  // always built, since setContent needs it and its ring, and it checks its callback on click
  // instead.
  if (m_callbacks.onGenerate)
    add(headingButton(QStringLiteral("Generate with AI"), QStringLiteral("auto_awesome"), m_callbacks.onGenerate));
  if (m_callbacks.onIllustrateThisPage)
    add(headingButton(QStringLiteral("Illustrate this page"), QStringLiteral("description"), m_callbacks.onIllustrateThisPage));
  if (m_callbacks.onGenerateAllPages)
    add(headingButton(QStringLiteral("Generate all pages"), QStringLiteral("format_list_bulleted"),
                      m_callbacks.onGenerateAllPages));
  m_upload = headingButton(QStringLiteral("Upload illustration"), QStringLiteral("upload"), [this] {
    if (m_callbacks.onUpload) m_callbacks.onUpload();
  });
  auto* ringLayout = new QHBoxLayout(m_upload);
  ringLayout->setContentsMargins(0, 0, 0, 0);
  m_ring = new BusyRing(light.onPrimary, 18, 2, m_upload);
  ringLayout->addWidget(m_ring, 0, Qt::AlignCenter);
  m_ring->hide();
  row->addWidget(m_upload);
  column->addWidget(m_heading);

  m_message = new QLabel(this);
  m_message->setObjectName(QStringLiteral("illustrationMessage"));
  m_message->setTextFormat(Qt::PlainText);
  m_message->setWordWrap(true);
  m_message->setStyleSheet(labelStyle(QColor::fromRgb(0xFF, 0xB4, 0xAB), 12, false));
  m_message->hide();
  column->addWidget(m_message);

  // The order in which pages are added matters: the empty page becomes index 0 and the scrolling
  // grid index 1, the numbers setContent selects by.
  m_pages = new QStackedWidget(this);
  auto* empty = new QWidget(m_pages);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->addStretch(1);
  auto* icon = new QLabel(empty);
  icon->setPixmap(materialIconPixmap(QStringLiteral("collections"), kLabelColor, 38, IconStyle::filled, devicePixelRatioF()));
  icon->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(icon);
  auto* words = new QLabel(QStringLiteral("Your illustration library is empty."), empty);
  words->setAlignment(Qt::AlignCenter);
  words->setWordWrap(true);
  words->setStyleSheet(labelStyle(theme.mist, 13, false));
  emptyColumn->addWidget(words);
  m_emptyUpload = new QPushButton(materialIcon(QStringLiteral("upload"), Qt::white, 16),
                                  QStringLiteral("Upload your first illustration"), empty);
  m_emptyUpload->setObjectName(QStringLiteral("uploadFirstIllustration"));
  m_emptyUpload->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                              " padding: 8px 14px; } QPushButton:focus { border: 2px solid white; }")
                                   .arg(light.primary.name(), light.onPrimary.name()));
  connect(m_emptyUpload, &QPushButton::clicked, this, [this] {
    if (m_callbacks.onUpload) m_callbacks.onUpload();
  });
  emptyColumn->addWidget(m_emptyUpload, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  m_pages->addWidget(empty);

  auto* scroll = new QScrollArea(m_pages);
  // Makes the grid follow the viewport's width, which triggers its resizeEvent and so a new
  // placement of the tiles.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  m_grid = new Grid(scroll);
  scroll->setWidget(m_grid);
  m_pages->addWidget(scroll);
  column->addWidget(m_pages, 1);
  // Puts the panel in its idle, empty state. It has to come last, because setContent uses the
  // upload button, ring, message, pages and grid built above.
  setContent({}, false, std::nullopt);
}

IllustrationAssetBrowser::~IllustrationAssetBrowser() = default;

// Also records the button, so headingButtons() lists them in the order built, which is left to
// right with upload last.
QToolButton* IllustrationAssetBrowser::headingButton(const QString& tooltip, const QString& icon,
                                                     std::function<void()> run) {
  const QuorvantaTheme theme = QuorvantaTheme::lightEditorial(themeOf(m_ref));
  auto* button = new QToolButton(m_heading);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setIcon(materialIcon(icon, theme.onPrimary, 18));
  styleTonal(button, theme);
  connect(button, &QToolButton::clicked, this, std::move(run));
  m_headingButtons.push_back(button);
  return button;
}

std::vector<QToolButton*> IllustrationAssetBrowser::headingButtons() const { return m_headingButtons; }

// These pointers hold only until a setContent call that rebuilds the grid, which schedules the old
// tiles for deletion.
std::vector<QWidget*> IllustrationAssetBrowser::tiles() const { return {m_grid->tiles.begin(), m_grid->tiles.end()}; }

// The upload state, message and page are applied on each call, before the comparison that may
// return early, so they change even when the assets do not.
void IllustrationAssetBrowser::setContent(std::vector<IllustrationAsset> assets, bool uploading,
                                          std::optional<QString> message) {
  m_upload->setEnabled(!uploading);
  m_ring->setVisible(uploading);
  // The icon is removed while uploading because the ring sits centred in the same button and would
  // be drawn over it.
  m_upload->setIcon(uploading ? QIcon()
                              : materialIcon(QStringLiteral("upload"),
                                             QuorvantaTheme::lightEditorial(themeOf(m_ref)).onPrimary, 18));
  m_message->setVisible(message.has_value());
  m_message->setText(message.value_or(QString()));

  // Newest first, and assets created at the same time keep the order they came in. Sorting before
  // the signature is built means a mere reshuffle of assets with distinct times causes no rebuild.
  std::stable_sort(assets.begin(), assets.end(),
                   [](const IllustrationAsset& a, const IllustrationAsset& b) { return b.createdAt < a.createdAt; });
  QString signature;
  for (const IllustrationAsset& a : assets)
    signature += a.id.toString() + a.storagePath + a.originalFileName + QString::number(a.pixelWidth) +
                 QLatin1Char('x') + QString::number(a.pixelHeight) + QLatin1Char('\n');
  m_pages->setCurrentIndex(assets.empty() ? 0 : 1);
  // With an equal signature the present tiles stay, so a repeated call does not destroy the one
  // that has the focus.
  if (signature == m_signature && !m_assets.empty() == !assets.empty()) return;
  m_signature = signature;
  m_assets = std::move(assets);
  for (Tile* tile : m_grid->tiles) {
    // Deletion waits for the event loop, so the old tile is hidden now or it would show among the
    // new ones until then.
    tile->hide();
    tile->deleteLater();  // its own button may have led here
  }
  m_grid->tiles.clear();
  for (const IllustrationAsset& asset : m_assets) {
    auto* tile = new Tile(m_ref, m_images, asset, m_callbacks, m_grid);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    tile->show();
    m_grid->tiles.push_back(tile);
  }
  // A new set of tiles need not change the grid's width, so no resize event can be relied on to
  // place them.
  m_grid->place();
}

}  // namespace qv

/*
 * Lets the user edit a book's publication settings and pick its digital cover, then hands back the
 * checked and normalised values. show() opens the dialog and waits; apply() validates the five
 * text fields, writes the outcome into a shared result and closes, so a cancelled dialog leaves
 * that result empty. The cover is kept apart from the text fields: m_coverAssetId holds the
 * choice, and each pick rebuilds the proof card below the list. The card's thumbnail asks the
 * image loader for its picture and repaints when the loader reports on that address.
 */
#include "studio/fixed_layout/fixed_layout_publication_metadata_dialog.h"

#include "platform/core/errors.h"
#include "studio/components/avatar/avatar_image_loader.h"
#include "studio/components/book_cover_image.h"
#include "studio/components/cover_image_url.h"
#include "studio/components/dialogs/entity/entity_dialog.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace publication_metadata_dialog {
namespace {

const QString kIsbnMessage = QStringLiteral("Enter a valid ISBN-10 or ISBN-13.");
const QString kLanguageMessage = QStringLiteral("Enter a valid BCP 47 language tag.");
constexpr int kCoverNameWidth = 560;

QLabel* sectionHeading(const QString& text) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setPixelSize(12);
  font.setWeight(QFont::ExtraBold);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
  label->setFont(font);
  return label;
}

// The picture of a cover filling its box, or an image icon on a plain ground while it cannot be shown.
class CoverThumbnail : public QWidget {
 public:
  // `iconColor` draws the image icon shown while there is no picture.
  CoverThumbnail(AvatarImageLoader* loader, std::optional<QString> address, QColor iconColor, QWidget* parent)
      : QWidget(parent), m_loader(loader), m_address(std::move(address)), m_iconColor(iconColor) {
    setObjectName(QStringLiteral("publication-cover-thumbnail"));
    setFixedSize(CoverProof::kThumbWidth, CoverProof::kThumbHeight);
    // Without a loader or an address nothing is requested or connected, and the icon stays.
    if (m_loader && m_address) {
      // The signals carry an address, and only a match with this thumbnail's own address repaints
      // it.
      const auto repaintFor = [this](const QString& url) {
        if (url == m_address) update();
      };
      // Connected before the request below, so a signal raised during image() itself is not
      // missed.
      connect(m_loader, &AvatarImageLoader::imageReady, this, repaintFor);
      connect(m_loader, &AvatarImageLoader::imageFailed, this, repaintFor);
      m_loader->image(*m_address);  // starts the download
    }
  }

  // Asks the loader afresh on each call instead of keeping a copy, so paintEvent() and
  // CoverProof::picture() draw on the same source. A null image means there is nothing to show at
  // the moment.
  QImage picture() const {
    if (!m_loader || !m_address) return {};
    return m_loader->image(*m_address);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage image = picture();
    if (!image.isNull()) {
      // Scaled in device pixels to stay sharp: at a ratio of 2 the 54 × 74 box asks for 108 × 148,
      // drawn back into the logical rectangle.
      painter.drawImage(rect(), BookCoverImage::coverFill(image, size() * devicePixelRatioF()));
      return;
    }
    painter.fillRect(rect(), QuorvantaTheme().pageBackground.darker(106));
    const QPixmap icon = materialIconPixmap(QStringLiteral("image"), m_iconColor, 22,
                                            IconStyle::outlined, devicePixelRatioF());
    // Centres the 22 px icon: (54 - 22) / 2 = 16 from the left and (74 - 22) / 2 = 26 from the
    // top.
    painter.drawPixmap(QRect(QPoint((width() - 22) / 2, (height() - 22) / 2), QSize(22, 22)), icon);
  }

 private:
  // Turns null by itself if the loader is destroyed first, which picture() checks before each use.
  QPointer<AvatarImageLoader> m_loader;
  std::optional<QString> m_address;
  QColor m_iconColor;
};

}  // namespace
}  // namespace publication_metadata_dialog

CoverProof::CoverProof(const Theme& theme, const IllustrationAsset& asset, AvatarImageLoader* loader, QWidget* parent)
    : QWidget(parent) {
  using namespace publication_metadata_dialog;
  setObjectName(QStringLiteral("publication-cover-proof"));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("qv--CoverProof { background: %1; border-radius: 8px; }")
                    .arg(QuorvantaTheme().pageBackground.darker(103).name()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(12);
  m_thumbnail = new CoverThumbnail(loader, coverImageUrl(asset.storagePath), theme.inkBlack, this);
  row->addWidget(m_thumbnail, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  m_fileName = new QLabel(this);
  m_fileName->setTextFormat(Qt::PlainText);
  QFont bold = m_fileName->font();
  bold.setWeight(QFont::Bold);
  m_fileName->setFont(bold);
  // Measured after the bold font is set, since the weight changes the text's width. The limit is
  // 560 - 90 = 470 px, and the tooltip keeps the full name.
  m_fileName->setText(m_fileName->fontMetrics().elidedText(asset.originalFileName, Qt::ElideRight, kCoverNameWidth - 90));
  m_fileName->setToolTip(asset.originalFileName);
  column->addWidget(m_fileName);
  m_pixelSize = new QLabel(QStringLiteral("%1 × %2 px").arg(asset.pixelWidth).arg(asset.pixelHeight), this);
  column->addWidget(m_pixelSize);

  // Alt text made of blanks alone counts as missing, the same as none at all.
  const bool ready = asset.altText && !asset.altText->trimmed().isEmpty();
  auto* altRow = new QHBoxLayout;
  altRow->setSpacing(6);
  const QColor tone = ready ? theme.inkBlack : QuorvantaTheme().error;
  auto* icon = new QLabel(this);
  icon->setPixmap(materialIconPixmap(ready ? QStringLiteral("check_circle") : QStringLiteral("warning"), tone, 16,
                                     IconStyle::filled, devicePixelRatioF()));
  altRow->addWidget(icon);
  m_altText = new QLabel(ready ? QStringLiteral("Alt text ready") : QStringLiteral("Alt text missing"), this);
  m_altText->setObjectName(QStringLiteral("publication-cover-alt-text"));
  if (!ready) m_altText->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
  altRow->addWidget(m_altText, 1);
  column->addLayout(altRow);
  column->addStretch(1);
  row->addLayout(column, 1);
}

QImage CoverProof::picture() const {
  // The cast holds because the constructor puts a CoverThumbnail here; the header knows it as a
  // plain QWidget since that class is local to this source.
  return static_cast<publication_metadata_dialog::CoverThumbnail*>(m_thumbnail)->picture();
}

FixedLayoutPublicationMetadataDialog::FixedLayoutPublicationMetadataDialog(const Theme& theme,
                                                                           FixedLayoutPublicationMetadata metadata,
                                                                           std::vector<IllustrationAsset> assets,
                                                                           AvatarImageLoader* loader, QWidget* parent)
    : QuorvantaDialog(theme, QStringLiteral("Publication settings"), new QWidget,
                      std::vector<QWidget*>{
                          QuorvantaDialog::actionButton(QStringLiteral("Cancel"), [this] { closeWithoutResult(); }, false),
                          QuorvantaDialog::actionButton(QStringLiteral("Apply"), [this] { apply(); })},
                      kWidth, parent),
      m_assets(std::move(assets)),
      m_theme(theme),
      m_loader(loader),
      m_coverAssetId(metadata.coverAssetId),
      m_result(std::make_shared<std::optional<FixedLayoutPublicationMetadata>>()) {
  using namespace publication_metadata_dialog;
  setObjectName(QStringLiteral("publicationSettingsDialog"));
  // The buttons were handed to the base class without pointers being kept, so they are found by
  // caption. The strings must match those passed above, or m_apply and m_cancel stay null.
  for (auto* button : findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Apply")) m_apply = button;
    if (button->text() == QStringLiteral("Cancel")) m_cancel = button;
  }

  auto* form = new QVBoxLayout(content());
  form->setSpacing(12);
  const auto field = [this](const QString& label, const QString& hint, const QString& key, const QString& text) {
    auto* f = new EntityTextField(this->theme(), label, hint, QIcon(), text);
    f->edit()->setObjectName(key);
    return f;
  };
  // Shares the row 2 to 1 and aligns both fields to the top, so one growing taller by its message
  // does not shift the other.
  const auto pair = [form](QWidget* wide, QWidget* narrow) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(wide, 2, Qt::AlignTop);
    row->addWidget(narrow, 1, Qt::AlignTop);
    form->addLayout(row);
  };

  form->addWidget(sectionHeading(QStringLiteral("PUBLICATION IDENTITY")));
  m_creator = field(QStringLiteral("Creator"), QStringLiteral("Author or credited creator"),
                    QStringLiteral("publication-creator"), metadata.creator.value_or(QString()));
  m_language = field(QStringLiteral("Language"), QStringLiteral("en-US"), QStringLiteral("publication-language"),
                     metadata.language);
  // A rule returns none for acceptable text, otherwise the message to show.
  m_language->setRule([](const QString& text) -> std::optional<QString> {
    if (isValidFixedLayoutLanguage(text)) return std::nullopt;
    return kLanguageMessage;
  });
  pair(m_creator, m_language);

  m_publisher = field(QStringLiteral("Publisher"), QStringLiteral("Publishing imprint (optional)"),
                      QStringLiteral("publication-publisher"), metadata.publisher.value_or(QString()));
  form->addWidget(m_publisher);

  m_isbn = field(QStringLiteral("ISBN"), QStringLiteral("ISBN-10 or ISBN-13"), QStringLiteral("publication-isbn"),
                 metadata.isbn.value_or(QString()));
  // The normaliser doubles as the check: its result is dropped and only a FormatError counts,
  // which keeps this rule in step with the same call in apply().
  m_isbn->setRule([](const QString& text) -> std::optional<QString> {
    try {
      normalizeFixedLayoutIsbn(text);
    } catch (const FormatError&) {
      return kIsbnMessage;
    }
    return std::nullopt;
  });
  m_date = field(QStringLiteral("Publication date"), QStringLiteral("YYYY-MM-DD"), QStringLiteral("publication-date"),
                 metadata.publicationDate ? _dateText(*metadata.publicationDate) : QString());
  m_date->edit()->setInputMethodHints(Qt::ImhDate);
  // Works like the ISBN rule, but shows the message carried by the parser's error instead of a
  // fixed one.
  m_date->setRule([](const QString& text) -> std::optional<QString> {
    try {
      parseFixedLayoutPublicationDate(text);
    } catch (const FormatError& error) {
      return error.message();
    }
    return std::nullopt;
  });
  pair(m_isbn, m_date);

  form->addSpacing(6);
  form->addWidget(sectionHeading(QStringLiteral("DIGITAL COVER")));
  auto* note = new QLabel(QStringLiteral("Choose from this project\u2019s illustration library. The cover appears in EPUB "
                                         "and preview, not in the print interior."));
  note->setWordWrap(true);
  note->setProperty("textRole", QStringLiteral("bodyMedium"));
  form->addWidget(note);

  m_cover = new QComboBox;
  m_cover->setObjectName(QStringLiteral("publication-cover"));
  m_cover->setAccessibleName(QStringLiteral("Digital cover"));
  m_cover->addItem(QStringLiteral("No digital cover"), QString());
  int chosen = m_coverAssetId ? -1 : 0;  // an id no asset has shows an empty choice
  for (const IllustrationAsset& asset : m_assets) {
    m_cover->addItem(m_cover->fontMetrics().elidedText(asset.originalFileName, Qt::ElideRight, kCoverNameWidth),
                     asset.id.toString());
    m_cover->setItemData(m_cover->count() - 1, asset.originalFileName, Qt::ToolTipRole);
    // Item 0 is "No digital cover", so assets start at 1: with two assets and the second as cover,
    // chosen becomes 2. If none matches it stays -1, and the stored id is kept until the user
    // picks something.
    if (chosen < 0 && m_coverAssetId && asset.id == *m_coverAssetId) chosen = m_cover->count() - 1;
  }
  m_cover->setCurrentIndex(chosen);
  // activated fires for a user's pick, not for the setCurrentIndex() above, which is why
  // showProof() is called by hand at the end.
  connect(m_cover, &QComboBox::activated, this, [this](int index) { chooseCover(index); });
  form->addWidget(labelledChoice(QStringLiteral("Digital cover"), m_cover));
  m_proofSlot = new QVBoxLayout;
  m_proofSlot->setContentsMargins(0, 0, 0, 0);
  form->addLayout(m_proofSlot);
  form->addStretch(1);
  showProof();
}

FixedLayoutPublicationMetadataDialog::~FixedLayoutPublicationMetadataDialog() = default;

// Null covers two cases: no cover chosen, or an id that matches no asset. Otherwise the pointer
// leads into m_assets, so it must not be kept past a change to that vector.
const IllustrationAsset* FixedLayoutPublicationMetadataDialog::chosenAsset() const {
  if (!m_coverAssetId) return nullptr;
  for (const IllustrationAsset& asset : m_assets) {
    if (asset.id == *m_coverAssetId) return &asset;
  }
  return nullptr;
}

void FixedLayoutPublicationMetadataDialog::chooseCover(int index) {
  if (index < 0) return;
  // The first item carries an empty id, meaning no cover; the others carry a Uuid written by
  // toString(), which parse() reads back.
  const QString id = m_cover->itemData(index).toString();
  m_coverAssetId = id.isEmpty() ? std::nullopt : std::optional<Uuid>(Uuid::parse(id));
  showProof();
}

void FixedLayoutPublicationMetadataDialog::showProof() {
  // deleteLater() keeps the old card alive until control returns to the event loop, so it is taken
  // out of the layout at once, and m_proof is cleared so that coverProof() does not return it.
  if (m_proof) {
    m_proofSlot->removeWidget(m_proof);
    m_proof->deleteLater();
    m_proof = nullptr;
  }
  if (const IllustrationAsset* asset = chosenAsset()) {
    // Made without a parent; the layout gives it one when it is added.
    m_proof = new CoverProof(m_theme, *asset, m_loader);
    m_proofSlot->addWidget(m_proof);
  }
}

void FixedLayoutPublicationMetadataDialog::apply() {
  // Every field shows its message at once, not only the first that fails.
  bool valid = true;
  // validate() stands before valid in the && so that it runs even after an earlier failure; the
  // other way round, a bad language would hide a bad ISBN.
  for (EntityTextField* f : {m_creator, m_language, m_publisher, m_isbn, m_date}) valid = f->validate() && valid;
  if (!valid) return;
  FixedLayoutPublicationMetadata out;
  out.creator = normalizeFixedLayoutOptionalText(m_creator->text());
  out.language = m_language->text().trimmed();
  out.publisher = normalizeFixedLayoutOptionalText(m_publisher->text());
  // This and the date parser are the calls that throw FormatError in the rules, so they come only
  // after every field has passed.
  out.isbn = normalizeFixedLayoutIsbn(m_isbn->text());
  out.publicationDate = parseFixedLayoutPublicationDate(m_date->text());
  out.coverAssetId = m_coverAssetId;
  *m_result = out;
  // The result must be stored before closing, because show() reads it once the overlay ends; the
  // true passed here is not looked at there.
  closeWith(QVariant(true));
}

QCoro::Task<std::optional<FixedLayoutPublicationMetadata>> FixedLayoutPublicationMetadataDialog::show(
    QWidget* anchor, Theme theme, FixedLayoutPublicationMetadata metadata, std::vector<IllustrationAsset> assets,
    AvatarImageLoader* loader) {
  if (!anchor) co_return std::nullopt;
  auto* dialog = new FixedLayoutPublicationMetadataDialog(theme, std::move(metadata), std::move(assets), loader);
  // Holding a share of the result lets it be read after the wait even if the dialog is gone by
  // then.
  const std::shared_ptr<std::optional<FixedLayoutPublicationMetadata>> result = dialog->m_result;
  QCoro::Task<std::optional<QVariant>> shown = showOverlayDialog(anchor, dialog);
  co_await std::move(shown);
  co_return *result;
}

}  // namespace qv

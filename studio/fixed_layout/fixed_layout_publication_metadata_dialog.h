#pragma once

// "Publication settings" of a comic or picture book: creator, language, publisher, ISBN, publication
// day and the digital cover chosen from the project's illustrations. The form is checked only when
// Apply is pressed; the dialog answers the new settings, or nothing when cancelled.

#include "export/fixed_layout/publication_metadata.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/theme/theme.h"

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qv {

class AvatarImageLoader;
class EntityTextField;

// The card of the chosen digital cover: a 54 × 74 thumbnail filled by the picture (an image icon
// while it cannot be shown), the file name, the pixel size and whether the alt text is written.
class CoverProof : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kThumbWidth = 54;
  static constexpr int kThumbHeight = 74;

  // `loader` may be null: the icon stays.
  CoverProof(const Theme& theme, const IllustrationAsset& asset, AvatarImageLoader* loader, QWidget* parent = nullptr);

  QWidget* thumbnail() const { return m_thumbnail; }
  QLabel* fileName() const { return m_fileName; }
  QLabel* pixelSize() const { return m_pixelSize; }
  QLabel* altText() const { return m_altText; }
  // The picture as drawn now; null while the icon shows.
  QImage picture() const;

 private:
  QWidget* m_thumbnail;
  QLabel* m_fileName;
  QLabel* m_pixelSize;
  QLabel* m_altText;
};

class FixedLayoutPublicationMetadataDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 680;

  FixedLayoutPublicationMetadataDialog(const Theme& theme, FixedLayoutPublicationMetadata metadata,
                                       std::vector<IllustrationAsset> assets, AvatarImageLoader* loader = nullptr,
                                       QWidget* parent = nullptr);
  ~FixedLayoutPublicationMetadataDialog() override;

  // Opens over `anchor`'s window; the new settings on Apply, none when cancelled or dismissed.
  static QCoro::Task<std::optional<FixedLayoutPublicationMetadata>> show(QWidget* anchor, Theme theme,
                                                                         FixedLayoutPublicationMetadata metadata,
                                                                         std::vector<IllustrationAsset> assets,
                                                                         AvatarImageLoader* loader = nullptr);

  // Checks every field, showing the messages under them; on success closes with the settings.
  void apply();
  // What Apply closes with, once it has.
  const std::optional<FixedLayoutPublicationMetadata>& result() const { return *m_result; }

  EntityTextField* creatorField() const { return m_creator; }
  EntityTextField* languageField() const { return m_language; }
  EntityTextField* publisherField() const { return m_publisher; }
  EntityTextField* isbnField() const { return m_isbn; }
  EntityTextField* dateField() const { return m_date; }
  QComboBox* coverChoice() const { return m_cover; }
  // The proof card of the chosen cover; null when none is chosen or the chosen id names no asset.
  CoverProof* coverProof() const { return m_proof; }
  QPushButton* applyButton() const { return m_apply; }
  QPushButton* cancelButton() const { return m_cancel; }
  const std::optional<Uuid>& chosenCover() const { return m_coverAssetId; }

 private:
  void chooseCover(int index);
  void showProof();
  const IllustrationAsset* chosenAsset() const;

  std::vector<IllustrationAsset> m_assets;
  Theme m_theme;
  QPointer<AvatarImageLoader> m_loader;
  std::optional<Uuid> m_coverAssetId;
  std::shared_ptr<std::optional<FixedLayoutPublicationMetadata>> m_result;
  EntityTextField* m_creator = nullptr;
  EntityTextField* m_language = nullptr;
  EntityTextField* m_publisher = nullptr;
  EntityTextField* m_isbn = nullptr;
  EntityTextField* m_date = nullptr;
  QComboBox* m_cover = nullptr;
  QVBoxLayout* m_proofSlot = nullptr;
  CoverProof* m_proof = nullptr;
  QPushButton* m_apply = nullptr;
  QPushButton* m_cancel = nullptr;
};

}  // namespace qv

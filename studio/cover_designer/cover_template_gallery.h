#pragma once

// "TEMPLATES & PRESETS": the five starter designs as cards with a small schematic, the choice of the
// front illustration for Full-Bleed Artwork, and "Apply template". The gallery applies nothing itself:
// it hands the choice on, and its owner decides whether it closes.

#include "export/cover/cover_templates.h"

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace qv {

class HighlightFade;
struct Theme;

// The template chosen and, for Full-Bleed Artwork only, the id of the front illustration.
struct CoverTemplateSelection {
  CoverTemplate coverTemplate;
  std::optional<QString> artworkAssetId{};
};

class CoverTemplateCard;

class CoverTemplateGallery : public QWidget {
  Q_OBJECT
 public:
  using ApplyAction = std::function<void(const CoverTemplateSelection&)>;
  using CloseAction = std::function<void()>;

  CoverTemplateGallery(const Theme& theme, std::vector<IllustrationAsset> assets, ApplyAction onApply,
                       CloseAction onClose, QWidget* parent = nullptr);

  CoverTemplateKey selectedKey() const { return m_selected; }
  const std::optional<QString>& artworkAssetId() const { return m_artworkAssetId; }
  // The card of a template; its name is "cover-template-card-" followed by the key's member name.
  CoverTemplateCard* card(CoverTemplateKey key) const;
  QPushButton* applyButton() const { return m_apply; }
  QPushButton* cancelButton() const { return m_cancel; }
  QToolButton* closeButton() const { return m_close; }
  // The drop-down of the front illustration; shown on the selected Full-Bleed Artwork card only.
  QComboBox* artworkSelector() const { return m_artwork; }
  HighlightFade* marking() const { return m_fade; }

  // What a tap on a card does; ignored for a card that cannot be chosen.
  void select(CoverTemplateKey key);

  // The colour of a template text: every "#" removed, full opacity put in front and the rest read as
  // hexadecimal ARGB; white when it cannot be read.
  static QColor _parseColor(const QString& text);

 private:
  void chooseArtwork(int index);
  bool canApply() const;
  void refresh();

  std::vector<IllustrationAsset> m_assets;
  ApplyAction m_onApply;
  CloseAction m_onClose;
  CoverTemplateKey m_selected = CoverTemplateKey::classic;
  std::optional<QString> m_artworkAssetId;
  std::vector<CoverTemplateCard*> m_cards;
  HighlightFade* m_fade = nullptr;
  QComboBox* m_artwork = nullptr;
  QPushButton* m_apply = nullptr;
  QPushButton* m_cancel = nullptr;
  QToolButton* m_close = nullptr;
};

// One template's card: the schematic, the name with a check mark when selected, the description and,
// for a template that needs artwork, the warning strip or the slot of the artwork drop-down.
class CoverTemplateCard : public QWidget {
  Q_OBJECT
 public:
  // `accent` marks the card while it is the selection.
  CoverTemplateCard(const CoverTemplate& coverTemplate, bool hasAssets, HighlightFade* fade, int row, QColor accent,
                    QWidget* parent = nullptr);

  const CoverTemplate& coverTemplate() const { return m_template; }
  // Whether the card is marked as the selection (the mark itself fades in and out).
  bool isMarked() const { return m_marked; }
  void setMarked(bool marked);
  QWidget* schematic() const { return m_schematic; }
  QLabel* warning() const { return m_warning; }
  QLabel* checkMark() const { return m_check; }
  // Where the artwork drop-down goes on this card.
  QWidget* artworkSlot() const { return m_artworkSlot; }

 signals:
  void tapped();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  CoverTemplate m_template;
  QColor m_accent;
  HighlightFade* m_fade;
  int m_row;
  bool m_marked = false;
  QWidget* m_schematic = nullptr;
  QLabel* m_check = nullptr;
  QLabel* m_warning = nullptr;
  QWidget* m_artworkSlot = nullptr;
};

}  // namespace qv

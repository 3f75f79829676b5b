/*
 * Builds icon buttons whose menus offer three outputs and turns a click into a signal carrying the
 * entry's index. Menu clicks and calls from code meet in pick, which drops them while the button
 * is busy. The comic layer then converts the index to a ComicBookExportFormat and emits chosen.
 * The concrete menus only supply texts, an icon and whether a ring replaces the icon during work.
 */
#include "studio/fixed_layout_export/comic_export_menus.h"

#include "studio/components/busy_ring.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QHBoxLayout>
#include <QMenu>

namespace qv {

FixedLayoutOutputMenu::FixedLayoutOutputMenu(const Theme& theme, const QString& tooltip, const QString& icon,
                                             bool ringWhenBusy, const QStringList& labels, int iconPx, QWidget* parent)
    : QToolButton(parent),
      m_menu(new QMenu(this)),
      m_icon(icon),
      m_ringWhenBusy(ringWhenBusy),
      m_ringColor(theme.accent),
      m_iconPx(iconPx) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setIcon(studioIcon(icon, iconPx));
  setAutoRaise(true);
  setPopupMode(QToolButton::InstantPopup);
  setFocusPolicy(Qt::StrongFocus);
  const QStringList icons{QStringLiteral("picture_as_pdf"), QStringLiteral("menu_book"), QStringLiteral("auto_stories")};
  // Labels are read by position beside the icons, so callers must pass at least three. The
  // position is also the number that picked carries.
  for (int i = 0; i < 3; ++i) {
    QAction* item = m_menu->addAction(studioIcon(icons[i], 18), labels[i]);
    connect(item, &QAction::triggered, this, [this, i] { pick(i); });
  }
  setMenu(m_menu);
}

void FixedLayoutOutputMenu::setBusy(bool busy) {
  m_busy = busy;
  setEnabled(!busy);
  // A menu without a ring stops here: it is disabled but keeps its icon.
  if (!m_ringWhenBusy) return;
  // The ring and its layout are made once, on the first busy call, and later only shown or hidden.
  if (busy && !m_ring) {
    auto* ring = new BusyRing(m_ringColor, 18, 2, this);
    ring->setObjectName(QStringLiteral("outputMenuBusy"));
    auto* centre = new QHBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(ring, 0, Qt::AlignCenter);
    m_ring = ring;
  }
  if (m_ring) m_ring->setVisible(busy);
  setIcon(busy ? QIcon() : studioIcon(m_icon, m_iconPx));
}

void FixedLayoutOutputMenu::pick(int entry) {
  // Disabling the button does not stop a call from code, so the busy state is checked here too.
  if (!m_busy) emit picked(entry);
}

ComicBookOutputMenu::ComicBookOutputMenu(const Theme& theme, const QString& tooltip, const QString& icon,
                                         bool ringWhenBusy, const QStringList& labels, QWidget* parent)
    : FixedLayoutOutputMenu(theme, tooltip, icon, ringWhenBusy, labels, 20, parent) {
  // The cast needs the enum's values to follow the menu order, as choose relies on in the other
  // direction.
  connect(this, &FixedLayoutOutputMenu::picked, this,
          [this](int entry) { emit chosen(ComicBookExportFormat(entry)); });
}

ComicBookExportMenu::ComicBookExportMenu(const Theme& theme, QWidget* parent)
    : ComicBookOutputMenu(theme, QStringLiteral("Export comic book"), QStringLiteral("share"), true,
                          {QStringLiteral("Print PDF"), QStringLiteral("Fixed-layout EPUB"),
                           QStringLiteral("Print cover PDF")},
                          parent) {
  setObjectName(QStringLiteral("comicBookExportMenu"));
}

ComicBookPreviewMenu::ComicBookPreviewMenu(const Theme& theme, QWidget* parent)
    : ComicBookOutputMenu(theme, QStringLiteral("Preview comic book"), QStringLiteral("preview"), false,
                          {QStringLiteral("Preview PDF"), QStringLiteral("Preview EPUB"),
                           QStringLiteral("Preview print cover PDF")},
                          parent) {
  setObjectName(QStringLiteral("comicBookPreviewMenu"));
}

}  // namespace qv

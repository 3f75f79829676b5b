#pragma once

// The output buttons of the fixed-layout studios: a compact icon button opening a menu of the three
// outputs (print PDF, fixed-layout EPUB, print cover PDF), disabled while an export or preview runs.

#include "export/fixed_layout/comic_book_export_document.h"

#include <QColor>
#include <QToolButton>

class QMenu;

namespace qv {

struct Theme;

class FixedLayoutOutputMenu : public QToolButton {
  Q_OBJECT
 public:
  // While busy the button is disabled; an export button shows a small progress ring instead of its icon.
  void setBusy(bool busy);
  bool isBusy() const { return m_busy; }
  QMenu* outputs() const { return m_menu; }

 signals:
  // The entry chosen: 0 the print PDF, 1 the EPUB, 2 the print cover PDF.
  void picked(int entry);

 protected:
  // The progress ring takes the theme's accent.
  FixedLayoutOutputMenu(const Theme& theme, const QString& tooltip, const QString& icon, bool ringWhenBusy,
                        const QStringList& labels, int iconPx, QWidget* parent);
  // Chooses an entry as a click would, unless busy.
  void pick(int entry);

 private:
  QMenu* m_menu;
  QString m_icon;
  bool m_ringWhenBusy;
  QColor m_ringColor;
  int m_iconPx;
  bool m_busy = false;
  QWidget* m_ring = nullptr;
};

class ComicBookOutputMenu : public FixedLayoutOutputMenu {
  Q_OBJECT
 public:
  // Chooses an item as a click would (for keyboard paths and tests).
  void choose(ComicBookExportFormat format) { pick(int(format)); }

 signals:
  void chosen(ComicBookExportFormat format);

 protected:
  ComicBookOutputMenu(const Theme& theme, const QString& tooltip, const QString& icon, bool ringWhenBusy,
                      const QStringList& labels, QWidget* parent);
};

// "Export comic book": "Print PDF", "Fixed-layout EPUB", "Print cover PDF".
class ComicBookExportMenu : public ComicBookOutputMenu {
  Q_OBJECT
 public:
  explicit ComicBookExportMenu(const Theme& theme, QWidget* parent = nullptr);
};

// "Preview comic book": "Preview PDF", "Preview EPUB", "Preview print cover PDF".
class ComicBookPreviewMenu : public ComicBookOutputMenu {
  Q_OBJECT
 public:
  explicit ComicBookPreviewMenu(const Theme& theme, QWidget* parent = nullptr);
};

}  // namespace qv

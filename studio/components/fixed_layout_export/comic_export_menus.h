#pragma once

// The comic studio's two output buttons: a compact icon button opening a menu of the three outputs
// (print PDF, fixed-layout EPUB, print cover PDF), disabled while an export or preview runs.

#include "export/fixed_layout/comic_book_export_document.h"

#include <QToolButton>

class QMenu;

namespace qv {

class ComicBookOutputMenu : public QToolButton {
  Q_OBJECT
 public:
  // While busy the button is disabled; the export button shows a small progress ring instead of its icon.
  void setBusy(bool busy);
  bool isBusy() const { return m_busy; }
  QMenu* outputs() const { return m_menu; }
  // Chooses an item as a click would (for keyboard paths and tests).
  void choose(ComicBookExportFormat format);

 signals:
  void chosen(ComicBookExportFormat format);

 protected:
  ComicBookOutputMenu(const QString& tooltip, const QString& icon, bool ringWhenBusy, const QStringList& labels,
                      QWidget* parent);

 private:
  QMenu* m_menu;
  QString m_icon;
  bool m_ringWhenBusy;
  bool m_busy = false;
  QWidget* m_ring = nullptr;
};

// "Export comic book": "Print PDF", "Fixed-layout EPUB", "Print cover PDF".
class ComicBookExportMenu : public ComicBookOutputMenu {
  Q_OBJECT
 public:
  explicit ComicBookExportMenu(QWidget* parent = nullptr);
};

// "Preview comic book": "Preview PDF", "Preview EPUB", "Preview print cover PDF".
class ComicBookPreviewMenu : public ComicBookOutputMenu {
  Q_OBJECT
 public:
  explicit ComicBookPreviewMenu(QWidget* parent = nullptr);
};

}  // namespace qv

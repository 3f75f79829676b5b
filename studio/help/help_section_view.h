#pragma once

#include "studio/help/help_topic.h"

#include <QWidget>

namespace qv {

// One help section: heading, body, numbered steps and an optional screenshot.
class HelpSectionView : public QWidget {
  Q_OBJECT
 public:
  explicit HelpSectionView(const HelpSection& section, QWidget* parent = nullptr);
};

// The keyboard shortcuts of a topic under the title "Keyboard Shortcuts".
class HelpShortcutsTable : public QWidget {
  Q_OBJECT
 public:
  explicit HelpShortcutsTable(const QList<HelpShortcut>& shortcuts, QWidget* parent = nullptr);
};

// A help picture from "assets/images/help/", scaled to the column's width with rounded corners; a
// placeholder naming the file when it cannot be loaded.
class HelpScreenshot : public QWidget {
  Q_OBJECT
 public:
  explicit HelpScreenshot(const QString& fileName, QWidget* parent = nullptr);

  // Where the help pictures are looked up: "assets/images/help" under the working directory.
  static QString assetDirectory();

  bool hasPicture() const { return !m_picture.isNull(); }
  QString placeholderText() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_fileName;
  QPixmap m_picture;
};

}  // namespace qv

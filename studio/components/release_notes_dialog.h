#pragma once

#include <QDialog>

namespace qv {

class UrlOpener;

// The modal "What's new" dialog of a release: its notes as selectable Markdown and one Close button.
class ReleaseNotesDialog : public QDialog {
  Q_OBJECT
 public:
  ReleaseNotesDialog(const QString& version, const QString& releaseNotes, UrlOpener& opener,
                     int maxContentWidth, QWidget* parent = nullptr);
};

}  // namespace qv

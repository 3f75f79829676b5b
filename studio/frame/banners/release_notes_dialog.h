#pragma once

#include "studio/components/dialogs/quorvanta_dialog.h"

#include <qcoro/qcorotask.h>

class QPushButton;

namespace qv {

class MarkdownView;
class UrlOpener;

// The "What's new" dialog of a release, in the studio's dialog frame: its notes as selectable
// Markdown, at most `maxContentWidth` wide, and one Close button.
class ReleaseNotesDialog : public QuorvantaDialog {
  Q_OBJECT
 public:
  ReleaseNotesDialog(const Theme& theme, const QString& version, const QString& releaseNotes, UrlOpener& opener,
                     int maxContentWidth, QWidget* parent = nullptr);

  MarkdownView* notesView() const { return m_notes; }
  QPushButton* closeAction() const { return m_closeAction; }

 private:
  MarkdownView* m_notes = nullptr;
  QPushButton* m_closeAction = nullptr;
};

// Shows the dialog over `anchor`'s window and completes when it closes.
QCoro::Task<void> showReleaseNotes(QWidget* anchor, Theme theme, QString version, QString releaseNotes, UrlOpener& opener,
                                   int maxContentWidth);

}  // namespace qv

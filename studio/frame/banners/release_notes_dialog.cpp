/*
 * Shows a release's notes in a modal-style frame laid over the anchor's window. The Markdown view
 * is built first and handed to the base class as its content; the constructor body then recovers
 * it and the Close button from the finished dialog, and connects that button, whose own action is
 * empty, to closing without a result.
 */
#include "studio/frame/banners/release_notes_dialog.h"

#include "studio/components/markdown_view.h"
#include "studio/frame/banners/update_banner_content.h"

#include <QPushButton>

namespace qv {

namespace {

// The frame's body pads its content by 24 on each side.
constexpr int kBodyPadding = 48;

MarkdownView* releaseNotesView(const QString& releaseNotes, UrlOpener& opener, int maxContentWidth) {
  auto* notes = new MarkdownView(opener);
  notes->setObjectName(QStringLiteral("releaseNotes"));
  notes->setMaximumWidth(maxContentWidth);
  notes->setMinimumHeight(240);
  notes->setMarkdownText(releaseNotes);
  return notes;
}

}  // namespace

ReleaseNotesDialog::ReleaseNotesDialog(const Theme& theme, const QString& version, const QString& releaseNotes,
                                       UrlOpener& opener, int maxContentWidth, QWidget* parent)
    : QuorvantaDialog(theme, releaseNotesTitle(version), releaseNotesView(releaseNotes, opener, maxContentWidth),
                      std::vector<QWidget*>{QuorvantaDialog::actionButton(QStringLiteral("Close"), [] {})},
                      maxContentWidth + kBodyPadding, parent) {
  setObjectName(QStringLiteral("releaseNotesDialog"));
  // The cast relies on content() returning the very widget releaseNotesView made, so that widget
  // must not be wrapped in another.
  m_notes = static_cast<MarkdownView*>(content());
  for (auto* button : findChildren<QPushButton*>()) {
    if (button->text() == QStringLiteral("Close")) m_closeAction = button;
  }
  connect(m_closeAction, &QPushButton::clicked, this, &OverlayDialog::closeWithoutResult);
}

// Theme and strings are taken by value so the suspended coroutine owns them; the opener is only
// referenced and must outlive the dialog.
QCoro::Task<void> showReleaseNotes(QWidget* anchor, Theme theme, QString version, QString releaseNotes, UrlOpener& opener,
                                   int maxContentWidth) {
  auto* dialog = new ReleaseNotesDialog(theme, version, releaseNotes, opener, maxContentWidth);
  co_await showOverlayDialog(anchor, dialog);
}

}  // namespace qv

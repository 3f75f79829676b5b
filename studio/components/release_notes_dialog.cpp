/*
 * Stacks a width-limited Markdown view over a button box in a modal dialog; everything is set up
 * in the constructor, and the one button ends the dialog as accepted.
 */
#include "studio/components/release_notes_dialog.h"

#include "studio/components/markdown_view.h"
#include "studio/components/update_banner_content.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

ReleaseNotesDialog::ReleaseNotesDialog(const QString& version, const QString& releaseNotes,
                                       UrlOpener& opener, int maxContentWidth, QWidget* parent)
    : QDialog(parent) {
  setModal(true);
  setWindowTitle(releaseNotesTitle(version));

  auto* notes = new MarkdownView(opener, this);
  notes->setObjectName(QStringLiteral("releaseNotes"));
  notes->setMaximumWidth(maxContentWidth);
  notes->setMarkdownText(releaseNotes);

  auto* buttons = new QDialogButtonBox(this);
  auto* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::AcceptRole);
  // The button's own click is connected, so the box's accepted signal is not needed to close the
  // dialog.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(notes);
  layout->addWidget(buttons);
}

}  // namespace qv

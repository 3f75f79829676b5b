#pragma once

// A book's draft as it would print: a page that fills the window, with a way back, showing the draft
// typeset under the book's default formatting theme.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/book.h"
#include "client/protocol/definitions/draft.h"
#endif

#include "platform/state/shared_ref.h"
#include "studio/components/dialogs/overlay_dialog.h"

#include <QPointer>

class QLabel;
class QToolButton;

namespace qv {

class BusyRing;
class PdfPagesView;

class BookPreviewScreen : public OverlayDialog {
  Q_OBJECT
 public:
  BookPreviewScreen(state::SharedRef ref, Book book, Draft draft, QWidget* parent = nullptr);

  // Opens over `anchor`'s window and completes when the author goes back.
  static QCoro::Task<void> show(QWidget* anchor, state::SharedRef ref, Book book, Draft draft);

  const Book& book() const { return m_book; }
  const Draft& draft() const { return m_draft; }
  QToolButton* backButton() const { return m_back; }
  QLabel* statusLine() const { return m_status; }
  PdfPagesView* pages() const { return m_pages; }
  bool typesetting() const { return m_typesetting; }

  void fitTo(const QSize& window) override;

 private:
  static QCoro::Task<void> _typeset(QPointer<BookPreviewScreen> self, state::SharedRef ref, Book book, Draft draft);

  const Book m_book;
  const Draft m_draft;
  bool m_typesetting = true;
  QToolButton* m_back;
  QLabel* m_status;
  BusyRing* m_ring;
  PdfPagesView* m_pages;
};

}  // namespace qv

#pragma once

#include "studio/components/dialogs/quorvanta_dialog.h"

class QLineEdit;
class QPlainTextEdit;

namespace qv {

// "Edit beat details": the tag and the summary, trimmed (closes with the two as a list of texts), or
// nothing when cancelled.
class BeatDetailsDialog : public QuorvantaDialog {
 public:
  static BeatDetailsDialog* make(const Theme& theme, const QString& tag, const QString& summary);

 private:
  BeatDetailsDialog(const Theme& theme, const QString& tag, const QString& summary, QLineEdit* tagField,
                    QPlainTextEdit* summaryField, QWidget* content);

  QLineEdit* m_tag;
  QPlainTextEdit* m_summary;
};

}  // namespace qv

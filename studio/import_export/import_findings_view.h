#pragma once

// The review's list of what the reader could not bring in: a section label and one line per kind, in
// the author's words ("3 images were left out"). Hidden when the file held nothing of the kind.

#include <QFrame>
#include <QStringList>

class QVBoxLayout;

namespace qv {

class ImportFindings;
struct Theme;

class ImportFindingsView : public QFrame {
 public:
  explicit ImportFindingsView(const Theme& theme, QWidget* parent = nullptr);
  void setFindings(const ImportFindings& findings);
  // The lines as shown; empty while hidden.
  QStringList messages() const { return m_messages; }

 private:
  const Theme& m_theme;
  QVBoxLayout* m_lines;
  QStringList m_messages;
};

}  // namespace qv

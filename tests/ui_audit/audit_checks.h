#pragma once

// The checks the audit runs over one rendered screen: readable text, nothing clipped or overlapping,
// solid dialogs and visible icons. Each finding names the screen, the widget and the measured figure;
// the frame it was measured on is saved beside the findings with the offending widgets outlined.

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace qvtest::audit {

struct Finding {
  QString screen;
  QString widget;  // object name (or class and text when it has none)
  QString check;   // "contrast", "clipped", "outside parent", "overlap", "see-through", "empty icon"
  QString figure;
  QString frame;  // the saved picture
  QString text() const;
};

// A widget left out of one check, and why. Matched by object name (by class for a widget without one).
struct Exemption {
  const char* objectName;
  const char* check;
  const char* reason;
};

// The contrast text of this size needs: 3:1 for large text (18 pt, or 14 pt bold), else 4.5:1.
double requiredContrast(const QWidget* widget);

// The background (the commonest colour) and the strongest ink (the pixel furthest from it in contrast)
// of one area of a frame; their contrast ratio is what a reader gets.
struct InkOnGround {
  QColor ground;
  QColor ink;
  double ratio = 21.0;
};
InkOnGround measureInk(const QImage& frame, const QRect& area);

class Auditor {
 public:
  Auditor(QString artifactDir, std::vector<Exemption> exemptions);

  // Checks every visible widget under `root` as it renders now. `screen` names it in findings.
  void audit(const QString& screen, QWidget* root);
  // A pop-up menu's items read on its fill: the strongest ink of the shown menu against its ground.
  void checkMenu(const QString& screen, QWidget* menu);
  // A dialog's card must hide the page behind it: its pixels may not change when the page does.
  void checkSolid(const QString& screen, QWidget* dialog, QWidget* card);

  const std::vector<Finding>& findings() const { return m_findings; }
  QString report() const;

 private:
  void add(const QString& screen, QWidget* widget, const QString& check, const QString& figure,
           QStringList& screenFindings, std::vector<QRect>& marks, QWidget* root);
  bool exempt(const QWidget* widget, const QString& check) const;
  QString saveFrame(const QString& screen, QImage frame, const std::vector<QRect>& marks) const;

  QString m_artifactDir;
  std::vector<Exemption> m_exemptions;
  std::vector<Finding> m_findings;
};

// Where the audit leaves its frames: $QV_ARTIFACT_DIR, else "artifacts/ui_audit" in the build folder.
QString artifactDir();

// Every Qt warning while it lives; the audit fails on any.
class WarningLog {
 public:
  WarningLog();
  ~WarningLog();
  QStringList takeAll();
};

}  // namespace qvtest::audit

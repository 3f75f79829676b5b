#pragma once

// The page of a screenplay project as a whole: start a standalone screenplay, a season, or import a
// script from a file.

#include "platform/core/uuid.h"
#include "platform/state/ref.h"

#include <QWidget>

#include <memory>

class QPushButton;

namespace qv {

class ScreenplayProjectStart : public QWidget {
  Q_OBJECT
 public:
  ScreenplayProjectStart(state::Ref& ref, Uuid projectId, QWidget* parent = nullptr);

  Uuid projectId() const { return m_projectId; }
  // By key: "start-new-screenplay", "start-new-season", "import-fdx-screenplay", …
  QPushButton* button(const QString& key) const;

 private:
  QCoro::Task<void> _newScreenplay();
  QCoro::Task<void> _newSeason();

  std::shared_ptr<state::Ref> m_ref;
  Uuid m_projectId;
};

}  // namespace qv

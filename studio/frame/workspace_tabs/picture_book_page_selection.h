#pragma once

// The page of a picture book that the project tree and the book's studio share: the tree's page
// choice sets it, the studio follows it and publishes the page the author picks in its rail. It
// belongs to the workspace and outlives the studio's tab.

#include "platform/core/uuid.h"

#include <QObject>

#include <optional>

namespace qv {

class PictureBookPageSelection : public QObject {
  Q_OBJECT
 public:
  std::optional<Uuid> value() const { return m_value; }
  void set(std::optional<Uuid> pageId) {
    m_value = pageId;
    emit changed();
  }
 signals:
  void changed();

 private:
  std::optional<Uuid> m_value;
};

}  // namespace qv

#pragma once

#include "studio/components/brand_logo.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace qv {

// Shown while the bootstrap runs and while the first profile loads.
class SplashScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SplashScreen(QWidget* parent = nullptr);
};

// What the studio shows when its start failed, with the error and a way to try again.
class StartupErrorScreen : public QWidget {
  Q_OBJECT
 public:
  StartupErrorScreen(std::function<void()> onRetry, QString error, QWidget* parent = nullptr);

  QLabel* errorLabel() const { return m_error; }
  QPushButton* retryButton() const { return m_retry; }

 private:
  QLabel* m_error = nullptr;
  QPushButton* m_retry;
};

}  // namespace qv

#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace qv {

// What the bar opens that lives elsewhere; the home page fills it in.
struct TitleBarServices {
  std::function<QWidget*(QWidget* parent, std::function<void()> onClose)> notificationPanel;
  std::function<void(QWidget* anchor)> showDocumentation;
  std::function<void(QWidget* anchor)> showSupport;
  std::function<void(QWidget* anchor)> showFeedback;
  std::function<void(QWidget* anchor, const QString& text)> showMessage;
  // The window buttons at the right end; nothing leaves the place empty.
  std::function<QWidget*(QWidget* parent)> windowButtons;
};

}  // namespace qv

#pragma once

// The system clipboard for plain text, behind an interface so that tests can put a fake in its place.

#include "platform/async/task_fwd.h"
#include "platform/state/provider.h"

#include <QString>

#include <memory>

namespace qv {

class TextClipboard {
 public:
  virtual ~TextClipboard() = default;
  // Puts `text` on the clipboard as plain text; completes once the clipboard holds it.
  virtual QCoro::Task<void> setText(QString text) = 0;
};

// The application's clipboard (QGuiApplication::clipboard()).
class SystemTextClipboard final : public TextClipboard {
 public:
  QCoro::Task<void> setText(QString text) override;
};

extern const state::Provider<std::shared_ptr<TextClipboard>> textClipboardProvider;

}  // namespace qv

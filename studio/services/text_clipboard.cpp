/*
 * Puts plain text on the system clipboard through Qt and offers this as the provider's
 * implementation.
 */
#include "studio/services/text_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <qcoro/qcorotask.h>

namespace qv {

QCoro::Task<void> SystemTextClipboard::setText(QString text) {
  // This mode is the copy-and-paste clipboard, not the separate mouse selection of X11.
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text, QClipboard::Clipboard);
  co_return;
}

const state::Provider<std::shared_ptr<TextClipboard>> textClipboardProvider(
    [](state::Ref&) { return std::shared_ptr<TextClipboard>(std::make_shared<SystemTextClipboard>()); },
    {.name = QStringLiteral("textClipboardProvider")});

}  // namespace qv

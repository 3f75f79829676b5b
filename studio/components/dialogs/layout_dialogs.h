#pragma once

// The questions the fixed-layout studios (comic and picture books) ask while saving and while
// managing the project's illustrations. Each is an in-window dialog awaited without a nested loop;
// dismissing it answers none. Each is drawn in the theme it is given.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif

#include "studio/theme/theme.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace qv {

// "Resolve editing conflict" with `message`: "reload" (Reload latest), "overwrite" (Keep my changes),
// or none (Cancel).
QCoro::Task<std::optional<QString>> askLayoutConflict(Theme theme, QPointer<QWidget> anchor, QString message,
                                                      QString objectName);

// "Illustration alt text": the text exactly as typed (not trimmed), or none for Cancel.
QCoro::Task<std::optional<QString>> askIllustrationAltText(Theme theme, QPointer<QWidget> anchor,
                                                           IllustrationAsset asset);

// "This illustration appears 2 times in this comic." for `count` and the book's kind ("comic").
QString illustrationInUseText(int count, const QString& bookKind);

// "2 placements in this book reference harbour.png. Replace or remove those placements before deleting it."
QString illustrationPlacementsText(int count, const QString& fileName);

// The buttons of "Illustration is in use" besides Cancel: each book kind names them its own way.
struct IllustrationInUseButtons {
  QString remove = QStringLiteral("Remove from comic and delete");
  QString replace = QStringLiteral("Replace with another illustration");
  // Without a replacement the replace button is left out rather than shown disabled.
  bool hideReplaceWhenImpossible = false;
};

// "Illustration is in use" with `message`: "remove", "replace" (possible only when `canReplace`), or
// none (Cancel).
QCoro::Task<std::optional<QString>> askIllustrationInUse(Theme theme, QPointer<QWidget> anchor, QString message,
                                                         bool canReplace, IllustrationInUseButtons buttons = {});

// "Choose replacement": one option per candidate, labelled with its file name (and, when
// `withPixelSize`, its pixel size under it); the chosen id, or none.
QCoro::Task<std::optional<Uuid>> chooseReplacementIllustration(Theme theme, QPointer<QWidget> anchor,
                                                               std::vector<IllustrationAsset> candidates,
                                                               bool withPixelSize = false);

}  // namespace qv

#pragma once

// The questions the fixed-layout studios (comic and picture books) ask while saving and while
// managing the project's illustrations. Each is an in-window dialog awaited without a nested loop;
// dismissing it answers none.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "client/protocol/definitions/illustration_asset.h"
#endif

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace qv {

// "Resolve editing conflict" with `message`: "reload" (Reload latest), "overwrite" (Keep my changes),
// or none (Cancel).
QCoro::Task<std::optional<QString>> askLayoutConflict(QPointer<QWidget> anchor, QString message, QString objectName);

// "Illustration alt text": the text exactly as typed (not trimmed), or none for Cancel.
QCoro::Task<std::optional<QString>> askIllustrationAltText(QPointer<QWidget> anchor, IllustrationAsset asset);

// "This illustration appears 2 times in this comic." for `count` and the book's kind ("comic").
QString illustrationInUseText(int count, const QString& bookKind);

// "Illustration is in use" with `message`: "remove" (the button `removeLabel`, "Remove from comic and
// delete"), "replace" ("Replace with another illustration", enabled only when `canReplace`), or none.
QCoro::Task<std::optional<QString>> askIllustrationInUse(QPointer<QWidget> anchor, QString message,
                                                         QString removeLabel, bool canReplace);

// "Choose replacement": one option per candidate, labelled with its file name; the chosen id, or none.
QCoro::Task<std::optional<Uuid>> chooseReplacementIllustration(QPointer<QWidget> anchor,
                                                               std::vector<IllustrationAsset> candidates);

}  // namespace qv

#pragma once

// The texts and colours of the draft corkboard, kept apart from its widgets.

#include "client/protocol/definitions/chapter.h"
#include "client/protocol/definitions/scene.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace qv::corkboard {

// The chapter's scenes (none when it carries no list) by sortOrder, ties in the server's order.
std::vector<Scene> scenesInOrder(const Chapter& chapter);

// "3 scenes · 4210 words": "scene" exactly for one, the words as a plain integer.
QString countLine(const std::vector<Scene>& scenes);

// "<n> words", plural also for one.
QString wordsLabel(std::int64_t words);

// The synopsis the card shows: the summary trimmed, empty without one.
QString shownSynopsis(const Scene& scene);

// The chip's label: "Outline" for an empty status, else the status with its first letter upper-cased.
QString statusLabel(const QString& status);

// The chip's colour: green for "final", `info` for "revised", amber for "draft", grey for any other.
QColor statusColor(const QString& status, const QColor& info);

// The statuses the chip's menu offers, as stored.
QStringList statusChoices();

}  // namespace qv::corkboard

#pragma once

#include "studio/theme/material_icons.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

struct HelpSection {
  bool requiresAi = false;  // shown only while AI features are on
  QString heading;
  QString body;  // plain text; paragraphs split by an empty line, list lines start with "• "
  QStringList steps{};
  std::optional<QString> screenshot{};  // file name under "assets/images/help/"
  bool operator==(const HelpSection&) const = default;
};

struct HelpShortcut {
  QString keys;  // display text, e.g. "Ctrl / ⌘ + W"
  QString description;
  bool operator==(const HelpShortcut&) const = default;
};

// A topic's icon: a Material icon of the studio's set, by name and style.
struct HelpTopicIcon {
  QString name;
  IconStyle style = IconStyle::outlined;
  bool operator==(const HelpTopicIcon&) const = default;
};

struct HelpTopic {
  bool requiresAi = false;  // the whole topic is shown only while AI features are on
  QString id;
  HelpTopicIcon icon;
  QString title;
  QString summary;
  QList<HelpSection> sections{};
  QList<HelpShortcut> shortcuts{};
  bool operator==(const HelpTopic&) const = default;
};

}  // namespace qv

/*
 * Reads a script one trimmed line at a time and sorts each line by a fixed series of tests: page
 * marker, panel marker, note, speech, and narration for whatever is left. Markers produce no beat;
 * they change a running position that is copied into each beat after them. The patterns must match
 * a whole line, so a marker inside a sentence stays ordinary text.
 */
#include "studio/services/story_assist/story_beat_parser.h"

#include "platform/core/errors.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>

namespace qv {

namespace story_beat_parser {
namespace {

// With Unicode properties \s also matches spaces such as the no-break space. The patterns spell
// out [0-9] so that marker numbers stay ASCII digits.
constexpr auto kOptions = QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::DotMatchesEverythingOption;

// "[page 3]" is a marker; "[PAGE 3] Night" is not and ends up as narration.
const QRegularExpression& pageMarker() {
  static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(R"(\[PAGE\s+([0-9]+)\])")),
                                     kOptions | QRegularExpression::CaseInsensitiveOption);
  return re;
}
const QRegularExpression& panelMarker() {
  static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(R"(\[PANEL\s+([0-9]+)\])")),
                                     kOptions | QRegularExpression::CaseInsensitiveOption);
  return re;
}
const QRegularExpression& note() {
  static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral(R"((?://|#)\s*(.+))")), kOptions);
  return re;
}
// The speaker's characters exclude the colon, so the colon matched is the line's first.
const QRegularExpression& dialogue() {
  // "DR. O'NEIL: Run: now!" gives the speaker "DR. O'NEIL" and the text "Run: now!". A comma
  // before the colon rules speech out, so "He paused, then: go" is narration.
  static const QRegularExpression re(
      QRegularExpression::anchoredPattern(QStringLiteral(R"(([A-Za-z0-9_\s+\-.']+):\s*(.+))")), kOptions);
  return re;
}

// The patterns let only digits through, so overflow is the one way to fail: 9223372036854775807
// passes and the next number throws.
std::int64_t markerNumber(const QString& digits, const char* what) {
  bool ok = false;
  const qlonglong n = digits.toLongLong(&ok);
  if (!ok)
    throw FormatError(QStringLiteral("The %1 number %2 is too large.").arg(QLatin1String(what), digits), digits);
  return n;
}

}  // namespace
}  // namespace story_beat_parser

std::size_t SourceSpan::hash() const {
  // Presence is hashed beside the value, so that an absent page and page 0 feed the hash
  // differently.
  return qHashMulti(0, page.has_value(), page.value_or(0), panel.has_value(), panel.value_or(0));
}

std::optional<QString> SourceSpan::toJson() const {
  if (!page && !panel) return std::nullopt;
  QStringList parts;
  if (page) parts << QStringLiteral("\"page\":%1").arg(*page);
  if (panel) parts << QStringLiteral("\"panel\":%1").arg(*panel);
  return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

std::size_t StorySourceModel::hash() const { return qHashMulti(0, title, bookKind, text, contentDigest); }

QString StorySourceModel::computeContentDigest(const QString& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::vector<StoryBeatInput> StoryBeatParser::parseFreeformText(const QString& text) {
  using namespace story_beat_parser;
  std::vector<StoryBeatInput> beats;
  SourceSpan current;
  // Trimming also removes the carriage return that Windows line ends leave behind.
  for (QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed().toString();
    if (line.isEmpty()) continue;
    if (const auto m = pageMarker().match(line); m.hasMatch()) {
      current.page = markerNumber(m.captured(1), "page");
      // Panel numbers belong to their page: after "[PAGE 2]", "[PANEL 1]", "[PAGE 3]", the next
      // beat has page 3 and no panel.
      current.panel.reset();
      continue;
    }
    if (const auto m = panelMarker().match(line); m.hasMatch()) {
      current.panel = markerNumber(m.captured(1), "panel");
      continue;
    }
    StoryBeatInput beat;
    beat.span = current;
    if (const auto m = note().match(line); m.hasMatch()) {
      beat.kind = kBeatNote;
      beat.text = m.captured(1).trimmed();
    } else if (const auto d = dialogue().match(line); d.hasMatch()) {
      const QString speaker = d.captured(1).trimmed();
      beat.text = d.captured(2).trimmed();
      // Scripts letter captions and sounds with the same "NAME:" form as speech; nobody says them.
      if (speaker.compare(QLatin1String("CAPTION"), Qt::CaseInsensitive) == 0) {
        beat.kind = kBeatNarration;
      } else if (speaker.compare(QLatin1String("SFX"), Qt::CaseInsensitive) == 0) {
        beat.kind = kBeatSoundEffect;
      } else {
        beat.kind = kBeatDialogue;
        beat.speaker = speaker;
      }
    } else {
      // A name with nothing after its colon, such as "BOB:", lands here too, because speech needs
      // at least one character of text.
      beat.kind = kBeatNarration;
      beat.text = line;
    }
    beats.push_back(std::move(beat));
  }
  return beats;
}

}  // namespace qv

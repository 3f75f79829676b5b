/*
 * Decides between "deb" and "rpm" from the key=value lines of an os-release text.
 * detectLinuxPackageFormat() reads and decodes the file, and parseLinuxPackageFormat() collects
 * the values and tries the distribution names in order against two fixed family lists.
 */
#include "studio/services/linux_package_format.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <array>

namespace qv {

namespace {

// White space as the server-side runtime trims it: Unicode spaces plus the byte-order mark, which
// an editor may leave at the start of the file.
bool isBlank(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

// Text made up of blanks alone gives an empty view, as `begin` then meets `end`.
QStringView trimmed(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.sliced(begin, end - begin);
}

QStringList splitAtBlanks(QStringView text) {
  QStringList pieces;
  QString current;
  for (QChar c : text) {
    if (isBlank(c)) {
      // Runs of blanks yield no empty pieces, because a piece is added only when something was
      // collected; the exchange empties `current` for the next one.
      if (!current.isEmpty()) pieces.append(std::exchange(current, {}));
    } else {
      current.append(c);
    }
  }
  if (!current.isEmpty()) pieces.append(current);
  return pieces;
}

// Lines end at "\n", "\r\n" or a lone "\r".
QList<QStringView> splitLines(QStringView text) {
  QList<QStringView> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' || text[i] == u'\r') {
      lines.append(text.sliced(start, i - start));
      // Steps over the "\n" of a "\r\n" pair, which would otherwise add an empty line.
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  // Keeps a last line that has no line end; a text that does end in one gets no extra empty line.
  if (start < text.size()) lines.append(text.sliced(start));
  return lines;
}

// The names are compared whole and in lower case, which is why the parser lowers the values. A
// distribution missing here can still be recognised through its ID_LIKE.
constexpr std::array kDebFamily = {u"debian", u"ubuntu", u"linuxmint", u"pop",    u"elementary",
                                   u"zorin",  u"kali",   u"raspbian",  u"devuan", u"deepin"};
constexpr std::array kRpmFamily = {u"fedora", u"rhel",  u"centos",       u"rocky",
                                   u"almalinux", u"ol", u"opensuse",     u"opensuse-leap",
                                   u"opensuse-tumbleweed", u"suse", u"sles", u"mageia"};

template <class List>
bool contains(const List& list, const QString& value) {
  for (const char16_t* item : list) {
    if (value == QStringView(item)) return true;
  }
  return false;
}

}  // namespace

std::optional<QString> parseLinuxPackageFormat(QStringView text) {
  QHash<QString, QString> values;
  for (QStringView line : splitLines(text)) {
    const qsizetype eq = line.indexOf(u'=');
    // Skips lines without "=" and lines with nothing before it.
    if (eq <= 0) continue;
    const QString key = trimmed(line.first(eq)).toString();
    QStringView value = trimmed(line.sliced(eq + 1));
    // Quotes go only as a matching pair. The size test keeps a single quote character from
    // counting as both ends.
    if (value.size() >= 2 && ((value.front() == u'"' && value.back() == u'"') ||
                              (value.front() == u'\'' && value.back() == u'\''))) {
      value = value.sliced(1, value.size() - 2);
    }
    // A key that appears twice keeps its last value.
    values.insert(key, value.toString().toLower());
  }

  QStringList candidates;
  if (const auto id = values.constFind(QStringLiteral("ID")); id != values.constEnd()) {
    candidates.append(*id);
  }
  if (const auto like = values.constFind(QStringLiteral("ID_LIKE")); like != values.constEnd()) {
    candidates.append(splitAtBlanks(*like));
  }

  // The first candidate found in either family wins. With ID=foo and ID_LIKE="suse debian" the
  // candidates are foo, suse, debian, and the result is "rpm".
  for (const QString& candidate : candidates) {
    if (contains(kDebFamily, candidate)) return QStringLiteral("deb");
    if (contains(kRpmFamily, candidate)) return QStringLiteral("rpm");
  }
  return std::nullopt;
}

std::optional<QString> detectLinuxPackageFormat(const QString& path) {
  QFile file(path);
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  // readAll() has no error result of its own, so a read that broke off is noticed only here.
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder(bytes);
  if (decoder.hasError()) return std::nullopt;
  return parseLinuxPackageFormat(text);
}

}  // namespace qv

// Mutated Markdown for the readers of Markdown from outside the studio: the task marks of a note's
// checkboxes, the note editor's line and selection edits, and the rendered document (laid out and
// drawn, pictures included).

#include "studio/components/markdown/markdown_checklist.h"
#include "studio/components/markdown_view.h"
#include "tests/fuzz/fuzz_driver.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

constexpr qsizetype kLargestRendered = 32 * 1024;

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  QImage canvas(320, 240, QImage::Format_ARGB32);
  return qvfuzz::runFuzz("markdown", options, seeds, [&](const QByteArray& input) {
    const QString text = QString::fromUtf8(input);
    // Every mark found is a mark of the text, in order, and flipping it changes that one character.
    qsizetype previous = -1;
    for (const qsizetype mark : qv::markdownTaskMarks(text)) {
      if (mark <= previous || mark >= text.size()) qvfuzz::fuzzFail("a task mark outside the text or out of order", input);
      const QChar c = text.at(mark);
      if (c != u' ' && c != u'x' && c != u'X') qvfuzz::fuzzFail("a task mark on a character that is no mark", input);
      const QString flipped = qv::toggleTaskMarkAt(text, mark);
      if (flipped.size() != text.size() || flipped.at(mark) == c || qv::toggleTaskMarkAt(flipped, mark).at(mark).toLower() != c.toLower())
        qvfuzz::fuzzFail("flipping a task mark did not flip it", input);
      previous = mark;
    }
    const int lines = int(text.count(u'\n')) + 1;
    for (const int line : {0, lines / 2, lines - 1, lines}) {
      const QString toggled = qv::toggleChecklistLine(text, line);
      if (toggled.size() != text.size()) qvfuzz::fuzzFail("toggling a checklist line changed the text's length", input);
    }
    const int middle = int(text.size() / 2);
    const qv::MarkdownEdit wrapped = qv::wrapMarkdownSelection(text, middle / 2, middle, "**", "**");
    if (wrapped.text.size() != text.size() + 4 || wrapped.cursor < 0 || wrapped.cursor > wrapped.text.size())
      qvfuzz::fuzzFail("wrapping a selection lost text or put the cursor outside it", input);
    const qv::MarkdownEdit prefixed = qv::prefixMarkdownLine(text, middle, middle, "- [ ] ");
    if (prefixed.text.size() != text.size() + 6) qvfuzz::fuzzFail("a line prefix lost text", input);

    // Rendering is checked on inputs of a note's size. The driver's 100,000-character runs of one
    // bracket (one input in about 180) are read above like any other, but Qt's layout of such an
    // unbreakable line takes about a second and would leave a bounded run a third of its inputs.
    if (input.size() > kLargestRendered) return;
    qv::ResourceFreeTextDocument document;
    document.setOutsideMarkdown(text);
    document.setTextWidth(canvas.width());
    if (document.size().height() < 0) qvfuzz::fuzzFail("a rendered note with a negative height", input);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    document.documentLayout()->draw(&painter, QAbstractTextDocumentLayout::PaintContext());
  });
}

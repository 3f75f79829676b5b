// Loading a long scene into the rich-text editor, against QTextEdit::setPlainText of the same text,
// and the cost of each keystroke typed into it.
#include "platform/json/json.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/document_text.h"
#include "platform/richtext/rich_text_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include "bench_targets.h"

namespace {

// About 20,000 words in 200 paragraphs, a few runs formatted per paragraph as prose usually is.
qv::Delta scene() {
  // The word counter runs on across paragraphs. A hundred words leave a remainder of 10 against
  // the 15 in the list, so paragraphs start in turn at words 0, 10 and 5 before the pattern
  // repeats.
  static const char* words[] = {"the", "quiet", "harbour", "light", "fell", "across", "her", "hands", "and",
                                "she", "remembered", "winter", "letters", "never", "sent"};
  qv::Delta delta;
  int w = 0;
  for (int paragraph = 0; paragraph < 200; ++paragraph) {
    QString text;
    for (int i = 0; i < 100; ++i) {
      text += QString::fromLatin1(words[w++ % 15]);
      text += i == 99 ? QStringLiteral(".") : QStringLiteral(" ");
    }
    delta.insert(text.left(200));
    // Splits the paragraph into plain, italic and plain runs. A hundred words of at least three
    // letters and a separator make 400 characters or more, so the cuts at 200 and 230 always fall
    // inside the text.
    delta.insert(text.mid(200, 30), qv::Attributes().with("italic", qv::Json(true)));
    delta.insert(text.mid(230));
    // A delta keeps line formats on the newline that ends the line, so the heading goes here and
    // not on the text. Paragraphs 0, 20, 40 and so on make ten headings.
    delta.insert(QStringLiteral("\n"), paragraph % 20 == 0 ? qv::Attributes().with("header", qv::Json(2)) : qv::Attributes());
  }
  return delta;
}

// Lays the whole document out, as showing it and scrolling to its end would.
void layOut(QTextEdit& edit) {
  QTextDocument* doc = edit.document();
  // The layout works lazily, and asking for the last block's rectangle forces it to reach the end.
  // Without this the loading benchmarks could stop the clock with much of the text not yet laid
  // out.
  benchmark::DoNotOptimize(doc->documentLayout()->blockBoundingRect(doc->lastBlock()));
}

void BM_SetPlainText(benchmark::State& state) {
  qvbench::reference(state);
  const QString text = qv::plainText(scene());
  QTextEdit edit;
  edit.resize(800, 600);
  for (auto _ : state) {
    // The editor is reused, so from the second iteration on the time includes discarding the
    // previous text.
    edit.setPlainText(text);
    layOut(edit);
  }
}
BENCHMARK(BM_SetPlainText)->Unit(benchmark::kMillisecond);

void BM_LoadScene(benchmark::State& state) {
  qvbench::targetMs(state, 300);
  const qv::Delta document = scene();
  qv::RichTextEditor editor;
  editor.resize(800, 600);
  for (auto _ : state) {
    editor.load(document);
    layOut(editor);
  }
  state.counters["words"] = qv::countWords(qv::plainText(document));
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

void BM_TypeCharacter(benchmark::State& state) {
  qvbench::targetMs(state, 4);
  qv::RichTextEditor editor;
  editor.resize(800, 600);
  editor.show();
  editor.load(scene());
  layOut(editor);
  const int middle = editor.delta().length() / 2;
  editor.setSelection({middle, middle});
  // Works off what showing and loading have queued, so that the first timed keystroke does not pay
  // for it.
  QApplication::processEvents();
  int typed = 0;
  for (auto _ : state) {
    // Every sixth key is a space. The increment happens in the condition, so the letter uses the
    // raised count: the keys run b, c, d, e, f, space, h.
    const QChar c = (typed++ % 6 == 5) ? QChar(u' ') : QChar(u'a' + typed % 26);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&editor, &press);
    QApplication::sendEvent(&editor, &release);
    // Kept inside the timed loop so that repaints and other work queued by the keystroke count
    // towards its cost.
    QApplication::processEvents();
  }
}
// The text grows with each key, so a fixed count lets this benchmark and its reference type the
// same 1,000 characters.
BENCHMARK(BM_TypeCharacter)->Iterations(1000)->Unit(benchmark::kMillisecond);

// The same typing into a bare QTextEdit holding the same text, for reference.
void BM_TypeCharacterQTextEdit(benchmark::State& state) {
  qvbench::reference(state);
  QTextEdit editor;
  editor.resize(800, 600);
  editor.show();
  editor.setPlainText(qv::plainText(scene()));
  layOut(editor);
  QTextCursor cursor = editor.textCursor();
  cursor.setPosition(editor.document()->characterCount() / 2);
  // textCursor() returns a copy, so the moved cursor has to be set back before it affects the
  // editor.
  editor.setTextCursor(cursor);
  QApplication::processEvents();
  int typed = 0;
  for (auto _ : state) {
    const QChar c = (typed++ % 6 == 5) ? QChar(u' ') : QChar(u'a' + typed % 26);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&editor, &press);
    QApplication::sendEvent(&editor, &release);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_TypeCharacterQTextEdit)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Has to happen before QApplication is constructed, since that is when the platform plugin is
  // chosen. A platform already set in the environment is kept.
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

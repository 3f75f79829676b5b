// Mutated geometry, payload and panel style texts for the comic layout readers. A text either reads
// or is refused with a FormatError or TypeError; what reads writes back to a text that reads as the
// same value.

#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_panel.h"
#include "export/fixed_layout/comic_book_layout.h"
#include "export/fixed_layout/comic_element_data.h"
#include "export/fixed_layout/comic_panel_data.h"
#include "platform/core/errors.h"
#include "platform/json/json.h"
#include "tests/fuzz/fuzz_driver.h"

#include <exception>
#include <functional>
#include <string>

namespace {

// Stands in for whichever text is not under test, so a refusal comes from the mutated one.
const QString kEmpty = QStringLiteral("{}");
const QString kTypes[] = {QStringLiteral("artwork"), QStringLiteral("balloon"), QStringLiteral("caption"),
                          QStringLiteral("sfx"), QStringLiteral("text")};

// Runs a read; only the readers' own refusals may come out of it.
bool reads(const std::function<void()>& read, const QByteArray& input) {
  // True means the read finished and its result may be used; a refusal falls through to false. The
  // two refusal types are caught first because the first matching handler wins, and anything else
  // ends the program in fuzzFail.
  try {
    read();
    return true;
  } catch (const qv::FormatError&) {
  } catch (const qv::TypeError&) {
  } catch (const std::exception& error) {
    qvfuzz::fuzzFail((std::string("a reader threw an unexpected error: ") + error.what()).c_str(), input);
  }
  return false;
}

// Reads an element, writes it and reads it again; a text refused at the first read ends the check
// quietly.
void checkElement(const QString& type, const QString& geometry, const QString& payload, const QByteArray& input) {
  qv::ComicElementData data;
  if (!reads([&] { data = qv::ComicElementData::fromStorage(QStringLiteral("e"), std::nullopt, type, 0, 0, geometry,
                                                              payload); },
             input)) {
    return;
  }
  // This read does not go through reads(): the texts now come from the element itself, so even a
  // FormatError or TypeError is a failure.
  qv::ComicElementData again;
  try {
    again = qv::ComicElementData::fromStorage(QStringLiteral("e"), std::nullopt, type, 0, 0, data.geometryText(),
                                              data.payloadText());
  } catch (const std::exception& error) {
    qvfuzz::fuzzFail((std::string("a written element could not be read: ") + error.what()).c_str(), input);
  }
  // Hashes are compared as well as values, since equal elements with different hashes would break
  // hashed lookups.
  if (!(again == data) || again.hash() != data.hash())
    qvfuzz::fuzzFail("a written element read back differently", input);
}

}  // namespace

int main(int argc, char** argv) {
  const qvfuzz::FuzzOptions options = qvfuzz::parseFuzzOptions(argc, argv);
  const std::vector<QByteArray> seeds = qvfuzz::readSeeds(options.seedPaths);
  return qvfuzz::runFuzz("comic-layout", options, seeds, [](const QByteArray& input) {
    const QString text = QString::fromUtf8(input);
    for (const QString& type : kTypes) {
      // One input is tried as geometry and then as payload under each of the five types, which
      // makes ten element checks.
      checkElement(type, text, kEmpty, input);
      checkElement(type, kEmpty, text, input);
    }

    qv::Json style;
    // Two stages may refuse: the text must first read as a JSON object, then that object as a
    // panel style. Only a style that passes both is written and compared.
    if (reads([&] { style = qv::comic_layout::_jsonObject(text, QStringLiteral("panel style")); }, input)) {
      qv::ComicPanelStyle read;
      if (reads([&] { read = qv::ComicPanelStyle::fromJson(style); }, input)) {
        const qv::ComicPanelStyle again = qv::ComicPanelStyle::fromJson(qv::parseJson(read.toText().toUtf8()));
        if (!(again == read) || again.hash() != read.hash())
          qvfuzz::fuzzFail("a written panel style read back differently", input);
      }
    }

    // The page reader with the text as a panel's geometry and as its style.
    for (int which = 0; which < 2; ++which) {
      qv::ComicBookPage page;
      page.sortOrder = 0;
      qv::ComicPanel panel;
      // Ties the panel to the page that holds it, leaving the mutated text as the one thing that
      // varies.
      panel.pageId = page.id;
      panel.sortOrder = 0;
      panel.readingOrder = 0;
      panel.geometryJson = which == 0 ? text : kEmpty;
      panel.styleJson = which == 1 ? text : kEmpty;
      page.panels = std::vector<qv::ComicPanel>{panel};
      // The result is ignored because reading and refusing are both fine here; an unexpected error
      // has already ended the run inside reads().
      reads([&] { qv::comic_layout::_pageFromStorage(page); }, input);
    }
  });
}

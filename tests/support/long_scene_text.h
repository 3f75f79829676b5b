#pragma once

// A long scene as stored, for the editors' tests of texts laid out after they load: paragraphs of
// varied prose with bold and italic runs, every seventh line a heading and some in a list, now and then
// an embed and a character a text document would not keep as text; then `shortLines` lines of a few
// words each, taller for their length than the prose above them.

#include "platform/json/json.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"

#include <QString>

namespace qvtest {

inline QString longStoredScene(int paragraphs, int shortLines = 0) {
  static const char* const words[] = {"amber", "quay", "lantern", "over", "thistle", "a", "marrow", "drift", "the", "willow"};
  qv::Delta document;
  const qv::Attributes bold(qv::Json{{"bold", true}});
  const qv::Attributes italic(qv::Json{{"italic", true}});
  const qv::Attributes heading(qv::Json{{"header", 2}});
  const qv::Attributes listed(qv::Json{{"list", "bullet"}});
  for (int p = 0; p < paragraphs; ++p) {
    QString prose;
    for (int w = 0; w < 20 + (p * 13) % 70; ++w) prose += QLatin1String(words[(p * 3 + w * 7) % 10]) + QLatin1Char(' ');
    document.insert(prose.left(30)).insert(QStringLiteral("held fast "), bold).insert(prose.mid(30));
    document.insert(QStringLiteral("in passing"), italic);
    if (p % 50 == 0) document.insert(qv::Embed(qv::Json{{"image", "plate.png"}}));
    if (p % 77 == 0) document.insert(QStringLiteral("a\rcarriage return"));
    document.insert(QStringLiteral("\n"), p % 7 == 0 ? heading : p % 11 == 0 ? listed : qv::Attributes());
  }
  for (int l = 0; l < shortLines; ++l) document.insert(QStringLiteral("Line %1 of the verse.\n").arg(l));
  document.insert(QStringLiteral("The last paragraph.\n"));
  return qv::writeQuillDocument(document);
}

}  // namespace qvtest

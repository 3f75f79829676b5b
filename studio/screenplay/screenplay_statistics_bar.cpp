/*
 * Shows a script's counts as a row of labels that are created once and refilled by setDocument()
 * for each new script.
 */
#include "studio/screenplay/screenplay_statistics_bar.h"

#include "studio/components/flow_layout.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QLabel>

namespace qv {

namespace screenplay_statistics_bar {
namespace {

// In display order; setDocument() lists its values in the same order and pairs them by index.
const char* const kLabels[] = {"Scenes", "Characters", "Dialogue", "Est. pages", "Words"};

}  // namespace
}  // namespace screenplay_statistics_bar

using namespace screenplay_statistics_bar;

ScreenplayStatisticsBar::ScreenplayStatisticsBar(const Theme& theme, const ScriptDocument& document, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("screenplayStatisticsBar"));
  setAttribute(Qt::WA_StyledBackground, true);
  // The rule names this object, so the bottom line is not drawn on the labels, which are QFrames
  // too.
  setStyleSheet(QStringLiteral("QFrame#screenplayStatisticsBar { border: none; border-bottom: 1px solid %1; }")
                    .arg(cssColor(theme.storm)));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* flow = new FlowLayout(this, 18, 4);
  flow->setContentsMargins(12, 8, 12, 8);
  for (int i = 0; i < 5; ++i) {
    auto* metric = new QLabel(this);
    metric->setTextFormat(Qt::RichText);  // only numbers and fixed labels go in
    flow->addWidget(metric);
    m_metrics << metric;
  }
  // Comes last because it writes into the five labels made above.
  setDocument(document);
}

void ScreenplayStatisticsBar::setDocument(const ScriptDocument& document) {
  m_stats = calculateScreenplayStatistics(document);
  const int values[] = {m_stats.scenes, m_stats.characters, m_stats.dialogueBlocks, m_stats.estimatedPages,
                        m_stats.words};
  for (int i = 0; i < 5; ++i) {
    m_metrics[i]->setText(QStringLiteral("<b>%1</b> %2").arg(values[i]).arg(QString::fromLatin1(kLabels[i])));
    // The same text without markup, kept on the label so that texts() can return "12 Scenes"
    // without stripping tags.
    m_metrics[i]->setProperty("plainText", QStringLiteral("%1 %2").arg(values[i]).arg(QString::fromLatin1(kLabels[i])));
  }
}

QStringList ScreenplayStatisticsBar::texts() const {
  QStringList shown;
  for (QLabel* metric : m_metrics) shown << metric->property("plainText").toString();
  return shown;
}

}  // namespace qv

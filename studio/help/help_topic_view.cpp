/*
 * Lays out one help topic as a vertical column, top to bottom, entirely in the constructor. The
 * topic is read during that call and no reference to it is kept by this class, so showing another
 * topic means building another view.
 */
#include "studio/help/help_topic_view.h"

#include "studio/help/help_section_view.h"
#include "studio/help/help_style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

HelpTopicView::HelpTopicView(const HelpTopic& topic, bool showTitle, QWidget* parent)
    : QWidget(parent) {
  const HelpStyle& style = helpStyle();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 16, 24, 24);
  column->setSpacing(8);

  if (showTitle) {
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("topicTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setText(topic.title);
    QFont font(style.headingFamily);
    font.setPixelSize(style.detailTitleSize);
    font.setBold(true);
    title->setFont(font);
    column->addWidget(title);
  }

  auto* summary = new QLabel(this);
  summary->setObjectName(QStringLiteral("topicSummary"));
  summary->setTextFormat(Qt::PlainText);
  summary->setWordWrap(true);
  summary->setText(topic.summary);
  QFont summaryFont = summary->font();
  summaryFont.setPixelSize(style.bodySize);
  summaryFont.setItalic(true);
  summary->setFont(summaryFont);
  QPalette lighter = summary->palette();
  QColor ink = style.ink;
  ink.setAlphaF(0.72);  // lighter than the body, not so light it stops reading
  lighter.setColor(QPalette::WindowText, ink);
  summary->setPalette(lighter);
  column->addWidget(summary);
  // The layout adds its own spacing between neighbours, so the spacer holds just the remainder: a
  // sectionGap of 20 would give 12 here plus the column's 8.
  column->addSpacing(style.sectionGap - column->spacing());

  for (const HelpSection& section : topic.sections) {
    column->addWidget(new HelpSectionView(section, this));
    column->addSpacing(style.sectionGap - column->spacing());
  }
  if (!topic.shortcuts.isEmpty()) column->addWidget(new HelpShortcutsTable(topic.shortcuts, this));
  // The stretch takes up spare height, which keeps a short topic at the top instead of spread over
  // the view.
  column->addStretch(1);
}

}  // namespace qv

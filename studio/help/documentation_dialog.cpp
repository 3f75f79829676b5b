/*
 * Builds the documentation browser's widgets once and then redraws them from the model: a click,
 * the back arrow, the AI switch or a new window size changes the model or the narrow flag first
 * and then calls render. render sets the header, the list and the detail, and decides which panes
 * are visible. Tile backgrounds have a second path, because the highlight fade also repaints them
 * between renders while its strengths change.
 */
#include "studio/help/documentation_dialog.h"

#include "studio/help/help_style.h"
#include "studio/help/help_topic_view.h"
#include "studio/theme/breakpoints.h"
#include "studio/theme/material_icons.h"
#include "studio/components/highlight_fade.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace qv {

namespace {

QFrame* divider(QFrame::Shape shape, QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(shape);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

// The closing setWindowSize call runs render, which touches the header, list, fade, divider and
// detail, so these must all exist before it. Without a parent it assumes a 1200 by 800 window.
DocumentationDialog::DocumentationDialog(bool aiEnabled, QWidget* parent) : OverlayDialog(parent), _model(aiEnabled) {
  const HelpStyle& style = helpStyle();
  setWindowTitle(QStringLiteral("Documentation"));
  setObjectName(QStringLiteral("documentationDialog"));
  // The rule selects by object name, so it has to match the name set above; the child widgets
  // don't take on the card's border.
  setStyleSheet(QStringLiteral("#documentationDialog { background: %1; border: 1px solid rgba(0, 0, 0, 20);"
                               " border-radius: 16px; }")
                    .arg(style.cardBackground.name(QColor::HexRgb)));
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor(0, 0, 0, 40));
  shadow->setOffset(0, 8);
  shadow->setBlurRadius(32);
  setGraphicsEffect(shadow);

  auto* header = new QHBoxLayout;
  m_back = new QToolButton(this);
  m_back->setObjectName(QStringLiteral("back"));
  m_back->setIcon(materialIcon(QStringLiteral("arrow_back"), style.ink, style.headerIconSize));
  m_back->setIconSize(QSize(style.headerIconSize, style.headerIconSize));
  m_back->setAutoRaise(true);
  connect(m_back, &QToolButton::clicked, this, [this] {
    _model.showList();
    render();
  });
  header->addWidget(m_back);
  m_title = new QLabel(this);
  m_title->setObjectName(QStringLiteral("title"));
  m_title->setTextFormat(Qt::PlainText);
  QFont titleFont(style.headingFamily);
  titleFont.setPixelSize(style.dialogTitleSize);
  titleFont.setBold(true);
  m_title->setFont(titleFont);
  header->addWidget(m_title, 1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("close"));
  close->setIcon(materialIcon(QStringLiteral("close"), style.ink, style.headerIconSize));
  close->setIconSize(QSize(style.headerIconSize, style.headerIconSize));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, &OverlayDialog::closeWithoutResult);
  header->addWidget(close);

  m_list = new QListWidget(this);
  m_list->setObjectName(QStringLiteral("topics"));
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setIconSize(QSize(style.tileIconSize, style.tileIconSize));
  connect(m_list, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { _selectTopic(m_list->row(item)); });
  m_tileHighlight = new HighlightFade(std::chrono::milliseconds(200), this);
  connect(m_tileHighlight, &HighlightFade::changed, this, &DocumentationDialog::paintTileBackgrounds);

  _detailScroll = new QScrollArea(this);
  _detailScroll->setObjectName(QStringLiteral("detail"));
  _detailScroll->setWidgetResizable(true);
  _detailScroll->setFrameShape(QFrame::NoFrame);

  m_divider = divider(QFrame::VLine, this);
  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addWidget(m_list);
  body->addWidget(m_divider);
  body->addWidget(_detailScroll, 1);

  auto* column = new QVBoxLayout(this);
  column->addLayout(header);
  column->addWidget(divider(QFrame::HLine, this));
  column->addLayout(body, 1);

  // The host lays the browser out for its window when it shows it.
  setWindowSize(parent ? parent->window()->size() : QSize(1200, 800));
}

void DocumentationDialog::setAiEnabled(bool aiEnabled) {
  _model.setAiEnabled(aiEnabled);
  render();
}

void DocumentationDialog::setWindowSize(const QSize& window) {
  // Below the narrow-layout width the browser shows one pane at a time.
  m_narrow = isMobileWidth(window.width());
  resize(documentationDialogSize(window));
  render();
}

void DocumentationDialog::_selectTopic(int index) {
  _model.selectTopic(index);
  render();
  // Scrolled after render, which may have replaced the detail view; without this, clicking the
  // same topic again would keep the old scroll position.
  _detailScroll->verticalScrollBar()->setValue(0);
}

void DocumentationDialog::render() {
  const HelpStyle& style = helpStyle();
  m_back->setVisible(_model.detailReplacesList(m_narrow));
  m_title->setText(_model.title(m_narrow));
  renderList();
  renderDetail();

  const bool detailOnly = _model.detailReplacesList(m_narrow);
  if (m_narrow) {
    // setFixedWidth sets both the minimum and the maximum, so both are released here, or the list
    // would stay 240 wide after the window turns narrow.
    m_list->setMinimumWidth(0);
    m_list->setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    m_list->setFixedWidth(style.topicListWidth);
  }
  m_list->setVisible(!detailOnly);
  m_divider->setVisible(!m_narrow);
  // A wide window shows list, divider and detail; a narrow one shows the list or the detail, never
  // both.
  _detailScroll->setVisible(!m_narrow || detailOnly);
}

void DocumentationDialog::renderList() {
  const HelpStyle& style = helpStyle();
  const auto& topics = _model.topics();
  // Items are reused while the count is unchanged, so a click, which arrives with an item of this
  // list, does not delete that item. A changed count, as the AI switch can cause, rebuilds the
  // rows.
  if (m_list->count() != topics.size()) {
    m_list->clear();
    for (qsizetype i = 0; i < topics.size(); ++i) new QListWidgetItem(m_list);
  }
  std::vector<bool> selectedTiles;
  for (int i = 0; i < topics.size(); ++i) {
    QListWidgetItem* item = m_list->item(i);
    const bool selected = _model.isTileSelected(i, m_narrow);
    item->setText(topics[i].title);
    item->setData(Qt::UserRole, topics[i].id);
    const QColor iconColor = selected ? style.accentText : style.tileIconGrey;
    item->setIcon(materialIcon(topics[i].icon.name, iconColor, style.tileIconSize, topics[i].icon.style));
    QFont font = m_list->font();
    font.setPixelSize(style.tileTitleSize);
    font.setWeight(selected ? QFont::Bold : QFont::Medium);
    item->setFont(font);
    item->setForeground(selected ? QBrush(style.accentText) : QBrush());
    selectedTiles.push_back(selected);
  }
  // Clears the list widget's own current row; the model decides which tile counts as selected, and
  // on a narrow window none does.
  m_list->setCurrentRow(-1);
  m_tileHighlight->setHighlighted(selectedTiles);
  paintTileBackgrounds();
}

void DocumentationDialog::paintTileBackgrounds() {
  const HelpStyle& style = helpStyle();
  for (int i = 0; i < m_list->count(); ++i) {
    const double strength = m_tileHighlight->strength(i);
    QColor background = style.accent;
    // At half strength, 0.14 * 0.5 gives an alpha of 0.07; at strength 0 the empty brush hands the
    // tile back to the list's default.
    background.setAlphaF(style.selectedTileOpacity * strength);
    m_list->item(i)->setBackground(strength > 0 ? QBrush(background) : QBrush());
  }
}

void DocumentationDialog::renderDetail() {
  const HelpTopic& topic = _model.selectedTopic();
  // The detail is rebuilt when the topic, its sections (AI switch) or the layout changed.
  const QString key = topic.id + QString::number(topic.sections.size()) + (m_narrow ? "n" : "w");
  // Keeps the present view, and with it the scroll position, when only the tiles or the size
  // changed. A topic with 3 sections on a narrow window has a key ending in 3n.
  if (key == m_renderedDetailId) return;
  m_renderedDetailId = key;
  // setWidget deletes the view it replaces, so no pointer to the old one may be kept.
  _detailScroll->setWidget(new HelpTopicView(topic, !m_narrow));
}

}  // namespace qv

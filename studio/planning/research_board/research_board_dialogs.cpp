/*
 * Builds the dialogs that create and rename a research board on top of shared name dialogs. The
 * create dialog adds a grid of template cards; a click runs selectTemplate, which stores the index
 * and restyles the cards, and save later builds the board from that index. Each card paints a
 * miniature that templatePreviewShapes scales from the template's real elements. The created board
 * travels back through m_created, a holder shared between save and show, while renaming only
 * supplies texts and an update function to its base.
 */
#include "studio/planning/research_board/research_board_dialogs.h"

#include "platform/async/clock.h"
#include "studio/planning/research_board/research_board_actions.h"
#include "platform/state/clock_provider.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/quorvanta_theme.h"
#include "studio/theme/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

// One column for each full 120 pixels, held between 2 and 5: a width of 612 gives 5, and 200 would
// give 1 but is raised to 2.
int researchBoardTemplateColumns(double availableWidth) {
  return std::clamp(int(std::floor(availableWidth / 120)), 2, 5);
}

// Finds the box around all elements, then applies one scale to both axes so proportions hold,
// centred with at least 6 pixels free on each side. Elements spanning 400 by 200 in an area of 112
// by 56 allow 0.25 across and 0.22 down; 0.22 is used, giving 88 by 44 with its corner at (12, 6).
TemplatePreviewShapes templatePreviewShapes(const ResearchBoardContent& content, const QSizeF& area) {
  const double w = area.width(), h = area.height();
  TemplatePreviewShapes shapes;
  // A template without elements yields only the outline and no boxes. Returning here also keeps
  // the front() calls below off an empty list.
  if (content.elements.empty()) {
    shapes.blankOutline = QRectF((w - 40) / 2, (h - 28) / 2, 40, 28);
    return shapes;
  }
  double minX = content.elements.front().position.x(), minY = content.elements.front().position.y();
  double maxX = minX + content.elements.front().size.width(), maxY = minY + content.elements.front().size.height();
  for (const CanvasElement& e : content.elements) {
    minX = std::min(minX, e.position.x());
    minY = std::min(minY, e.position.y());
    maxX = std::max(maxX, e.position.x() + e.size.width());
    maxY = std::max(maxY, e.position.y() + e.size.height());
  }
  const double sx = maxX - minX, sy = maxY - minY;
  // An extent of zero gets scale 1 instead of a division by zero.
  const double scaleX = sx > 0 ? (w - 12) / sx : 1, scaleY = sy > 0 ? (h - 12) / sy : 1;
  const double s = std::min(scaleX, scaleY);
  // Subtracting the scaled minimum brings the layout's own corner to the margin, wherever on the
  // board it lies, negative coordinates included.
  const double ox = (w - sx * s) / 2 - minX * s, oy = (h - sy * s) / 2 - minY * s;
  for (const CanvasElement& e : content.elements) {
    shapes.boxes.emplace_back(ox + e.position.x() * s, oy + e.position.y() * s, e.size.width() * s,
                              e.size.height() * s);
  }
  return shapes;
}

namespace {

QColor primaryColor(const Theme& theme) { return theme.accent.isValid() ? theme.accent : theme.interfaceBlue; }

// A template's layout in miniature, built anew from the template so it always matches what Create
// would store.
class TemplatePreview : public QWidget {
 public:
  TemplatePreview(std::shared_ptr<state::Ref> ref, const ResearchBoardTemplate& board, QWidget* parent)
      : QWidget(parent), m_ref(std::move(ref)), m_content(board.build()) {
    // Clicks pass through to the card button beneath, whose clicked signal selects the template.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(56);
  }
  void setSelected(bool selected) {
    m_selected = selected;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const Theme& theme = themeOf(m_ref);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor color = m_selected ? primaryColor(theme) : theme.softInk;
    // Computed on each paint from the current size, because only the height is fixed and the width
    // comes from the card's layout.
    const TemplatePreviewShapes shapes = templatePreviewShapes(m_content, QSizeF(size()));
    if (shapes.blankOutline) {
      color.setAlphaF(0.15);
      p.setPen(QPen(color, 1.2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(*shapes.blankOutline, 4, 4);
      return;
    }
    QColor fill = color, line = color;
    fill.setAlphaF(0.12);
    line.setAlphaF(0.35);
    // The fill is translucent, so overlapping elements, such as a group and the notes in it, show
    // darker where they cover each other.
    for (const QRectF& box : shapes.boxes) {
      QPainterPath path;
      path.addRoundedRect(box, 3, 3);
      p.fillPath(path, fill);
      p.strokePath(path, QPen(line, 0.8));
    }
  }

 private:
  std::shared_ptr<state::Ref> m_ref;
  ResearchBoardContent m_content;
  bool m_selected = false;
};

// The name field of every research-board dialog.
CanvasNameDialog::Texts withBoardField(CanvasNameDialog::Texts texts) {
  texts.fieldLabel = QStringLiteral("Board Name");
  texts.fieldHint = QStringLiteral("e.g., Character Inspiration");
  texts.fieldName = QStringLiteral("boardNameField");
  texts.errorName = QStringLiteral("boardNameError");
  return texts;
}

}  // namespace

NewResearchBoardDialog::NewResearchBoardDialog(state::Ref& ref, Uuid projectId, QWidget* parent)
    : CanvasNameDialog(themeOf(ref), withBoardField({.title = QStringLiteral("New Research Board"),
                                       .primary = QStringLiteral("Create"),
                                       .width = 660,
                                       .action = QStringLiteral("creating research board"),
                                       .errorPrefix = QStringLiteral("Error creating board: ")}),
                       parent),
      m_ref(ref.shared_from_this()),
      m_projectId(projectId),
      m_created(std::make_shared<std::optional<ResearchBoard>>()) {
  const Theme& theme = themeOf(m_ref);
  QWidget* body = content();
  QVBoxLayout* layout = bodyLayout();
  auto* caption = new QLabel(QStringLiteral("STARTING TEMPLATE"), body);
  QFont captionFont = caption->font();
  captionFont.setPixelSize(10);
  captionFont.setWeight(QFont::ExtraBold);
  captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  caption->setFont(captionFont);
  caption->setStyleSheet(QStringLiteral("color: %1;").arg(theme.softInk.name()));
  layout->addWidget(caption);
  auto* grid = new QGridLayout;
  grid->setSpacing(8);
  // 660 repeats the dialog width passed to the base above, so the two must change together. The
  // 612 left give five columns.
  const int columns = researchBoardTemplateColumns(660 - 48);
  const auto& templates = ResearchBoardTemplate::all();
  for (int i = 0; i < int(templates.size()); ++i) {
    const ResearchBoardTemplate& board = templates[std::size_t(i)];
    QLabel* name = nullptr;
    auto* card = canvasStartCard(
        body, [this, &board](QWidget* inCard) { return new TemplatePreview(m_ref, board, inCard); }, 0, board.name,
        board.description, 102, &name);
    card->setObjectName(QStringLiteral("template_") + board.id);
    // selectTemplate finds the label by this name; with another one the title would no longer
    // follow the selection.
    name->setObjectName(QStringLiteral("templateName"));
    connect(card, &QPushButton::clicked, this, [this, i] { selectTemplate(i); });
    // Fills row by row: with five columns, template 6 goes to row 1, column 1, both counted from
    // zero.
    grid->addWidget(card, i / columns, i % columns);
    // Cards are stored in template order, so one index serves both m_cards and
    // ResearchBoardTemplate::all().
    m_cards.push_back(card);
  }
  layout->addLayout(grid);
  // Runs after the loop so that every card gets its first styling. It takes for granted that there
  // is at least one template.
  selectTemplate(0);

  primaryButton()->setObjectName(QStringLiteral("createBoard"));
}

const ResearchBoardTemplate& NewResearchBoardDialog::selectedTemplate() const {
  return ResearchBoardTemplate::all()[std::size_t(m_selected)];
}

// Restyles every card, not just the two that change, so the same code serves the first call from
// the constructor and each later click.
void NewResearchBoardDialog::selectTemplate(int index) {
  const Theme& theme = themeOf(m_ref);
  m_selected = index;
  const QColor primary = primaryColor(theme);
  for (int i = 0; i < int(m_cards.size()); ++i) {
    const bool on = i == index;
    QPushButton* card = m_cards[std::size_t(i)];
    // Set explicitly, because a checkable button toggles when clicked: a second click on the
    // chosen card would otherwise uncheck it.
    card->setChecked(on);
    card->setStyleSheet(
        on ? QStringLiteral("QPushButton { border: 2px solid %1; background: %2; border-radius: 10px; }")
                 .arg(primary.name(), cssColor(primary, 0.06))
           : QStringLiteral("QPushButton { border: 1px solid #DDE1E7; background: #F8F9FA; border-radius: 10px; }"));
    if (auto* preview = card->findChild<TemplatePreview*>()) preview->setSelected(on);
    if (auto* name = card->findChild<QLabel*>(QStringLiteral("templateName"))) {
      QFont font = name->font();
      font.setPixelSize(12);
      font.setWeight(on ? QFont::Bold : QFont::DemiBold);
      name->setFont(font);
      name->setStyleSheet(QStringLiteral("color: %1;").arg(on ? accentInk(primary).name() : theme.inkBlack.name()));
    }
  }
}

// Fills in the whole record, id and creation time included, before asking for it to be stored. The
// blank template leaves the content at its default.
QCoro::Task<void> NewResearchBoardDialog::save(QString name) {
  ResearchBoard board{};
  board.id = Uuid::mint();
  board.projectId = m_projectId;
  board.name = std::move(name);
  board.createdAt = m_ref->read(clockProvider)->now();
  // Built now, so every board made from a template gets its own element ids.
  if (selectedTemplate().id != QStringLiteral("blank")) board.content = selectedTemplate().build().serialize();
  // Held here: the dialog may be gone when the board comes back.
  const std::shared_ptr<std::optional<ResearchBoard>> created = m_created;
  // If creating throws, the assignment below is not reached and the holder stays empty.
  auto create = ResearchBoardActions::createResearchBoard(*m_ref, board);
  *created = co_await std::move(create);
}

QCoro::Task<std::optional<ResearchBoard>> NewResearchBoardDialog::show(QWidget* anchor, state::SharedRef ref,
                                                                       Uuid projectId) {
  // Without an anchor no dialog is made and the answer is none, the same as when no board was
  // created.
  if (!anchor) co_return std::nullopt;
  auto* dialog = new NewResearchBoardDialog(*ref, projectId);
  // The holder goes along beside the dialog, so the answer need not be read from a dialog that may
  // already be deleted.
  auto shown = showCreateDialog(anchor, dialog, dialog->m_created);
  co_return co_await std::move(shown);
}

// The board is copied, not moved, into the rename step, since the name capture reads it too and
// the order in which arguments are evaluated is not fixed. The capture owns its copy of the name,
// so it does not refer to the parameter later.
RenameResearchBoardDialog::RenameResearchBoardDialog(state::Ref& ref, ResearchBoard board,
                                       std::function<void(const QString&)> onSaved, QWidget* parent)
    : CanvasRenameDialog(themeOf(ref), withBoardField({.title = QStringLiteral("Rename Research Board"),
                                         .primary = QStringLiteral("Rename"),
                                         .action = QStringLiteral("renaming research board"),
                                         .errorPrefix = QStringLiteral("Error renaming board: "),
                                         .currentName = [name = board.name] { return name; }}),
                         renameCopyThrough(ref, board, &ResearchBoardActions::updateResearchBoard),
                         std::move(onSaved), parent) {}

QCoro::Task<std::optional<bool>> RenameResearchBoardDialog::show(QWidget* anchor, state::SharedRef ref, ResearchBoard board,
                                                                  std::function<void(const QString&)> onSaved) {
  // With no anchor the dialog is not even constructed, and showRename receives null for both.
  return showRename(anchor, anchor ? new RenameResearchBoardDialog(*ref, std::move(board), std::move(onSaved)) : nullptr);
}

}  // namespace qv

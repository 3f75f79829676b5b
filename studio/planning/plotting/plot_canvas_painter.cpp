#include "studio/planning/plotting/plot_canvas_painter.h"

#include "studio/components/canvas/canvas_detail.h"
#include "studio/planning/plotting/plot_canvas_state.h"
#include "studio/planning/plotting/plot_structure.h"
#include "studio/planning/plotting/plot_view_pieces.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qv::plotting {

namespace {

const QColor kPainterDanger(0xFF8A4A4A);
constexpr double kIcon = 16;
constexpr double kChapterPad = 14;
constexpr double kScenePad = 12;
constexpr double kRadius = 12;

QFont pixelFont(double px, bool bold) {
  QFont f;
  f.setPixelSize(int(px));
  f.setBold(bold);
  return f;
}

void drawIcon(QPainter& p, const QRectF& target, const QPixmap& pixmap) {
  p.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
}

// A card's face: the board's colour `m` lightened by `light`, almost opaque, so the lines behind a card
// show only faintly through it.
QColor frosted(const QColor& m, double light) {
  auto mix = [light](float c) { return float(c + (1 - c) * light); };
  return QColor::fromRgbF(mix(m.redF()), mix(m.greenF()), mix(m.blueF()), 0.92f);
}

// A straight axis-aligned stroke of `width` with square caps, as the rectangle it covers. Joined end to
// end, such rectangles also give mitred corners, and filling them is far cheaper than stroking.
void addSegment(QPainterPath& path, QPointF from, QPointF to, double width) {
  const double h = width / 2;
  path.addRect(QRectF(QPointF(std::min(from.x(), to.x()) - h, std::min(from.y(), to.y()) - h),
                      QPointF(std::max(from.x(), to.x()) + h, std::max(from.y(), to.y()) + h)));
}

// A three-segment right-angled line: across to the middle x, down or up to B's height, across to B.
void addOrthogonal(QPainterPath& path, QPointF a, QPointF b, double width) {
  const double midX = (a.x() + b.x()) / 2;
  addSegment(path, a, QPointF(midX, a.y()), width);
  addSegment(path, QPointF(midX, a.y()), QPointF(midX, b.y()), width);
  addSegment(path, QPointF(midX, b.y()), b, width);
}

// A card's face; far out, where its corners' rounding is under a pixel, a plain rectangle.
void addCard(QPainterPath& path, const QRectF& box, bool rounded) {
  if (rounded) path.addRoundedRect(box, kRadius, kRadius);
  else path.addRect(box);
}

// The outline of a card as a ring to fill (odd-even), one unit wide inside the card's edge.
void addCardOutline(QPainterPath& path, const QRectF& box, double width, bool rounded) {
  addCard(path, box, rounded);
  const QRectF inner = box.adjusted(width, width, -width, -width);
  if (rounded) path.addRoundedRect(inner, kRadius - width, kRadius - width);
  else path.addRect(inner);
}

// A small rounded chip with text in the accent colour; returns its width.
double drawChip(QPainter& p, QPointF at, const QString& text, const QColor& accent, double maxWidth,
                const QFont& font) {
  const QFontMetricsF fm(font);
  const QString shown = fm.elidedText(text, Qt::ElideRight, std::max(0.0, maxWidth - 12));
  const double w = std::min(maxWidth, fm.horizontalAdvance(shown) + 12);
  const QRectF r(at, QSizeF(w, fm.height() + 4));
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(accent, 0.18));
  p.drawRoundedRect(r, 4, 4);
  p.setPen(accent);
  p.setFont(font);
  p.drawText(r, Qt::AlignCenter, shown);
  return w;
}

}  // namespace

QRectF chapterButtonRect(ChapterNodeButton b) {
  const int fromRight = 3 - int(b);  // remove is rightmost
  const double x = canvas::chapterWidth - kChapterPad - kIcon - fromRight * (kIcon + 8);
  return {x, kChapterPad + 2, kIcon, kIcon};
}

QRectF sceneButtonRect(SceneNodeButton b) {
  const int fromRight = 1 - int(b);
  const double x = canvas::sceneWidth - kScenePad - kIcon - fromRight * (kIcon + 8);
  return {x, kScenePad + 1, kIcon, kIcon};
}

QRectF chapterButtonHitRect(ChapterNodeButton b) { return chapterButtonRect(b).adjusted(-5, -5, 5, 5); }
QRectF sceneButtonHitRect(SceneNodeButton b) { return sceneButtonRect(b).adjusted(-4, -4, 4, 4); }

const QStringList& CanvasPainter::titleLines(const QString& text, const QFont& font, double width) {
  const QString key = QString::number(font.pixelSize()) + QLatin1Char('|') + QString::number(width) +
                      QLatin1Char('|') + text;
  auto it = m_lines.constFind(key);
  if (it != m_lines.cend()) return *it;
  if (m_lines.size() > 4096) m_lines.clear();  // a cache of laid-out titles, not a store
  QStringList lines;
  QTextLayout layout(text, font);
  layout.beginLayout();
  QTextLine first = layout.createLine();
  if (first.isValid()) {
    first.setLineWidth(width);
    lines << text.mid(first.textStart(), first.textLength()).trimmed();
    const int rest = first.textStart() + first.textLength();
    if (rest < text.size()) {
      lines << QFontMetricsF(font).elidedText(text.mid(rest).trimmed(), Qt::ElideRight, width);
    }
  }
  layout.endLayout();
  return *m_lines.insert(key, lines);
}

const QPixmap& CanvasPainter::icon(const QString& name, const QColor& color) {
  const QString key = name + QLatin1Char('|') + color.name(QColor::HexArgb);
  auto it = m_icons.constFind(key);
  if (it != m_icons.cend()) return *it;
  // Drawn at twice the size so zooming in keeps them sharp.
  return *m_icons.insert(key, materialIconPixmap(name, color, int(kIcon) * 2));
}

void CanvasPainter::paint(QPainter& p, const CanvasViewState& state, const std::vector<PlotBook>& books,
                          const CanvasHover& hover, QSizeF size, const Theme& theme, const QRect& exposed) {
  const QColor& accent = theme.accent;
  const CanvasTransform& t = state.transform();
  QRectF visible(t.toCanvas(QPointF(0, 0)), t.toCanvas(QPointF(size.width(), size.height())));
  if (exposed.isValid()) visible = visible.intersected(t.toCanvas(QRectF(exposed)));
  drawBackdrop(p, theme, t, size);
  p.save();
  p.translate(t.translation);
  p.scale(t.scale, t.scale);
  p.setRenderHint(QPainter::Antialiasing, true);
  drawEdges(p, state, visible, accent);
  // When the cards' body text (10 units) cannot be read, neither can their other texts and icons:
  // only the cards are drawn.
  m_detailed = canvas_detail::readable(10, t.scale);

  // The nodes in view, bottom to top: chapters in canvas order, then the scenes chapter by chapter.
  struct Shown {
    const PlotChapter* chapter;
    const PlotScene* scene;
    QPointF at;
    double hover;
    bool first;
  };
  std::vector<Shown> shown;
  auto fade = [&](const QString& id) {
    if (id == hover.nodeId) return hover.node;
    if (id == hover.fadingNodeId) return hover.fadingNode;
    return 0.0;
  };
  // A node shows when its card, or a chapter's port beside it, reaches into view: its footprint in
  // the index meets the view grown by the port's radius.
  const QRectF cull = visible.adjusted(-canvas::chapterWidth - portRadius, -canvas::chapterHeight, portRadius, 0);
  const std::vector<CanvasNodeRef>& nodes = state.nodeRefs();
  for (int key : state.nodeIndex().intersecting(visible.adjusted(-portRadius, 0, portRadius, 0))) {
    const CanvasNodeRef& node = nodes[std::size_t(key)];
    const QString id = (node.scene ? node.scene->id : node.chapter->id).toString();
    const QPointF at = state.position(id).value_or(QPointF(0, 0));
    if (cull.contains(at)) shown.push_back({node.chapter, node.scene, at, fade(id), !node.scene && node.chapterIndex == 0});
  }
  const std::optional<PlotScene>& open = state.overlayScene();

  // Resting cards share one fill and one outline per kind: a large plot in view costs a few fills, not
  // one per card. Hovered and selected cards are drawn on their own, in their place in the stacking.
  QPainterPath chapterCards, sceneCards, chapterOutlines, sceneOutlines;
  chapterCards.setFillRule(Qt::WindingFill);  // cards dragged over each other stay whole
  sceneCards.setFillRule(Qt::WindingFill);
  for (const Shown& n : shown) {
    if (n.hover > 0 || (n.scene && open && open->id == n.scene->id)) continue;
    const QSizeF box = n.scene ? QSizeF(canvas::sceneWidth, canvas::sceneHeight)
                               : QSizeF(canvas::chapterWidth, canvas::chapterHeight);
    addCard(n.scene ? sceneCards : chapterCards, QRectF(n.at, box), m_detailed);
    // Far out a one-unit outline is a tenth of a pixel: only the faces are drawn.
    if (m_detailed) addCardOutline(n.scene ? sceneOutlines : chapterOutlines, QRectF(n.at, box), 1, true);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(frosted(theme.midnight, 0.06));
  p.drawPath(chapterCards);
  p.setBrush(QColor::fromRgbF(1, 1, 1, 0.14f));
  p.drawPath(chapterOutlines);
  for (const Shown& n : shown) {
    if (n.scene) continue;
    drawChapter(p, *n.chapter, n.at, n.first, canvasBookLabel(*n.chapter, books), n.hover,
                hover.portChapterId == n.chapter->id.toString() ? hover.port : 0.0, theme);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(frosted(theme.midnight, 0.05));
  p.drawPath(sceneCards);
  p.setBrush(QColor::fromRgbF(1, 1, 1, 0.12f));
  p.drawPath(sceneOutlines);
  for (const Shown& n : shown) {
    if (!n.scene) continue;
    drawScene(p, *n.scene, n.at, open && open->id == n.scene->id, n.hover, theme);
  }
  p.restore();
}

void CanvasPainter::drawBackdrop(QPainter& p, const Theme& theme, const CanvasView& t, QSizeF size) {
  // The background and grid change only with the pan, the zoom and the viewport, not with a drag.
  m_backdrop.paint(p, t, size, theme.midnight, theme.surface2.rgba(),
                   [this, &theme](QPainter& grid, const QRectF& area) { drawGrid(grid, theme.surface2, area); });
}

void CanvasPainter::drawGrid(QPainter& p, const QColor& line, const QRectF& visible) {
  const QRectF area = visible.intersected(QRectF(0, 0, canvas::surfaceWidth, canvas::surfaceHeight));
  if (area.isEmpty()) return;
  QVector<QLineF> lines;
  const double step = canvas::gridStep;
  for (double x = std::ceil(area.left() / step) * step; x <= area.right(); x += step)
    lines.append(QLineF(x, area.top(), x, area.bottom()));
  for (double y = std::ceil(area.top() / step) * step; y <= area.bottom(); y += step)
    lines.append(QLineF(area.left(), y, area.right(), y));
  p.setPen(QPen(line, 1));
  p.drawLines(lines);
}

void CanvasPainter::drawEdges(QPainter& p, const CanvasViewState& state, const QRectF& visible, const QColor& accent) {
  const auto& chapters = state.chapters();
  // Chain lines 1.5 wide at 75 % of the accent, scene lines 1 wide at 25 %, square ends, mitred corners.
  QPainterPath chainPath;
  QPainterPath scenePaths;
  // A line whose box misses the view is left out: the fill's work grows with the whole plot otherwise.
  auto add = [&](QPainterPath& into, QPointF a, QPointF b) {
    if (!QRectF(a, b).normalized().adjusted(-2, -2, 2, 2).intersects(visible)) return;
    addOrthogonal(into, a, b, &into == &chainPath ? 1.5 : 1.0);
  };
  for (std::size_t i = 0; i + 1 < chapters.size(); ++i) {
    const auto a = state.position(chapters[i].id.toString());
    const auto b = state.position(chapters[i + 1].id.toString());
    if (!a || !b) continue;
    add(chainPath, *a + QPointF(canvas::chapterWidth, canvas::chapterHeight / 2),
        *b + QPointF(0, canvas::chapterHeight / 2));
  }
  for (const PlotChapter& chapter : chapters) {
    const auto c = state.position(chapter.id.toString());
    if (!c || !chapter.scenes) continue;
    for (const PlotScene& scene : *chapter.scenes) {
      const auto s = state.position(scene.id.toString());
      if (!s) continue;
      add(scenePaths, *c + QPointF(canvas::chapterWidth / 2, canvas::chapterHeight),
          *s + QPointF(canvas::sceneWidth / 2, 0));
    }
  }
  // Overlapping rectangles of one line are covered once (winding fill), so the alpha stays even.
  chainPath.setFillRule(Qt::WindingFill);
  scenePaths.setFillRule(Qt::WindingFill);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(accent, 0.25));
  p.drawPath(scenePaths);
  p.setBrush(withAlpha(accent, 0.75));
  p.drawPath(chainPath);
}

void CanvasPainter::drawChapter(QPainter& p, const PlotChapter& chapter, QPointF at, bool isFirst,
                                const std::optional<QString>& bookLabel, double hover, double port,
                                const Theme& theme) {
  const QColor& accent = theme.accent;
  const QRectF box(at, QSizeF(canvas::chapterWidth, canvas::chapterHeight));
  if (hover > 0) {  // resting cards were filled together
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(0.14 + 0.16 * hover)), 1));
    p.setBrush(frosted(theme.midnight, 0.06 + 0.04 * hover));
    p.drawRoundedRect(box, kRadius, kRadius);
  }
  if (!m_detailed) return;  // ports and texts would be specks

  const QFont small = pixelFont(12, true);
  p.setFont(small);
  p.setPen(accent);
  const QString number = QStringLiteral("#") + QString::number(chapter.chapterNumber);
  const QRectF numberRect(at.x() + kChapterPad, at.y() + kChapterPad, 60, 20);
  p.drawText(numberRect, Qt::AlignLeft | Qt::AlignVCenter, number);
  const double afterNumber = QFontMetricsF(small).horizontalAdvance(number) + 8;
  const double buttonsLeft = chapterButtonRect(ChapterNodeButton::addScene).left() - 8;
  if (bookLabel) {
    drawChip(p, QPointF(at.x() + kChapterPad + afterNumber, at.y() + kChapterPad + 1), *bookLabel, accent,
             buttonsLeft - kChapterPad - afterNumber, pixelFont(10, true));
  }
  const QColor dim = QColor::fromRgbF(1, 1, 1, 0.55f);
  const std::pair<ChapterNodeButton, QString> buttons[] = {{ChapterNodeButton::addScene, QStringLiteral("add")},
                                                           {ChapterNodeButton::rename, QStringLiteral("edit")},
                                                           {ChapterNodeButton::actLabel, QStringLiteral("label")},
                                                           {ChapterNodeButton::remove, QStringLiteral("delete")}};
  for (const auto& [b, name] : buttons)
    drawIcon(p, chapterButtonRect(b).translated(at), icon(name, b == ChapterNodeButton::remove ? kPainterDanger : dim));

  const QFont titleFont = pixelFont(17, true);
  p.setFont(titleFont);
  p.setPen(Qt::white);
  const double textWidth = canvas::chapterWidth - 2 * kChapterPad;
  const QStringList& lines = titleLines(chapter.title, titleFont, textWidth);
  const double lineHeight = QFontMetricsF(titleFont).lineSpacing();
  double y = at.y() + 44;
  for (const QString& line : lines) {
    p.drawText(QRectF(at.x() + kChapterPad, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += lineHeight;
  }
  if (chapter.actLabel && !chapter.actLabel->isEmpty()) {
    drawChip(p, QPointF(at.x() + kChapterPad, at.y() + 100), chapter.actLabel->toUpper(), accent, textWidth,
             pixelFont(10, true));
  }
  p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
  p.drawLine(QPointF(at.x() + kChapterPad, at.y() + 142), QPointF(box.right() - kChapterPad, at.y() + 142));
  p.setFont(pixelFont(11, true));
  p.setPen(QColor::fromRgbF(1, 1, 1, 0.6f));
  p.drawText(QRectF(at.x() + kChapterPad, at.y() + 148, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
             canvasSceneCountText(chapter));

  drawPorts(p, box, isFirst, port, theme);
}

void CanvasPainter::drawPorts(QPainter& p, const QRectF& box, bool isFirst, double port, const Theme& theme) {
  const QColor& accent = theme.accent;
  const QPointF at = box.topLeft();
  const double midY = at.y() + canvas::chapterHeight / 2;
  if (!isFirst) {
    p.setPen(QPen(accent, 1.5));
    p.setBrush(theme.midnight);
    p.drawEllipse(QPointF(at.x(), midY), portRadius, portRadius);
  }
  const QPointF out(box.right(), midY);
  p.setPen(QPen(accent, 1.5));
  p.setBrush(port > 0 ? QColor::fromRgbF(1, 1, 1, float(port)) : theme.midnight);
  p.drawEllipse(out, portRadius, portRadius);
  if (port > 0) {
    p.setPen(QPen(withAlpha(accent, port), 1.5));
    p.drawLine(out - QPointF(3.5, 0), out + QPointF(3.5, 0));
    p.drawLine(out - QPointF(0, 3.5), out + QPointF(0, 3.5));
  }
}

void CanvasPainter::drawScene(QPainter& p, const PlotScene& scene, QPointF at, bool selected, double hover,
                              const Theme& theme) {
  const QColor& accent = theme.accent;
  const QRectF box(at, QSizeF(canvas::sceneWidth, canvas::sceneHeight));
  if (selected) {
    p.setPen(QPen(accent, 1.5));
    p.setBrush(withAlpha(accent, 0.18));
    p.drawRoundedRect(box, kRadius, kRadius);
  } else if (hover > 0) {  // resting cards were filled together
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(0.12 + 0.16 * hover)), 1));
    p.setBrush(frosted(theme.midnight, 0.05 + 0.04 * hover));
    p.drawRoundedRect(box, kRadius, kRadius);
  }

  if (!m_detailed) return;
  const double headerY = at.y() + kScenePad;
  p.setPen(Qt::NoPen);
  p.setBrush(statusColor(theme, scene.status));
  p.drawEllipse(QPointF(at.x() + kScenePad + 3, headerY + 9), 3, 3);
  const QFont small = pixelFont(11, true);
  p.setFont(small);
  p.setPen(QColor::fromRgbF(1, 1, 1, 0.7f));
  const QString label = QStringLiteral("SCENE ") + QString::number(scene.sceneNumber);
  p.drawText(QRectF(at.x() + kScenePad + 12, headerY, 90, 18), Qt::AlignLeft | Qt::AlignVCenter, label);
  const double afterLabel = kScenePad + 12 + QFontMetricsF(small).horizontalAdvance(label) + 8;
  const double buttonsLeft = sceneButtonRect(SceneNodeButton::edit).left() - 6;
  if (scene.beatTag) {
    drawChip(p, QPointF(at.x() + afterLabel, headerY), scene.beatTag->toUpper(), accent, buttonsLeft - afterLabel,
             pixelFont(9, true));
  }
  drawIcon(p, sceneButtonRect(SceneNodeButton::edit).translated(at),
           icon(QStringLiteral("edit_note"), QColor::fromRgbF(1, 1, 1, 0.55f)));
  drawIcon(p, sceneButtonRect(SceneNodeButton::remove).translated(at), icon(QStringLiteral("delete"), kPainterDanger));

  const QFont titleFont = pixelFont(14, true);
  p.setFont(titleFont);
  p.setPen(Qt::white);
  const double textWidth = canvas::sceneWidth - 2 * kScenePad;
  const double lineHeight = QFontMetricsF(titleFont).lineSpacing();
  double y = at.y() + 38;
  for (const QString& line : titleLines(scene.title, titleFont, textWidth)) {
    p.drawText(QRectF(at.x() + kScenePad, y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += lineHeight;
  }
  p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
  p.drawLine(QPointF(at.x() + kScenePad, at.y() + 104), QPointF(box.right() - kScenePad, at.y() + 104));
  const QFont bottom = pixelFont(10, true);
  p.setFont(bottom);
  p.setPen(QColor::fromRgbF(1, 1, 1, 0.6f));
  const QRectF bottomRow(at.x() + kScenePad, at.y() + 110, textWidth, 20);
  const QString target = canvasWordTargetText(scene.targetWordCount);
  p.drawText(bottomRow, Qt::AlignLeft | Qt::AlignVCenter, target);
  if (scene.povCharacter) {
    const QFontMetricsF fm(bottom);
    const double room = textWidth - fm.horizontalAdvance(target) - 12 - 16;
    const QString name = fm.elidedText(*scene.povCharacter, Qt::ElideRight, std::max(0.0, room));
    const double nameWidth = fm.horizontalAdvance(name);
    p.drawText(QRectF(bottomRow.right() - nameWidth, bottomRow.top(), nameWidth, 20), Qt::AlignRight | Qt::AlignVCenter,
               name);
    drawIcon(p, QRectF(bottomRow.right() - nameWidth - 16, bottomRow.top() + 3, 14, 14),
             icon(QStringLiteral("person"), QColor::fromRgbF(1, 1, 1, 0.6f)));
  }
}

}  // namespace qv::plotting

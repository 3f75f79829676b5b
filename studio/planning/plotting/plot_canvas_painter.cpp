#include "studio/planning/plotting/plot_canvas_painter.h"

#include "studio/planning/plotting/plot_canvas_state.h"
#include "studio/planning/plotting/plot_structure.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_colors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qv::plotting {

namespace {

const QColor kDanger(0xFF8A4A4A);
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

QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
  return c;
}

// A three-segment right-angled path: across to the middle x, down or up to B's height, across to B.
QPainterPath orthogonal(QPointF a, QPointF b) {
  const double midX = (a.x() + b.x()) / 2;
  QPainterPath path(a);
  path.lineTo(midX, a.y());
  path.lineTo(midX, b.y());
  path.lineTo(b);
  return path;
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
                          const CanvasHover& hover, QSizeF size, const QColor& accent) {
  p.fillRect(QRectF(QPointF(0, 0), size), QuorvantaColors::midnight);
  const CanvasTransform& t = state.transform();
  p.save();
  p.translate(t.translation);
  p.scale(t.scale, t.scale);
  const QRectF visible(t.toCanvas(QPointF(0, 0)), t.toCanvas(QPointF(size.width(), size.height())));
  p.setRenderHint(QPainter::Antialiasing, false);
  drawGrid(p, visible);
  p.setRenderHint(QPainter::Antialiasing, true);
  drawEdges(p, state, accent);

  const auto& chapters = state.chapters();
  const QRectF cull = visible.adjusted(-canvas::chapterWidth, -canvas::chapterHeight, 0, 0);
  auto fade = [&](const QString& id) {
    if (id == hover.nodeId) return hover.node;
    if (id == hover.fadingNodeId) return hover.fadingNode;
    return 0.0;
  };
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    const QString id = chapters[i].id.toString();
    const QPointF at = state.position(id).value_or(QPointF(0, 0));
    if (!cull.contains(at)) continue;
    drawChapter(p, chapters[i], at, i == 0, canvasBookLabel(chapters[i], books), fade(id),
                hover.portChapterId == id ? hover.port : 0.0, accent);
  }
  const std::optional<PlotScene>& open = state.overlayScene();
  for (const PlotChapter& chapter : chapters) {
    for (const PlotScene& scene : canvasScenesInOrder(chapter)) {
      const QString id = scene.id.toString();
      const QPointF at = state.position(id).value_or(QPointF(0, 0));
      if (!cull.contains(at)) continue;
      drawScene(p, scene, at, open && open->id == scene.id, fade(id), accent);
    }
  }
  p.restore();
}

void CanvasPainter::drawGrid(QPainter& p, const QRectF& visible) {
  const QRectF area = visible.intersected(QRectF(0, 0, canvas::surfaceWidth, canvas::surfaceHeight));
  if (area.isEmpty()) return;
  QVector<QLineF> lines;
  const double step = canvas::gridStep;
  for (double x = std::ceil(area.left() / step) * step; x <= area.right(); x += step)
    lines.append(QLineF(x, area.top(), x, area.bottom()));
  for (double y = std::ceil(area.top() / step) * step; y <= area.bottom(); y += step)
    lines.append(QLineF(area.left(), y, area.right(), y));
  p.setPen(QPen(QuorvantaColors::surface2, 1));
  p.drawLines(lines);
}

void CanvasPainter::drawEdges(QPainter& p, const CanvasViewState& state, const QColor& accent) {
  const auto& chapters = state.chapters();
  QPen chain(withAlpha(accent, 0.75), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
  QPen scenePen(withAlpha(accent, 0.25), 1, Qt::SolidLine, Qt::SquareCap);
  p.setBrush(Qt::NoBrush);
  QPainterPath chainPath;
  for (std::size_t i = 0; i + 1 < chapters.size(); ++i) {
    const auto a = state.position(chapters[i].id.toString());
    const auto b = state.position(chapters[i + 1].id.toString());
    if (!a || !b) continue;
    chainPath.addPath(orthogonal(*a + QPointF(canvas::chapterWidth, canvas::chapterHeight / 2),
                                 *b + QPointF(0, canvas::chapterHeight / 2)));
  }
  QPainterPath scenePaths;
  for (const PlotChapter& chapter : chapters) {
    const auto c = state.position(chapter.id.toString());
    if (!c || !chapter.scenes) continue;
    for (const PlotScene& scene : *chapter.scenes) {
      const auto s = state.position(scene.id.toString());
      if (!s) continue;
      scenePaths.addPath(orthogonal(*c + QPointF(canvas::chapterWidth / 2, canvas::chapterHeight),
                                    *s + QPointF(canvas::sceneWidth / 2, 0)));
    }
  }
  p.setPen(scenePen);
  p.drawPath(scenePaths);
  p.setPen(chain);
  p.drawPath(chainPath);
}

void CanvasPainter::drawChapter(QPainter& p, const PlotChapter& chapter, QPointF at, bool isFirst,
                                const std::optional<QString>& bookLabel, double hover, double port,
                                const QColor& accent) {
  const QRectF box(at, QSizeF(canvas::chapterWidth, canvas::chapterHeight));
  p.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(0.14 + 0.16 * hover)), 1));
  p.setBrush(QColor::fromRgbF(1, 1, 1, float(0.06 + 0.04 * hover)));
  p.drawRoundedRect(box, kRadius, kRadius);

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
    drawIcon(p, chapterButtonRect(b).translated(at), icon(name, b == ChapterNodeButton::remove ? kDanger : dim));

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

  const double midY = at.y() + canvas::chapterHeight / 2;
  if (!isFirst) {
    p.setPen(QPen(accent, 1.5));
    p.setBrush(QuorvantaColors::midnight);
    p.drawEllipse(QPointF(at.x(), midY), portRadius, portRadius);
  }
  const QPointF out(box.right(), midY);
  p.setPen(QPen(accent, 1.5));
  p.setBrush(port > 0 ? QColor::fromRgbF(1, 1, 1, float(port)) : QColor(QuorvantaColors::midnight));
  p.drawEllipse(out, portRadius, portRadius);
  if (port > 0) {
    p.setPen(QPen(withAlpha(accent, port), 1.5));
    p.drawLine(out - QPointF(3.5, 0), out + QPointF(3.5, 0));
    p.drawLine(out - QPointF(0, 3.5), out + QPointF(0, 3.5));
  }
}

void CanvasPainter::drawScene(QPainter& p, const PlotScene& scene, QPointF at, bool selected, double hover,
                              const QColor& accent) {
  const QRectF box(at, QSizeF(canvas::sceneWidth, canvas::sceneHeight));
  if (selected) {
    p.setPen(QPen(accent, 1.5));
    p.setBrush(withAlpha(accent, 0.18));
  } else {
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(0.12 + 0.16 * hover)), 1));
    p.setBrush(QColor::fromRgbF(1, 1, 1, float(0.05 + 0.04 * hover)));
  }
  p.drawRoundedRect(box, kRadius, kRadius);

  const double headerY = at.y() + kScenePad;
  p.setPen(Qt::NoPen);
  p.setBrush(statusColor(scene.status));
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
  drawIcon(p, sceneButtonRect(SceneNodeButton::remove).translated(at), icon(QStringLiteral("delete"), kDanger));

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

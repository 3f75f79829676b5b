#include "studio/comic_book/comic_studio_parts.h"

#include "client/protocol/definitions/comic_book_page.h"
#include "client/protocol/definitions/comic_element.h"
#include "client/protocol/definitions/comic_panel.h"
#include "platform/async/user_action.h"
#include "platform/json/json.h"
#include "studio/components/dialogs/quorvanta_dialog.h"
#include "studio/components/snack_bar_host.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/quorvanta_colors.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace comic_studio_parts {
namespace {

QRectF frameOf(const QString& geometry, const QRectF& box) {
  const Json g = parseJson(geometry.toUtf8());
  if (!g.is_object()) return {};
  const NormalizedRect r = NormalizedRect::fromJson(g);
  return {box.x() + r.x * box.width(), box.y() + r.y * box.height(), r.width * box.width(), r.height * box.height()};
}

// The selected spread's pages side by side in the book's proportions with their panels and elements
// as outlines; a click chooses the element, the panel or the page under it.
class OutlineCanvas : public QWidget {
 public:
  OutlineCanvas(ComicBookStudioState* state, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("comicOutlineCanvas"));
    setMinimumSize(320, 240);
    connect(state, &ComicBookStudioState::changed, this, qOverload<>(&QWidget::update));
  }

  struct Hit {
    QRectF rect;
    const ComicBookPage* page = nullptr;
    const ComicPanel* panel = nullptr;
    const ComicElement* element = nullptr;
  };

  // Pages first, then their panels, then the elements, so the last hit containing a point is on top.
  std::vector<Hit> hits() const {
    std::vector<Hit> out;
    const ComicBookSpread* spread = m_state->_spread();
    if (!spread || !spread->pages || spread->pages->empty()) return out;
    std::vector<const ComicBookPage*> pages;
    for (const ComicBookPage& p : *spread->pages) pages.push_back(&p);
    std::stable_sort(pages.begin(), pages.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
    const ComicBookDocument& d = m_state->document();
    const double aspect = d.trimHeightPt > 0 ? d.trimWidthPt / d.trimHeightPt : 0.65;
    const double margin = 24;
    const double h = std::max(10.0, std::min(height() - 2 * margin, (width() - 2 * margin) / (aspect * double(pages.size()))));
    const double w = h * aspect;
    double x = (width() - w * double(pages.size())) / 2;
    for (const ComicBookPage* page : pages) {
      const QRectF box(x, (height() - h) / 2, w, h);
      out.push_back({box, page, nullptr, nullptr});
      std::vector<const ComicPanel*> panels;
      if (page->panels)
        for (const ComicPanel& panel : *page->panels) panels.push_back(&panel);
      std::stable_sort(panels.begin(), panels.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
      for (const ComicPanel* panel : panels) out.push_back({frameOf(panel->geometryJson, box), page, panel, nullptr});
      if (page->elements)
        for (const ComicElement& element : *page->elements) {
          QRectF parent = box;
          if (element.panelId && page->panels)
            for (const ComicPanel& panel : *page->panels)
              if (panel.id == *element.panelId) parent = frameOf(panel.geometryJson, box);
          out.push_back({frameOf(element.geometryJson, parent), page, nullptr, &element});
        }
      x += w;
    }
    return out;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ComicBookDocument& d = m_state->document();
    for (const Hit& hit : hits()) {
      if (!hit.panel && !hit.element) {
        painter.fillRect(hit.rect, QColor(hit.page->backgroundColor));
        const bool selected = m_state->selectedPageId() == hit.page->id;
        painter.setPen(QPen(selected ? QuorvantaColors::interfaceBlue : QColor(0x8E, 0x90, 0x9C), selected ? 2 : 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(hit.rect);
        if (m_state->showGuides() && d.safeMarginPt > 0 && d.trimWidthPt > 0) {
          const double m = d.safeMarginPt / d.trimWidthPt * hit.rect.width();
          painter.setPen(QPen(QColor(0x5B, 0x8D, 0xEF), 1, Qt::DashLine));
          painter.drawRect(hit.rect.adjusted(m, m, -m, -m));
        }
      } else if (hit.panel) {
        const bool selected = m_state->selectedPanelId() == hit.panel->id;
        painter.setPen(QPen(selected ? QuorvantaColors::interfaceBlue : QuorvantaColors::inkBlack, selected ? 3 : 2));
        painter.drawRect(hit.rect);
      } else {
        const bool selected = m_state->selectedElementId() == hit.element->id;
        painter.setPen(QPen(selected ? QuorvantaColors::interfaceBlue : QColor(0x46, 0x48, 0x54), 1, Qt::DotLine));
        painter.drawRect(hit.rect);
        painter.drawText(hit.rect.adjusted(3, 2, -3, -2), Qt::AlignCenter | Qt::TextWordWrap, hit.element->type);
      }
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    const auto found = hits();
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      if (!it->rect.contains(event->position())) continue;
      const Uuid pageId = it->page->id;
      if (m_state->selectedPageId() != pageId) m_state->choosePage(pageId);
      if (it->element) {
        const ComicElement element = *it->element;
        m_state->chooseElement(element);
      } else if (it->panel) {
        m_state->choosePanel(it->panel->id);
      }
      return;
    }
  }

 private:
  ComicBookStudioState* m_state;
};

QWidget* partNote(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

// The Art panel until the illustration library lands: uploading works, and its failure shows here.
class ArtPanelPlaceholder : public QWidget {
 public:
  ArtPanelPlaceholder(ComicBookStudioState* state, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("comicArtPanel"));
    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("ILLUSTRATIONS"), this);
    heading->setStyleSheet(QStringLiteral("color: #9698B4; font-weight: 700; letter-spacing: 1px;"));
    column->addWidget(heading);
    m_upload = QuorvantaDialog::actionButton(QStringLiteral("Upload illustration"), [this] {
      startUserAction(m_state, QStringLiteral("uploading the illustration"), m_state->_uploadIllustration());
    });
    m_upload->setParent(this);
    column->addWidget(m_upload);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("comicArtError"));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("color: #B3261E;"));
    column->addWidget(m_error);
    column->addWidget(partNote(QStringLiteral("The illustration library is not available yet."), this), 1);
    connect(state, &ComicBookStudioState::changed, this, [this] { render(); });
    render();
  }

 private:
  void render() {
    m_upload->setEnabled(!m_state->uploading());
    const auto error = m_state->uploadError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
  }
  ComicBookStudioState* m_state;
  QPushButton* m_upload = nullptr;
  QLabel* m_error = nullptr;
};

QToolButton* notAvailableButton(const QString& icon, const QString& tooltip, const QString& what, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setIcon(materialIcon(icon, QuorvantaColors::inkBlack, 18));
  button->setFixedSize(34, 34);
  button->setAutoRaise(true);
  QObject::connect(button, &QToolButton::clicked, button,
                   [button, what] { SnackBarHost::showMessage(button, what + QStringLiteral(" is not available yet.")); });
  return button;
}

}  // namespace
}  // namespace comic_studio_parts

using namespace comic_studio_parts;

ComicStudioParts defaultComicStudioParts() {
  ComicStudioParts parts;
  parts.canvas = [](ComicBookStudioState* state, QWidget* parent) -> QWidget* { return new OutlineCanvas(state, parent); };
  parts.panelInspector = [](ComicBookStudioState*, QWidget* parent) {
    return partNote(QStringLiteral("The panel inspector is not available yet."), parent);
  };
  parts.elementInspector = [](ComicBookStudioState*, QWidget* parent) {
    return partNote(QStringLiteral("The element inspector is not available yet."), parent);
  };
  parts.letteringTools = [](ComicBookStudioState*, QWidget* parent) {
    return partNote(QStringLiteral("Lettering tools are not available yet."), parent);
  };
  parts.artPanel = [](ComicBookStudioState* state, QWidget* parent) -> QWidget* {
    return new ArtPanelPlaceholder(state, parent);
  };
  parts.publishingControls = [](state::SharedRef, ComicBookStudioState* state, QWidget* parent) {
    std::vector<QWidget*> controls{
        notAvailableButton(QStringLiteral("menu_book"), QStringLiteral("Publication settings"),
                           QStringLiteral("Publication settings"), parent),
        notAvailableButton(QStringLiteral("auto_stories"), QStringLiteral("Print cover"),
                           QStringLiteral("The print cover"), parent),
        notAvailableButton(QStringLiteral("visibility"), QStringLiteral("Preview comic book"),
                           QStringLiteral("Previewing comic books"), parent),
        notAvailableButton(QStringLiteral("ios_share"), QStringLiteral("Export comic book"),
                           QStringLiteral("Exporting comic books"), parent)};
    QWidget* preview = controls[2];
    QWidget* exporter = controls[3];
    auto follow = [state, preview, exporter] {
      preview->setEnabled(!state->exporting());
      exporter->setEnabled(!state->exporting());
    };
    QObject::connect(state, &ComicBookStudioState::changed, preview, follow);
    follow();
    return controls;
  };
  return parts;
}

const state::Provider<std::shared_ptr<const ComicStudioParts>> comicStudioPartsProvider(
    [](state::Ref&) { return std::make_shared<const ComicStudioParts>(defaultComicStudioParts()); },
    {.name = QStringLiteral("comicStudioPartsProvider")});

}  // namespace qv

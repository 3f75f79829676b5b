#pragma once

// A research board's canvas state over a view the test controls: the content, a viewport whose size
// and transform the test sets, and counts of the changes and redraws the state asked for.

#include "studio/planning/research_board/research_board_canvas_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qv::test {

inline constexpr QRgb kBoardPrimary = 0xFF3366CCu;

struct FakeViewport : BoardViewport {
  std::optional<QSizeF> size;
  QTransform transform;
  int redraws = 0;
  std::optional<QSizeF> laidOutSize() const override { return size; }
  QTransform viewTransform() const override { return transform; }
  void setViewTransform(const QTransform& t) override { transform = t; }
  void stateChanged() override { ++redraws; }
};

struct Board {
  ResearchBoardContent content;
  FakeViewport viewport;
  std::unique_ptr<ResearchBoardCanvasState> state =
      std::make_unique<ResearchBoardCanvasState>(content, viewport, std::vector<QRgb>{kBoardPrimary, 0xFF6F8A7Au});
  int changes = 0;

  // `viewportSize` is the view's laid-out size; none until the view is laid out.
  explicit Board(std::optional<QSizeF> viewportSize = std::nullopt) {
    viewport.size = viewportSize;
    state->onChanged = [this](const ResearchBoardContent& c) {
      EXPECT_EQ(&c, &content);
      ++changes;
    };
  }

  CanvasElement& add(ElementType type, const char* id, QPointF at, QSizeF size = QSizeF(250, 100),
                     const char* text = "", const char* group = nullptr) {
    content.elements.push_back(CanvasElement(QString::fromLatin1(id), type, at, size, QString::fromUtf8(text),
                                             group ? std::optional<QString>(QString::fromLatin1(group))
                                                   : std::nullopt));
    return content.elements.back();
  }
  CanvasElement& at(const char* id) { return *content.find(QString::fromLatin1(id)); }
  const CanvasElement& last() const { return content.elements.back(); }
  QString toolbar() const { return state->toolbarElement() ? state->toolbarElement()->id : QString(); }
};

}  // namespace qv::test

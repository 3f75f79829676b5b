#pragma once

// The requests through which the workspace's shortcuts drive the writing-tools rail beside a scene
// or chapter tab. Each change is a new request: counters only grow, and a tool request carries a
// fresh nonce, so asking for the same tool twice is two requests (the rail closes a panel that is
// already open).

#include <QObject>

#include <optional>

namespace qv {

// The rail's tools in the rail's order.
enum class WritingTool {
  goals,
  questTracker,
  tags,
  world,
  timeline,
  comments,
  trackChanges,
  search,
  spellcheck,
  revisions,
  settings,
  aiAssist,
  aiChat,
  readAloud,
  blogExport,
  style
};

struct WritingToolRequest {
  int nonce = 0;
  WritingTool tool = WritingTool::goals;
  bool operator==(const WritingToolRequest&) const = default;
};

class WritingToolRequests : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  int openTrackChangesRequest() const { return m_trackChanges; }
  int openCommentsRequest() const { return m_comments; }
  int openSearchRequest() const { return m_search; }
  std::optional<WritingToolRequest> openToolRequest() const { return m_tool; }
  int toggleToolbarRequest() const { return m_toggle; }

  void requestTrackChanges() { emit openTrackChangesRequested(++m_trackChanges); }
  void requestComments() { emit openCommentsRequested(++m_comments); }
  void requestSearch() { emit openSearchRequested(++m_search); }
  void requestTool(WritingTool tool) {
    m_tool = WritingToolRequest{++m_nonce, tool};
    emit openToolRequested(*m_tool);
  }
  void requestToolbarToggle() { emit toggleToolbarRequested(++m_toggle); }

 signals:
  void openTrackChangesRequested(int count);
  void openCommentsRequested(int count);
  void openSearchRequested(int count);
  void openToolRequested(qv::WritingToolRequest request);
  void toggleToolbarRequested(int count);

 private:
  int m_trackChanges = 0;
  int m_comments = 0;
  int m_search = 0;
  std::optional<WritingToolRequest> m_tool;
  int m_nonce = 0;
  int m_toggle = 0;
};

}  // namespace qv

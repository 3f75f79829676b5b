#pragma once

// Story Assist as a studio starts it: the source dialog, a generation with the studio's page size,
// then the review, whose accepted pages go to the studio's own insertion.

#include "platform/state/shared_ref.h"
#include "studio/story_assist/story_assist_dialogs.h"

#include <QPointer>

namespace qv {

struct StoryAssistRequest {
  QString bookKind;  // "comic" or "picture-book"
  PageSizeMetrics pageSize;
  QString title;
  QString readingDirection = QStringLiteral("leftToRight");
};

// The page size a studio hands in: a safe margin of 0 or less goes as 36 pt.
PageSizeMetrics storyAssistPageSize(double trimWidthPt, double trimHeightPt, double safeMarginPt);

// Nothing happens for blank text or a studio closed meanwhile. A failed generation is thrown for the
// studio to show ("Story assist failed: …").
QCoro::Task<void> runStoryAssist(state::SharedRef ref, QPointer<QWidget> anchor, StoryAssistRequest request,
                                 StoryAssistAcceptAction onAccept);

}  // namespace qv

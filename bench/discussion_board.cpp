// The discussion board with a post that has no bound: BM_FiveMegabyteDiscussionPost opens, from its
// entry in the feed, a post whose body is 5 MB of prose (/1: and whose title is 5 MB as well), and
// times the tap to the reading panel laid out and painted once. The local server keeps posts far
// shorter, but a studio must survive whatever a server sends; the feed, the votes and the comments
// come from their own providers, loaded at once.

#include "client/protocol/definitions/author_profile.h"
#include "platform/async/fake_clock.h"
#include "platform/state/clock_provider.h"
#include "platform/state/container.h"
#include "studio/providers/discussion_provider.h"
#include "studio/social/discussions_tab.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QMouseEvent>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_targets.h"
#include "widgets_main.h"

namespace {

using namespace qv;

// Paragraphs of about a hundred words, as an author pasting a whole manuscript would write them.
QString fiveMegabytesOfProse() {
  static const char* const words[] = {"the", "tide", "went", "out", "and", "left", "lanterns", "on", "wet", "sand"};
  QString out;
  out.reserve(5 * 1024 * 1024 + 1024);
  for (int w = 0; out.size() < 5 * 1024 * 1024; ++w) {
    out += QLatin1String(words[(w * 7) % 10]);
    out += (w % 100 == 99) ? QStringLiteral("\n\n") : QStringLiteral(" ");
  }
  return out;
}

constexpr int kPosts = 12;

Uuid postId(int n) { return Uuid::parse(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

std::vector<DiscussionPost> boardPosts(bool hugeTitle) {
  std::vector<DiscussionPost> posts;
  for (int i = 0; i < kPosts; ++i) {
    DiscussionPost post;
    post.id = postId(i);
    post.title = QStringLiteral("Notes from the harbour %1").arg(i + 1);
    post.body = QStringLiteral("A short post about drafts and tides.");
    post.status = DiscussionStatus::approved;
    post.tags = {QStringLiteral("drafts"), QStringLiteral("craft")};
    post.upvotes = i;
    post.commentCount = 0;
    AuthorProfile author;
    author.penName = QStringLiteral("Wren Alder");
    post.author = author;
    posts.push_back(std::move(post));
  }
  posts.front().body = fiveMegabytesOfProse();
  posts.front().title = hugeTitle ? posts.front().body : QStringLiteral("My whole manuscript, pasted");
  return posts;
}

class BoardFeed : public DiscussionFeedNotifier {
 public:
  explicit BoardFeed(bool hugeTitle) : m_hugeTitle(hugeTitle) {}
  QCoro::Task<std::vector<DiscussionPost>> build(state::SharedRef) override { co_return boardPosts(m_hugeTitle); }

 private:
  bool m_hugeTitle;
};

class NoVotes : public MyVotesNotifier {
 public:
  QCoro::Task<std::vector<DiscussionVote>> build(state::SharedRef) override { co_return std::vector<DiscussionVote>{}; }
};

QCoro::Task<std::vector<DiscussionComment>> noComments() { co_return std::vector<DiscussionComment>{}; }

void BM_FiveMegabyteDiscussionPost(benchmark::State& state) {
  FakeClock clock;
  std::vector<state::Override> overrides{
      clockProvider.overrideWithValue(&clock),
      discussionFeedProvider.overrideWith([hugeTitle = state.range(0) == 1] { return std::make_unique<BoardFeed>(hugeTitle); }),
      myVotesProvider.overrideWith([] { return std::make_unique<NoVotes>(); }),
  };
  for (int i = 0; i < kPosts; ++i)
    overrides.push_back(postCommentsProvider(postId(i)).overrideWith([](state::Ref&) { return noComments(); }));
  state::Container container(std::move(overrides));
  QWidget window;
  window.resize(1280, 800);
  for (auto _ : state) {
    auto* page = new DiscussionsTab(container.ref(), {}, &window);
    page->resize(window.size());
    window.show();
    while (page->postTiles().size() < std::size_t(kPosts)) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QWidget* tile = page->postTiles().front();

    QElapsedTimer timer;
    timer.start();
    const QPointF at(tile->width() / 2.0, tile->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, tile->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, tile->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &release);
    while (!page->readingPanel()) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    page->layout()->activate();
    page->repaint();
    state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);

    delete page;
    QCoreApplication::processEvents();
  }
  qvbench::targetMs(state, 300);
}

}  // namespace

BENCHMARK(BM_FiveMegabyteDiscussionPost)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return qvbench::runWithWidgets(argc, argv); }

/*
 * Turns a request path into a finished HTML page for one public blog. The path is cut down to a
 * slug, the slug finds the blog, the blog's id finds its posts and its author's id finds the pen
 * name to show. The page is then joined together as one string with its styles inside. Plain text
 * from records passes through escaped() on its way in, while post bodies come from bodyHtml() as
 * HTML. The store is only read, and nothing is kept between calls.
 */
#include "server/local/public_pages.h"

#include "server/local/record_io.h"
#include "server/local/store.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/blog.h"
#include "client/protocol/definitions/blog_post.h"
#include "client/protocol/definitions/blog_post_status.h"
#include "export/delta_convert.h"
#include "export/xml_text.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace qv::server {

namespace {

// Goes into the page's style element unescaped and is read as Latin-1, so keep it to plain ASCII
// without a closing style tag.
constexpr const char* kStyle =
    "body{margin:0;background:#fbfaf7;color:#222;font:18px/1.6 Georgia,'Times New Roman',serif}"
    "main,header{max-width:42rem;margin:0 auto;padding:0 1.25rem}"
    "header{padding-top:3rem;padding-bottom:1rem;border-bottom:1px solid #ddd}"
    "h1{font-size:2.2rem;margin:0 0 .25rem}h2{font-size:1.5rem;margin:0 0 .25rem}"
    ".by,.when{color:#666;font-size:.95rem;margin:0}"
    "article{padding:2rem 0;border-bottom:1px solid #eee}"
    "blockquote{margin:0 0 0 1rem;padding-left:1rem;border-left:3px solid #ccc;color:#444}"
    "a{color:#1f5fa8}";

// A slug as the server makes them: lower-case letters, digits and hyphens.
bool isSlug(const QByteArray& text) {
  // "/blog/" on its own leaves an empty slug and ends here; a slug of exactly 200 characters still
  // passes.
  if (text.isEmpty() || text.size() > 200) return false;
  // A slash or a percent sign fails too, so "/blog/a/b" is refused before the store is asked.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// The page is built by joining strings, so a title, name or description added without this could
// be read as markup.
QString escaped(const QString& text) { return escapeXmlText(text, XmlApostrophe::escaped); }

// A post's body: the stored rich text, or the plain text of an older post, as HTML.
QString bodyHtml(const QString& body) {
  QString html;
  try {
    html = DeltaConvert::toHtml(body);
  } catch (const std::exception&) {
    // A body that cannot be converted counts as one that gave nothing, so one bad post does not
    // take the whole page down.
    html.clear();
  }
  if (!html.isEmpty() || body.trimmed().isEmpty()) return html;
  // Text starting with "[" is taken for rich text that gave no HTML; the post then shows no body
  // rather than its raw JSON.
  const bool delta = body.trimmed().startsWith(u'[');
  if (delta) return {};
  QString out;
  // "One\n\nTwo" becomes two paragraphs, as empty parts are skipped. Escaping comes before the
  // tags are put round the text, or the tags would be escaped as well.
  for (const QString& paragraph : body.split(u'\n', Qt::SkipEmptyParts)) out += QStringLiteral("<p>") + escaped(paragraph) + QStringLiteral("</p>");
  return out;
}

// Gives a date such as "5 March 2026", with English month names whatever the computer's locale.
// Without a date the text is empty and the caller leaves the line out.
QString dateText(const std::optional<Timestamp>& when) {
  if (!when) return {};
  return QLocale(QLocale::English).toString(when->toDateTime().date(), QStringLiteral("d MMMM yyyy"));
}

HttpReply notFound() {
  return {404, QByteArrayLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Not found</title></head>"
                                          "<body><p>There is no public blog at this address.</p></body></html>"),
          "text/html; charset=utf-8"};
}

}  // namespace

std::optional<HttpReply> publicPage(const Store& store, const QByteArray& path) {
  static const QByteArray prefix = QByteArrayLiteral("/blog/");
  // "/blog" without the final slash does not match and is left to other routes. Past this point
  // the address is ours, and a page that cannot be found is a 404, not nothing.
  if (!path.startsWith(prefix)) return std::nullopt;
  QByteArray slug = path.mid(prefix.size());
  // Just one slash is dropped: "/blog/my-book/" finds "my-book", but "/blog/my-book//" still ends
  // in a slash and fails isSlug().
  if (slug.endsWith('/')) slug.chop(1);
  if (!isSlug(slug)) return notFound();

  std::optional<Blog> blog;
  for (const StoredRecord& row : store.withField(QStringLiteral("Blog"), QStringLiteral("slug"), QString::fromLatin1(slug))) {
    Blog found = decode<Blog>(row);
    // The decoded record must carry the slug itself, so the match does not rest on the store's
    // look-up alone. Should several public blogs share it, the last one read is shown.
    if (found.isPublic && found.slug == QString::fromLatin1(slug)) blog = std::move(found);
  }
  if (!blog) return notFound();

  std::vector<BlogPost> posts;
  for (const StoredRecord& row : store.children(QStringLiteral("BlogPost"), blog->id.toString())) {
    BlogPost post = decode<BlogPost>(row);
    if (post.status == BlogPostStatus::published) posts.push_back(std::move(post));
  }
  // A published post without a date is compared as a default Timestamp. The sort is stable, so
  // posts of equal time keep the order the store gave them.
  std::stable_sort(posts.begin(), posts.end(), [](const BlogPost& a, const BlogPost& b) {
    return a.publishedAt.value_or(Timestamp()).millis() > b.publishedAt.value_or(Timestamp()).millis();
  });

  // Stays empty when the profile or its pen name is missing, and the page then has no "by" line.
  QString author;
  if (const auto row = store.record(QStringLiteral("AuthorProfile"), blog->authorId.toString())) {
    author = decode<AuthorProfile>(*row).penName.value_or(QString());
  }

  QString page = QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                                "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
  page += QStringLiteral("<title>") + escaped(blog->title) + QStringLiteral("</title><style>") + QLatin1String(kStyle) +
          QStringLiteral("</style></head><body><header><h1>") + escaped(blog->title) + QStringLiteral("</h1>");
  if (!author.isEmpty()) page += QStringLiteral("<p class=\"by\">by ") + escaped(author) + QStringLiteral("</p>");
  if (blog->description && !blog->description->trimmed().isEmpty())
    page += QStringLiteral("<p>") + escaped(*blog->description) + QStringLiteral("</p>");
  page += QStringLiteral("</header><main>");
  if (posts.empty()) page += QStringLiteral("<p>Nothing has been published here yet.</p>");
  for (const BlogPost& post : posts) {
    page += QStringLiteral("<article><h2>") + escaped(post.title) + QStringLiteral("</h2>");
    if (const QString when = dateText(post.publishedAt); !when.isEmpty())
      page += QStringLiteral("<p class=\"when\">") + escaped(when) + QStringLiteral("</p>");
    // The body is HTML already; escaping it here would show its tags to the reader as text.
    page += bodyHtml(post.body) + QStringLiteral("</article>");
  }
  page += QStringLiteral("</main></body></html>");
  return HttpReply{200, page.toUtf8(), "text/html; charset=utf-8"};
}

}  // namespace qv::server

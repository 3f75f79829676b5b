// The visual-book calls the server double hands to the local server behind it (VisualBookServer) come
// back as the listening server answers them, in the shape the local server gives for the same calls over
// the same records: the same keys, the same value types, the same class names. Both are seeded through
// their own calls and then walked through the same reads and saves.

#include "tests/server/server_fixture.h"
#include "tests/support/picture_host.h"
#include "tests/support/server_double/fake_server.h"
#include "tests/support/server_double/visual_book_server.h"

#include "client/protocol/call_arguments.h"
#include "client/protocol/definitions/author_profile.h"
#include "client/protocol/definitions/character_sheet.h"
#include "client/protocol/definitions/comic_book_document.h"
#include "client/protocol/definitions/comic_book_spread.h"
#include "client/protocol/definitions/picture_book_document.h"
#include "client/protocol/definitions/picture_book_spread.h"
#include "client/protocol/definitions/style_bible.h"
#include "client/protocol/definitions/visual_trait.h"
#include "client/protocol/record_codec.h"
#include "platform/json/json.h"

#include <functional>
#include <map>
#include <string>

namespace qvtest {
namespace {

using qv::Json;

// The shape of an answer: the type of each value, the keys of each object, a list by its first item,
// and the class names ("className", "__className__") by their text, keys in sorted order. A key set to
// null is as good as absent: both say the optional value is unset.
nlohmann::json shape(const Json& value) {
  // Walks the object's members and calls itself on their values, so nesting of any depth is kept.
  // For example {"id":"a","note":null} becomes {"id":"string"}.
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it->is_null()) continue;
      const bool className = it.key() == "className" || it.key() == "__className__";
      // A class name that is not a string is treated like an ordinary value and reduced to its
      // type.
      out[it.key()] = className && it->is_string() ? nlohmann::json(it->get<std::string>()) : shape(*it);
    }
    return out;
  }
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    // Later items are not looked at: [1,"a"] gives ["number"]. An empty list stays empty, which
    // agree() treats as a match for any list.
    if (!value.empty()) out.push_back(shape(value.front()));
    return out;
  }
  if (value.is_string()) return "string";
  if (value.is_boolean()) return "boolean";
  // Whole and fractional numbers count as the same type, so 3 and 3.5 have one shape.
  if (value.is_number()) return "number";
  // A null member never gets this far, as the object branch drops it. What does arrive is an
  // answer that is null itself, or a list whose first item is null.
  return nullptr;
}

// Whether two shapes agree; an empty list shows no item, so it agrees with any list.
bool agree(const nlohmann::json& a, const nlohmann::json& b) {
  // After shape() a list has at most one item, so comparing the fronts compares the lists.
  if (a.is_array() && b.is_array()) return a.empty() || b.empty() || agree(a.front(), b.front());
  if (a.is_object() && b.is_object()) {
    // With equal sizes, finding each key of the one in the other proves that the key sets are the
    // same, so the second object needs no walk of its own.
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!b.contains(it.key()) || !agree(*it, b.at(it.key()))) return false;
    return true;
  }
  // Reached by type names, class names and nulls, and by a mixed pair such as an object against a
  // list, which is unequal.
  return a == b;
}

// The two answers' shapes, printed when they disagree.
::testing::AssertionResult sameShape(const Json& stand, const Json& real) {
  // Both answers are reduced first, so ids and times that differ between the two sides do not
  // count as a difference.
  const nlohmann::json s = shape(stand), r = shape(real);
  if (agree(s, r)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the double answers\n" << s.dump(2) << "\nthe server answers\n" << r.dump(2);
}

// Chosen by the test rather than by a server, so both sides hold their books under the same ids
// and later steps can name them without looking into an earlier answer.
const qv::Uuid kComicId = qv::Uuid::parse(QStringLiteral("7a5c0000-0000-4000-8000-000000000004"));
const qv::Uuid kPictureBookId = qv::Uuid::parse(QStringLiteral("7a5c0000-0000-4000-8000-000000000005"));
const qv::Timestamp kMade = qv::Timestamp::fromMillis(1'760'000'000'000);

// What one side answered so far, for the arguments of later calls: the records its creates and reads
// gave back, by the name of the step that made them.
using Answers = std::map<std::string, Json>;

// One call of the walk. The name labels failures and is the key under which the answer is filed;
// endpoint and method pick the route. The arguments are a function because they may need ids or
// records that do not exist until earlier steps have been answered.
struct Step {
  const char* name;
  const char* endpoint;
  const char* method;
  std::function<Json(const Answers&, const qv::Project&, const qv::AuthorProfile&)> args;
};

Json projectArgs(const qv::Project& project) { return Json{{"projectId", project.id.toString().toStdString()}}; }

// The order is part of the test. A step may use the answers of steps above it: a layout save needs
// the book read before it, and the alt text needs the upload. The asset is deleted last, after the
// project's assets were listed, so that the list has an item whose shape can be compared. The
// table is built on the first call and shared afterwards.
const std::vector<Step>& steps() {
  static const std::vector<Step> all = {
      {"createComic", "comicBook", "createDocument",
       [](const Answers&, const qv::Project& project, const qv::AuthorProfile&) {
         qv::ComicBookDocument d;
         d.id = kComicId;
         d.projectId = project.id;
         d.title = QStringLiteral("The Lamplighters of Orrin Bay");
         d.trimWidthPt = 477;
         d.trimHeightPt = 738;
         d.createdAt = kMade;
         return Json{{"document", qv::toJson(d)}};
       }},
      {"comicsOfProject", "comicBook", "getDocumentsForProject",
       [](const Answers&, const qv::Project& project, const qv::AuthorProfile&) { return projectArgs(project); }},
      {"comic", "comicBook", "getDocument",
       [](const Answers&, const qv::Project&, const qv::AuthorProfile&) {
         return Json{{"documentId", kComicId.toString().toStdString()}};
       }},
      {"saveComicLayout", "comicBook", "saveDocumentLayout",
       [](const Answers& a, const qv::Project&, const qv::AuthorProfile&) {
         // The spread belongs to the comic created above and is sent along with that comic as this
         // same side returned it. Looking it up with at() throws if the "comic" step has not been
         // answered, so a wrong order fails at once.
         qv::ComicBookSpread spread;
         spread.documentId = kComicId;
         spread.sortOrder = 0;
         spread.createdAt = kMade;
         // Sets the optional list to an empty one, which is not the same as leaving it unset.
         spread.pages = std::vector<qv::ComicBookPage>{};
         return Json{{"document", a.at("comic")}, {"spreads", Json::array({qv::toJson(spread)})}};
       }},
      {"comicSpreads", "comicBook", "getSpreads",
       [](const Answers&, const qv::Project&, const qv::AuthorProfile&) {
         return Json{{"documentId", kComicId.toString().toStdString()}};
       }},
      {"createPictureBook", "pictureBook", "createDocument",
       [](const Answers&, const qv::Project& project, const qv::AuthorProfile&) {
         qv::PictureBookDocument d;
         d.id = kPictureBookId;
         d.projectId = project.id;
         d.title = QStringLiteral("Pip and the Paper Boat");
         d.trimWidthPt = 612;
         d.trimHeightPt = 612;
         d.createdAt = kMade;
         return Json{{"document", qv::toJson(d)}};
       }},
      {"pictureBooksOfProject", "pictureBook", "getDocumentsForProject",
       [](const Answers&, const qv::Project& project, const qv::AuthorProfile&) { return projectArgs(project); }},
      {"pictureBook", "pictureBook", "getDocument",
       [](const Answers&, const qv::Project&, const qv::AuthorProfile&) {
         return Json{{"documentId", kPictureBookId.toString().toStdString()}};
       }},
      {"savePictureBookLayout", "pictureBook", "saveDocumentLayout",
       [](const Answers& a, const qv::Project&, const qv::AuthorProfile&) {
         qv::PictureBookSpread spread;
         spread.documentId = kPictureBookId;
         spread.sortOrder = 0;
         spread.createdAt = kMade;
         // Sends back the side's own record of the picture book, not the one built in the create
         // step, so the save works on what that server stored.
         return Json{{"document", a.at("pictureBook")}, {"spreads", Json::array({qv::toJson(spread)})}};
       }},
      {"pictureBookSpreads", "pictureBook", "getSpreads",
       [](const Answers&, const qv::Project&, const qv::AuthorProfile&) {
         return Json{{"documentId", kPictureBookId.toString().toStdString()}};
       }},
      {"upload", "fileUpload", "uploadPictureBookIllustration",
       [](const Answers&, const qv::Project& project, const qv::AuthorProfile&) {
         Json bytes = Json::array();
         // The bytes travel as numbers from 0 to 255. A plain char may be signed, and a PNG's
         // first byte, 0x89, would then be sent as -119 instead of 137.
         for (const char b : pngBytes(Qt::darkCyan)) bytes.push_back(int(static_cast<unsigned char>(b)));
         return Json{{"fileBytes", bytes}, {"fileName", "gull.png"}, {"projectId", project.id.toString().toStdString()}};
       }},
      {"altText", "pictureBook", "updateAssetAltText",
       [](const Answers& a, const qv::Project&, const qv::AuthorProfile&) {
         // The asset's id is made by the upload, so it has to come from the answer of the side
         // being called.
         return Json{{"assetId", a.at("upload").at("id")}, {"altText", "A gull on a mooring post"}};
       }},
      {"assetsOfProject", "pictureBook", "getAssetsForProject",
       [](const Answers&, const qv::Project& project, const qv::AuthorProfile&) { return projectArgs(project); }},
      {"saveSheet", "illustration", "saveCharacterSheet",
       [](const Answers&, const qv::Project& project, const qv::AuthorProfile&) {
         qv::CharacterSheet sheet;
         sheet.projectId = project.id;
         sheet.name = QStringLiteral("Pip");
         sheet.createdAt = kMade;
         qv::VisualTrait trait;
         // Ties the trait to the sheet that is sent beside it in the same call.
         trait.characterSheetId = sheet.id;
         trait.kind = QStringLiteral("appearance");
         trait.key = QStringLiteral("coat");
         trait.value = QStringLiteral("yellow oilskin");
         trait.createdAt = kMade;
         return Json{{"projectId", project.id.toString().toStdString()},
                     {"sheet", qv::toJson(sheet)},
                     {"traits", Json::array({qv::toJson(trait)})}};
       }},
      {"sheets", "illustration", "listCharacterSheets",
       [](const Answers&, const qv::Project& project, const qv::AuthorProfile&) { return projectArgs(project); }},
      {"saveBible", "illustration", "saveStyleBible",
       [](const Answers&, const qv::Project& project, const qv::AuthorProfile&) {
         qv::StyleBible bible;
         bible.projectId = project.id;
         bible.name = QStringLiteral("Chalk and Rain");
         bible.artStyle = QStringLiteral("soft pastel");
         bible.createdAt = kMade;
         return Json{{"projectId", project.id.toString().toStdString()}, {"bible", qv::toJson(bible)}};
       }},
      {"bibles", "illustration", "listStyleBibles",
       [](const Answers&, const qv::Project& project, const qv::AuthorProfile&) { return projectArgs(project); }},
      {"deleteAsset", "pictureBook", "deleteAsset",
       [](const Answers& a, const qv::Project&, const qv::AuthorProfile&) { return Json{{"assetId", a.at("upload").at("id")}}; }},
  };
  return all;
}

// Turns the members of a JSON object into named call arguments, passing nested values on as JSON.
// The steps can thus write their arguments once for both clients.
qv::CallArguments argumentsOf(const Json& args) {
  qv::CallArguments out;
  for (auto it = args.begin(); it != args.end(); ++it) out.addJson(it.key().c_str(), *it);
  return out;
}

// Holds the two sides: the local server of the base class, reached through author, and the double
// with a client of its own. The members are initialised in the order they stand in, which matters:
// the project needs the author, visual refers to stand, and standClient takes the double's address
// and a pointer to the clock.
class ServerDoubleAnswers : public LocalServerTest {
 protected:
  std::unique_ptr<StudioSession> author = signUp(QStringLiteral("isolde.marren@example.test"));
  qv::Project project = projectWithBook(*author);
  FakeServer stand;
  VisualBookServer visual{stand};
  qv::QtClock clock;
  qv::Client standClient{stand.apiUrl().toString(), &clock};
};

TEST_F(ServerDoubleAnswers, EachRouteTheDoubleAnswersItselfHasTheServersShape) {
  // Kept apart, so that an id made by one side is never sent to the other.
  Answers real, stood;
  for (const Step& step : steps()) {
    SCOPED_TRACE(step.name);
    const QString endpoint = QString::fromLatin1(step.endpoint), method = QString::fromLatin1(step.method);
    // The real server is asked first. Both sides are given the same project and profile, those of
    // the signed-up author; just the earlier answers differ.
    const Json realAnswer = qv::parseJson(await(author->client->callRaw(
        endpoint, method, argumentsOf(step.args(real, project, author->profile)), true)));
    const Json standAnswer = qv::parseJson(
        await(standClient.callRaw(endpoint, method, argumentsOf(step.args(stood, project, author->profile)), false)));
    // A mismatch is recorded and the walk goes on, so one run shows all the routes whose shapes
    // differ.
    EXPECT_TRUE(sameShape(standAnswer, realAnswer));
    // Filed after the comparison under the step's name, where the argument functions of later
    // steps look it up.
    real[step.name] = realAnswer;
    stood[step.name] = standAnswer;
  }
  EXPECT_EQ(stand.unanswered(), QStringList()) << "every call reached a stand-in";
}

}  // namespace
}  // namespace qvtest

/*
 * Edits one front or back matter page: its kind, its title and a rich text body. A table of kinds
 * supplies the labels, icons and choices, and m_pageType carries the current kind to the title's
 * hint and the saved record. The body is read from stored Quill JSON, formatted by toolbar
 * callbacks that act on the editor's selection, and written back as JSON on submit. The dialog
 * itself closes with just true, so _save() leaves the stored page in a slot shared with show(),
 * which returns it to the opener.
 */
#include "studio/components/dialogs/entity/matter_page_dialog.h"

#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/richtext/attributes.h"
#include "platform/richtext/delta.h"
#include "platform/richtext/delta_json.h"
#include "platform/richtext/rich_text_editor.h"
#include "studio/providers/theme_provider.h"
#include "studio/theme/assets_directory.h"
#include "studio/components/dialogs/entity/entity_seams.h"
#include "studio/components/dialogs/entity/manuscript_dialogs.h"
#include "platform/state/clock_provider.h"
#include "studio/theme/material_icons.h"
#include "studio/theme/theme.h"
#include "studio/theme/theme.h"

#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace qv {

namespace matter_page_dialog {
namespace {

// One kind of page with its label, its Material icon name and the side of the book it belongs to.
// Kinds marked `both` are offered on either side, and offeredTypes() lets them be used more than
// once.
struct TypeInfo {
  FrontMatterPageType type;
  const char* label;
  const char* icon;
  enum Group { front, back, both } group;
};

// The row order is the order of the choices in the dialog. The array size must match the rows: a
// larger number would leave a zeroed row with null texts. Custom has to stay last, because
// infoOf() falls back to the last row.
constexpr std::array<TypeInfo, 15> kTypes{{
    {FrontMatterPageType::titlePage, "Title Page", "title", TypeInfo::front},
    {FrontMatterPageType::copyright, "Copyright", "copyright", TypeInfo::front},
    {FrontMatterPageType::dedication, "Dedication", "favorite_border", TypeInfo::front},
    {FrontMatterPageType::epigraph, "Epigraph", "format_quote", TypeInfo::front},
    {FrontMatterPageType::tableOfContents, "Table of Contents", "list", TypeInfo::front},
    {FrontMatterPageType::foreword, "Foreword", "short_text", TypeInfo::front},
    {FrontMatterPageType::preface, "Preface", "notes", TypeInfo::front},
    {FrontMatterPageType::acknowledgements, "Acknowledgements", "people_outline", TypeInfo::front},
    {FrontMatterPageType::introduction, "Introduction", "auto_stories", TypeInfo::front},
    {FrontMatterPageType::prologue, "Prologue", "start", TypeInfo::front},
    {FrontMatterPageType::epilogue, "Epilogue", "last_page", TypeInfo::back},
    {FrontMatterPageType::afterword, "Afterword", "chat_bubble_outline", TypeInfo::back},
    {FrontMatterPageType::aboutAuthor, "About the Author", "person_outline", TypeInfo::back},
    {FrontMatterPageType::blank, "Blank Page", "crop_portrait", TypeInfo::both},
    {FrontMatterPageType::custom, "Custom", "edit_note", TypeInfo::both},
}};

// A kind without a row is shown as Custom, so callers get a usable label and icon for it.
const TypeInfo& infoOf(FrontMatterPageType type) {
  for (const TypeInfo& info : kTypes)
    if (info.type == type) return info;
  return kTypes.back();
}

// The page body's typeface, among the assets; loaded the first time a page dialog opens.
QString bodyFontFamily() {
  // The initializer of a function-local static runs once, so the font files are registered a
  // single time however many dialogs open. The family name is fixed and does not depend on the
  // loads; if a file is missing, Qt substitutes another font.
  static const QString family = [] {
    const QDir fonts(assetsDirectory() + QStringLiteral("/fonts"));
    for (const char* face : {"Merriweather_400Regular.ttf", "Merriweather_400Regular_Italic.ttf",
                             "Merriweather_700Bold.ttf", "Merriweather_700Bold_Italic.ttf"})
      QFontDatabase::addApplicationFont(fonts.filePath(QLatin1String(face)));
    return QStringLiteral("Merriweather");
  }();
  return family;
}

QToolButton* toolButton(const Theme& theme, QWidget* parent, const QString& icon, const QString& tip,
                        std::function<void()> onPress) {
  auto* button = new QToolButton(parent);
  button->setIcon(materialIcon(icon, theme.inkBlack, 18));
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setAutoRaise(true);
  // Tab can reach the button but a click does not move the focus to it, so the author can press it
  // and go on typing in the body.
  button->setFocusPolicy(Qt::TabFocus);
  QObject::connect(button, &QToolButton::clicked, parent, [fn = std::move(onPress)] { fn(); });
  return button;
}

// Flips an inline or line attribute over the selection: on when the selection lacks it, else off.
void toggle(RichTextEditor* editor, const char* key, const Json& on) {
  const Attributes current = editor->selectionAttributes();
  const Json* value = current.find(key);
  // A null value removes the attribute. The comparison is with `on` and not just for presence,
  // which matters for lists: pressing "Numbered list" on a line whose list is "bullet" finds a
  // different value and switches it to "ordered", and pressing it again removes the list.
  editor->formatSelection(key, value && *value == on ? Json(nullptr) : on);
}

// The formatting row over the body: type, emphasis, colour, layout, lists, quotes, indents, links.
QWidget* buildToolbar(const Theme& theme, RichTextEditor* editor, QWidget* parent) {
  // The callbacks below hold a plain pointer to the editor, so it must exist before the toolbar is
  // built and must not be destroyed before it.
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("matterPageToolbar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(2);

  auto* font = new QComboBox(bar);
  font->setObjectName(QStringLiteral("fontFamily"));
  font->setToolTip(QStringLiteral("Font"));
  font->addItem(QStringLiteral("Default"), QString());
  for (const char* family : {"Merriweather", "EB Garamond", "Noto Serif", "Open Sans", "Inter"})
    font->addItem(QString::fromLatin1(family), QString::fromLatin1(family));
  // The "Default" row carries an empty string, which becomes null and removes the attribute, so
  // the text falls back to the body's typeface.
  QObject::connect(font, &QComboBox::activated, editor, [editor, font](int i) {
    const QString family = font->itemData(i).toString();
    editor->formatSelection("font", family.isEmpty() ? Json(nullptr) : Json(family.toStdString()));
  });
  row->addWidget(font);
  auto* size = new QComboBox(bar);
  size->setObjectName(QStringLiteral("fontSize"));
  size->setToolTip(QStringLiteral("Size"));
  for (const char* s : {"small", "normal", "large", "huge"}) size->addItem(QString::fromLatin1(s));
  size->setCurrentIndex(1);
  QObject::connect(size, &QComboBox::activated, editor, [editor, size](int i) {
    // Row 1, "normal", is stored as the absence of a size. The other rows store their own text, so
    // choosing "large" sets size to "large", and renaming a row would change the stored value.
    editor->formatSelection("size", i == 1 ? Json(nullptr) : Json(size->itemText(i).toStdString()));
  });
  row->addWidget(size);

  row->addWidget(toolButton(theme, bar, QStringLiteral("format_bold"), QStringLiteral("Bold"), [editor] { toggle(editor, "bold", true); }));
  row->addWidget(toolButton(theme, bar, QStringLiteral("format_italic"), QStringLiteral("Italic"), [editor] { toggle(editor, "italic", true); }));
  row->addWidget(toolButton(theme, bar, QStringLiteral("format_underlined"), QStringLiteral("Underline"),
                            [editor] { toggle(editor, "underline", true); }));
  row->addWidget(toolButton(theme, bar, QStringLiteral("strikethrough_s"), QStringLiteral("Strike-through"),
                            [editor] { toggle(editor, "strike", true); }));

  // `theme` is borrowed by reference only while the toolbar is being built. The menu actions left
  // behind capture the editor and pointers to string literals, which last as long as the program.
  auto colourMenu = [editor, bar, &theme](const char* key, const QString& icon, const QString& tip) {
    // The press handler is empty because InstantPopup makes a click open the menu.
    auto* button = toolButton(theme, bar, icon, tip, [] {});
    auto* menu = new QMenu(button);
    menu->addAction(QStringLiteral("Default"), editor, [editor, key] { editor->formatSelection(key, nullptr); });
    for (const char* hex : {"#000000", "#5C6B7A", "#B3261E", "#C77700", "#2E7D32", "#1565C0", "#6A1B9A", "#FFF59D"}) {
      QPixmap swatch(14, 14);
      swatch.fill(QColor(QString::fromLatin1(hex)));
      menu->addAction(QIcon(swatch), QString::fromLatin1(hex), editor,
                      [editor, key, hex] { editor->formatSelection(key, Json(std::string(hex))); });
    }
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
  };
  row->addWidget(colourMenu("color", QStringLiteral("format_color_text"), QStringLiteral("Text colour")));
  row->addWidget(colourMenu("background", QStringLiteral("format_color_fill"), QStringLiteral("Background colour")));
  row->addWidget(toolButton(theme, bar, QStringLiteral("format_clear"), QStringLiteral("Clear formatting"), [editor] {
    // Only the character attributes are removed; alignment, heading, list, quotation and indent
    // belong to whole lines and stay as they are.
    for (const char* key : {"bold", "italic", "underline", "strike", "color", "background", "font", "size", "link"})
      editor->formatSelection(key, nullptr);
  }));

  auto* align = toolButton(theme, bar, QStringLiteral("format_align_left"), QStringLiteral("Alignment"), [] {});
  auto* alignMenu = new QMenu(align);
  // Left is the default and is expressed by having no align attribute, as "Normal" is for the
  // headings below.
  alignMenu->addAction(QStringLiteral("Left"), editor, [editor] { editor->formatSelection("align", nullptr); });
  for (const char* a : {"center", "right", "justify"})
    alignMenu->addAction(QString::fromLatin1(a), editor, [editor, a] { editor->formatSelection("align", Json(std::string(a))); });
  align->setMenu(alignMenu);
  align->setPopupMode(QToolButton::InstantPopup);
  row->addWidget(align);

  auto* heading = toolButton(theme, bar, QStringLiteral("title"), QStringLiteral("Heading"), [] {});
  auto* headingMenu = new QMenu(heading);
  headingMenu->addAction(QStringLiteral("Normal"), editor, [editor] { editor->formatSelection("header", nullptr); });
  for (int level = 1; level <= 3; ++level)
    headingMenu->addAction(QStringLiteral("Heading %1").arg(level), editor,
                           [editor, level] { editor->formatSelection("header", Json(level)); });
  heading->setMenu(headingMenu);
  heading->setPopupMode(QToolButton::InstantPopup);
  row->addWidget(heading);

  row->addWidget(toolButton(theme, bar, QStringLiteral("format_list_numbered"), QStringLiteral("Numbered list"),
                            [editor] { toggle(editor, "list", Json("ordered")); }));
  row->addWidget(toolButton(theme, bar, QStringLiteral("format_list_bulleted"), QStringLiteral("Bulleted list"),
                            [editor] { toggle(editor, "list", Json("bullet")); }));
  row->addWidget(toolButton(theme, bar, QStringLiteral("format_quote"), QStringLiteral("Quotation"),
                            [editor] { toggle(editor, "blockquote", true); }));
  auto indentBy = [editor](int step) {
    const Json* current = editor->selectionAttributes().find("indent");
    const int level = std::max(0, (current && current->is_number() ? current->get<int>() : 0) + step);
    editor->formatSelection("indent", level == 0 ? Json(nullptr) : Json(level));
  };
  row->addWidget(toolButton(theme, bar, QStringLiteral("format_indent_increase"), QStringLiteral("Indent"), [indentBy] { indentBy(1); }));
  row->addWidget(toolButton(theme, bar, QStringLiteral("format_indent_decrease"), QStringLiteral("Outdent"), [indentBy] { indentBy(-1); }));

  // A link is typed into a small field that opens beside the button; only web addresses are kept.
  auto* linkField = new QLineEdit(bar);
  linkField->setObjectName(QStringLiteral("linkAddress"));
  linkField->setPlaceholderText(QStringLiteral("https://"));
  linkField->hide();
  row->addWidget(toolButton(theme, bar, QStringLiteral("link"), QStringLiteral("Link"), [linkField] {
    // The same button opens and closes the field; the focus moves to it only when it has just been
    // opened.
    linkField->setVisible(!linkField->isVisible());
    if (linkField->isVisible()) linkField->setFocus();
  }));
  row->addWidget(linkField);
  // Enter applies the field to the selection. An empty text removes the link, an http or https
  // address in any letter case sets it, and other text, such as a bare host name, changes nothing.
  // The field is cleared and hidden in all three cases.
  QObject::connect(linkField, &QLineEdit::returnPressed, editor, [editor, linkField] {
    const QString address = linkField->text().trimmed();
    const bool web = address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
                     address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
    if (address.isEmpty()) editor->formatSelection("link", nullptr);
    else if (web) editor->formatSelection("link", Json(address.toStdString()));
    linkField->clear();
    linkField->hide();
    editor->setFocus();
  });
  row->addStretch(1);
  return bar;
}

}  // namespace
}  // namespace matter_page_dialog

// The label has a second use: onSubmit() stores it as the title when the author leaves the title
// blank.
QString matterPageTypeLabel(FrontMatterPageType type) {
  return QString::fromLatin1(matter_page_dialog::infoOf(type).label);
}

QString matterPageTypeIcon(FrontMatterPageType type) { return QString::fromLatin1(matter_page_dialog::infoOf(type).icon); }

// Lists the kinds to choose from, in table order. A kind belonging to one side is left out once
// the book has it, except when it is the kind of the page being edited. For back matter with an
// epilogue already used, a new page is offered Afterword, About the Author, Blank Page and Custom;
// editing that epilogue offers Epilogue as well.
std::vector<FrontMatterPageType> NewCustomPageDialog::offeredTypes(const std::set<FrontMatterPageType>& used,
                                                                   bool isBackMatter,
                                                                   std::optional<FrontMatterPageType> editedType) {
  using matter_page_dialog::TypeInfo;
  std::vector<FrontMatterPageType> offered;
  for (const TypeInfo& info : matter_page_dialog::kTypes) {
    if (info.group == TypeInfo::both) {
      offered.push_back(info.type);
      continue;
    }
    // True when the kind's side equals the dialog's side: a front kind gives false, which matches
    // isBackMatter being false.
    const bool ownGroup = (info.group == TypeInfo::back) == isBackMatter;
    if (!ownGroup) continue;
    // An empty editedType compares unequal to every kind, so for a new page only the `used` test
    // counts.
    if (info.type == editedType || !used.contains(info.type)) offered.push_back(info.type);
  }
  return offered;
}

// Gives the editor a document to load for whatever is stored. Missing, empty or unreadable content
// yields the blank document that parseQuillDocument() makes from an empty string, so the dialog
// opens in those cases too.
Delta NewCustomPageDialog::bodyFromContent(const std::optional<QString>& content) {
  if (!content || content->isEmpty()) return parseQuillDocument(QString());
  try {
    const Json ops = parseJson(content->toUtf8());
    // Only a top-level array of operations is accepted; an object that wraps such an array counts
    // as unreadable.
    if (!ops.is_array()) return parseQuillDocument(QString());
    deltaFromJson(ops);  // throws on anything that is not a list of Delta operations
    return parseQuillDocument(*content);
  } catch (...) {
    return parseQuillDocument(QString());
  }
}

// The title is composed from `options` before m_options takes it over by move. This order holds
// because C++ initializes the base class before the members.
NewCustomPageDialog::NewCustomPageDialog(state::Ref& ref, Options options, QWidget* parent)
    : EntityDialog(ref,
                   QString(options.page ? QStringLiteral("Edit ") : QStringLiteral("New ")) +
                       (options.isBackMatter ? QStringLiteral("Back Matter") : QStringLiteral("Front Matter")) +
                       QStringLiteral(" Page"),
                   1024, parent),
      m_options(std::move(options)),
      m_saved(std::make_shared<std::optional<FrontMatterPage>>()) {
  const Theme& theme = themeOf(ref);
  setObjectName(QStringLiteral("newCustomPageDialog"));
  // A failure is told even when the dialog was closed meanwhile.
  setReportsAfterClose(true);
  const std::optional<FrontMatterPageType> editedType =
      m_options.page ? std::optional<FrontMatterPageType>(m_options.page->pageType) : std::nullopt;
  m_available = offeredTypes(m_options.usedPageTypes, m_options.isBackMatter, editedType);
  // A new page starts as Custom, which is offered on both sides, so the lookup in the combo box
  // below finds it.
  m_pageType = editedType.value_or(FrontMatterPageType::custom);

  auto* top = new QWidget(content());
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  m_type = new QComboBox;
  m_type->setObjectName(QStringLiteral("pageTypeChoice"));
  m_type->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // The kind travels as an int in the item data, and findData() here and in chooseType() must
  // search for it in the same form.
  for (FrontMatterPageType type : m_available)
    m_type->addItem(materialIcon(matterPageTypeIcon(type), theme.softInk, 18), matterPageTypeLabel(type),
                    int(type));
  // A kind of the other group is not offered; the page keeps it unless another is chosen.
  m_type->setCurrentIndex(m_type->findData(int(m_pageType)));
  // For example, a page of kind epilogue opened as front matter has no row, so the index is -1 and
  // the placeholder shows "Epilogue" while m_pageType keeps the kind.
  if (m_type->currentIndex() < 0) m_type->setPlaceholderText(matterPageTypeLabel(m_pageType));
  connect(m_type, &QComboBox::activated, this, [this](int i) {
    m_pageType = FrontMatterPageType(m_type->itemData(i).toInt());
    renderType();
  });
  row->addWidget(labelledChoice(QStringLiteral("Page Type"), m_type, top), 1);
  disableWhileBusy(m_type);
  form()->addWidget(top);

  // Made directly and not with addField(), so that it can sit in the row beside the type. The base
  // therefore does not know it as one of its fields, which is why it is registered for disabling
  // by hand below.
  m_title = new EntityTextField(theme, QStringLiteral("Page Title (optional)"), matterPageTypeLabel(m_pageType),
                                entityFieldIcon(theme, QStringLiteral("edit_note")),
                                m_options.page ? m_options.page->title.value_or(QString()) : QString(), top);
  row->addWidget(m_title, 1);
  disableWhileBusy(m_title);

  auto* box = new QFrame(content());
  box->setObjectName(QStringLiteral("matterPageBody"));
  box->setFixedHeight(360);
  box->setStyleSheet(QStringLiteral("QFrame#matterPageBody { border: 1px solid rgba(0, 0, 0, 40); border-radius: 8px; }"));
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(0, 0, 0, 0);
  boxColumn->setSpacing(0);
  m_body = new RichTextEditor(box);
  m_body->setObjectName(QStringLiteral("matterPageEditor"));
  m_body->setFrameShape(QFrame::NoFrame);
  m_body->setPlaceholderText(QStringLiteral("Write the page content…"));
  QFont bodyFont(matter_page_dialog::bodyFontFamily());
  bodyFont.setPixelSize(16);
  m_body->setFont(bodyFont);
  // Text that carries no font or size of its own is laid out in the document's default font.
  m_body->document()->setDefaultFont(bodyFont);
  QPalette palette = m_body->palette();
  palette.setColor(QPalette::Text, theme.storm);
  m_body->setPalette(palette);
  // A new page passes no content and starts with the blank document.
  m_body->load(bodyFromContent(m_options.page ? m_options.page->content : std::nullopt));
  // Needs the finished editor, since its buttons act on it, yet goes into the layout first so that
  // it appears above the body.
  m_toolbar = matter_page_dialog::buildToolbar(theme, m_body, box);
  boxColumn->addWidget(m_toolbar);
  auto* divider = new QFrame(box);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 30);"));
  boxColumn->addWidget(divider);
  boxColumn->addWidget(m_body, 1);
  form()->addWidget(box);
  // Enter in the title moves on to the body; only the button saves.
  connect(m_title->edit(), &QLineEdit::returnPressed, m_body, [b = m_body] { b->setFocus(); });

  // Cancel is switched off while the page is being saved.
  addActions(m_options.page ? QStringLiteral("Save") : QStringLiteral("Create"), false);
  // Sets the title's hint for the starting kind.
  renderType();
}

NewCustomPageDialog::~NewCustomPageDialog() = default;

// Selects a kind from code as if the author had picked it. setCurrentIndex() does not emit
// activated, so m_pageType and the hint are updated here. A kind that is not offered is ignored.
void NewCustomPageDialog::chooseType(FrontMatterPageType type) {
  const int index = m_type->findData(int(type));
  if (index < 0) return;
  m_type->setCurrentIndex(index);
  m_pageType = type;
  renderType();
}

void NewCustomPageDialog::renderType() {
  // The hint follows the kind; what was typed stays.
  m_title->edit()->setPlaceholderText(matterPageTypeLabel(m_pageType));
}

void NewCustomPageDialog::onSubmit() {
  const QString typed = m_title->trimmed();
  // The title may be left blank in the form, but the record gets a text either way: a blank title
  // on a Dedication page is saved as "Dedication".
  const QString title = typed.isEmpty() ? matterPageTypeLabel(m_pageType) : typed;
  // The body is turned into text here, so the write does not depend on the editor afterwards.
  const QString content = writeQuillDocument(m_body->delta());
  const BookMatterPlacement placement = m_options.isBackMatter ? BookMatterPlacement::back : BookMatterPlacement::front;
  FrontMatterPage page{};
  if (m_options.page) {
    // Editing starts from a copy of the stored page, so its id, book, position, enabled flag and
    // creation time are carried over unchanged.
    page = *m_options.page;
  } else {
    page.id = Uuid::mint();
    page.bookId = m_options.bookId;
    page.sortOrder = m_options.initialSortOrder;
    page.isEnabled = true;
    Clock* clock = ref().read(clockProvider);
    // Without a clock the creation time is a default Timestamp.
    page.createdAt = clock ? clock->now() : Timestamp();
    page.updatedAt.reset();
  }
  // Set for new and edited pages alike. The placement follows the side the dialog was opened for,
  // not the value in the stored page.
  page.placement = placement;
  page.pageType = m_pageType;
  page.title = title;
  page.content = content;
  // The coroutine shares the m_saved slot and receives copies of the rest, so m_options stays
  // whole for another submit after a failure.
  runWrite(QStringLiteral("Error saving page: "),
           _save(sharedRef(), m_saved, std::move(page), m_options.bookTitle, m_options.page.has_value()));
}

// Works only on its arguments and touches no member of the dialog, so it can run to its end after
// the dialog has been closed.
QCoro::Task<QVariant> NewCustomPageDialog::_save(std::shared_ptr<state::Ref> ref,
                                                 std::shared_ptr<std::optional<FrontMatterPage>> slot,
                                                 FrontMatterPage page, QString bookTitle, bool editing) {
  // Holding the shared pointer in a local keeps the implementation alive across the await.
  const std::shared_ptr<FrontMatterWrites> writes = ref->read(frontMatterWritesProvider);
  // Thrown inside the coroutine, the error travels through the task to runWrite() and is reported
  // like a failed save.
  if (!writes) throwNotAvailable(QStringLiteral("Saving matter pages"));
  if (editing) {
    QCoro::Task<FrontMatterPage> update = writes->updatePage(*ref, std::move(page), std::move(bookTitle));
    *slot = co_await std::move(update);
  } else {
    QCoro::Task<FrontMatterPage> create = writes->createPage(*ref, std::move(page), std::move(bookTitle));
    *slot = co_await std::move(create);
  }
  // The slot is filled before true is returned, so whoever sees true finds a page in it.
  co_return QVariant(true);
}

QCoro::Task<std::optional<FrontMatterPage>> NewCustomPageDialog::show(QWidget* anchor, state::SharedRef ref, Options options) {
  auto* dialog = new NewCustomPageDialog(*ref, std::move(options));
  // Taken before the wait, so that nothing after it has to reach into the dialog.
  const std::shared_ptr<std::optional<FrontMatterPage>> saved = dialog->m_saved;
  QCoro::Task<std::optional<QVariant>> shown = showEntityDialog(anchor, dialog);
  const std::optional<QVariant> answer = co_await std::move(shown);
  // A dismissed dialog gives nothing, even if a write already under way still succeeds later.
  if (!answer || !answer->toBool()) co_return std::nullopt;
  co_return *saved;
}

}  // namespace qv

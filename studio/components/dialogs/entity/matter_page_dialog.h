#pragma once

// A book's front or back matter page: its kind (among those still free for the book), an optional
// title and a rich-text body. Resolves to the page as stored, or nothing when dismissed.

#ifndef Q_MOC_RUN  // moc cannot read the record macros
#include "platform/state/shared_ref.h"

#include "client/protocol/definitions/front_matter_page.h"
#endif

#include "studio/components/dialogs/entity/entity_dialog.h"

#include <set>

class QComboBox;

namespace qv {

class RichTextEditor;
class Delta;

// The label and icon name of a page kind.
QString matterPageTypeLabel(FrontMatterPageType type);
QString matterPageTypeIcon(FrontMatterPageType type);

class NewCustomPageDialog : public EntityDialog {
  Q_OBJECT
 public:
  struct Options {
    Uuid bookId;
    QString bookTitle;
    std::set<FrontMatterPageType> usedPageTypes;
    bool isBackMatter = false;
    std::int64_t initialSortOrder = 0;
    std::optional<FrontMatterPage> page;  // the page to edit; none to create one
  };

  NewCustomPageDialog(state::Ref& ref, Options options, QWidget* parent = nullptr);
  ~NewCustomPageDialog() override;
  static QCoro::Task<std::optional<FrontMatterPage>> show(QWidget* anchor, state::SharedRef ref, Options options);

  // The kinds offered, in the enumeration's order: Blank Page and Custom always, the group's own
  // kinds when unused or the edited page's.
  static std::vector<FrontMatterPageType> offeredTypes(const std::set<FrontMatterPageType>& used, bool isBackMatter,
                                                       std::optional<FrontMatterPageType> editedType);
  // The body a stored content opens with: the Delta it holds, or an empty document for anything else.
  static Delta bodyFromContent(const std::optional<QString>& content);

  QComboBox* typeChoice() const { return m_type; }
  EntityTextField* titleField() const { return m_title; }
  RichTextEditor* bodyEditor() const { return m_body; }
  QWidget* toolbar() const { return m_toolbar; }
  FrontMatterPageType chosenType() const { return m_pageType; }
  void chooseType(FrontMatterPageType type);

 protected:
  void onSubmit() override;

 private:
  void renderType();
  static QCoro::Task<QVariant> _save(std::shared_ptr<state::Ref> ref, std::shared_ptr<std::optional<FrontMatterPage>> slot,
                                     FrontMatterPage page, QString bookTitle, bool editing);

  Options m_options;
  std::vector<FrontMatterPageType> m_available;
  FrontMatterPageType m_pageType;
  std::shared_ptr<std::optional<FrontMatterPage>> m_saved;
  QComboBox* m_type;
  EntityTextField* m_title;
  QWidget* m_toolbar;
  RichTextEditor* m_body;
};

}  // namespace qv

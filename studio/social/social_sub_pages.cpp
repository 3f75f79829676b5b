#include "studio/social/social_section.h"

#include "platform/core/not_available.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

namespace {

QWidget* notAvailablePage(const QString& text, QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("socialPageNotAvailable"));
  auto* column = new QVBoxLayout(page);
  auto* label = new QLabel(text, page);
  label->setAlignment(Qt::AlignCenter);
  label->setProperty("textRole", "bodyMedium");
  column->addWidget(label);
  return page;
}

}  // namespace

SocialSubPages defaultSocialSubPages() {
  SocialSubPages pages;
  pages.discussions = [](state::Ref&, QWidget* parent) {
    return notAvailablePage(NotAvailableError::ofSingular(QStringLiteral("The discussion board")).message(), parent);
  };
  pages.moderation = [](state::Ref&, QWidget* parent) {
    return notAvailablePage(NotAvailableError::ofSingular(QStringLiteral("The moderation queue")).message(), parent);
  };
  return pages;
}

}  // namespace qv

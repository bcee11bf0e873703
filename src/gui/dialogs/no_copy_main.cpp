/*
 * Offers the same databases in two check lists and enables Ok only while each list has a tick.
 * SetDatabases keeps a copy in databases_ and adds the items to both lists in that order, so an
 * item's row number is also its index in databases_. Ticked depends on this to turn check marks
 * back into databases, so the lists must not be sorted or filtered on their own.
 */
#include "dialogs/no_copy_main.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dialogs/dialog_fit.h"
#include "kit/qt_text.h"

namespace quelstor::gui {

namespace {

QListWidget* NewList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  // With no selection, the check mark is the only state a row can show, and a highlighted row
  // cannot be mistaken for a ticked one.
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setUniformItemSizes(true);
  return list;
}

}  // namespace

TNoCopyMain::TNoCopyMain(const UiText& texts, QWidget* parent) : QDialog(parent) {
  setObjectName("NoCopyMain");
  setWindowTitle(Q(texts.Text("vCap6160")));
  LabelCheck = new QLabel(Q(texts.Text("vCap6165")), this);
  LabelCheck->setObjectName("LabelCheck");
  LabelCheck->setWordWrap(true);
  ListCheck = NewList(this, "ListCheck");
  LabelWithin = new QLabel(Q(texts.Text("vCap6170")), this);
  LabelWithin->setObjectName("LabelWithin");
  LabelWithin->setWordWrap(true);
  ListWithin = NewList(this, "ListWithin");
  BitBtnCancel = new QPushButton(Q(texts.Text("vCap4130")), this);
  BitBtnCancel->setObjectName("BitBtnCancel");
  BitBtnOk = new QPushButton(Q(texts.Text("vCap4140")), this);
  BitBtnOk->setObjectName("BitBtnOk");
  // Without this, Cancel would take over as the default button whenever it has the focus; this way
  // Ok keeps that role.
  BitBtnCancel->setAutoDefault(false);
  BitBtnOk->setDefault(true);
  BitBtnCancel->setMinimumWidth(90);
  BitBtnOk->setMinimumWidth(90);

  auto* lists = new QGridLayout;
  lists->setHorizontalSpacing(12);
  lists->addWidget(LabelCheck, 0, 0);
  lists->addWidget(LabelWithin, 0, 1);
  lists->addWidget(ListCheck, 1, 0);
  lists->addWidget(ListWithin, 1, 1);
  lists->setRowStretch(1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BitBtnCancel);
  buttons->addWidget(BitBtnOk);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(14, 12, 14, 12);
  page->addLayout(lists, 1);
  page->addSpacing(10);
  page->addLayout(buttons);
  KeepFitted(this, QSize(560, 360));

  connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  for (QListWidget* list : {ListCheck, ListWithin})
    connect(list, &QListWidget::itemChanged, this, [this] { UpdateOk(); });
  // Both lists are still empty, so Ok starts disabled.
  UpdateOk();
}

void TNoCopyMain::SetDatabases(const std::vector<CatalogueDatabase>& databases,
                               const std::string& check_first) {
  databases_ = databases;
  for (QListWidget* list : {ListCheck, ListWithin}) {
    // Each check state set below would otherwise emit itemChanged and make UpdateOk scan
    // half-filled lists. The single call after the loop replaces them all.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const CatalogueDatabase& d : databases_) {
      auto* item = new QListWidgetItem(Q(d.title), list);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      const bool first = d.real_name == check_first;
      // The two lists get opposite ticks. With databases A, B, C and check_first B, ListCheck
      // ticks B while ListWithin ticks A and C. If no name matches, ListCheck has no tick and Ok
      // stays disabled until the user sets one.
      item->setCheckState((list == ListCheck) == first ? Qt::Checked : Qt::Unchecked);
    }
  }
  UpdateOk();
}

std::vector<CatalogueDatabase> TNoCopyMain::Ticked(const QListWidget* list) const {
  std::vector<CatalogueDatabase> out;
  for (int i = 0; i < list->count() && static_cast<size_t>(i) < databases_.size(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) out.push_back(databases_[static_cast<size_t>(i)]);
  return out;
}

std::vector<CatalogueDatabase> TNoCopyMain::Check() const {
  return Ticked(ListCheck);
}

std::vector<CatalogueDatabase> TNoCopyMain::Within() const {
  return Ticked(ListWithin);
}

void TNoCopyMain::UpdateOk() {
  BitBtnOk->setEnabled(!Check().empty() && !Within().empty());
}

}  // namespace quelstor::gui

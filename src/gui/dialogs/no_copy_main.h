// Files with no copy: the user ticks the databases to check and the databases where copies may be;
// the Index Menu then lists the files of the first that have no copy in the second.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "copies/catalogue_entries.h"
#include "shell/ui_text.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace quelstor::gui {

class TNoCopyMain : public QDialog {
  Q_OBJECT
 public:
  // Made for one use, with the texts in force.
  explicit TNoCopyMain(const UiText& texts, QWidget* parent = nullptr);

  // The databases offered (the indexed ones). The database `check_first` (a RealName) is ticked to be
  // checked and every other one as a place where copies may be: "is this disk's content anywhere else?"
  void SetDatabases(const std::vector<CatalogueDatabase>& databases, const std::string& check_first);
  // The ticked databases of each list, in the order offered.
  std::vector<CatalogueDatabase> Check() const;
  std::vector<CatalogueDatabase> Within() const;

  QLabel* LabelCheck;
  QListWidget* ListCheck;
  QLabel* LabelWithin;
  QListWidget* ListWithin;
  QPushButton* BitBtnCancel;
  QPushButton* BitBtnOk;

 private:
  // Ok needs a database in each list.
  void UpdateOk();
  std::vector<CatalogueDatabase> Ticked(const QListWidget* list) const;

  std::vector<CatalogueDatabase> databases_;
};

}  // namespace quelstor::gui

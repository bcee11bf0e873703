// Delete Database: the confirmation that names the database to delete, with Cancel and Ok. Its Ok
// runs the deletion the main window hands it, so the registry is locked only once the user has
// answered, never while the dialog waits.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

namespace quelstor {
class UiText;
}

namespace quelstor::gui {

class TDeleteDBMain : public QDialog {
  Q_OBJECT
 public:
  explicit TDeleteDBMain(const UiText& texts, QWidget* parent = nullptr);

  // Puts the current texts of the table onto the caption and the buttons.
  void ApplyTexts();

  // FormShow: the title of the database in focus goes on PanelDelete (empty when none has the focus).
  void FormShow(const QString& database_title);

  // What Ok does; answers whether the registry changed. Set before exec().
  std::function<bool()> deleteDatabase;
  // Lowered when Ok starts, raised when its deletion changed the registry; read after exec().
  bool registryChanged() const { return registry_changed_; }

  void BitBtnOkClick();
  void BitBtnCancelClick();

  QLabel* PanelDelete;
  QPushButton* BitBtnCancel;
  QPushButton* BitBtnOk;

 private:
  const UiText& texts_;
  bool registry_changed_ = false;
};

}  // namespace quelstor::gui

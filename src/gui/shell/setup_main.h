// TSetupMain, the Setup dialog: the language file, the font and the font size of the windows, and
// the switches of the preview, the database tree and search as you type. It has no Ok or Cancel: each choice
// takes effect at once and qel.ini keeps it when the program closes.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;

namespace quelstor::gui {

class TQELMain;

class TSetupMain : public QDialog {
  Q_OBJECT
 public:
  explicit TSetupMain(TQELMain& main);

  // Fills the font list with the system's families and the language list with the "*.txt" files of
  // the language folders ("Default" alone when there is none). The list is made once: files added
  // later appear at the next start.
  void FormCreate();
  // The three lists show CurrentLanguage, CurrentFontName and CurrentFontSize.
  void ShowSettings();

  void ComboLanguageChange();
  void ComboFontChange();
  void ComboFontSizeChange();
  void ShowAsYouTypeCaption();

  QFrame* PanelLangFont;
  QLabel* LabelLanguage;
  QComboBox* ComboLanguage;
  QLabel* LabelFont;
  QComboBox* ComboFont;
  QLabel* LabelSize;
  QComboBox* ComboFontSize;
  QCheckBox* CheckSetupPreview;
  QCheckBox* CheckSetupTreeView;
  QCheckBox* CheckSetupAsYouType;
  QCheckBox* CheckSetupResultsBar;
  QLabel* PanelTranslator;
  QLabel* PanelTranslateUTF8;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TQELMain& main_;
};

}  // namespace quelstor::gui

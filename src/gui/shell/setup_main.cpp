#include "shell/setup_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dialogs/dialog_fit.h"
#include "kit/qt_text.h"
#include "main_window.h"
#include "pages/index_page.h"
#include "pages/preview_pane.h"
#include "pages/search_page.h"
#include "pages/tree_browser.h"
#include "shell/language_apply.h"
#include "shell/language_file.h"
#include "shell/window_fonts.h"

namespace quelstor::gui {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(QString::fromLatin1(text), parent);
  l->setObjectName(name);
  return l;
}

// A list at least `width` wide that grows with its font: wide enough for `letters` characters of
// it (a long family name still fits its list when it drops down).
QComboBox* MakeList(QWidget* parent, const char* name, int width, int letters) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setEditable(false);
  c->setMaxVisibleItems(16);
  c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c->setMinimumContentsLength(letters);
  c->setMinimumWidth(width);
  c->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return c;
}

constexpr const char* kEnglishFile = "English.txt";

QLabel* MakeNote(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  l->setIndent(6);
  return l;
}

void ShowText(QComboBox* list, const std::string& text) {
  list->setCurrentIndex(list->findText(Q(text)));
}

}  // namespace

TSetupMain::TSetupMain(TQELMain& main) : QDialog(&main), main_(main) {
  setObjectName("SetupMain");
  setWindowTitle("Setup");
  setModal(true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  PanelLangFont = new QFrame(this);
  PanelLangFont->setObjectName("PanelLangFont");
  PanelLangFont->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  PanelLangFont->setMinimumHeight(142);
  LabelLanguage = MakeLabel(PanelLangFont, "LabelLanguage", "Language");
  ComboLanguage = MakeList(PanelLangFont, "ComboLanguage", 396, 24);
  LabelFont = MakeLabel(PanelLangFont, "LabelFont", "Font");
  ComboFont = MakeList(PanelLangFont, "ComboFont", 304, 20);
  LabelSize = MakeLabel(PanelLangFont, "LabelSize", "Size");
  ComboFontSize = MakeList(PanelLangFont, "ComboFontSize", 76, 3);
  ComboFontSize->addItems({"6", "7", "8", "9", "10", "11", "12"});
  ComboFontSize->setCurrentIndex(4);

  auto* grid = new QGridLayout(PanelLangFont);
  // 396 of the 426 are the language list's: the margins take the rest.
  grid->setContentsMargins(10, 8, 10, 10);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(3);
  grid->addWidget(LabelLanguage, 0, 0, 1, 2);
  grid->addWidget(ComboLanguage, 1, 0, 1, 2, Qt::AlignLeft);
  grid->setRowMinimumHeight(2, 10);
  grid->addWidget(LabelFont, 3, 0);
  grid->addWidget(LabelSize, 3, 1);
  grid->addWidget(ComboFont, 4, 0, Qt::AlignLeft);
  grid->addWidget(ComboFontSize, 4, 1, Qt::AlignLeft);
  // The two panes the window hides at first; their state is kept in qel.ini as the boxes on the
  // panes themselves are.
  CheckSetupPreview = new QCheckBox(tr("Show the preview of the selected file"), PanelLangFont);
  CheckSetupPreview->setObjectName("CheckSetupPreview");
  CheckSetupTreeView = new QCheckBox(tr("Show the database tree on the Index Menu page"), PanelLangFont);
  CheckSetupTreeView->setObjectName("CheckSetupTreeView");
  grid->setRowMinimumHeight(5, 6);
  grid->addWidget(CheckSetupPreview, 6, 0, 1, 2);
  grid->addWidget(CheckSetupTreeView, 7, 0, 1, 2);
  // Off at first, so that the Search button and Enter keep their role; kept in qel.ini.
  CheckSetupAsYouType = new QCheckBox(QStringLiteral("Search as you type"), PanelLangFont);
  CheckSetupAsYouType->setObjectName("CheckSetupAsYouType");
  grid->addWidget(CheckSetupAsYouType, 8, 0, 1, 2);
  // The bar of buttons above the results, shown at first; kept in qel.ini.
  CheckSetupResultsBar = new QCheckBox(tr("Show the bar of buttons above the results"), PanelLangFont);
  CheckSetupResultsBar->setObjectName("CheckSetupResultsBar");
  grid->addWidget(CheckSetupResultsBar, 9, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(10, 1);

  PanelTranslator = MakeNote(this, "PanelTranslator", "Translator: ");
  PanelTranslator->setMinimumHeight(24);
  PanelTranslateUTF8 =
      MakeNote(this, "PanelTranslateUTF8",
               "You can add or modify the language of QEL. The language files are inside the "
               "folder \"lang\". The files are Unicode UTF8 Text");
  PanelTranslateUTF8->setWordWrap(true);
  PanelTranslateUTF8->setAlignment(Qt::AlignCenter);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(PanelLangFont);
  layout->addWidget(PanelTranslator);
  layout->addWidget(PanelTranslateUTF8, 1);
  // The drawn size holds the built-in texts at the usual fonts; larger ones make the dialog grow.
  KeepFitted(this, QSize(426, 355));

  connect(ComboLanguage, &QComboBox::activated, this, [this] { ComboLanguageChange(); });
  connect(ComboFont, &QComboBox::activated, this, [this] { ComboFontChange(); });
  connect(ComboFontSize, &QComboBox::activated, this, [this] { ComboFontSizeChange(); });
  connect(CheckSetupPreview, &QCheckBox::toggled, this,
          [this](bool on) { main_.Search()->Preview().SetPreviewOn(on); });
  connect(CheckSetupTreeView, &QCheckBox::toggled, this,
          [this](bool on) { main_.Index()->Browser().SetTreeViewOn(on); });
  connect(CheckSetupAsYouType, &QCheckBox::toggled, this,
          [this](bool on) { main_.Search()->SetSearchAsYouType(on); });
  connect(CheckSetupResultsBar, &QCheckBox::toggled, this,
          [this](bool on) { main_.Search()->SetResultsBarOn(on); });
  FormCreate();
}

void TSetupMain::FormCreate() {
  ComboFont->clear();
  ComboFont->addItems(QFontDatabase::families());
  ShowText(ComboFont, main_.Settings().CurrentFontName);

  ComboLanguage->clear();
  const std::vector<std::string> names = ListLanguageFiles(LanguageFoldersOf(main_));
  if (names.empty()) {
    ComboLanguage->addItem("Default");
    ComboLanguage->setCurrentIndex(0);
  }
  for (const std::string& n : names) ComboLanguage->addItem(Q(n));
  // Where the user's own files go, for whoever wonders which "lang" folder the note means.
  PanelTranslateUTF8->setToolTip(Q(main_.Folders().language));
}

void TSetupMain::ShowSettings() {
  const std::string& language = main_.Settings().CurrentLanguage;
  ShowText(ComboLanguage, language);
  if (ComboLanguage->currentIndex() < 0) {
    // A file the list does not offer (named in qel.ini) is shown by its name; with no file applied
    // the built-in texts are in use, and they are the English file's.
    const bool applied = FindLanguageFile(LanguageFoldersOf(main_), language).has_value();
    ComboLanguage->setPlaceholderText(applied ? Q(language) : QStringLiteral("Default"));
    if (!applied) ShowText(ComboLanguage, kEnglishFile);
  }
  ShowText(ComboFont, main_.Settings().CurrentFontName);
  // A size the list does not offer (qel.ini written by hand) is shown all the same, in its place.
  const QString size = Q(main_.Settings().CurrentFontSize);
  bool number = false;
  if (const int points = size.toInt(&number); number && points > 0 && ComboFontSize->findText(size) < 0) {
    int at = 0;
    while (at < ComboFontSize->count() && ComboFontSize->itemText(at).toInt() < points) ++at;
    ComboFontSize->insertItem(at, size);
  }
  ShowText(ComboFontSize, main_.Settings().CurrentFontSize);
  const QSignalBlocker quiet_preview(CheckSetupPreview), quiet_tree(CheckSetupTreeView),
      quiet_typing(CheckSetupAsYouType), quiet_bar(CheckSetupResultsBar);
  CheckSetupPreview->setChecked(main_.Search()->Preview().PreviewOn());
  CheckSetupTreeView->setChecked(main_.Index()->Browser().TreeViewOn());
  CheckSetupAsYouType->setChecked(main_.Search()->SearchAsYouType());
  CheckSetupResultsBar->setChecked(main_.Search()->ResultsBarOn());
  ShowAsYouTypeCaption();
}

void TSetupMain::ComboLanguageChange() {
  const std::string name = U8(ComboLanguage->currentText());
  main_.Settings().CurrentLanguage = name;
  ChangeLanguage(main_, name);
  ShowAsYouTypeCaption();
}

// The switch's caption follows the language in use whenever the dialog is shown or the language
// changes in it.
void TSetupMain::ShowAsYouTypeCaption() {
  CheckSetupAsYouType->setText(Q(main_.Texts().Text("vCap4176")));
}

void TSetupMain::ComboFontChange() {
  main_.Settings().CurrentFontName = U8(ComboFont->currentText());
  ApplyFontName(main_, ComboFont->currentText(), FontTargets::kSetup);
}

void TSetupMain::ComboFontSizeChange() {
  main_.Settings().CurrentFontSize = U8(ComboFontSize->currentText());
  ApplyFontSize(main_, ComboFontSize->currentText().toInt(), FontTargets::kSetup);
}

void TSetupMain::showEvent(QShowEvent* event) {
  // Centred on the main window.
  move(main_.frameGeometry().center() - rect().center());
  {
    const QSignalBlocker quiet(CheckSetupAsYouType);
    CheckSetupAsYouType->setChecked(main_.Search()->SearchAsYouType());
  }
  ShowAsYouTypeCaption();
  QDialog::showEvent(event);
}

}  // namespace quelstor::gui

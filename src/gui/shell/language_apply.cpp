/*
 * Puts the texts of the current language into the controls of the windows. ChangeLanguage finds
 * the language file, loads it into the main window's texts and calls ApplyTextsToWindows, which
 * goes through two tables that tie a window and control name to a text key. FindWindow and
 * FindControl resolve the names and Apply sets the text according to its Kind. What a table can't
 * express, such as buttons that depend on a running job, the help tables and the status words in
 * grid rows, is done afterwards, and the layout that depends on caption widths is then redone.
 */
#include "shell/language_apply.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTreeView>

#include "core/atomic_file.h"
#include "core/registry.h"
#include "dialogs/delete_files_main.h"
#include "kit/qt_text.h"
#include "main_window.h"
#include "pages/help_tables.h"
#include "pages/index_db_model.h"
#include "pages/search_db_model.h"
#include "pages/search_page.h"
#include "shell/language_file.h"

namespace quelstor::gui {

namespace {

// Tells Apply which property of the control receives the text. A new value needs a case in its
// switch.
enum class Kind {
  kText,     // the control's own text (label, button, check box)
  kTab,      // the caption of the page's tab
  kCaption,  // the window's title
  kEdit,     // the text in an editable combo box
  kItem,     // item `index` of a combo box
  kHeader,   // header of grid column `index`
  kToolTip,  // the control's tooltip
};

// One text and its destination. For example, VSTSearchDB with kHeader, "vCap0410" and index 1 puts
// that text in the header of column 1. The index is read only for kItem and kHeader, and the
// window stays null in kDatabaseDialogTexts, where the caller supplies it.
struct TextEntry {
  const char* window;
  const char* control;  // nullptr for the window itself
  Kind kind;
  const char* key;
  int index = 0;
};

// Has to equal the main window's objectName, since FindWindow compares the two.
constexpr const char* kMain = "QELMain";

// Every control that receives a text when a language is applied, and the key of its text.
constexpr TextEntry kTextTable[] = {
    // Main window, frame.
    {kMain, "SearchTabMain", Kind::kTab, "vCap0010"},
    {kMain, "IndexTabMain", Kind::kTab, "vCap0020"},
    {kMain, "HelpTabMain", Kind::kTab, "vCap0030"},
    {kMain, "StaticTextSetup", Kind::kText, "vCap0040"},
    {kMain, "StaticTextAbout", Kind::kText, "vCap0050"},
    {kMain, "PanelHelpInfo", Kind::kText, "vCap0900"},
    // Search page.
    {kMain, "ComboTypeYourSearch", Kind::kEdit, "vCap0060"},
    {kMain, "CheckTypeSearch", Kind::kText, "vCap0075"},
    {kMain, "CheckDate", Kind::kText, "vCap0110"},
    {kMain, "CheckSize", Kind::kText, "vCap0120"},
    {kMain, "CheckText", Kind::kText, "vCap0300"},
    {kMain, "ComboTypeYourContent", Kind::kEdit, "vCap0310"},
    {kMain, "CheckWhole", Kind::kText, "vCap0320"},
    {kMain, "CheckCase", Kind::kText, "vCap0330"},
    {kMain, "PanelWinMacLinux", Kind::kText, "vCap0400"},
    {kMain, "VSTSearchDB", Kind::kHeader, "vCap0410", 1},
    {kMain, "VSTSearchDB", Kind::kHeader, "vCap0420", 2},
    {kMain, "VSTSearchDB", Kind::kHeader, "vCap0430", 3},
    {kMain, "BitBtnAllDB", Kind::kText, "vCap0440"},
    {kMain, "BitBtnNoneDB", Kind::kText, "vCap0450"},
    {kMain, "BitBtnInverDB", Kind::kText, "vCap0460"},
    {kMain, "VSTSelectFilesINFO", Kind::kHeader, "vCap0500", 1},
    {kMain, "VSTSelectFilesINFO", Kind::kHeader, "vCap0510", 2},
    {kMain, "VSTSelectFilesINFO", Kind::kHeader, "vCap0520", 3},
    {kMain, "VSTSelectFilesINFO", Kind::kHeader, "vCap0530", 4},
    {kMain, "VSTSelectFilesINFO", Kind::kHeader, "vCap0540", 5},
    {kMain, "VSTSelectFilesINFO", Kind::kHeader, "vCap0550", 6},
    {kMain, "PanelFoundFiles", Kind::kText, "vCap0600"},
    {kMain, "PanelSelectedFiles", Kind::kText, "vCap0610"},
    {kMain, "PanelSizeFiles", Kind::kText, "vCap0620"},
    {kMain, "PanelTimeFiles", Kind::kText, "vCap0630"},
    {kMain, "PanelProgressFiles", Kind::kText, "vCap0640"},
    {kMain, "PanelPreview", Kind::kText, "vCap0710"},
    {kMain, "ComboEncode", Kind::kItem, "vCap0720", 0},
    {kMain, "BitBtnAllFiles", Kind::kText, "vCap4200"},
    {kMain, "BitBtnNoneFiles", Kind::kText, "vCap4210"},
    {kMain, "BitBtnOpenFiles", Kind::kText, "vCap4220"},
    {kMain, "BitBtnClipboardFiles", Kind::kText, "vCap4230"},
    {kMain, "BitBtnCopyFiles", Kind::kText, "vCap4240"},
    {kMain, "BitBtnMoveFiles", Kind::kText, "vCap4250"},
    {kMain, "BitBtnDeleteFiles", Kind::kText, "vCap4260"},
    {kMain, "BitBtnExportFiles", Kind::kText, "vCap4270"},
    // Index Menu page.
    {kMain, "BitBtnNewDB", Kind::kText, "vCap1000"},
    {kMain, "BitBtnEditDB", Kind::kText, "vCap1010"},
    {kMain, "BitBtnDeleteDB", Kind::kText, "vCap1020"},
    {kMain, "BitBtnImportDB", Kind::kText, "vCap1030"},
    {kMain, "BitBtnExportDB", Kind::kText, "vCap1040"},
    {kMain, "VSTIndexDB", Kind::kHeader, "vCap1100", 2},
    {kMain, "VSTIndexDB", Kind::kHeader, "vCap1110", 3},
    {kMain, "VSTIndexDB", Kind::kHeader, "vCap1120", 4},
    {kMain, "VSTIndexDB", Kind::kHeader, "vCap1130", 5},
    {kMain, "VSTIndexDB", Kind::kHeader, "vCap1140", 6},
    {kMain, "VSTIndexDB", Kind::kHeader, "vCap1150", 7},
    {kMain, "VSTIndexDB", Kind::kHeader, "vCap1160", 8},
    {kMain, "VSTIndexDB", Kind::kHeader, "vCap1170", 9},
    {kMain, "VSTIndexDB", Kind::kHeader, "vCap1180", 10},
    {kMain, "VSTIndexDB", Kind::kHeader, "vCap1190", 20},
    {kMain, "PanelIndexedDB", Kind::kText, "vCap1200"},
    {kMain, "PanelFileDB", Kind::kText, "vCap1210"},
    {kMain, "PanelTimeDB", Kind::kText, "vCap1220"},
    {kMain, "PanelDatabaseDB", Kind::kText, "vCap1230"},
    {kMain, "PanelDBTree", Kind::kText, "vCap1310"},
    {kMain, "VSTreeView", Kind::kHeader, "vCap1400", 1},
    {kMain, "VSTreeView", Kind::kHeader, "vCap1410", 2},
    {kMain, "VSTreeView", Kind::kHeader, "vCap1420", 3},
    {kMain, "VSTreeView", Kind::kHeader, "vCap1430", 4},
    {kMain, "VSTreeView", Kind::kHeader, "vCap1440", 5},
    {kMain, "VSTreeView", Kind::kHeader, "vCap1450", 6},
    // Help page (the two tables are applied by help_tables).
    {kMain, "PanelTextUnicode", Kind::kText, "vCap2000"},
    {kMain, "TabSheetSearch", Kind::kTab, "vHlp2000"},
    {kMain, "TabSheetOperator", Kind::kTab, "vCap5000"},
    // New and Edit Database: captions here, controls in kDatabaseDialogTexts.
    {"NewDBMain", nullptr, Kind::kCaption, "vHlp1000"},
    {"EditDBMain", nullptr, Kind::kCaption, "vHlp1010"},
    // Delete Database and the two notices.
    {"DeleteDBMain", nullptr, Kind::kCaption, "vHlp1020"},
    {"DeleteDBMain", "BitBtnCancel", Kind::kText, "vCap4130"},
    {"DeleteDBMain", "BitBtnOk", Kind::kText, "vCap4140"},
    {"StopIndexMain", nullptr, Kind::kCaption, "vCap1055"},
    {"StopIndexMain", "BitBtnOk", Kind::kText, "vCap4140"},
    {"StopIndexMain", "PanelStop", Kind::kText, "vCap4180"},
    // Delete Files (the confirmation of a deletion from the results).
    {"DeleteFilesMain", nullptr, Kind::kCaption, "vCap6055"},
    {"DeleteFilesMain", "LabelSure", Kind::kText, "vCap6056"},
    {"DeleteFilesMain", "LabelPermanently", Kind::kText, "vCap6057"},
    {"DeleteFilesMain", "LabelNotTrash", Kind::kText, "vCap6058"},
    {"DeleteFilesMain", "LabelUseTrash", Kind::kText, "vCap6059"},
    {"DeleteFilesMain", "BitBtnCancel", Kind::kText, "vCap4130"},
    {"DeleteFilesMain", "BitBtnTrash", Kind::kText, "vCap6060"},
    {"DeleteFilesMain", "BitBtnOk", Kind::kText, "vCap4140"},
    {"StopSearchMain", nullptr, Kind::kCaption, "vCap0105"},
    {"StopSearchMain", "BitBtnOk", Kind::kText, "vCap4140"},
    {"StopSearchMain", "PanelStop", Kind::kText, "vCap4190"},
    // Setup.
    {"SetupMain", nullptr, Kind::kCaption, "vCap0040"},
    {"SetupMain", "PanelTranslator", Kind::kText, "vCap0000"},
    {"SetupMain", "PanelTranslateUTF8", Kind::kText, "vCap2000"},
    {"SetupMain", "LabelLanguage", Kind::kText, "vCap4150"},
    {"SetupMain", "LabelSize", Kind::kText, "vCap4160"},
    {"SetupMain", "LabelFont", Kind::kText, "vCap4170"},
    {"SetupMain", "CheckSetupPreview", Kind::kText, "vCap4172"},
    {"SetupMain", "CheckSetupTreeView", Kind::kText, "vCap4174"},
    {"SetupMain", "CheckSetupResultsBar", Kind::kText, "vCap4178"},
    // Export and Import Database.
    {"ExportDBMain", nullptr, Kind::kCaption, "vHlp1040"},
    {"ExportDBMain", "VSTExportDB", Kind::kHeader, "vCap1100", 2},
    {"ExportDBMain", "VSTExportDB", Kind::kHeader, "vCap1110", 3},
    {"ExportDBMain", "VSTExportDB", Kind::kHeader, "vCap1120", 4},
    {"ExportDBMain", "VSTExportDB", Kind::kHeader, "vCap1130", 5},
    {"ExportDBMain", "VSTExportDB", Kind::kHeader, "vCap1140", 6},
    {"ExportDBMain", "VSTExportDB", Kind::kHeader, "vCap1150", 7},
    {"ExportDBMain", "VSTExportDB", Kind::kHeader, "vCap1160", 8},
    {"ExportDBMain", "VSTExportDB", Kind::kHeader, "vCap1170", 9},
    {"ExportDBMain", "VSTExportDB", Kind::kHeader, "vCap1180", 10},
    {"ExportDBMain", "VSTExportDB", Kind::kHeader, "vCap1190", 20},
    {"ExportDBMain", "BitBtnOk", Kind::kText, "vCap4490"},
    {"ExportDBMain", "BitBtnCancel", Kind::kText, "vCap4480"},
    {"ImporDBMain", nullptr, Kind::kCaption, "vHlp1030"},
    {"ImporDBMain", "BitBtnSelectDB", Kind::kText, "vCap4470"},
    {"ImporDBMain", "BitBtnClose", Kind::kText, "vCap4480"},
    {"ExportDBMain", "CheckBoxWithPreviews", Kind::kText, "vCap6201"},
};

// The controls the New and Edit Database dialogs share (the window name is left out).
constexpr TextEntry kDatabaseDialogTexts[] = {
    {nullptr, "LabelDBTitle", Kind::kText, "vCap3000"},
    {nullptr, "LabelInclFolder", Kind::kText, "vCap3010"},
    {nullptr, "LabelExclFolder", Kind::kText, "vCap3020"},
    {nullptr, "CheckBoxScheduledUpdates", Kind::kText, "vCap3030"},
    {nullptr, "LabelEvery", Kind::kText, "vCap3040"},
    {nullptr, "LabelStart", Kind::kText, "vCap3050"},
    {nullptr, "ComboBoxTimeEvery", Kind::kItem, "vCap3060", 0},
    {nullptr, "ComboBoxTimeEvery", Kind::kItem, "vCap3070", 1},
    {nullptr, "ComboBoxTimeEvery", Kind::kItem, "vCap3080", 2},
    {nullptr, "ComboBoxTimeEvery", Kind::kItem, "vCap3090", 3},
    {nullptr, "CheckBoxPreviews", Kind::kText, "vCap6100"},
    {nullptr, "CheckBoxPreviews", Kind::kToolTip, "vHlp6100"},
    {nullptr, "CheckBoxThumbnailers", Kind::kText, "vCap6300"},
    {nullptr, "CheckBoxThumbnailers", Kind::kToolTip, "vHlp6300"},
    {nullptr, "CheckBoxHashes", Kind::kText, "vCap6105"},
    {nullptr, "CheckBoxHashes", Kind::kToolTip, "vHlp6105"},
    {nullptr, "CheckBoxOnConnect", Kind::kText, "vCap6110"},
    {nullptr, "CheckBoxOnConnect", Kind::kToolTip, "vHlp6110"},
    // The age of index-when-connected counts in the schedule's unit words.
    {nullptr, "ComboBoxOnConnectAge", Kind::kItem, "vCap3060", 0},
    {nullptr, "ComboBoxOnConnectAge", Kind::kItem, "vCap3070", 1},
    {nullptr, "ComboBoxOnConnectAge", Kind::kItem, "vCap3080", 2},
    {nullptr, "BitBtnCancel", Kind::kText, "vCap4130"},
    {nullptr, "BitBtnOk", Kind::kText, "vCap4140"},
};

// Check boxes and push buttons are both QAbstractButton, so one branch serves them. A widget of
// any other type is left as it is, without an error.
void SetControlText(QWidget* w, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(w))
    label->setText(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(text);
  else if (auto* group = qobject_cast<QGroupBox*>(w))
    group->setTitle(text);
}

// A QTabWidget keeps its pages inside an inner stack, so the page's direct parent is not the tab
// widget and the ancestors have to be walked. The nearest tab widget decides, which keeps nested
// tab widgets apart; if the page is not one of its own pages, indexOf gives -1 and nothing is
// changed.
void SetTabText(QWidget* page, const QString& text) {
  for (QWidget* p = page->parentWidget(); p; p = p->parentWidget()) {
    if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
      const int i = tabs->indexOf(page);
      if (i >= 0) tabs->setTabText(i, text);
      return;
    }
  }
}

// A name that matches no control, or a control of the wrong type for its Kind, is skipped
// silently, so a mistake in a table shows up only as a text that stays untranslated.
void Apply(const TextEntry& e, QWidget* window, const QString& text) {
  // Handled before the lookup because caption entries have a null control name.
  if (e.kind == Kind::kCaption) {
    window->setWindowTitle(text);
    return;
  }
  QWidget* w = FindControl(window, QString::fromLatin1(e.control));
  if (!w) return;
  switch (e.kind) {
    case Kind::kText:
      SetControlText(w, text);
      break;
    case Kind::kTab:
      SetTabText(w, text);
      break;
    case Kind::kEdit:
      // Replaces whatever stands in the edit field, including what the user has typed.
      if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setEditText(text);
      break;
    case Kind::kItem:
      // The index is checked against the item count: an entry for item 3 needs at least four
      // items. Only the item's wording changes, so the selected index stays the same.
      if (auto* combo = qobject_cast<QComboBox*>(w); combo && e.index < combo->count())
        combo->setItemText(e.index, text);
      break;
    case Kind::kHeader:
      // The index is the model's column, not its place on the screen, so columns the user has
      // moved still get their own header. The role is given because setHeaderData would otherwise
      // use the edit role.
      if (auto* view = qobject_cast<QTreeView*>(w); view && view->model())
        view->model()->setHeaderData(e.index, Qt::Horizontal, text, Qt::DisplayRole);
      break;
    case Kind::kToolTip:
      w->setToolTip(text);
      break;
    // Already dealt with above; listed so that the switch names each Kind.
    case Kind::kCaption:
      break;
  }
}

}  // namespace

// Finds a control by name within one window. Dialogs are children of the main window and reuse
// names such as BitBtnOk and BitBtnCancel, so a plain search from the main window could return a
// dialog's button; comparing window() rules that out. Gives null for a null window or an unknown
// name.
QWidget* FindControl(QWidget* window, const QString& name) {
  if (!window) return nullptr;
  if (window->objectName() == name) return window;
  for (QWidget* w : window->findChildren<QWidget*>(name))
    if (w->window() == window) return w;
  return nullptr;
}

// Only top-level widgets count, so a control that happens to bear the name is passed over. Gives
// null for a dialog that has not been created, and callers then skip its texts.
QWidget* FindWindow(TQELMain& main, const QString& name) {
  if (main.objectName() == name) return &main;
  for (QWidget* w : main.findChildren<QWidget*>(name))
    if (w->isWindow()) return w;
  return nullptr;
}

// Found by type alone, since the empty name matches any object. Gives null when no ShellState is a
// direct child of the main window, so callers have to check.
ShellState* ShellOf(const TQELMain& main) {
  return main.findChild<ShellState*>(QString(), Qt::FindDirectChildrenOnly);
}

std::vector<std::string> LanguageFoldersOf(const TQELMain& main) {
  const ShellState* shell = ShellOf(main);
  // Without a ShellState the executable's folder is passed as an empty string.
  return LanguageFolders(main.Folders().language, shell ? shell->executable_folder : std::string());
}

// Returns false, with settings and texts untouched, when no file is found for the name. Once a
// file is found the result is true even if reading it fails, so true means the language was chosen
// and not that its texts were loaded.
bool ChangeLanguage(TQELMain& main, const std::string& name) {
  const auto path = FindLanguageFile(LanguageFoldersOf(main), name);
  if (!path) return false;
  main.Settings().CurrentLanguage = name;
  // An unreadable file applies nothing but still counts as chosen, like an empty one.
  if (Result<std::string> content = ReadWholeFile(*path)) ApplyLanguageText(*content, main.Texts());
  // The windows are refreshed after the texts have been loaded, because they are filled from
  // main.Texts().
  ApplyTextsToWindows(main);
  return true;
}

// Can be called again at any time, as it writes texts over the earlier ones. It reaches only
// windows that exist at the moment of the call; a dialog made later needs its texts applied then.
// PanelHelpInfo is among the controls, so a hint on display is replaced too.
void ApplyTextsToWindows(TQELMain& main) {
  const UiText& t = main.Texts();
  for (const TextEntry& e : kTextTable)
    if (QWidget* window = FindWindow(main, QString::fromLatin1(e.window))) Apply(e, window, Q(t.Text(e.key)));
  // The shared entries name no window, so each is applied once to either dialog that is found.
  // They can't go through the loop above, which looks up the window by its name.
  for (const char* dialog : {"NewDBMain", "EditDBMain"})
    if (QWidget* window = FindWindow(main, QString::fromLatin1(dialog)))
      for (const TextEntry& e : kDatabaseDialogTexts) Apply(e, window, Q(t.Text(e.key)));
  // A run's button is its Stop while the run lasts: it keeps saying so in the new language.
  if (auto* b = qobject_cast<QAbstractButton*>(FindControl(&main, "BitBtnSearch")))
    b->setText(Q(t.Text(main.Run().search ? "vCap0105" : "vCap0100")));
  // Neither this button nor BitBtnSearch is in kTextTable, because a fixed key would turn a
  // running job's Stop back into its start caption.
  if (auto* b = qobject_cast<QAbstractButton*>(FindControl(&main, "BitBtnIndexDB")))
    b->setText(Q(t.Text(main.Run().indexing ? "vCap1055" : "vCap1050")));
  // The count text goes through the form's own method instead of the table, hence the cast to the
  // form's type.
  if (auto* form = qobject_cast<TDeleteFilesMain*>(FindWindow(main, "DeleteFilesMain")))
    form->SetCountText(Q(t.Text("vCap6061")));
  main.ShowOnOffCaptions();
  if (QWidget* help = FindControl(&main, "HelpTabMain")) ApplyHelpTexts(help, t);
  // The resizing and placing come after the captions have been set, as new words may be wider or
  // narrower than the old ones. Moved further up, these calls would measure the former language.
  main.Search()->PanelMainSearchResize();
  main.Search()->PanelListFilesResize();  // the result buttons follow their captions
  main.PlaceTopRightLinks();

  // The rows hold status words written in an earlier language, so each row is reworded in place,
  // without reading the databases again.
  for (int row = 0; row < main.IndexDb()->rowCount(); ++row)
    main.IndexDb()->UpdateRow(row, [&](TDatabaseEntry& e) { RewordStatus(e, main.Words()); });
  // The search page has a model and row type of its own, so its rows need the same pass; otherwise
  // the two pages would show a database's status in different languages.
  for (int row = 0; row < main.SearchDb()->rowCount(); ++row)
    main.SearchDb()->UpdateRow(row, [&](TSearchDatabaseRow& r) { RewordStatus(r, main.Words()); });
}

}  // namespace quelstor::gui

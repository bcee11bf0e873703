// The Search page: the search line, the options and the databases to search on the left, the results
// list (with its hidden button bar and preview) on the right.
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTreeView>

#include "found_file_model.h"
#include "grid_columns.h"
#include "main_window.h"
#include "search_db_model.h"
#include "splitter_bar.h"
#include "widget_kit.h"

namespace quelstor::gui {

namespace {

// The last preset is written as two literals that the compiler joins into one string; a comma
// between them would split it into two list entries. The seven entries fit into the 16 lines the
// list may show, so it opens without scrolling.
const char* const kSearchPresets[] = {
    "*.txt",
    "*.jpg",
    "*.txt // *.jpg",
    "*.exe <Windows> // *.jpg <Document> // *.dll",
    "*.txt // *.ini // *.doc // *.lng",
    "*.mp3 // *.mp4 // *.avi // *.mov",
    "*.png // *.xpm // *.bmp // *.cur // *.ico // *.icns // *.jpeg // *.jpg // *.jpe // *.jfif // *.tif // "
    "*.tiff // *.gif // *.pbm // *.pgm // *.ppm // *.psd // *.pcx // *.tga // *.svg",
};

// Kept in UTF-8 and read with fromUtf8; another conversion would garble the entries outside ASCII.
const char* const kContentPresets[] = {
    "合作单位", "действительно",    "دم&ج الملفا",     "合作单位 // действительно // دم&ج الملفا",
    "Database", "Country Database", "Spain // Malaga", "London Travel // Cars",
};

// The spaces after UCS2LE and UCS2BE are part of the item texts, so code that compares such a text
// has to reckon with them. The first entry is the one shown at the start, as a list that cannot be
// edited selects the first item it gets.
const char* const kEncodings[] = {"Encode", "UTF8",   "ANSI",   "UTF8BOM", "UCS2LE ",  "UCS2BE ", "CP1250",
                                  "CP1251", "CP1252", "CP1253", "CP1254",  "CP1255",   "CP1256",  "CP1257",
                                  "CP1258", "CP437",  "CP850",  "CP852",   "CP866",    "CP874",   "CP932",
                                  "CP936",  "CP949",  "CP950",  "KOI8",    "ISO88591", "ISO88592"};

QComboBox* MakeCombo(QWidget* parent, const char* name, bool editable) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setEditable(editable);
  // Otherwise pressing Enter would add the typed text to the presets.
  if (editable) c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

QComboBox* MakeUnitList(QWidget* parent, const char* name) {
  QComboBox* c = MakeCombo(parent, name, false);
  c->addItems({"Bytes", "KB", "MB", "GB", "TB"});
  // Counts from zero, so 1 is KB. It must follow addItems: in an empty list there is no such entry
  // to select.
  c->setCurrentIndex(1);
  c->setEnabled(false);
  return c;
}

QLineEdit* MakeSizeEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit("0", parent);
  e->setObjectName(name);
  // Digits only: a size is a whole number of the unit beside it.
  e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  e->setEnabled(false);
  return e;
}

QDateEdit* MakeDatePicker(QWidget* parent, const char* name) {
  auto* d = new QDateEdit(parent);
  d->setObjectName(name);
  d->setCalendarPopup(true);
  d->setEnabled(false);
  return d;
}

}  // namespace

// Builds the page from the outside in and returns it without a parent, so the caller has to place
// it. The object names given on the way are what Named looks controls up by later; a changed name
// breaks that lookup at run time, not at compile time.
QWidget* TQELMain::BuildSearchPage() {
  auto* page = new QWidget;
  auto* page_layout = Column(page);
  QFrame* search000 = MakePanel(page, "PanelSearch000");
  Fill(page_layout, search000);
  auto* layout = Column(search000);

  // The search line.
  layout->addSpacing(4);
  QFrame* line = MakePanel(search000, "PanelMainSearch", true);
  Dock(layout, line, 44);
  layout->addSpacing(5);
  QComboBox* search = MakeCombo(line, "ComboTypeYourSearch", true);
  search->setMaxVisibleItems(16);
  for (const char* p : kSearchPresets) search->addItem(QString::fromUtf8(p));
  // The first item added to an empty list becomes the current one. Index -1 takes that choice back
  // and clears the edit line, so the prompt has to be set after it.
  search->setCurrentIndex(-1);
  search->setEditText("Type Your Search");
  search->setGeometry(4, 8, 840, 28);
  MakeCheck(line, "CheckTypeSearch", "Sensitive");

  QFrame* divide = MakePanel(search000, "PanelDivideSearch");
  Fill(layout, divide);
  auto* columns = Row(divide);

  QFrame* left = MakePanel(divide, "PanelSearch");
  Dock(columns, left, 312);
  auto* left_layout = Column(left);
  // The options panel is made without a parent and gets one by entering this layout; the same goes
  // for the results and the preview.
  Dock(left_layout, BuildSearchOptions(), 290);
  left_layout->addSpacing(3);
  QFrame* choice = MakePanel(left, "PanelSeleccion", true);
  Fill(left_layout, choice);
  auto* choice_layout = Column(choice, 1);
  Dock(choice_layout,
       MakeTextPanel(choice, "PanelWinMacLinux", "Select Database to Search", false, Qt::AlignCenter), 25);
  auto* search_db = new QTreeView(choice);
  search_db->setObjectName("VSTSearchDB");
  SetUpGrid(search_db, search_db_, SearchDbColumns(), 1);
  // Databases are picked by their check boxes, so the selection only marks a single row.
  search_db->setSelectionMode(QAbstractItemView::SingleSelection);
  Fill(choice_layout, search_db);

  QFrame* db_buttons = MakePanel(left, "PanelSelectSButtonDB");
  Dock(left_layout, db_buttons, 33);
  auto* db_buttons_layout = Row(db_buttons);
  db_buttons_layout->setContentsMargins(0, 3, 0, 2);
  // The widths 104, 104 and 103 add up to 311 and fit the 312 of the left column; the stretch
  // takes what is left.
  Dock(db_buttons_layout, MakeButton(db_buttons, "BitBtnAllDB", "All"), 104);
  Dock(db_buttons_layout, MakeButton(db_buttons, "BitBtnNoneDB", "None"), 104);
  Dock(db_buttons_layout, MakeButton(db_buttons, "BitBtnInverDB", "Invert"), 103);
  db_buttons_layout->addStretch(1);

  Dock(columns, MakePanel(divide, "PanelSplitSearch"), 6);
  Fill(columns, BuildResults());
  return page;
}

QWidget* TQELMain::BuildSearchOptions() {
  QFrame* options = MakePanel(nullptr, "PanelOpcionSearch", true);
  auto* layout = Column(options, 1);

  QFrame* button_panel = MakePanel(options, "PanelButtonSearch");
  Dock(layout, button_panel, 50);
  auto* button_layout = Row(button_panel);
  button_layout->setContentsMargins(4, 6, 4, 6);
  // A push button keeps a fixed height by default. The expanding policy lets it fill the panel's
  // 50 less the margins of 6 above and below, which makes 38.
  Fill(button_layout, MakeButton(button_panel, "BitBtnSearch", "Search"))
      ->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  QFrame* types = MakePanel(options, "PanelTypeSearch");
  Dock(layout, types, 110);
  // The controls here sit at fixed places in two halves that share their edges. On the left a date
  // runs from 8 to 148, and below it a size edit from 8 to 84 with its unit from 86 to 148. On the
  // right both rows run from 156 to 296. The lowest row ends at 76 + 26 = 102, inside the panel's
  // 110.
  MakeCheck(types, "CheckDate", "Date Select")->move(8, 2);
  MakeDatePicker(types, "DateTimePicker01")->setGeometry(8, 24, 140, 26);
  MakeDatePicker(types, "DateTimePicker02")->setGeometry(156, 24, 140, 26);
  MakeCheck(types, "CheckSize", "Size Select")->move(8, 54);
  MakeSizeEdit(types, "EditSize01")->setGeometry(8, 76, 76, 26);
  MakeUnitList(types, "ComboSize01")->setGeometry(86, 76, 62, 26);
  MakeSizeEdit(types, "EditSize02")->setGeometry(156, 76, 76, 26);
  MakeUnitList(types, "ComboSize02")->setGeometry(234, 76, 62, 26);

  // The content filter: built and laid out, hidden from start-up on.
  QFrame* content = MakePanel(options, "PanelContent");
  // A disabled panel keeps its children disabled whatever their own state. All of them but
  // CheckText are also disabled one by one below, so enabling the panel alone would free just that
  // box.
  content->setEnabled(false);
  Fill(layout, content);
  MakeCheck(content, "CheckText", "Content")->move(8, 4);
  QComboBox* text = MakeCombo(content, "ComboTypeYourContent", true);
  for (const char* p : kContentPresets) text->addItem(QString::fromUtf8(p));
  // The same order as for the search line: drop the automatic choice first, then set the prompt.
  text->setCurrentIndex(-1);
  text->setEditText("Type Your Content");
  // Ends at 8 + 288 = 296, in line with the controls of the panel above.
  text->setGeometry(8, 28, 288, 26);
  text->setEnabled(false);
  QCheckBox* whole = MakeCheck(content, "CheckWhole", "Whole Words Only");
  whole->move(8, 60);
  whole->setEnabled(false);
  QCheckBox* match_case = MakeCheck(content, "CheckCase", "Case Sensitive");
  match_case->move(8, 84);
  match_case->setEnabled(false);
  return options;
}

QWidget* TQELMain::BuildResults() {
  QFrame* result = MakePanel(nullptr, "PanelResult");
  auto* layout = Column(result);

  QFrame* buttons = MakePanel(result, "PanelButtonFiles");
  // Disables all the buttons in the panel at once.
  buttons->setEnabled(false);
  Dock(layout, buttons, 31);
  // No click operation behind these buttons.
  const std::pair<const char*, const char*> kButtons[] = {
      {"BitBtnAllFiles", "All"},       {"BitBtnNoneFiles", "None"},
      {"BitBtnOpenFiles", "Open"},     {"BitBtnClipboardFiles", "Clipboard"},
      {"BitBtnCopyFiles", "Copy"},     {"BitBtnMoveFiles", "Move"},
      {"BitBtnDeleteFiles", "Delete"}, {"BitBtnExportFiles", "Export"}};
  int left = 0;
  // Eight buttons of 75 stand side by side without gaps, from 0 to 600.
  for (const auto& [name, caption] : kButtons) {
    MakeButton(buttons, name, caption)->setGeometry(left, 2, 75, 27);
    left += 75;
  }

  QFrame* list = MakePanel(result, "PanelListFiles", true);
  Dock(layout, list, 240);
  auto* list_layout = Column(list, 1);
  QFrame* found = MakePanel(list, "PanelListViewFilesFound");
  Fill(list_layout, found);
  auto* files = new QTreeView(found);
  files->setObjectName("VSTSelectFilesINFO");
  // The header is kept because ConnectSearchPage listens to its clicks and the sort handler puts
  // the mark on it; this method therefore has to run before either.
  select_files_header_ = SetUpGrid(files, select_files_, SelectFilesColumns(), 1);
  // Several rows can be selected with Ctrl and Shift, and the Selected and Size counters take them
  // all together.
  files->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Column(found)->addWidget(files);
  QFrame* counters = MakePanel(list, "PanelStatusFiles");
  Dock(list_layout, counters, 26);
  const std::pair<const char*, const char*> kCounters[] = {{"PanelFoundFiles", " Found:"},
                                                           {"PanelSelectedFiles", " Selected:"},
                                                           {"PanelSizeFiles", " Size:"},
                                                           {"PanelTimeFiles", " Time:"},
                                                           {"PanelProgressFiles", " Progress: "}};
  // Starts over for the counters. A step of 77 with a width of 75 leaves gaps of 2, so they begin
  // at 2, 79, 156, 233 and 310.
  left = 2;
  for (const auto& [name, caption] : kCounters) {
    MakeTextPanel(counters, name, caption, true)->setGeometry(left, 0, 75, 26);
    left += 77;
  }

  auto* splitter = new SplitterBar(Qt::Vertical, result);
  splitter->setObjectName("SplitterHorResult");
  splitter->SetTarget(list);
  // A box layout stacks widgets in the order they are added, so the bar has to go in after the
  // list and before the preview to lie between them.
  layout->addWidget(splitter);
  Fill(layout, BuildPreview());
  return result;
}

QWidget* TQELMain::BuildPreview() {
  QFrame* preview = MakePanel(nullptr, "PanelPreviewMain", true);
  // The whole pane starts disabled, its box included.
  preview->setEnabled(false);
  auto* layout = Column(preview, 1);
  QLabel* title = MakeTextPanel(preview, "PanelPreview", "Preview", false, Qt::AlignCenter);
  Dock(layout, title, 26);
  // The label carries a layout of its own over its centred text: the stretch pushes the box to the
  // left end and the encoding list to the right.
  auto* title_layout = Row(title, 2);
  title_layout->addWidget(MakeCheck(title, "CheckBoxPreview", "On"));
  title_layout->addStretch(1);
  QComboBox* encode = MakeCombo(title, "ComboEncode", false);
  for (const char* e : kEncodings) encode->addItem(QString::fromLatin1(e));
  // A hidden widget takes no room in the layout, so the title row closes up until the list is
  // shown.
  encode->setVisible(false);
  title_layout->addWidget(encode);

  QFrame* curtain = MakePanel(preview, "PanelCortina");
  Fill(layout, curtain);
  auto* curtain_layout = Column(curtain);
  auto* text = new QPlainTextEdit(curtain);
  text->setObjectName("ViewerTXT");
  // The text can still be selected and copied, just not changed.
  text->setReadOnly(true);
  curtain_layout->addWidget(text);
  QLabel* picture = MakeTextPanel(curtain, "ViewerGraphics", QString(), false, Qt::AlignCenter);
  picture->setScaledContents(false);  // pictures are scaled proportionally before they are set
  // A label asks for the size of its picture, so a large one would force the pane to grow. With
  // the size hint ignored the pane sets the size and the picture has to fit it.
  picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  curtain_layout->addWidget(picture);
  return preview;
}

// Ties the finished controls to their handlers, so the whole page must be built first. It should
// run once: a second call would connect the handlers again and run them twice per event.
void TQELMain::ConnectSearchPage() {
  Named("PanelMainSearch")->installEventFilter(this);
  Named("PanelDivideSearch")->installEventFilter(this);
  Named("PanelListFiles")->installEventFilter(this);
  auto* search = Named<QComboBox>("ComboTypeYourSearch");
  search->installEventFilter(this);
  // A filter sees the events of the object it is installed on, not those of its children, so the
  // edit line inside the list needs its own. It exists because the list was made editable.
  search->lineEdit()->installEventFilter(this);

  connect(Named<QPushButton>("BitBtnSearch"), &QPushButton::clicked, this, &TQELMain::BitBtnSearchClick);
  // The boxes use toggled, which also fires when code changes the tick; clicked would report the
  // user's clicks only.
  connect(Named<QCheckBox>("CheckDate"), &QCheckBox::toggled, this, &TQELMain::CheckDateChange);
  connect(Named<QCheckBox>("CheckSize"), &QCheckBox::toggled, this, &TQELMain::CheckSizeChange);
  connect(Named<QCheckBox>("CheckText"), &QCheckBox::toggled, this, &TQELMain::CheckTextChange);
  connect(Named<QPushButton>("BitBtnAllDB"), &QPushButton::clicked, this, &TQELMain::BitBtnAllDBClick);
  connect(Named<QPushButton>("BitBtnNoneDB"), &QPushButton::clicked, this, &TQELMain::BitBtnNoneDBClick);
  connect(Named<QPushButton>("BitBtnInverDB"), &QPushButton::clicked, this, &TQELMain::BitBtnInverDBClick);
  connect(select_files_header_, &GridHeader::HeaderClick, this, &TQELMain::VSTSelectFilesINFOHeaderClick);
  auto* files = Named<QTreeView>("VSTSelectFilesINFO");
  connect(files, &QTreeView::doubleClicked, this, &TQELMain::VSTSelectFilesINFODblClick);
  // A view gets a new selection model each time a model is set on it, so this connection lasts
  // only as long as the grid keeps its present model.
  connect(files->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TQELMain::VSTSelectFilesINFOChange);
  connect(Named<QCheckBox>("CheckBoxPreview"), &QCheckBox::toggled, this, &TQELMain::CheckBoxPreviewChange);
  // Connected after the list was filled: adding the first encoding changes the current index and
  // would call the handler already during the build.
  connect(Named<QComboBox>("ComboEncode"), &QComboBox::currentIndexChanged, this,
          &TQELMain::ComboEncodeChange);
}

}  // namespace quelstor::gui

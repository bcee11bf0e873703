// The Search page: the search line, the options and the databases to search on the left, the results
// list (with its button bar and preview) on the right.
#include "pages/search_page.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "kit/desktop_format.h"
#include "kit/grid_columns.h"
#include "kit/lamp.h"
#include "kit/qt_text.h"
#include "kit/refit.h"
#include "kit/splitter_bar.h"
#include "kit/widget_kit.h"
#include "pages/found_file_model.h"
#include "pages/preview_pane.h"
#include "pages/search_db_model.h"

namespace quelstor::gui {

namespace {

// The results list. Its rows are flat and never hidden, so a block of rows (select all, a Shift
// extension by mouse or key) is one selection range: QTreeView would walk every row in between and
// build a range per row, a million of them after Ctrl+A.
class ResultsView : public QTreeView {
 public:
  using QTreeView::QTreeView;

  void selectAll() override {
    const int rows = model() != nullptr ? model()->rowCount(rootIndex()) : 0;
    if (selectionModel() == nullptr || rows == 0 || selectionMode() == SingleSelection ||
        selectionMode() == NoSelection)
      return;
    SelectBlock(0, rows - 1, QItemSelectionModel::ClearAndSelect);
  }

 protected:
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override {
    const int rows = model() != nullptr ? model()->rowCount(rootIndex()) : 0;
    if (selectionModel() == nullptr || rect.isNull() || rows == 0 || selectionBehavior() != SelectRows)
      return QTreeView::setSelection(rect, command);
    executeDelayedItemsLayout();
    const QModelIndex top = indexAt(QPoint(0, std::min(rect.top(), rect.bottom())));
    const QModelIndex bottom = indexAt(QPoint(0, std::max(rect.top(), rect.bottom())));
    if (!top.isValid() && !bottom.isValid()) {
      if (command & QItemSelectionModel::Clear) selectionModel()->clear();
      return;
    }
    SelectBlock(top.isValid() ? top.row() : 0, bottom.isValid() ? bottom.row() : rows - 1, command);
  }

 private:
  void SelectBlock(int first, int last, QItemSelectionModel::SelectionFlags command) {
    const QModelIndex root = rootIndex();
    const QItemSelection block(model()->index(first, 0, root),
                               model()->index(last, model()->columnCount(root) - 1, root));
    selectionModel()->select(block, command | QItemSelectionModel::Rows);
  }
};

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

const char* const kContentPresets[] = {
    "合作单位", "действительно",    "دم&ج الملفا",     "合作单位 // действительно // دم&ج الملفا",
    "Database", "Country Database", "Spain // Malaga", "London Travel // Cars",
};

const char* const kEncodings[] = {"Encode", "UTF8",   "ANSI",   "UTF8BOM", "UCS2LE ",  "UCS2BE ", "CP1250",
                                  "CP1251", "CP1252", "CP1253", "CP1254",  "CP1255",   "CP1256",  "CP1257",
                                  "CP1258", "CP437",  "CP850",  "CP852",   "CP866",    "CP874",   "CP932",
                                  "CP936",  "CP949",  "CP950",  "KOI8",    "ISO88591", "ISO88592"};

// An editable box searches exactly what was typed: no inline completion from the preset list.
QComboBox* MakeCombo(QWidget* parent, const char* name, bool editable) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setEditable(editable);
  if (editable) {
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
  }
  return c;
}

QComboBox* MakeUnitList(QWidget* parent, const char* name) {
  QComboBox* c = MakeCombo(parent, name, false);
  c->addItems({"Bytes", "KB", "MB", "GB", "TB"});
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
  d->setDisplayFormat(PickerDateFormat());
  d->setEnabled(false);
  return d;
}

}  // namespace

SearchPage::SearchPage(PageHost& host, Lamp* lamp) : WindowPage(host, "SearchTabMain"), lamp_search_(lamp) {
  search_db_ = new SearchDbModel(words_, this);
  select_files_ = new FoundFileModel(HeadersOf(SelectFilesColumns()), this);
  Build();
  preview_ = new PreviewPane(
      words_,
      {CheckBoxPreview, ComboEncode, ViewerTXT, ViewerGraphics, VSTSelectFilesINFO, SplitterHorResult,
       PanelPreviewMain},
      *select_files_, [this] { VSTSelectFilesINFOChange(); }, this);
  preview_->SetStoredPreviews(folders_.databases, [this](const std::string& title) {
    for (const TSearchDatabaseRow& r : search_db_->Rows())
      if (r.NameDatabase == title) return r.RealName;
    return std::string();
  });
  // Both dates of the date filter start at now.
  DateTimePicker01->setDateTime(QDateTime::currentDateTime());
  DateTimePicker02->setDateTime(DateTimePicker01->dateTime());
  Connect();
  ConnectSearchResults();
  ConnectTyping();
  ConnectResultActions();
}

void SearchPage::Build() {
  auto* page_layout = Column(this);
  QFrame* search000 = MakePanel(this, "PanelSearch000");
  Fill(page_layout, search000);
  auto* layout = Column(search000);

  // The search line.
  layout->addSpacing(4);
  PanelMainSearch = MakePanel(search000, "PanelMainSearch", true);
  Dock(layout, PanelMainSearch, 44);
  layout->addSpacing(5);
  ComboTypeYourSearch = MakeCombo(PanelMainSearch, "ComboTypeYourSearch", true);
  ComboTypeYourSearch->setMaxVisibleItems(16);
  for (const char* p : kSearchPresets) ComboTypeYourSearch->addItem(QString::fromUtf8(p));
  ComboTypeYourSearch->setCurrentIndex(-1);
  ComboTypeYourSearch->setEditText(kSearchPrompt);
  ComboTypeYourSearch->setGeometry(4, 8, 840, 28);
  CheckTypeSearch = MakeCheck(PanelMainSearch, "CheckTypeSearch", "Sensitive");

  PanelDivideSearch = MakePanel(search000, "PanelDivideSearch");
  Fill(layout, PanelDivideSearch);
  auto* columns = Row(PanelDivideSearch);

  QFrame* left = MakePanel(PanelDivideSearch, "PanelSearch");
  Dock(columns, left, 312);
  auto* left_layout = Column(left);
  Dock(left_layout, BuildSearchOptions(), 290);
  left_layout->addSpacing(3);
  QFrame* choice = MakePanel(left, "PanelSeleccion", true);
  Fill(left_layout, choice);
  auto* choice_layout = Column(choice, 1);
  Dock(choice_layout,
       MakeTextPanel(choice, "PanelWinMacLinux", "Select Database to Search", false, Qt::AlignCenter), 25);
  VSTSearchDB = new QTreeView(choice);
  VSTSearchDB->setObjectName("VSTSearchDB");
  SetUpGrid(VSTSearchDB, search_db_, SearchDbColumns(), 1);
  FitStatusColumn(VSTSearchDB, 1, texts_, StatusWords::kSearch);
  VSTSearchDB->setSelectionMode(QAbstractItemView::SingleSelection);
  Fill(choice_layout, VSTSearchDB);

  QFrame* db_buttons = MakePanel(left, "PanelSelectSButtonDB");
  Dock(left_layout, db_buttons, 33);
  auto* db_buttons_layout = Row(db_buttons);
  db_buttons_layout->setContentsMargins(0, 3, 0, 2);
  BitBtnAllDB = MakeButton(db_buttons, "BitBtnAllDB", "All");
  BitBtnNoneDB = MakeButton(db_buttons, "BitBtnNoneDB", "None");
  BitBtnInverDB = MakeButton(db_buttons, "BitBtnInverDB", "Invert");
  Dock(db_buttons_layout, BitBtnAllDB, 104);
  Dock(db_buttons_layout, BitBtnNoneDB, 104);
  Dock(db_buttons_layout, BitBtnInverDB, 103);
  db_buttons_layout->addStretch(1);

  Dock(columns, MakePanel(PanelDivideSearch, "PanelSplitSearch"), 6);
  Fill(columns, BuildResults());
}

QWidget* SearchPage::BuildSearchOptions() {
  PanelOpcionSearch = MakePanel(nullptr, "PanelOpcionSearch", true);
  auto* layout = Column(PanelOpcionSearch, 1);

  QFrame* button_panel = MakePanel(PanelOpcionSearch, "PanelButtonSearch");
  Dock(layout, button_panel, 50);
  auto* button_layout = Row(button_panel);
  button_layout->setContentsMargins(4, 6, 4, 6);
  BitBtnSearch = MakeButton(button_panel, "BitBtnSearch", "Search");
  Fill(button_layout, BitBtnSearch)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  QFrame* types = MakePanel(PanelOpcionSearch, "PanelTypeSearch");
  Dock(layout, types, 110);
  CheckDate = MakeCheck(types, "CheckDate", "Date Select");
  CheckDate->move(8, 2);
  DateTimePicker01 = MakeDatePicker(types, "DateTimePicker01");
  DateTimePicker01->setGeometry(8, 24, 140, 26);
  DateTimePicker02 = MakeDatePicker(types, "DateTimePicker02");
  DateTimePicker02->setGeometry(156, 24, 140, 26);
  CheckSize = MakeCheck(types, "CheckSize", "Size Select");
  CheckSize->move(8, 54);
  EditSize01 = MakeSizeEdit(types, "EditSize01");
  EditSize01->setGeometry(8, 76, 76, 26);
  ComboSize01 = MakeUnitList(types, "ComboSize01");
  ComboSize01->setGeometry(86, 76, 62, 26);
  EditSize02 = MakeSizeEdit(types, "EditSize02");
  EditSize02->setGeometry(156, 76, 76, 26);
  ComboSize02 = MakeUnitList(types, "ComboSize02");
  ComboSize02->setGeometry(234, 76, 62, 26);

  // The content filter: built and laid out, hidden from start-up on.
  PanelContent = MakePanel(PanelOpcionSearch, "PanelContent");
  PanelContent->setEnabled(false);
  Fill(layout, PanelContent);
  CheckText = MakeCheck(PanelContent, "CheckText", "Content");
  CheckText->move(8, 4);
  ComboTypeYourContent = MakeCombo(PanelContent, "ComboTypeYourContent", true);
  for (const char* p : kContentPresets) ComboTypeYourContent->addItem(QString::fromUtf8(p));
  ComboTypeYourContent->setCurrentIndex(-1);
  ComboTypeYourContent->setEditText("Type Your Content");
  ComboTypeYourContent->setGeometry(8, 28, 288, 26);
  ComboTypeYourContent->setEnabled(false);
  CheckWhole = MakeCheck(PanelContent, "CheckWhole", "Whole Words Only");
  CheckWhole->move(8, 60);
  CheckWhole->setEnabled(false);
  CheckCase = MakeCheck(PanelContent, "CheckCase", "Case Sensitive");
  CheckCase->move(8, 84);
  CheckCase->setEnabled(false);
  return PanelOpcionSearch;
}

QWidget* SearchPage::BuildResults() {
  QFrame* result = MakePanel(nullptr, "PanelResult");
  auto* layout = Column(result);

  PanelButtonFiles = MakePanel(result, "PanelButtonFiles");
  Dock(layout, PanelButtonFiles, 31);
  // Their clicks are wired by ConnectResultActions (search_page_actions.cpp).
  const std::pair<const char*, const char*> kButtons[] = {
      {"BitBtnAllFiles", "All"},       {"BitBtnNoneFiles", "None"},
      {"BitBtnOpenFiles", "Open"},     {"BitBtnClipboardFiles", "Clipboard"},
      {"BitBtnCopyFiles", "Copy"},     {"BitBtnMoveFiles", "Move"},
      {"BitBtnDeleteFiles", "Delete"}, {"BitBtnExportFiles", "Export"}};
  int left = 0;
  for (size_t i = 0; i < ResultButtons.size(); ++i) {
    ResultButtons[i] = MakeButton(PanelButtonFiles, kButtons[i].first, kButtons[i].second);
    ResultButtons[i]->setGeometry(left, 2, 75, 27);
    left += 75;
  }

  PanelListFiles = MakePanel(result, "PanelListFiles", true);
  Dock(layout, PanelListFiles, 240);
  auto* list_layout = Column(PanelListFiles, 1);
  QFrame* found = MakePanel(PanelListFiles, "PanelListViewFilesFound");
  Fill(list_layout, found);
  VSTSelectFilesINFO = new ResultsView(found);
  VSTSelectFilesINFO->setObjectName("VSTSelectFilesINFO");
  select_files_header_ = SetUpGrid(VSTSelectFilesINFO, select_files_, SelectFilesColumns(), 1);
  // The header reads the selection only to tell the style which sections are selected whole, which
  // this style does not draw (sections are not highlighted); with every row selected, that question
  // walks all the rows at each paint of the header. It gets a selection of its own that stays empty.
  select_files_header_->setSelectionModel(new QItemSelectionModel(select_files_, select_files_header_));
  VSTSelectFilesINFO->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Column(found)->addWidget(VSTSelectFilesINFO);
  PanelStatusFiles = MakePanel(PanelListFiles, "PanelStatusFiles");
  Dock(list_layout, PanelStatusFiles, 26);
  const std::pair<QLabel**, const char*> kCounters[] = {{&PanelFoundFiles, " Found:"},
                                                        {&PanelSelectedFiles, " Selected:"},
                                                        {&PanelSizeFiles, " Size:"},
                                                        {&PanelTimeFiles, " Time:"},
                                                        {&PanelProgressFiles, " Progress: "}};
  const char* const kCounterNames[] = {"PanelFoundFiles", "PanelSelectedFiles", "PanelSizeFiles",
                                       "PanelTimeFiles", "PanelProgressFiles"};
  left = 2;
  for (size_t i = 0; i < std::size(kCounters); ++i) {
    *kCounters[i].first = MakeTextPanel(PanelStatusFiles, kCounterNames[i], kCounters[i].second, true);
    (*kCounters[i].first)->setGeometry(left, 0, 75, 26);
    left += 77;
  }

  auto* splitter = new SplitterBar(Qt::Vertical, result);
  splitter->setObjectName("SplitterHorResult");
  splitter->SetTarget(PanelListFiles);
  SplitterHorResult = splitter;
  layout->addWidget(splitter);
  Fill(layout, BuildPreview());
  return result;
}

QWidget* SearchPage::BuildPreview() {
  PanelPreviewMain = MakePanel(nullptr, "PanelPreviewMain", true);
  PanelPreviewMain->setEnabled(false);
  auto* layout = Column(PanelPreviewMain, 1);
  QLabel* title = MakeTextPanel(PanelPreviewMain, "PanelPreview", "Preview", false, Qt::AlignCenter);
  Dock(layout, title, 26);
  auto* title_layout = Row(title, 2);
  CheckBoxPreview = MakeCheck(title, "CheckBoxPreview", "On");
  title_layout->addWidget(CheckBoxPreview);
  title_layout->addStretch(1);
  ComboEncode = MakeCombo(title, "ComboEncode", false);
  for (const char* e : kEncodings) ComboEncode->addItem(QString::fromLatin1(e));
  ComboEncode->setVisible(false);
  title_layout->addWidget(ComboEncode);

  QFrame* curtain = MakePanel(PanelPreviewMain, "PanelCortina");
  Fill(layout, curtain);
  auto* curtain_layout = Column(curtain);
  ViewerTXT = new QPlainTextEdit(curtain);
  ViewerTXT->setObjectName("ViewerTXT");
  ViewerTXT->setReadOnly(true);
  curtain_layout->addWidget(ViewerTXT);
  ViewerGraphics = MakeTextPanel(curtain, "ViewerGraphics", QString(), false, Qt::AlignCenter);
  ViewerGraphics->setScaledContents(false);  // pictures are scaled proportionally before they are set
  ViewerGraphics->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  curtain_layout->addWidget(ViewerGraphics);
  return PanelPreviewMain;
}

void SearchPage::Connect() {
  PanelMainSearch->installEventFilter(this);
  PanelListFiles->installEventFilter(this);
  PanelStatusFiles->installEventFilter(this);  // a counter's new text asks its bar for room
  ComboTypeYourSearch->installEventFilter(this);
  ComboTypeYourSearch->lineEdit()->installEventFilter(this);

  connect(BitBtnSearch, &QPushButton::clicked, this, &SearchPage::BitBtnSearchClick);
  connect(CheckDate, &QCheckBox::toggled, this, &SearchPage::CheckDateChange);
  connect(CheckSize, &QCheckBox::toggled, this, &SearchPage::CheckSizeChange);
  connect(CheckText, &QCheckBox::toggled, this, &SearchPage::CheckTextChange);
  connect(BitBtnAllDB, &QPushButton::clicked, this, &SearchPage::BitBtnAllDBClick);
  connect(BitBtnNoneDB, &QPushButton::clicked, this, &SearchPage::BitBtnNoneDBClick);
  connect(BitBtnInverDB, &QPushButton::clicked, this, &SearchPage::BitBtnInverDBClick);
  connect(select_files_header_, &GridHeader::HeaderClick, this, &SearchPage::VSTSelectFilesINFOHeaderClick);
  connect(VSTSelectFilesINFO, &QTreeView::doubleClicked, this, &SearchPage::VSTSelectFilesINFODblClick);
  connect(VSTSelectFilesINFO->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &SearchPage::VSTSelectFilesINFOChange);
  connect(CheckBoxPreview, &QCheckBox::toggled, this, &SearchPage::CheckBoxPreviewChange);
  connect(ComboEncode, &QComboBox::currentIndexChanged, this, &SearchPage::ComboEncodeChange);
}

void SearchPage::SetFirstViewState() {
  for (QWidget* w :
       {static_cast<QWidget*>(PanelContent), SplitterHorResult, static_cast<QWidget*>(PanelPreviewMain)})
    w->hide();
  PanelButtonFiles->setVisible(results_bar_on_);
  PanelOpcionSearch->setFixedHeight(160);
  MakeFill(PanelListFiles);
  list_fills_page_ = true;
  CheckBoxPreview->setChecked(false);
}

bool SearchPage::ShowsPrompt() const {
  const QString text = ComboTypeYourSearch->currentText();
  return text == QLatin1String(kSearchPrompt) || text == Q(texts_.Text("vCap0060"));
}

bool SearchPage::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Resize:
      if (watched == PanelMainSearch)
        PanelMainSearchResize();
      else if (watched == PanelListFiles)
        PanelListFilesResize();
      break;
    case QEvent::LayoutRequest:
      if (watched == PanelStatusFiles) PlaceCounters();
      break;
    case QEvent::FocusIn:
      // While the box shows its prompt, entering it selects the prompt whole, so that what the user
      // types replaces it. Deferred: the mouse press that gave the focus places the cursor after this
      // event.
      // The combo box takes the focus and hands it to its line edit itself.
      if ((watched == ComboTypeYourSearch || watched == ComboTypeYourSearch->lineEdit()) && ShowsPrompt())
        QTimer::singleShot(0, ComboTypeYourSearch->lineEdit(),
                           [edit = ComboTypeYourSearch->lineEdit()] { edit->selectAll(); });
      break;
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if ((watched == ComboTypeYourSearch || watched == ComboTypeYourSearch->lineEdit()) &&
          ComboTypeYourSearchKeyDown(key))
        return true;
      if (watched == VSTSelectFilesINFO &&
          (VSTSelectFilesINFOShortcut(*static_cast<QKeyEvent*>(event)) || VSTSelectFilesINFOKeyDown(key)))
        return true;
      break;
    }
    default:
      break;
  }
  return WindowPage::eventFilter(watched, event);
}

void SearchPage::ShowPreviewCaption() {
  CheckBoxPreview->setText(Q(texts_.Text(CheckBoxPreview->isChecked() ? "vCap0700" : "vCap0705")));
}

void SearchPage::ForgetSearchResults() {
  search_db_->SetRows({});
  select_files_->Clear();
  const std::pair<QLabel*, const char*> kEmptyCounters[] = {{PanelFoundFiles, "vCap0600"},
                                                            {PanelSelectedFiles, "vCap0610"},
                                                            {PanelSizeFiles, "vCap0620"},
                                                            {PanelTimeFiles, "vCap0630"}};
  for (const auto& [panel, key] : kEmptyCounters) panel->setText(Q(texts_.Text(key)));
}

namespace {
constexpr int kCounterLeft = 2;  // the first counter of the bar keeps this left edge
// A result button's frame and padding around its caption: the usual, and the least that still keeps
// the caption clear of the frame.
constexpr int kCaptionPadding = 16;
constexpr int kCaptionPaddingLeast = 8;
}  // namespace

// The search box takes the search line less the "Sensitive" box.
void SearchPage::PanelMainSearchResize() {
  CheckTypeSearch->adjustSize();
  const int h = PanelMainSearch->height();
  ComboTypeYourSearch->setGeometry(4, (h - ComboTypeYourSearch->height()) / 2,
                                   SearchComboWidth(PanelMainSearch->width(), CheckTypeSearch->width()),
                                   ComboTypeYourSearch->height());
  CheckTypeSearch->move(PanelMainSearch->width() - CheckTypeSearch->width() - 6,
                        (h - CheckTypeSearch->height()) / 2);
}

void SearchPage::SetListHalfHeight(int height) {
  list_files_height_ = height;
  if (!list_fills_page_) PanelListFiles->setFixedHeight(std::max(list_files_height_, 0));
}

// The result buttons share the width by eighths, the counters by fifths. When a caption is wider
// than its eighth (a longer word of another language, a large font), each button gets what its
// caption needs (with the usual padding, or a narrower one when that is what fits) plus an even
// share of the rest; when even that cannot fit, the widths follow the captions' lengths.
void SearchPage::PanelListFilesResize() {
  const auto bar = ResultsBarSpans(PanelListFiles->width(), 0, kCounterLeft);
  const int button_height = PanelButtonFiles->height() - 4;
  constexpr int n = static_cast<int>(std::tuple_size_v<decltype(bar.buttons)>);
  std::array<int, n> text{};
  bool eighths_fit = true;
  int text_total = 0;
  for (int i = 0; i < n; ++i) {
    text[i] = ResultButtons[i]->fontMetrics().horizontalAdvance(ResultButtons[i]->text());
    text_total += text[i];
    eighths_fit = eighths_fit && text[i] + kCaptionPadding <= bar.buttons[i].width;
  }
  if (eighths_fit) {
    for (int i = 0; i < n; ++i)
      ResultButtons[i]->setGeometry(bar.buttons[i].left, 2, bar.buttons[i].width, button_height);
  } else {
    const int room = PanelListFiles->width() - bar.buttons[0].left;
    std::array<int, n> width{};
    int padding = kCaptionPadding;
    while (padding > kCaptionPaddingLeast && text_total + n * padding > room) padding -= 2;
    if (text_total + n * padding <= room) {
      const int spare = room - text_total - n * padding;
      for (int i = 0; i < n; ++i) width[i] = text[i] + padding + spare / n + (i < spare % n ? 1 : 0);
    } else {
      int given = 0;
      for (int i = 0; i < n; ++i) given += width[i] = room * text[i] / std::max(text_total, 1);
      width[n - 1] += room - given;
    }
    int left = bar.buttons[0].left;
    for (int i = 0; i < n; ++i) {
      ResultButtons[i]->setGeometry(left, 2, width[i], button_height);
      left += width[i];
    }
  }
  PlaceCounters();
}

// The counters share the bar by fifths while each text fits its fifth. A longer one (a longer word
// of another language, a large font, a large count) gets the width its text needs and the others an
// even share of what is left; when even that cannot fit, the widths follow the texts' lengths. Run
// again whenever a counter's text changes, so a growing count is never cut.
void SearchPage::PlaceCounters() {
  const auto bar = ResultsBarSpans(PanelListFiles->width(), 0, kCounterLeft);
  QLabel* const counters[] = {PanelFoundFiles, PanelSelectedFiles, PanelSizeFiles, PanelTimeFiles,
                              PanelProgressFiles};
  constexpr int n = static_cast<int>(std::size(counters));
  constexpr int kGap = 2;
  constexpr int kTextPadding = 8;  // the panel's frame and a little air
  std::array<int, n> width{};
  std::array<int, n> need{};
  bool fifths_fit = true;
  int need_total = 0, room = 0;
  for (int i = 0; i < n; ++i) {
    width[i] = bar.counters[i].width;
    room += width[i];
    need[i] = counters[i]->fontMetrics().horizontalAdvance(counters[i]->text()) + kTextPadding;
    need_total += need[i];
    if (need[i] > width[i]) fifths_fit = false;
  }
  if (!fifths_fit) {
    if (need_total <= room) {
      const int share = (room - need_total) / n;
      for (int i = 0; i < n; ++i) width[i] = need[i] + share;
    } else {
      for (int i = 0; i < n; ++i) width[i] = room * need[i] / std::max(need_total, 1);
    }
  }
  const int counter_height = PanelStatusFiles->height();
  int left = bar.counters[0].left;
  for (int i = 0; i < n; ++i) {
    const QRect place(fifths_fit ? bar.counters[i].left : left, 0, width[i], counter_height);
    if (counters[i]->geometry() != place) counters[i]->setGeometry(place);
    left += width[i] + kGap;
  }
}

}  // namespace quelstor::gui

/*
 * Two constant tables of rows are turned into stacked lines of framed labels, a pair to each line,
 * on the pages handed in by the caller. A cell with a text key leaves that key on its label as a
 * dynamic property, and this property is the only link between building and translating.
 * BuildHelpTables therefore has to run before ApplyHelpTexts can find anything, after which the
 * texts can be replaced any number of times without rebuilding the rows.
 */
#include "pages/help_tables.h"

#include <QLabel>
#include <QVBoxLayout>

#include "kit/elided_label.h"
#include "kit/qt_text.h"
#include "shell/ui_text.h"

namespace quelstor::gui {

namespace {

// The property that carries a panel's text key.
constexpr const char* kKeyProperty = "quelstorTextKey";

struct Cell {
  const char* text;  // built-in English text
  const char* key;   // nullptr: fixed
};

// A plain row leaves out the last initializer and gets header = false. A header row gets bold text
// on a darker ground in both cells, and its right cell is centred.
struct HelpRow {
  Cell left, right;
  bool header = false;
};

// Page "Basic".
const HelpRow kBasicRows[] = {
    {{"Operators", "vCap4500"}, {"Function", "vCap4510"}, true},
    {{"Space", "vCap4520"}, {"AND", "vCap4530"}},
    {{"//", nullptr}, {"OR", "vCap4540"}},
    {{"<>", nullptr}, {"Folders", "vCap4550"}},
    {{"Wildcards", "vCap4640"}, {"Function", "vCap4510"}, true},
    {{"*", nullptr}, {"Matches Zero or More Characters", "vCap4560"}},
    {{"?", nullptr}, {"Matches One Character", "vCap4570"}},
    {{"Keyboard & Mouse", "vCap4580"}, {"Function", "vCap4510"}, true},
    {{"Enter KeyBoard", "vCap4610"}, {"Open File", "vCap4590"}},
    {{"Double Click on Column Name", "vCap4620"}, {"Open File", "vCap4590"}},
    {{"Double Click on Column Folder", "vCap4630"}, {"Open Folder", "vCap4600"}},
};

// Page "Search Files". The last example names a folder of a Linux system, as a user here types it.
const HelpRow kSearchRows[] = {
    {{"Search Files", "vHlp2000"}, {"Found", "vHlp2005"}, true},
    {{"*.*", nullptr}, {"All Files and Folders", "vHlp2010"}},
    {{"doc", nullptr}, {"Files and Folders  that contain the word(s): doc", "vHlp2020"}},
    {{"peter doc", nullptr}, {"Files and Folders  that contain the word(s): peter AND doc", "vHlp2030"}},
    {{"peter doc // mike jpg", nullptr},
     {"Files and Folders  that contain the word(s): (peter AND doc) OR (mike AND jpg)", "vHlp2040"}},
    {{"Search Files with Wildcards", "vHlp2050"}, {"Found", "vHlp2005"}, true},
    {{"*.doc", nullptr}, {"Files and folders with extension: doc", "vHlp2060"}},
    {{"a*.*", nullptr}, {"All Files and Folders that begin with the letter: a", "vHlp2070"}},
    {{"a*.* // b*.*", nullptr}, {"All Files and Folders that begin with the letter: a OR b", "vHlp2080"}},
    {{"*?is???t*", nullptr}, {"This is a test", nullptr}},
    {{"Search Files In Path", "vHlp2100"}, {"Found", "vHlp2005"}, true},
    {{"*.* <system32>", nullptr}, {"Anything in any PATH that contains the Word: system32", "vHlp2110"}},
    {{"*.jpg <Canon> <Nikon>", nullptr},
     {"Any .jpg file in any PATH that contains the Words 'Canon' AND 'Nikon'", "vHlp2120"}},
    {{"*.* </media/test>", nullptr},
     {"Anything in any PATH that contains the Word '/media/test'", "vHlp2130"}},
};

constexpr int kRowHeight = 24;
// Each row has a horizontal layout of its own, so nothing lines the columns up across rows except
// this one fixed width of the left cells.
constexpr int kLeftWidth = 245;

QLabel* MakeCell(QWidget* parent, const QString& name, const Cell& cell, bool header, Qt::Alignment align) {
  QLabel* label = new ElidedLabel(QString::fromUtf8(cell.text), parent);
  label->setObjectName(name);
  label->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  label->setAlignment(align | Qt::AlignVCenter);
  label->setIndent(6);
  label->setFixedHeight(kRowHeight);
  label->setAutoFillBackground(true);
  // The label fills its background with the Window colour, so the colour wanted is copied into
  // that role from another role of the same palette. This keeps the table in step with the colours
  // the label started with.
  QPalette p = label->palette();
  p.setColor(QPalette::Window, p.color(header ? QPalette::Dark : QPalette::Base));
  label->setPalette(p);
  if (header) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
  }
  // A cell without a key gets no property at all, which is how ApplyHelpTexts tells fixed texts
  // from translated ones.
  if (cell.key) label->setProperty(kKeyProperty, QString::fromLatin1(cell.key));
  return label;
}

// The page must not have a layout yet, because Qt refuses a second one. The page owns the layouts
// and labels made here.
void FillPage(QWidget* page, const char* prefix, const HelpRow* rows, size_t count) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(0);
  for (size_t i = 0; i < count; ++i) {
    const HelpRow& r = rows[i];
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    // Row numbers count from 1 and are padded to two digits: i = 0 with the prefix
    // "PanelHelpBasic" gives "PanelHelpBasic01", so the two cells are named "PanelHelpBasic01L"
    // and "PanelHelpBasic01R".
    const QString base =
        QStringLiteral("%1%2").arg(QString::fromLatin1(prefix)).arg(i + 1, 2, 10, QLatin1Char('0'));
    QLabel* left = MakeCell(page, base + "L", r.left, r.header, Qt::AlignLeft);
    left->setFixedWidth(kLeftWidth);
    line->addWidget(left);
    line->addWidget(
        MakeCell(page, base + "R", r.right, r.header, r.header ? Qt::AlignHCenter : Qt::AlignLeft), 1);
    column->addLayout(line);
  }
  // Takes the height left over, so the rows stay together at the top of the page.
  column->addStretch(1);
}

}  // namespace

void BuildHelpTables(QWidget* basic_page, QWidget* search_page) {
  FillPage(basic_page, "PanelHelpBasic", kBasicRows, std::size(kBasicRows));
  FillPage(search_page, "PanelHelpSearch", kSearchRows, std::size(kSearchRows));
}

// The search goes through all levels below `root`, so a whole window can be passed. Labels without
// the property return an invalid QVariant and keep their text.
void ApplyHelpTexts(QWidget* root, const UiText& texts) {
  for (QLabel* label : root->findChildren<QLabel*>()) {
    const QVariant key = label->property(kKeyProperty);
    if (key.isValid()) label->setText(Q(texts.Text(key.toString().toStdString())));
  }
}

}  // namespace quelstor::gui

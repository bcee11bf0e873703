/*
 * Describes the columns of the window's grids and gives those grids their common look and
 * behaviour. SetUpGrid joins the parts: it puts a GridHeader and a GridRowDelegate on a tree view
 * and sizes the sections from one of the column tables. The header reports clicks and leaves
 * sorting to the owner, who sets the mark through SetSortMark. Header and delegate both measure
 * their text against the room the style leaves, so that a cut text can be read in a tooltip.
 */
#include "kit/grid_columns.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeView>
#include <algorithm>
#include <array>

#include "core/database_entry.h"
#include "kit/qt_text.h"
#include "shell/table_words.h"

namespace quelstor::gui {

namespace {

// An entry holds the caption, the width, whether the column is shown and, where given, the
// greatest width; 0 means no bound. Its position is the section number SetUpGrid uses, so an entry
// put in the middle shifts all those after it.
constexpr GridColumn kSelectFiles[] = {
    {"✓", 50, true},
    {"Name", 150, true},
    {"Folder", 150, true},
    {"Extension", 100, true},
    {"Size", 100, true},
    {"Modified", 150, true},
    {"Database", 150, true},
    {"Size (Hide)", 50, false},
    {"Extension (Hide)", 0, false},
    {"TypeFile (Hide)", 0, false},
    {"Modified(hide)", 50, false},
};

// Narrow enough that Item shows beside a Status that fits a search's words, in the 312-pixel panel
// of the first layout with room for a vertical scroll bar; a longer name ends in "…".
constexpr GridColumn kSearchDb[] = {
    {"✓", 25, true},
    {"Status", 70, true},
    {"Name", 105, true},
    {"Item", 75, true},
    {"NameRealHide", 100, false},
    {"ItemRealHide", 100, false},
    {"TypeStatus (Hide)", 50, false},
};

// The 25 entries follow the columns of IndexDbModel: the check box, then fields 0 to 23. kExportDb
// copies from this table and changes entries 1 and 2 by position, so a new order here has to be
// carried over there.
constexpr GridColumn kIndexDb[] = {
    {"✓", 25, true},
    {"#", 25, false, 35},
    {"Status", 80, true},
    {"Database", 150, true},
    {"Included Folder", 150, true},
    {"Excluded Folder", 150, true},
    {"Items", 100, true},
    {"Database Size", 100, true},
    {"Time of Last Index", 150, true},
    {"Last Update", 150, true},
    {"Sheduled", 100, true},
    {"Every (Hide)", 50, false},
    {"TimeEvery (Hide)", 50, false},
    {"StarDate (Hide)", 50, false},
    {"StartTime (Hide)", 50, false},
    {"RealName (Hide)", 50, false},
    {"SizeBytes (Hide)", 50, false},
    {"Included Folder (Hide)", 50, false},
    {"Excluded Folder (Hide)", 50, false},
    {"Last Update (Hide)", 50, false},
    {"ID <Disk>", 200, true},
    {"Items (Hide)", 50, false},
    {"SheduledRun (Hide)", 50, false},
    {"TypeStatus (Hide)", 50, false},
    {"TypeSheduled (Hide)", 50, false},
};

// "VSTExportDB" copies the registry grid's first 24 columns (no "TypeSheduled"); only its "#" has no
// width bound and its Status is wider.
constexpr auto kExportDb = [] {
  // Built at compile time into a static array, so a span over it stays valid like those over the
  // plain tables.
  std::array<GridColumn, 24> columns{};
  std::copy_n(std::begin(kIndexDb), columns.size(), columns.begin());
  columns[1].max_width = 0;
  columns[2].width = 150;
  return columns;
}();

constexpr GridColumn kTreeView[] = {
    {"", 25, true},
    {"Name", 150, true},
    {"Folder", 150, true},
    {"Extension", 100, true},
    {"Size", 100, true},
    {"Modified", 150, true},
    {"Database", 150, true},
    {"Size (Hide)", 0, false, 10},
    {"Extension (Hide)", 0, false, 10},
    {"TypeFile (Hide)", 0, false, 10},
    {"ModifiedHide", 50, false},
};

}  // namespace

// This span and those below point into static tables. SetUpGrid relies on that: its resize handler
// keeps the span long after the call has returned.
std::span<const GridColumn> SelectFilesColumns() {
  return kSelectFiles;
}
std::span<const GridColumn> SearchDbColumns() {
  return kSearchDb;
}
std::span<const GridColumn> IndexDbColumns() {
  return kIndexDb;
}

std::span<const GridColumn> ExportDbColumns() {
  return kExportDb;
}
std::span<const GridColumn> TreeViewColumns() {
  return kTreeView;
}

QStringList HeadersOf(std::span<const GridColumn> columns) {
  QStringList out;
  // The captions are UTF-8; "✓" would be garbled if read as Latin-1.
  for (const auto& c : columns) out << QString::fromUtf8(c.header);
  return out;
}

// One height for every row, as SetUpGrid turns on uniform row heights and the view then measures a
// single row for all.
QSize GridRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  s.setHeight(kRowHeight);
  return s;
}

void GridRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  // The cell is painted first, so that its background does not cover the lines. Each cell draws
  // only its bottom and right edge, which gives single lines between neighbours. The pen is
  // restored because the painter goes on to other cells.
  QStyledItemDelegate::paint(painter, option, index);
  painter->save();
  painter->setPen(option.palette.color(QPalette::Midlight));
  const QRect r = option.rect;
  painter->drawLine(r.bottomLeft(), r.bottomRight());
  painter->drawLine(r.topRight(), r.bottomRight());
  painter->restore();
}

namespace {

// Whether `text` shows whole in a cell laid out as `option` (the style's text rectangle less the
// margins it keeps on both sides).
bool TextFits(const QString& text, const QStyleOptionViewItem& option, const QWidget* widget) {
  const QStyle* style = widget ? widget->style() : QApplication::style();
  QStyleOptionViewItem o = option;
  o.text = text;
  // The style reserves a text rectangle for cells that have display text, so the flag goes with
  // the text.
  o.features |= QStyleOptionViewItem::HasDisplay;
  const QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &o, widget);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  // With a frame margin of 2, `margin` is 3, and a rectangle of 100 pixels holds a text of up to
  // 94.
  return o.fontMetrics.horizontalAdvance(text) <= rect.width() - 2 * margin;
}

// A tip that says something other than the cell's text is returned whether or not the cell is cut;
// one that repeats the text is returned only when the text does not fit.
QString ToolTipFor(const QStyleOptionViewItem& option, const QModelIndex& index, const QWidget* widget) {
  const QString tip = index.data(Qt::ToolTipRole).toString();
  if (tip.isEmpty() || tip != index.data(Qt::DisplayRole).toString()) return tip;
  return TextFits(tip, option, widget) ? QString() : tip;
}

}  // namespace

bool GridRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip)
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  const QString tip = ToolTipOf(option, index, view);
  if (tip.isEmpty()) {
    // Takes away a tip still open from a neighbouring cell.
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  // Passing the cell's rectangle makes the tip close once the mouse leaves the cell.
  QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
  return true;
}

QString GridRowDelegate::ToolTipOf(const QStyleOptionViewItem& option, const QModelIndex& index,
                                   const QWidget* widget) const {
  QStyleOptionViewItem o = option;
  // Fills in the font, icon and check box of this index, which decide how much room the text has.
  initStyleOption(&o, index);
  return ToolTipFor(o, index, widget);
}

// Builds the option for a cell from the view's present state, so the tip can be asked for without
// a mouse event. An invalid index, or a view with another delegate, gives an empty text.
QString CellToolTip(const QAbstractItemView& view, const QModelIndex& index) {
  const auto* delegate = dynamic_cast<const GridRowDelegate*>(view.itemDelegateForIndex(index));
  if (!index.isValid() || delegate == nullptr) return {};
  QStyleOptionViewItem o;
  o.initFrom(&view);
  o.font = view.font();
  o.fontMetrics = QFontMetrics(o.font);
  o.rect = view.visualRect(index);
  o.textElideMode = view.textElideMode();
  return delegate->ToolTipOf(o, index, &view);
}

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  // A caption wider than its section ends in "…" (centred captions are otherwise cut on both sides).
  setTextElideMode(Qt::ElideRight);
  // Left clicks arrive through Qt's own signal, which needs clickable sections; the other buttons
  // are reported by mouseReleaseEvent.
  connect(this, &QHeaderView::sectionClicked, this,
          [this](int section) { emit HeaderClick(section, Qt::LeftButton); });
}

// QHeaderView ignores every button but the left one; the others are a click when pressed and
// released over the same section.
void GridHeader::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    pressed_section_ = logicalIndexAt(e->position().toPoint());
    pressed_button_ = e->button();
  }
  QHeaderView::mousePressEvent(e);
}

// Only the width counts, so the section is measured at the origin. The option carries the sort
// mark, which lets the style take the arrow's room off the caption.
int GridHeader::LabelWidth(const QStyleOptionHeader& option, int logical_index) const {
  QStyleOptionHeader o = option;
  o.rect = QRect(0, 0, sectionSize(logical_index), height());
  return style()->subElementRect(QStyle::SE_HeaderLabel, &o, this).width();
}

void GridHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logical_index) const {
  QHeaderView::initStyleOptionForIndex(option, logical_index);
  option->text = fontMetrics().elidedText(option->text, Qt::ElideRight, LabelWidth(*option, logical_index));
}

QString GridHeader::ShownCaption(int logical_index) const {
  QStyleOptionHeader o;
  initStyleOption(&o);
  initStyleOptionForIndex(&o, logical_index);
  return o.text;
}

QString GridHeader::SectionToolTip(int logical_index) const {
  if (model() == nullptr || logical_index < 0 || logical_index >= count()) return {};
  QStyleOptionHeader o;
  initStyleOption(&o);
  // Calls the base version by name: the override would return the caption already cut, and a cut
  // caption always seems to fit.
  QHeaderView::initStyleOptionForIndex(&o, logical_index);
  const QString text = o.text;
  if (text.isEmpty()) return {};
  return fontMetrics().horizontalAdvance(text) > LabelWidth(o, logical_index) ? text : QString();
}

bool GridHeader::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const QString tip = SectionToolTip(logicalIndexAt(help->pos()));
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, this);
    return true;
  }
  return QHeaderView::viewportEvent(e);
}

// Remembers the mark as well as showing it, because mouseReleaseEvent compares Qt's indicator with
// these two fields.
void GridHeader::SetSortMark(int column, Qt::SortOrder order) {
  mark_column_ = column;
  mark_order_ = order;
  setSortIndicator(column, order);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton && e->button() == pressed_button_) {
    const int section = logicalIndexAt(e->position().toPoint());
    // Off the sections logicalIndexAt gives -1, so a press and a release both in the empty space
    // would match without the first test.
    const bool same = section != -1 && section == pressed_section_;
    // The press is forgotten before the signal goes out, so a handler that runs its own event
    // loop, such as a menu, does not find it pending.
    pressed_section_ = -1;
    pressed_button_ = Qt::NoButton;
    if (same) emit HeaderClick(section, e->button());
  }
  QHeaderView::mouseReleaseEvent(e);  // a left click flips Qt's own mark: put the owner's back
  // The owner's handler for a left click has already run inside the base call, so a mark it set
  // there is the one kept.
  if (sortIndicatorSection() != mark_column_ || sortIndicatorOrder() != mark_order_)
    setSortIndicator(mark_column_, mark_order_);
}

GridHeader* SetUpGrid(QTreeView* view, QAbstractItemModel* model, std::span<const GridColumn> columns,
                      int sort_column) {
  auto* header = new GridHeader(view);
  view->setHeader(header);
  // Sections exist only once the model has supplied its columns, so this has to come before the
  // loop that sizes and hides them.
  view->setModel(model);
  view->setItemDelegate(new GridRowDelegate(view));
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSortingEnabled(false);  // the owner sorts its rows on HeaderClick

  header->setFixedHeight(24);
  header->setSectionsMovable(true);
  header->setFirstSectionMovable(false);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->SetSortMark(sort_column, Qt::AscendingOrder);
  header->setStretchLastSection(false);
  // Lets sections be narrower than the style's own minimum; some table widths are 0.
  header->setMinimumSectionSize(0);
  header->setSectionResizeMode(QHeaderView::Interactive);
  // The user cannot drag column 0 to another width, but resizeSection in the loop below still sets
  // it.
  header->setSectionResizeMode(0, QHeaderView::Fixed);
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    header->resizeSection(c, columns[c].width);
    header->setSectionHidden(c, !columns[c].shown);
  }
  // Columns with an upper bound snap back when dragged wider.
  QObject::connect(header, &QHeaderView::sectionResized, header, [header, columns](int c, int, int size) {
    // With a bound of 35, a drag to 60 is set back to 35. That raises the signal again, this time
    // with 35, which is not above the bound, so it ends there.
    if (c < static_cast<int>(columns.size()) && columns[c].max_width > 0 && size > columns[c].max_width)
      header->resizeSection(c, columns[c].max_width);
  });
  return header;
}

// Widens the status column until the longest status word in the present texts fits. It never
// narrows the column, so a greater width set before is kept.
void FitStatusColumn(QTreeView* view, int column, const UiText& texts, StatusWords words) {
  static constexpr const char* kCodes[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"};
  // A search's own words are the first four codes: Queued, Searching, Stopped, Finish.
  const size_t count = words == StatusWords::kSearch ? 4 : std::size(kCodes);
  const QFontMetrics metrics = view->fontMetrics();
  int widest = 0;
  for (const char* code : std::span(kCodes, count))
    widest = std::max(widest, metrics.horizontalAdvance(Q(texts.Text(StatusKey(code)))));
  // For a widest word of 60 pixels and a frame margin of 3 this gives 60 + 6 + 12 = 78, so a
  // column of 70 grows and one of 80 stays.
  const int needed =
      widest + 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 12;
  if (view->header()->sectionSize(column) < needed) view->header()->resizeSection(column, needed);
}

}  // namespace quelstor::gui

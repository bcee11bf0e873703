// The database tree browser on the Index Menu page and the preview under the results list: what the
// panes show for a catalogue's folders and for the files of the hits.
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdio>

#include "core/registry.h"
#include "format/index_format.h"
#include "indexing/side_files.h"
#include "main_window.h"
#include "pages/found_file_model.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"
#include "pages/preview_pane.h"
#include "pages/search_page.h"
#include "pages/tree_browser.h"
#include "previews/preview_blob.h"
#include "search/results_list.h"
#include "search/text_encoding.h"
#include "shell/boot.h"
#include "shell/table_words.h"
#include "shell/ui_text.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

namespace {

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(bytes), bytes.size());
}

// A program folder with two registered databases: "Old disk", a catalogue made on Windows holding
// the five folders C:\Data\, C:\Data\A\, C:\Data\A\B\, C:\Data\C\ and D:\Music\, and "Root", a
// catalogue of "/".
struct BrowserHome {
  QTemporaryDir dir;
  BrowserHome() {
    const AppFolders f = Folders();
    QDir().mkpath(QString::fromStdString(f.databases));
    const QString db = QString::fromStdString(f.databases);
    WriteBytes(db + "oldaaaaaaaaaa.prt",
               "0[///]C:\\Data\\\r\n1[///]C:\\Data\\A\\\r\n2[///]C:\\Data\\A\\B\\\r\n3[///]C:\\Data\\C\\\r\n"
               "4[///]D:\\Music\\\r\n");
    WriteBytes(db + "oldaaaaaaaaaa.dbt",
               ";Databases - NOT EDIT - v.2020\r\n"
               "0[///]top.txt[///]a[///]10[///]1600000000\r\n"
               "0[///]A[///]f[///]0[///]1600000000\r\n"
               "0[///]C[///]f[///]0[///]1600000000\r\n"
               "1[///]B[///]f[///]0[///]1600000000\r\n"
               "2[///]zeta.mp3[///]a[///]3000[///]1600000000\r\n"
               "2[///]alpha.txt[///]a[///]12[///]1600000000\r\n"
               "3[///]in-c.txt[///]a[///]5[///]1600000000\r\n"
               "4[///]track.ogg[///]a[///]9[///]1600000000\r\n");
    WriteBytes(db + "rootaaaaaaaaa.prt", "0[///]/\r\n1[///]/home/\r\n2[///]/etc/\r\n");
    WriteBytes(
        db + "rootaaaaaaaaa.dbt",
        ";Databases - NOT EDIT - v.2020\r\n0[///]home[///]f[///]0[///]1\r\n0[///]etc[///]f[///]0[///]1\r\n"
        "2[///]passwd[///]a[///]7[///]1\r\n");
    std::vector<TDatabaseEntry> entries;
    for (const auto& [title, real] :
         {std::pair{"Old disk", "oldaaaaaaaaaa"}, std::pair{"Root", "rootaaaaaaaaa"}}) {
      TDatabaseEntry e;
      e.NameDatabase = title;
      e.RealName = real;
      e.TotalItems = "3";
      e.Include = "/x[///]";
      e.SizeDatabase = "100";
      e.LastUpdate = e.StartDate = e.StartTime = "1700000000";
      e.Every = "12";
      e.TimeEvery = "1";
      e.ID = "<null>";
      entries.push_back(e);
    }
    QVERIFY(!WriteDataBases(f.databases, entries));
  }
  AppFolders Folders() const { return AppFolders::FromProgramFolder(dir.path().toStdString()); }
};

QStringList TopLevelTexts(QTreeWidget* tree) {
  QStringList t;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) t << tree->topLevelItem(i)->text(0);
  return t;
}

QStringList ListedNames(const TQELMain& w) {
  QStringList names;
  for (const TFoundFile& f : w.TreeFiles()->Rows()) names << QString::fromStdString(f.Name);
  return names;
}

QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& text) {
  const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// How many of the nodes that have children are open.
int ExpandedCount(QTreeWidget* tree) {
  int n = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    n += (*it)->childCount() > 0 && (*it)->isExpanded() ? 1 : 0;
  return n;
}

// A small JPEG of 1600 x 800 pixels padded after its end marker to exactly `bytes` bytes: decoders
// stop at the marker, the file's size is what the row says.
QByteArray JpegOfSize(qsizetype bytes) {
  QImage image(1600, 800, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 50);
  if (data.size() < bytes) data.append(QByteArray(bytes - data.size(), '\0'));
  return data;
}

}  // namespace

class BrowserPreviewTest : public QObject {
  Q_OBJECT

 private:
  // The registry row `row` focused and selected, as a click leaves it.
  static void FocusRegistryRow(TQELMain& w, int row) {
    auto* view = Child<QTreeView>(w, "VSTIndexDB");
    view->setCurrentIndex(w.IndexDb()->index(row, 3));
    QCoreApplication::processEvents();  // the browser follows the focus through a queued call
  }

  // A results list holding `rows`, the preview on; the window is shown.
  struct Previewing {
    BrowserHome home;
    TQELMain w{home.Folders()};
    QTemporaryDir files;
    QTreeView* view;
    PreviewPane* pane;
    UiText texts;
    Previewing() {
      LoadAtStartUp(w);
      w.resize(1100, 800);
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      view = Child<QTreeView>(w, "VSTSelectFilesINFO");
      pane = &w.Search()->Preview();
      pane->SetPreviewOn(true);
    }
    QString Path(const char* name) const { return files.filePath(name); }
    // Puts a row for the file `name` (of `size` bytes by the row, its type `type`) in the results.
    void AddRow(const char* name, const std::string& size, char type = 'a') {
      const std::string folder = files.path().toStdString() + "/";
      std::vector<TFoundFile> rows{
          MakeFoundFile(name, folder, type, size, "1600000000", "Disk", TableWords(texts))};
      w.SelectFiles()->AppendRows(std::move(rows));
    }
    // Selects row `row` and waits until its preview is shown.
    void Select(int row) {
      QSignalSpy shown(pane, &PreviewPane::PreviewShown);
      view->setCurrentIndex(w.SelectFiles()->index(row, 1));
      QVERIFY(pane->Reading());
      QVERIFY(shown.wait(5000));
    }
    QString Text() const { return Child<QPlainTextEdit>(w, "ViewerTXT")->toPlainText(); }
    QComboBox* Encode() const { return Child<QComboBox>(w, "ComboEncode"); }
  };

 private slots:
  void BothPanesStayHiddenUntilTheirOnKeysShowThem() {
    BrowserHome home;
    TQELMain w(home.Folders());
    LoadAtStartUp(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (const char* name : {"PanelPreviewMain", "SplitterHorResult", "PanelTreeView", "SplitterIndexHor"})
      QVERIFY2(!Child(w, name)->isVisible(), name);
    w.Search()->Preview().SetPreviewOn(true);
    w.Index()->Browser().SetTreeViewOn(true);
    QVERIFY(!Child(w, "PanelPreviewMain")->isHidden());
    QVERIFY(!Child(w, "SplitterHorResult")->isHidden());
    QVERIFY(Child(w, "PanelPreviewMain")->isEnabled());
    QVERIFY(!Child(w, "PanelTreeView")->isHidden());
    QVERIFY(!Child(w, "SplitterIndexHor")->isHidden());
    QCOMPARE(Child<QCheckBox>(w, "CheckBoxPreview")->text(), QString("On"));
    QCOMPARE(Child<QCheckBox>(w, "CheckBoxTreeView")->text(), QString("On"));
    w.Search()->Preview().SetPreviewOn(false);
    w.Index()->Browser().SetTreeViewOn(false);
    QVERIFY(Child(w, "PanelPreviewMain")->isHidden());
    QVERIFY(Child(w, "PanelTreeView")->isHidden());
    QCOMPARE(Child<QCheckBox>(w, "CheckBoxTreeView")->text(), QString("Off"));
    QVERIFY(!w.Search()->Preview().PreviewOn());
  }

  void TreeOfTheFocusedDatabaseListsTheSelectedFolder() {
    BrowserHome home;
    TQELMain w(home.Folders());
    LoadAtStartUp(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.IndexDb()->Rows()[0].NameDatabase, std::string("Old disk"));
    Child<QTabWidget>(w, "PageControl1")->setCurrentIndex(1);
    w.Index()->Browser().SetTreeViewOn(true);
    auto* tree = Child<QTreeWidget>(w, "TreeViewDB");

    FocusRegistryRow(w, 0);
    QCOMPARE(TopLevelTexts(tree), (QStringList{"C:\\Data\\", "D:\\Music\\"}));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    // The first node is open one level and selected: the root folder's own entries, folders first.
    QVERIFY(tree->topLevelItem(0)->isExpanded());
    QVERIFY(!FindNode(tree, "A")->isExpanded());
    QCOMPARE(ListedNames(w), (QStringList{"A", "C", "top.txt"}));

    // Node "B" stands for C:\Data\A\B\, folder 2; its entries come sorted by extension.
    tree->setCurrentItem(FindNode(tree, "B"));
    QCOMPARE(ListedNames(w), (QStringList{"zeta.mp3", "alpha.txt"}));
    const TFoundFile& row = w.TreeFiles()->Rows()[1];
    QCOMPARE(row.Folder, std::string("C:\\Data\\A\\B\\"));
    QCOMPARE(row.Database, std::string("Old disk"));
    QCOMPARE(row.SizeText, std::string("12 Bytes"));

    // A header click sorts the list like the results list.
    auto* header = Child<QTreeView>(w, "VSTreeView")->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
    QCOMPARE(ListedNames(w), (QStringList{"alpha.txt", "zeta.mp3"}));

    // The catalogue of "/": one root "/", its folders below it.
    FocusRegistryRow(w, 1);
    QCOMPARE(TopLevelTexts(tree), QStringList{"/"});
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QString("home"));
    tree->setCurrentItem(FindNode(tree, "etc"));
    QCOMPARE(ListedNames(w), QStringList{"passwd"});
    QCOMPARE(w.TreeFiles()->Rows()[0].Folder, std::string("/etc/"));
  }

  void TitleClicksExpandThenCollapseEverything() {
    BrowserHome home;
    TQELMain w(home.Folders());
    LoadAtStartUp(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Index()->Browser().SetTreeViewOn(true);
    FocusRegistryRow(w, 0);
    auto* tree = Child<QTreeWidget>(w, "TreeViewDB");
    auto* title = Child<QLabel>(w, "PanelDBTree");
    QCOMPARE(ExpandedCount(tree), 1);  // C:\Data\ open, A closed
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(title->width() - 5, title->height() / 2));
    QCOMPARE(ExpandedCount(tree), 2);
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(title->width() - 5, title->height() / 2));
    QCOMPARE(ExpandedCount(tree), 0);
    // A new build lowers the toggle again: the next click expands.
    FocusRegistryRow(w, 1);
    FocusRegistryRow(w, 0);
    QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(title->width() - 5, title->height() / 2));
    QCOMPARE(ExpandedCount(tree), 2);
  }

  void UntickedBrowserIgnoresTheFocusAndEmpties() {
    BrowserHome home;
    TQELMain w(home.Folders());
    LoadAtStartUp(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TreeBrowser& browser = w.Index()->Browser();
    browser.SetTreeViewOn(true);
    FocusRegistryRow(w, 0);
    auto* tree = Child<QTreeWidget>(w, "TreeViewDB");
    QVERIFY(tree->topLevelItemCount() > 0);
    Child<QCheckBox>(w, "CheckBoxTreeView")->setChecked(false);
    QCOMPARE(tree->topLevelItemCount(), 0);
    QVERIFY(w.TreeFiles()->Rows().empty());
    FocusRegistryRow(w, 1);
    QCOMPARE(tree->topLevelItemCount(), 0);
    // Ticked again: the focused database is built at once.
    Child<QCheckBox>(w, "CheckBoxTreeView")->setChecked(true);
    QCOMPARE(TopLevelTexts(tree), QStringList{"/"});
  }

  void PicturesByExtensionAndLargeJpegsAtOneEighth() {
    Previewing p;
    WriteBytes(p.Path("small.JPG"), JpegOfSize(999999));
    WriteBytes(p.Path("large.jpg"), JpegOfSize(1000001));
    p.AddRow("small.JPG", "999999");
    p.AddRow("large.jpg", "1000001");
    p.Select(0);
    QVERIFY(Child(p.w, "ViewerGraphics")->isVisible());
    QVERIFY(!Child(p.w, "ViewerTXT")->isVisible());
    QVERIFY(!p.Encode()->isVisible());
    QCOMPARE(p.pane->Picture().size(), QSize(1600, 800));
    p.Select(1);
    QCOMPARE(p.pane->Picture().size(), QSize(200, 100));
  }

  // A hit whose file is not there shows the preview its database keeps, with the note; a file that is
  // there shows itself, without it.
  void StoredPreviewOfAFileNotConnectedWithItsNote() {
    Previewing p;
    // "Old disk" keeps a 120 x 90 preview of its first item, C:\Data\top.txt (10 bytes, as recorded).
    const AppFolders f = p.home.Folders();
    PairView pair;
    QVERIFY(
        !pair.Open(ItemFilePath(f.databases, "oldaaaaaaaaaa"), FolderFilePath(f.databases, "oldaaaaaaaaaa")));
    QImage stored(120, 90, QImage::Format_RGB32);
    stored.fill(Qt::darkMagenta);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(stored.save(&buffer, "JPG", 80));
    SideFileWriter writer;
    const std::string target = SideFilePath(f.databases, "oldaaaaaaaaaa", kPreviewsSuffix);
    QVERIFY(!writer.Open(target, kPreviewsKind, pair));
    writer.Add(0, PackPreview(10, 1600000000, PreviewState::kMade, 120, 90,
                              std::string_view(jpeg.constData(), static_cast<size_t>(jpeg.size()))));
    auto done = writer.Finish();
    QVERIFY(done.ok());
    QCOMPARE(std::rename(done->path.c_str(), target.c_str()), 0);

    std::vector<TFoundFile> rows{
        MakeFoundFile("top.txt", "C:\\Data\\", 'a', "10", "1600000000", "Old disk", TableWords(p.texts))};
    p.w.SelectFiles()->AppendRows(std::move(rows));
    WriteBytes(p.Path("here.jpg"), JpegOfSize(1000));
    p.AddRow("here.jpg", "1000");
    auto* note = Child<QLabel>(p.w, "LabelStoredPreview");

    p.Select(0);
    QVERIFY(Child(p.w, "ViewerGraphics")->isVisible());
    QCOMPARE(p.pane->Picture().size(), QSize(120, 90));
    QVERIFY(p.pane->ShowingStored());
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QString::fromStdString(p.texts.Text("vCap6200")));
    p.Select(1);  // a file on disk: itself, no note
    QCOMPARE(p.pane->Picture().size(), QSize(1600, 800));
    QVERIFY(!p.pane->ShowingStored());
    QVERIFY(!note->isVisible());
    p.Select(0);
    QVERIFY(p.pane->ShowingStored());
    QVERIFY(note->isVisible());

    // Another file that is not there and has no stored preview: the first one's must not stay
    // under the note as if it were this one's.
    std::vector<TFoundFile> gone{
        MakeFoundFile("gone.txt", "C:\\Data\\", 'a', "7", "1600000000", "Old disk", TableWords(p.texts))};
    p.w.SelectFiles()->AppendRows(std::move(gone));
    p.Select(2);
    QVERIFY(!p.pane->ShowingStored());
    QVERIFY(!note->isVisible());
    QVERIFY(p.pane->Picture().isNull());
  }

  void TextInItsGuessedEncodingAndTheUsersChoice() {
    Previewing p;
    // "Жук" in UTF-16LE with its byte-order mark.
    WriteBytes(p.Path("beetle.txt"), QByteArray("\xFF\xFE\x16\x04\x43\x04\x3A\x04", 8));
    // "да" in UTF-8: CP1251 shows other letters.
    WriteBytes(p.Path("yes.txt"), QByteArray("\xD0\xB4\xD0\xB0"));
    p.AddRow("beetle.txt", "8");
    p.AddRow("yes.txt", "4");
    p.Select(0);
    QCOMPARE(p.pane->ViewerEncoding(), std::string("ucs2le"));
    QCOMPARE(p.Encode()->currentText(), QString("Encode"));
    QVERIFY(p.Encode()->isVisible());
    QCOMPARE(p.Text(), QString::fromUtf8("\xD0\x96\xD1\x83\xD0\xBA"));

    p.Select(1);
    const QString automatic = p.Text();
    QCOMPARE(automatic, QString::fromUtf8("\xD0\xB4\xD0\xB0"));
    p.Encode()->setCurrentText("CP1251");
    QCOMPARE(p.pane->ViewerEncoding(), std::string("cp1251"));
    QCOMPARE(p.Text(), QString::fromUtf8(DecodeForViewer("\xD0\xB4\xD0\xB0", "cp1251").c_str()));
    QVERIFY(p.Text() != automatic);
    p.Encode()->setCurrentIndex(0);
    QCOMPARE(p.pane->ViewerEncoding(), std::string());
    QCOMPARE(p.Text(), automatic);
    // The next text preview shows "Encode" again.
    p.Encode()->setCurrentText("KOI8");
    p.Select(0);
    QCOMPARE(p.Encode()->currentIndex(), 0);
  }

  void LongTextShowsItsFirstMegabyteAndSaysSo() {
    Previewing p;
    QByteArray log(3 << 20, 'x');
    log[0] = 'A';
    WriteBytes(p.Path("huge.log"), log);
    p.AddRow("huge.log", std::to_string(log.size()));
    p.Select(0);
    const QString text = p.Text();
    QVERIFY(text.startsWith("Axxx"));
    QCOMPARE(text.count('x'), (1 << 20) - 1);
    QVERIFY2(text.endsWith("(3 MB) are shown.]"), qPrintable(text.right(80)));

    // Short lines: at most 50,000 of them reach the viewer.
    QByteArray lines;
    for (int i = 0; i < 60000; ++i) lines += QByteArray::number(i) + "\n";
    WriteBytes(p.Path("lines.log"), lines);
    p.AddRow("lines.log", std::to_string(lines.size()));
    p.Select(1);
    const QString shown = p.Text();
    QVERIFY(shown.contains("\n49999\n"));
    QVERIFY(!shown.contains("\n50000\n"));
    QVERIFY2(shown.endsWith("only the first 50000 lines of this file are shown.]"),
             qPrintable(shown.right(80)));
  }

  // A NUL byte in the first block: the viewer names the file binary, with its size and its type
  // (from its bytes: the name says nothing), instead of stray signs; an encoding the user picks
  // shows the bytes anyway. UTF-16 text, NUL bytes and all, is still text.
  void BinaryFilesAreDescribedInsteadOfShown() {
    Previewing p;
    QByteArray png;
    {
      QBuffer buffer(&png);
      QVERIFY(buffer.open(QIODevice::WriteOnly));
      QImage img(4, 3, QImage::Format_RGB32);
      img.fill(Qt::blue);
      QVERIFY(img.save(&buffer, "PNG"));
    }
    QVERIFY(png.size() < 2048);
    png.append(2048 - png.size(), '\0');
    WriteBytes(p.Path("picture.dat"), png);
    WriteBytes(p.Path("wide.txt"), QByteArray("\xFF\xFEh\0i\0", 6));
    p.AddRow("picture.dat", "2048");
    p.AddRow("wide.txt", "6");

    p.Select(0);
    const QStringList lines = p.Text().split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QString("This file is not text: it holds binary data."));
    QCOMPARE(lines[2], QString("Size: 2 KB"));
    QVERIFY2(lines[3].startsWith("Type: ") && lines[3].endsWith("(image/png)"), qPrintable(lines[3]));
    QVERIFY(p.Encode()->isVisible());
    p.Encode()->setCurrentText("CP1252");
    QVERIFY2(p.Text().startsWith(QString::fromUtf8("\xE2\x80\xB0PNG")), qPrintable(p.Text().left(20)));
    p.Encode()->setCurrentIndex(0);
    QCOMPARE(p.Text().split('\n'), lines);

    p.Select(1);
    QCOMPARE(p.Text(), QString("hi"));
  }

  // The preview reads the bytes on disk: a picture whose name is not UTF-8, and a text whose name
  // the catalogue keeps with "?" for a line break.
  void NamesThatAreNotUtf8OrKeptWithAQuestionMark() {
    Previewing p;
    QByteArray png;
    {
      QBuffer buffer(&png);
      QVERIFY(buffer.open(QIODevice::WriteOnly));
      QImage img(20, 10, QImage::Format_RGB32);
      img.fill(Qt::green);
      QVERIFY(img.save(&buffer, "PNG"));
    }
    // Through the bytes: a QString would lose the Latin-1 name.
    const std::string latin1 = p.files.path().toStdString() + "/caf\xe9.png";
    std::FILE* f = std::fopen(latin1.c_str(), "wb");
    QVERIFY(f);
    QCOMPARE(std::fwrite(png.data(), 1, static_cast<size_t>(png.size()), f), static_cast<size_t>(png.size()));
    std::fclose(f);
    WriteBytes(p.Path("note\n.txt"), "a note");
    p.AddRow("caf\xe9.png", std::to_string(png.size()));
    p.AddRow("note?.txt", "6");

    p.Select(0);
    const QSize shown = p.pane->Picture().size();
    std::remove(latin1.c_str());  // before any check: QTemporaryDir cannot remove it
    QCOMPARE(shown, QSize(20, 10));
    p.Select(1);
    QCOMPARE(p.Text(), QString("a note"));
  }

  void FolderRowsMissingFilesAndTheOffSwitch() {
    Previewing p;
    QVERIFY(QDir(p.files.path()).mkdir("photos.jpg"));
    WriteBytes(p.Path("note.txt"), "a note");
    WriteBytes(p.Path("pic.png"), QByteArray());
    {
      QImage img(40, 30, QImage::Format_RGB32);
      img.fill(Qt::red);
      QVERIFY(img.save(p.Path("pic.png")));
    }
    p.AddRow("note.txt", "6");
    p.AddRow("photos.jpg", "0", 'f');
    p.AddRow("gone.png", "10");
    p.AddRow("pic.png", "100");
    p.Select(0);
    QCOMPARE(p.Text(), QString("a note"));
    p.Select(1);  // a folder row empties the text viewer
    QCOMPARE(p.Text(), QString());
    p.Select(3);
    QCOMPARE(p.pane->Picture().size(), QSize(40, 30));
    p.Select(2);  // a missing picture changes nothing
    QCOMPARE(p.pane->Picture().size(), QSize(40, 30));
    p.Select(0);
    QCOMPARE(p.Text(), QString("a note"));

    // Unticking "On" empties both viewers and hides the encoding list.
    Child<QCheckBox>(p.w, "CheckBoxPreview")->setChecked(false);
    QCOMPARE(Child<QCheckBox>(p.w, "CheckBoxPreview")->text(), QString("Off"));
    QCOMPARE(p.Text(), QString());
    QVERIFY(p.pane->Picture().isNull());
    QVERIFY(Child<QLabel>(p.w, "ViewerGraphics")->pixmap().isNull());
    QVERIFY(!p.Encode()->isVisible());
    // Off: a selection previews nothing.
    p.view->setCurrentIndex(p.w.SelectFiles()->index(3, 1));
    QVERIFY(!p.pane->Reading());
    // Ticked again with a focused row: that row is previewed at once.
    QSignalSpy shown(p.pane, &PreviewPane::PreviewShown);
    Child<QCheckBox>(p.w, "CheckBoxPreview")->setChecked(true);
    QVERIFY(shown.wait(5000));
    QCOMPARE(p.pane->Picture().size(), QSize(40, 30));
  }

  void ANewSearchDropsTheReadingUnderWay() {
    Previewing p;
    WriteBytes(p.Path("note.txt"), "a note");
    p.AddRow("note.txt", "6");
    p.view->setCurrentIndex(p.w.SelectFiles()->index(0, 1));
    QVERIFY(p.pane->Reading());
    p.w.SelectFiles()->Clear();  // what a new search does first
    QVERIFY(!p.pane->Reading());
    // The worker's outcome, posted or not, is dropped.
    p.pane->FinishReadings();
    QCoreApplication::processEvents();
    QCOMPARE(p.Text(), QString());
  }
};

QTEST_MAIN(BrowserPreviewTest)
#include "browser_preview_test.moc"

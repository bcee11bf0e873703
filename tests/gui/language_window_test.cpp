// Languages, hints, the Help page, Setup and About in the window: a file that sets one caption, the
// status words re-worded, hints and Help tables that follow the language, the Setup lists taking
// effect at once and showing what is in use, every dialog holding its texts in every language and
// size, and the About credits that scroll only while the dialog is shown.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <map>
#include <memory>

#include "dialogs/delete_files_main.h"
#include "dialogs/stop_notice.h"
#include "kit/elided_label.h"
#include "main_window.h"
#include "pages/index_db_model.h"
#include "pages/index_page.h"
#include "pages/search_db_model.h"
#include "pages/search_page.h"
#include "shell/about_main.h"
#include "shell/boot.h"
#include "shell/hints.h"
#include "shell/language_apply.h"
#include "shell/settings_apply.h"
#include "shell/setup_main.h"
#include "shell/shell_dialogs.h"
#include "shell/window_fonts.h"
#include "window_test_support.h"

using namespace quelstor;
using namespace quelstor::gui;
using namespace quelstor::gui::testing;

class LanguageWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void aFileWithOneKeyChangesOneCaptionAndFilesAddUp();
  void controlsOfTheTableTakeTheirTexts();
  void statusWordsAreRewordedFromTheirCodes();
  void hintsFollowTheMouseAndTheLanguage();
  void helpTablesFollowTheLanguage();
  void helpCellsThatDoNotFitEndInAnEllipsisAndShowTheWholeText();
  void aTitleTooLongForItsPanelEndsInAnEllipsis();
  void actingOnResultsSpeaksTheLanguage();
  void resultButtonsHoldTheirCaptionsInEveryLanguageAndSize();
  void setupListsTakeEffectAtOnce();
  void setupShowsTheLanguageInUseOnAFirstStart();
  void everyDialogHoldsItsTextsInEveryLanguageAndSize();
  void aboutScrollsWhileShownAndOpensTheReadme();
};

namespace {

void CopyShipped(const Home& home, const char* name) {
  QDir().mkpath(home.dir.filePath("lang"));
  QVERIFY(QFile::copy(QString(QUELSTOR_FIXTURES) + "/../../lang/" + name, home.dir.filePath("lang/") + name));
}

QString TabText(const TQELMain& w, const char* tabs, int i) {
  return Child<QTabWidget>(w, tabs)->tabText(i);
}

QString Header(const TQELMain& w, const char* grid, int column) {
  return Child<QTreeView>(w, grid)->model()->headerData(column, Qt::Horizontal).toString();
}

QString Hint(const TQELMain& w) {
  return Child<QLabel>(w, "PanelHelpInfo")->text();
}

void Enter(QWidget* w) {
  QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(w, &e);
}

// A label whose text does not fit: it shows the text's start and "…" within its width (never cut on
// both sides), and a hover shows the whole text as tooltip. Failures name `where`.
void VerifyElided(ElidedLabel* label, const QString& where) {
  const QString whole = label->text();
  const QString shown = label->ShownText();
  QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() > 1, qPrintable(where + ": " + shown));
  QVERIFY2(whole.startsWith(shown.chopped(1)), qPrintable(where + ": " + shown));
  QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width(), qPrintable(where));
  QToolTip::hideText();
  QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), label->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(label, &tip);
  QVERIFY2(QToolTip::isVisible(), qPrintable(where));
  QCOMPARE(QToolTip::text(), whole);
  QToolTip::hideText();
}

}  // namespace

void LanguageWindowTest::aFileWithOneKeyChangesOneCaptionAndFilesAddUp() {
  Home home;
  WriteText(home.dir.filePath("lang/One.txt"), "vCap0010=\"Buscar\"\r\n");
  WriteText(home.dir.filePath("lang/Two.txt"), "vCap0020=\"Índice\"\r\nvCap0030\r\nvCap0040=\"Ajustes\r\n");
  TQELMain w(home.Folders());
  TSetupMain* setup = SetupDialog(w);
  w.ResetLang();
  QVERIFY(ChangeLanguage(w, "One.txt"));
  QCOMPARE(w.Settings().CurrentLanguage, "One.txt");
  QCOMPARE(TabText(w, "PageControl1", 0), "Buscar");
  QCOMPARE(TabText(w, "PageControl1", 1), "Index Menu");
  // A file without the keys of Setup's pane switches leaves them in the built-in English.
  QCOMPARE(setup->CheckSetupPreview->text(), "Show the preview of the selected file");
  QCOMPARE(setup->CheckSetupTreeView->text(), "Show the database tree on the Index Menu page");

  QVERIFY(ChangeLanguage(w, "Two.txt"));
  QCOMPARE(TabText(w, "PageControl1", 0), "Buscar");  // not reset by the second file
  QCOMPARE(TabText(w, "PageControl1", 1), "Índice");
  QCOMPARE(TabText(w, "PageControl1", 2), "");                      // a key alone: no caption
  QCOMPARE(Child<QLabel>(w, "StaticTextSetup")->text(), "Ajuste");  // no closing character

  QVERIFY(!ChangeLanguage(w, "Default"));
  QVERIFY(!ChangeLanguage(w, "../lang/One.txt"));
  QCOMPARE(w.Settings().CurrentLanguage, "Two.txt");
}

void LanguageWindowTest::controlsOfTheTableTakeTheirTexts() {
  Home home;
  CopyShipped(home, "Spanish.txt");
  TQELMain w(home.Folders());
  CreateDatabaseDialogs(w);
  auto* stop_search = new TStopSearchMain(w.Texts(), &w);
  w.ResetLang();
  Child<QComboBox>(w, "ComboTypeYourSearch")->setEditText("*.jpg <holiday>");
  QVERIFY(ChangeLanguage(w, "Spanish.txt"));

  QCOMPARE(Child<QComboBox>(w, "ComboTypeYourSearch")->currentText(), "Escriba su búsqueda");
  QCOMPARE(Child<QCheckBox>(w, "CheckTypeSearch")->text(), "Mayúsculas");
  QCOMPARE(Child<QPushButton>(w, "BitBtnSearch")->text(), "Buscar");
  QCOMPARE(Header(w, "VSTSearchDB", 3), "Elementos");
  QCOMPARE(Header(w, "VSTSelectFilesINFO", 6), "Base de datos");
  QCOMPARE(Header(w, "VSTIndexDB", 20), "ID <Disco>");
  QCOMPARE(Header(w, "VSTIndexDB", 1), "#");  // not in the table
  QCOMPARE(Child<QLabel>(w, "PanelFoundFiles")->text(), "Encontrados:");
  QCOMPARE(Child<QComboBox>(w, "ComboEncode")->itemText(0), "Codificación");
  QCOMPARE(Child<QCheckBox>(w, "CheckBoxPreview")->text(), "Desactivada");
  QCOMPARE(TabText(w, "PageControlHelp", 0), "Básico");
  QCOMPARE(TabText(w, "PageControlHelp", 1), "Buscar archivos");
  QCOMPARE(Hint(w), "Ayuda");

  QWidget* new_db = w.findChild<QWidget*>("NewDBMain");
  QCOMPARE(new_db->windowTitle(), "Crear base de datos");
  QCOMPARE(Child<QPushButton>(*new_db, "BitBtnOk")->text(), "Aceptar");
  QCOMPARE(Child<QComboBox>(*new_db, "ComboBoxTimeEvery")->itemText(2), "Día");
  // The per-database switches, their hints and the age's units, and Export's switch of previews.
  QCOMPARE(Child<QCheckBox>(*new_db, "CheckBoxPreviews")->text(),
           "Guardar vistas previas pequeñas de las imágenes");
  QVERIFY(Child<QCheckBox>(*new_db, "CheckBoxHashes")->toolTip().startsWith("Con el hash del contenido"));
  QCOMPARE(Child<QCheckBox>(*new_db, "CheckBoxThumbnailers")->text(),
           "También otros archivos, con los generadores de miniaturas del escritorio");
  QCOMPARE(Child<QComboBox>(*new_db, "ComboBoxOnConnectAge")->itemText(1), "Hora");
  QWidget* export_db = w.findChild<QWidget*>("ExportDBMain");
  QVERIFY(export_db);
  QCOMPARE(Child<QCheckBox>(*export_db, "CheckBoxWithPreviews")->text(),
           "Incluir las vistas previas guardadas de las imágenes");
  QCOMPARE(stop_search->windowTitle(), "Detener búsqueda");
  QCOMPARE(stop_search->PanelStop()->text(), "Por favor, detenga la búsqueda");

  // The search line is re-fitted to the new width of "Sensitive".
  QWidget* line = Child<QWidget>(w, "PanelMainSearch");
  QCOMPARE(Child<QComboBox>(w, "ComboTypeYourSearch")->width(),
           std::max(0, line->width() - Child<QCheckBox>(w, "CheckTypeSearch")->width() - 18));

  // A run's button keeps saying Stop.
  w.Run().search = true;
  QVERIFY(ChangeLanguage(w, "Spanish.txt"));
  QCOMPARE(Child<QPushButton>(w, "BitBtnSearch")->text(), "Detener búsqueda");
  w.Run().search = false;
}

void LanguageWindowTest::statusWordsAreRewordedFromTheirCodes() {
  Home home;
  CopyShipped(home, "Spanish.txt");
  TQELMain w(home.Folders());
  w.ResetLang();
  std::vector<TDatabaseEntry> rows(3);
  rows[0].Status = "Working ...", rows[0].TypeStatus = "09", rows[0].TypeSheduled = "1";
  rows[1].Status = "", rows[1].TypeStatus = "08", rows[1].TypeSheduled = "0";
  rows[2].Status = "Queued", rows[2].TypeStatus = "01";
  w.IndexDb()->SetRows(rows);
  std::vector<TSearchDatabaseRow> search(2);
  search[0].Status = "Finish", search[0].TypeStatus = "04";
  search[1].TypeStatus = "04";
  w.SearchDb()->SetRows(search);

  QVERIFY(ChangeLanguage(w, "Spanish.txt"));
  const auto& r = w.IndexDb()->Rows();
  QCOMPARE(r[0].Status, "Trabajando ...");
  QCOMPARE(r[0].ScheduledText, "Sí");
  QCOMPARE(r[1].Status, "");
  QCOMPARE(r[1].ScheduledText, "No");
  QCOMPARE(r[2].Status, "En cola");
  QCOMPARE(w.IndexDb()->data(w.IndexDb()->index(0, 2), Qt::DisplayRole).toString(), "Trabajando ...");
  QCOMPARE(w.SearchDb()->Rows()[0].Status, "Terminada");
  QCOMPARE(w.SearchDb()->Rows()[1].Status, "");
}

void LanguageWindowTest::hintsFollowTheMouseAndTheLanguage() {
  Home home;
  CopyShipped(home, "Spanish.txt");
  TQELMain w(home.Folders());
  CreateShellDialogs(w, {});
  w.ResetLang();
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));

  // With the mouse: onto a button, then back onto the frame around it, which Qt does not enter
  // again: the frame's hint (none) shows all the same.
  QWidget* button = Child<QWidget>(w, "BitBtnSearch");
  QTest::mouseMove(button, button->rect().center());
  QTRY_COMPARE(Hint(w), "Start / Stop Search");
  QTest::mouseMove(Child<QWidget>(w, "PanelButtonSearch"), QPoint(1, 1));
  QTRY_COMPARE(Hint(w), "");

  Enter(Child<QWidget>(w, "BitBtnSearch"));
  QCOMPARE(Hint(w), "Start / Stop Search");
  // An inner part of a control shows its owner's hint.
  Enter(Child<QTreeView>(w, "VSTIndexDB")->viewport());
  QCOMPARE(Hint(w), "Database Information Panel / Control Indexing of Databases");
  Enter(Child<QWidget>(w, "PanelButtonSearch"));
  QCOMPARE(Hint(w), "");
  Enter(Child<QWidget>(w, "StaticTextAbout"));
  QCOMPARE(Hint(w), "Information on QEL");
  Enter(Child<QWidget>(w, "PanelSearch"));  // no hint of its own: the last one stays
  QCOMPARE(Hint(w), "Information on QEL");

  // The page change sets its hint; leaving the page control clears it.
  Child<QTabWidget>(w, "PageControl1")->setCurrentIndex(2);
  QCOMPARE(Hint(w), "Help of QEL");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Child<QTabWidget>(w, "PageControl1")->tabBar(), &leave);
  QCOMPARE(Hint(w), "");

  QVERIFY(ChangeLanguage(w, "Spanish.txt"));
  QCOMPARE(Hint(w), "Ayuda");
  Enter(Child<QWidget>(w, "BitBtnSearch"));
  QCOMPARE(Hint(w), "Iniciar / detener la búsqueda");

  // Controls of the table that are hidden from start-up on exist all the same.
  for (const char* name : {"ComboSize02", "ViewerGraphics", "ProgressBarTreeView", "TreeViewDB", "Panel37"})
    QVERIFY2(FindControl(&w, name) && HintKeyOf(name), name);
}

void LanguageWindowTest::helpTablesFollowTheLanguage() {
  Home home;
  CopyShipped(home, "English.txt");
  CopyShipped(home, "Spanish.txt");
  TQELMain w(home.Folders());
  w.ResetLang();
  QCOMPARE(Child<QLabel>(w, "PanelHelpBasic01L")->text(), "Operators");  // the built-in text
  QCOMPARE(Child<QLabel>(w, "PanelHelpBasic03L")->text(), "//");
  QCOMPARE(Child<QLabel>(w, "PanelHelpSearch06L")->text(), "Search Files with Wildcards");
  QCOMPARE(Child<QLabel>(w, "PanelHelpSearch10R")->text(), "This is a test");
  QCOMPARE(Child<QLabel>(w, "PanelHelpSearch14L")->text(), "*.* </media/test>");

  QVERIFY(ChangeLanguage(w, "English.txt"));
  QCOMPARE(Child<QLabel>(w, "PanelHelpBasic01L")->text(), "Operator");
  QCOMPARE(Child<QLabel>(w, "PanelHelpSearch06L")->text(), "Search Files with Wildcard");
  QCOMPARE(Child<QLabel>(w, "PanelHelpSearch13R")->text(),
           "Any .jpg file in any PATH that contains the Words: Canon AND Nikon");

  QVERIFY(ChangeLanguage(w, "Spanish.txt"));
  QCOMPARE(Child<QLabel>(w, "PanelHelpBasic01L")->text(), "Operador");
  QCOMPARE(Child<QLabel>(w, "PanelHelpBasic02R")->text(), "Y");
  QCOMPARE(Child<QLabel>(w, "PanelHelpBasic03L")->text(), "//");  // fixed
  QCOMPARE(Child<QLabel>(w, "PanelHelpSearch01R")->text(), "Encuentra");
  QCOMPARE(Child<QLabel>(w, "PanelHelpSearch10R")->text(), "This is a test");  // fixed
  QCOMPARE(Child<QLabel>(w, "PanelTextUnicode")->text().left(25), "Puede añadir o modificar ");
}

// Spanish texts are longer than the cells drawn for the English ones: a cell that cannot hold its
// text shows its start with "…" at the end (never cut on both sides) and the whole text as tooltip.
void LanguageWindowTest::helpCellsThatDoNotFitEndInAnEllipsisAndShowTheWholeText() {
  Home home;
  CopyShipped(home, "Spanish.txt");
  TQELMain w(home.Folders());
  QVERIFY(ChangeLanguage(w, "Spanish.txt"));
  w.resize(994, 620);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  Child<QTabWidget>(w, "PageControl1")->setCurrentIndex(2);
  auto* pages = Child<QTabWidget>(w, "PageControlHelp");
  int elided = 0;
  int fitting = 0;
  for (int points : {9, 14}) {
    ApplyFontSize(w, points, FontTargets::kSetup);
    for (int page = 0; page < pages->count(); ++page) {
      pages->setCurrentIndex(page);
      QApplication::processEvents();
      for (ElidedLabel* cell : pages->widget(page)->findChildren<ElidedLabel*>()) {
        const QString where = QString("%1 at %2 pt").arg(cell->objectName()).arg(points);
        QVERIFY2(cell->isVisible(), qPrintable(where));
        if (cell->Fits()) {
          ++fitting;
          QCOMPARE(cell->ShownText(), cell->text());
          continue;
        }
        ++elided;
        VerifyElided(cell, where);
        if (QTest::currentTestFailed()) return;
      }
    }
  }
  QToolTip::hideText();
  // Both kinds were seen: the rule was checked on cut cells, not only on cells that fit.
  QVERIFY(elided > 0);
  QVERIFY(fitting > 0);
}

// The title above the database list is wider than its panel in Spanish at 14 pt: it shows its start
// and "…", with the whole text as tooltip, instead of being cut at both ends of a centred line.
void LanguageWindowTest::aTitleTooLongForItsPanelEndsInAnEllipsis() {
  Home home;
  CopyShipped(home, "Spanish.txt");
  TQELMain w(home.Folders());
  QVERIFY(ChangeLanguage(w, "Spanish.txt"));
  w.resize(994, 620);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  ApplyFontSize(w, 14, FontTargets::kSetup);
  QApplication::processEvents();
  auto* title = qobject_cast<ElidedLabel*>(Child<QLabel>(w, "PanelWinMacLinux"));
  QVERIFY(title);
  QCOMPARE(title->text(), "Elija las bases de datos donde buscar");
  QVERIFY(!title->Fits());
  VerifyElided(title, "PanelWinMacLinux at 14 pt");
}

// What the user does with the hits (the context menu, the conflict question, the Delete Files form)
// follows the language file: in Spanish no caption stays the English one.
void LanguageWindowTest::actingOnResultsSpeaksTheLanguage() {
  Home home;
  CopyShipped(home, "English.txt");
  CopyShipped(home, "Spanish.txt");
  TQELMain w(home.Folders());
  w.Index()->CreateDeleteDialogs();
  auto* form = w.findChild<TDeleteFilesMain*>();
  QVERIFY(form);

  // Every caption the user reads, under a name that is the same in both languages.
  const auto captions = [&] {
    std::map<QString, QString> seen;
    std::unique_ptr<QMenu> menu(w.Search()->MakeResultsMenu(&w));
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) seen[a->objectName()] = a->text();
    seen["DeleteFilesMain"] = form->windowTitle();
    for (QWidget* c : form->findChildren<QWidget*>()) {
      if (auto* label = qobject_cast<QLabel*>(c); label && c != form->LabelCount)
        seen[c->objectName()] = label->text();
      if (auto* button = qobject_cast<QPushButton*>(c)) seen[c->objectName()] = button->text();
    }
    QTimer::singleShot(0, [&seen] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      seen["ConflictText"] = box->text();
      for (QAbstractButton* b : box->buttons())
        seen["ConflictButton" + QString::number(box->buttonRole(b))] = b->text();
      seen["ConflictAll"] = box->checkBox()->text();
      box->buttons().first()->click();
    });
    w.Search()->Questions().conflict("/in/a.txt", "/out/a.txt");
    QTimer::singleShot(0, [&seen, form] {
      seen["DeleteFilesCount"] = form->LabelCount->text();
      form->BitBtnCancel->click();
    });
    form->Ask(3, false);
    return seen;
  };

  QVERIFY(ChangeLanguage(w, "English.txt"));
  const std::map<QString, QString> english = captions();
  QVERIFY(ChangeLanguage(w, "Spanish.txt"));
  const std::map<QString, QString> spanish = captions();
  QVERIFY(english.count("ActionTrash") && english.count("ConflictText") && english.count("BitBtnTrash"));
  QCOMPARE(spanish.size(), english.size());
  for (const auto& [name, text] : english) {
    QVERIFY2(!text.isEmpty(), qPrintable(name));
    QVERIFY2(spanish.at(name) != text, qPrintable(name + ": " + text));
  }
  QVERIFY(english.at("ConflictText").contains("/out/a.txt") &&
          english.at("ConflictText").contains("/in/a.txt"));
  QVERIFY(spanish.at("ConflictText").contains("/out/a.txt") &&
          spanish.at("ConflictText").contains("/in/a.txt"));
  QVERIFY(spanish.at("DeleteFilesCount").contains("3"));
}

// The eight buttons above the results share their bar by eighths; a caption wider than its eighth
// ("Portapapeles" at a large size) gets the room it needs, the buttons side by side within the bar.
void LanguageWindowTest::resultButtonsHoldTheirCaptionsInEveryLanguageAndSize() {
  Home home;
  CopyShipped(home, "English.txt");
  CopyShipped(home, "Spanish.txt");
  TQELMain w(home.Folders());
  w.resize(994, 620);
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
  const char* const kButtons[] = {"BitBtnAllFiles",       "BitBtnNoneFiles",  "BitBtnOpenFiles",
                                  "BitBtnClipboardFiles", "BitBtnCopyFiles",  "BitBtnMoveFiles",
                                  "BitBtnDeleteFiles",    "BitBtnExportFiles"};
  QWidget* bar = Child(w, "PanelButtonFiles");
  for (const char* language : {"English.txt", "Spanish.txt"}) {
    QVERIFY(ChangeLanguage(w, language));
    for (int points : {9, 11, 14}) {
      ApplyFontSize(w, points, FontTargets::kSetup);
      QApplication::processEvents();
      int left = 0;
      for (const char* name : kButtons) {
        auto* b = Child<QPushButton>(w, name);
        const QString where = QString("%1, %2 pt: %3 \"%4\"").arg(language).arg(points).arg(name, b->text());
        QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) + 8 <= b->width(), qPrintable(where));
        QVERIFY2(b->x() >= left, qPrintable(where + " overlaps the one before"));
        left = b->x() + b->width();
      }
      QVERIFY2(left <= bar->width(), qPrintable(QString("%1 %2 pt: past the bar").arg(language).arg(points)));

      // The counters below the results, with the counts a large search shows: each holds its text
      // once they were set, side by side within the bar (the first two words shared the fifths before).
      const std::pair<const char*, const char*> kCounters[] = {{"PanelFoundFiles", " 123,456"},
                                                               {"PanelSelectedFiles", " 1,234"},
                                                               {"PanelSizeFiles", " 1.2 GB"},
                                                               {"PanelTimeFiles", " 0.5s"},
                                                               {"PanelProgressFiles", ""}};
      for (const auto& [name, count] : kCounters) {
        auto* c = Child<QLabel>(w, name);
        c->setText(c->text() + count);
      }
      QApplication::processEvents();
      // Spanish at 14 pt with these counts needs more than the default window's bar: the counters
      // then share it by their texts' lengths (checked for order and bounds only).
      const bool all_fit = !(QString(language) == "Spanish.txt" && points == 14);
      left = 0;
      for (const auto& [name, count] : kCounters) {
        auto* c = Child<QLabel>(w, name);
        const QString where = QString("%1, %2 pt: %3 \"%4\" %5 px")
                                  .arg(language)
                                  .arg(points)
                                  .arg(name, c->text())
                                  .arg(c->width());
        if (all_fit) QVERIFY2(c->fontMetrics().horizontalAdvance(c->text()) <= c->width(), qPrintable(where));
        QVERIFY2(c->x() >= left, qPrintable(where + " overlaps the one before"));
        left = c->x() + c->width();
      }
      QVERIFY2(left <= Child(w, "PanelStatusFiles")->width(),
               qPrintable(QString("%1 %2 pt: counters past the bar").arg(language).arg(points)));
      w.Search()->ForgetSearchResults();
    }
  }
}

void LanguageWindowTest::setupListsTakeEffectAtOnce() {
  Home empty;
  TQELMain v(empty.Folders());
  TSetupMain* none = SetupDialog(v);
  QCOMPARE(none->ComboLanguage->count(), 1);
  QCOMPARE(none->ComboLanguage->currentText(), "Default");
  QCOMPARE(none->size(), QSize(426, 355));  // the two pane switches below the lists

  Home home;
  CopyShipped(home, "Spanish.txt");
  CopyShipped(home, "English.txt");
  WriteText(home.dir.filePath("lang/Notes.ini"), "vCap0010=\"x\"");
  WriteText(home.dir.filePath("qel.ini"), "00000010:Spanish.txt\r\n00000020:9\r\n");
  TQELMain w(home.Folders());
  CreateDatabaseDialogs(w);
  auto* stop_index = new TStopIndexMain(w.Texts(), &w);
  auto* stop_search = new TStopSearchMain(w.Texts(), &w);
  CreateShellDialogs(w, {});
  LoadAtStartUp(w);
  TSetupMain* setup = SetupDialog(w);
  QCOMPARE(setup->ComboLanguage->count(), 2);
  QCOMPARE(setup->ComboLanguage->itemText(0), "English.txt");
  QCOMPARE(setup->ComboLanguage->currentText(), "Spanish.txt");
  QCOMPARE(setup->ComboFontSize->currentText(), "9");
  QCOMPARE(setup->windowTitle(), "Configuración");
  QCOMPARE(setup->LabelFont->text(), "Fuente");
  QCOMPARE(setup->CheckSetupPreview->text(), "Mostrar la vista previa del archivo seleccionado");
  QCOMPARE(setup->CheckSetupTreeView->text(), "Mostrar el árbol de la base de datos en la página Índice");

  setup->ComboLanguage->setCurrentIndex(0);
  setup->ComboLanguageChange();
  QCOMPARE(w.Settings().CurrentLanguage, "English.txt");
  QCOMPARE(TabText(w, "PageControl1", 1), "Index Menu");
  QCOMPARE(setup->windowTitle(), "Setup");

  setup->ComboFontSize->setCurrentIndex(setup->ComboFontSize->findText("12"));
  setup->ComboFontSizeChange();
  QCOMPARE(w.Settings().CurrentFontSize, "12");
  QCOMPARE(w.font().pointSize(), 12);
  QCOMPARE(w.findChild<QWidget*>("NewDBMain")->font().pointSize(), 12);
  QCOMPARE(stop_index->font().pointSize(), 12);
  QCOMPARE(stop_search->font().pointSize(), 9);  // the Stop Search notice waits for the next start
  QCOMPARE(AboutDialog(w)->font().pointSize(), QApplication::font().pointSize());

  const int last = setup->ComboFont->count() - 1;
  QVERIFY(last >= 0);
  setup->ComboFont->setCurrentIndex(last);
  setup->ComboFontChange();
  QCOMPARE(w.Settings().CurrentFontName, setup->ComboFont->itemText(last).toStdString());
  QCOMPARE(w.font().family(), setup->ComboFont->itemText(last));

  // The pane switches show and hide the panes as their own boxes do, and the close saves them in
  // the same keys.
  QWidget* preview = w.findChild<QWidget*>("PanelPreviewMain");
  QWidget* tree = w.findChild<QWidget*>("PanelTreeView");
  QVERIFY(preview && tree && preview->isHidden() && tree->isHidden());
  setup->CheckSetupPreview->setChecked(true);
  setup->CheckSetupTreeView->setChecked(true);
  QVERIFY(!preview->isHidden() && !tree->isHidden());
  QVERIFY(Child<QCheckBox>(w, "CheckBoxPreview")->isChecked() &&
          Child<QCheckBox>(w, "CheckBoxTreeView")->isChecked());
  setup->CheckSetupTreeView->setChecked(false);
  QVERIFY(tree->isHidden() && !Child<QCheckBox>(w, "CheckBoxTreeView")->isChecked());
  QVERIFY(SaveSettingsAtClose(w));
  QFile ini(home.dir.filePath("qel.ini"));
  QVERIFY(ini.open(QIODevice::ReadOnly));
  const QByteArray saved = ini.readAll();
  QVERIFY(saved.contains("\r\n00000900:t\r\n") && saved.contains("\r\n00001000:f\r\n"));

  // The Setup link opens it.
  QString opened;
  CloseNextModal(&opened);
  w.StaticTextSetupClick();
  QCOMPARE(opened, "SetupMain");
}

// No qel.ini yet: the built-in English is in use, which is what English.txt holds; a language the list
// does not offer (named in qel.ini) shows by its name, and a size it does not offer is added in its
// place.
void LanguageWindowTest::setupShowsTheLanguageInUseOnAFirstStart() {
  Home home;
  CopyShipped(home, "Spanish.txt");
  CopyShipped(home, "English.txt");
  TQELMain w(home.Folders());
  CreateShellDialogs(w, {});
  LoadAtStartUp(w);
  TSetupMain* setup = SetupDialog(w);
  QCOMPARE(w.Settings().CurrentLanguage, "Default");
  QCOMPARE(setup->ComboLanguage->currentText(), "English.txt");
  QCOMPARE(setup->ComboFontSize->currentText(), "11");
  QCOMPARE(setup->ComboFont->currentText(), QString::fromStdString(w.Settings().CurrentFontName));

  Home other;
  CopyShipped(other, "English.txt");
  WriteText(other.dir.filePath("lang/Mine.lng"), "vCap0010=\"Buscar\"\r\n");
  WriteText(other.dir.filePath("qel.ini"), "00000010:Mine.lng\r\n00000020:14\r\n");
  TQELMain v(other.Folders());
  CreateShellDialogs(v, {});
  LoadAtStartUp(v);
  TSetupMain* mine = SetupDialog(v);
  QCOMPARE(mine->ComboLanguage->currentIndex(), -1);
  QCOMPARE(mine->ComboLanguage->placeholderText(), "Mine.lng");
  QCOMPARE(mine->ComboFontSize->currentText(), "14");
  QCOMPARE(mine->ComboFontSize->itemText(mine->ComboFontSize->count() - 1), "14");
}

// Each dialog that takes the font and the texts keeps every label, button, box and list at least as
// large as it needs, in English and Spanish, at the smallest and largest sizes and at a wide family,
// and never shrinks below the size it was drawn at.
void LanguageWindowTest::everyDialogHoldsItsTextsInEveryLanguageAndSize() {
  Home home;
  CopyShipped(home, "Spanish.txt");
  CopyShipped(home, "English.txt");
  TQELMain w(home.Folders());
  CreateDatabaseDialogs(w);
  w.Index()->CreateDeleteDialogs();
  w.AttachStopNotices(new TStopIndexMain(w.Texts(), &w), new TStopSearchMain(w.Texts(), &w));
  CreateShellDialogs(w, {});
  LoadAtStartUp(w);
  struct Drawn {
    const char* name;
    QSize size;
  };
  const Drawn dialogs[] = {{"SetupMain", {426, 355}},       {"NewDBMain", {496, 509}},
                           {"EditDBMain", {496, 509}},      {"ExportDBMain", {860, 520}},
                           {"ImporDBMain", {560, 400}},     {"DeleteDBMain", {360, 130}},
                           {"DeleteFilesMain", {440, 190}}, {"StopIndexMain", {260, 120}}};
  QStringList families{QApplication::font().family()};
  if (QFontDatabase::families().contains("DejaVu Serif")) families << "DejaVu Serif";
  for (const char* language : {"English.txt", "Spanish.txt"}) {
    QVERIFY(ChangeLanguage(w, language));
    for (const QString& family : families) {
      ApplyFontName(w, family, FontTargets::kSetup);
      for (int points : {6, 9, 11, 14}) {
        ApplyFontSize(w, points, FontTargets::kSetup);
        for (const Drawn& d : dialogs) {
          QWidget* dialog = FindWindow(w, d.name);
          QVERIFY2(dialog, d.name);
          const QString where = QString("%1, %2, %3 %4 pt").arg(d.name, language, family).arg(points);
          dialog->show();
          dialog->layout()->activate();
          QVERIFY2(dialog->width() >= d.size.width() && dialog->height() >= d.size.height(),
                   qPrintable(where));
          QCOMPARE(dialog->minimumSize(), dialog->maximumSize());  // the user does not resize it
          for (QWidget* c : dialog->findChildren<QWidget*>()) {
            // The edit inside a date picker belongs to the picker, which is checked itself.
            if (c->isHidden() || c->window() != dialog || c->parentWidget()->inherits("QAbstractSpinBox") ||
                !(c->inherits("QLabel") || c->inherits("QAbstractButton") || c->inherits("QComboBox") ||
                  c->inherits("QLineEdit") || c->inherits("QAbstractSpinBox")))
              continue;
            if (c->minimumSize() == c->maximumSize()) {  // drawn at a fixed size ("+"): its text fits
              if (auto* b = qobject_cast<QAbstractButton*>(c))
                QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) + 4 <= b->width(), qPrintable(where));
              continue;
            }
            const QSize need = c->minimumSizeHint();
            const int need_height = c->hasHeightForWidth() ? c->heightForWidth(c->width()) : need.height();
            QVERIFY2(c->width() >= need.width() && c->height() >= need_height,
                     qPrintable(where + ": " + c->objectName() + " " + QString::number(c->width()) + "x" +
                                QString::number(c->height()) + " needs " + QString::number(need.width()) +
                                "x" + QString::number(need_height)));
            QVERIFY2(dialog->rect().contains(QRect(c->mapTo(dialog, QPoint(0, 0)), c->size())),
                     qPrintable(where + ": " + c->objectName() + " lies outside"));
          }
          dialog->hide();
        }
      }
    }
  }
}

void LanguageWindowTest::aboutScrollsWhileShownAndOpensTheReadme() {
  Home home;
  WriteText(home.dir.filePath("bin/README.md"), "# Quelstor\n");
  TQELMain w(home.Folders());
  CreateShellDialogs(w, home.dir.filePath("bin").toStdString());
  TAboutMain* about = AboutDialog(w);
  QCOMPARE(about->size(), QSize(480, 186));
  QVERIFY(!about->ScrollingCredits->IsScrolling());
  QList<QUrl> opened;
  about->openUrl = [&](const QUrl& url) {
    opened << url;
    return true;
  };

  bool scrolling_while_shown = false;
  int offset_while_shown = 0;
  QTimer::singleShot(0, [&] {
    scrolling_while_shown = about->ScrollingCredits->IsScrolling();
    (void)QTest::qWaitFor([&] { return about->ScrollingCredits->Offset() > 0; }, 5000);
    offset_while_shown = about->ScrollingCredits->Offset();
    QTest::mouseClick(about->LabelWebQELPro, Qt::LeftButton);
    about->close();
  });
  w.StaticTextAboutClick();
  QVERIFY(scrolling_while_shown);
  QVERIFY(offset_while_shown > 0);
  QVERIFY(!about->ScrollingCredits->IsScrolling());
  QCOMPARE(
      opened,
      (QList<QUrl>{QUrl::fromLocalFile(QFileInfo(home.dir.filePath("bin/README.md")).canonicalFilePath())}));
  QVERIFY(about->findChild<QLabel*>("LabelProgramFolder")->text().contains(home.dir.path()));
}

QTEST_MAIN(LanguageWindowTest)
#include "language_window_test.moc"

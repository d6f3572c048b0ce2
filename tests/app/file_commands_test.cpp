/*
 * Tests the main window's commands through a Window fixture whose FakeDialogs answers queued
 * Yes/No and file questions and records every message. Covered are saving, opening, merging, New
 * and Close, the recent files list, the geometry tree, the block library, the command panel
 * sheets, language files, foreign import and export, and the import sheet. Expected messages are
 * built by Msg from language keys in the same "caption|text" form the fake records, and save paths
 * are queued before the command that asks for them. Several checks compare the window's result
 * with what the command-line import computes from the same file.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <fstream>

#include "app/apply_language.h"
#include "app/command_panel/command_panel.h"
#include "app/geo_tree.h"
#include "app/import_sheet.h"
#include "app/main_window.h"
#include "fake_dialogs.h"
#include "window_fixture.h"
#include "model/containers.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "model/raster.h"
#include "model/undo.h"
#include "nc/gcode_reader.h"
#include "nc/gcode_writer.h"
#include "geometry_asserts.h"
#include "test_support.h"

using namespace vornik;

namespace {

// Language files are read from here by the LanguageFiles test.
const std::filesystem::path kResources = VORNIK_SOURCE_DIR "/resources";

struct Window : test::WindowFixture {
    QString S(const char* key) { return Q(language.StringText(key)); }
    // Builds the "caption|text" string FakeDialogs records, from two language keys.
    QString Msg(const char* caption, const char* text) { return S(caption) + "|" + S(text); }
    void AddLine(double x) {
        w->Drawing().AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(x, 0), TPoint2D(x, 10)));
    }
    // Queues the path, then runs Save As, which takes it from the file dialog answer.
    QString SaveSample(const char* name) {
        const QString path = QString::fromStdString((dir.path() / name).string());
        dialogs.Files.push_back(path);
        w->SaveDrawing(true);
        return path;
    }
    QTreeWidget* Tree() { return w->findChild<QTreeWidget*>("TreeGeo"); }
    // Counts the object nodes under every layer node; a layer that has not been expanded yet
    // counts 0.
    int ObjectNodes() {
        int n = 0;
        auto* root = Tree()->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i) n += root->child(i)->childCount();
        return n;
    }
};

}  // namespace

TEST_F(Window, SaveOfAnEmptyDrawingWarnsAndWritesNothing) {
    dialogs.Files.push_back(QString::fromStdString((dir.path() / "x.tvd").string()));
    // False is a plain Save; with nothing drawn it shows only the warning pair.
    w->SaveDrawing(false);
    EXPECT_EQ(dialogs.Shown, QStringList{Msg("406", "405")});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.tvd"));
}

TEST_F(Window, SaveAsThenOpenRestoresTheDrawing) {
    AddLine(0);
    AddLine(5);
    const QString path = SaveSample("a.tvd");
    EXPECT_TRUE(dialogs.Shown.isEmpty());
    // After saving, the file name and the title "Vornik - <path>" follow the new path.
    EXPECT_EQ(w->CurrentFileName(), path);
    EXPECT_EQ(w->windowTitle(), "Vornik - " + path);
    // Opening asks to discard the drawing first.
    w->OpenGeo(path, false);
    EXPECT_EQ(dialogs.Shown, QStringList{Msg("450", "452")});
    // The two saved lines come back and fill the tree with two object nodes.
    EXPECT_EQ(w->Drawing().ObjectsCount(), 2);
    EXPECT_EQ(w->FileKind(), TFileKind::Drawing);
    EXPECT_EQ(ObjectNodes(), 2);
}

TEST_F(Window, SaveAsWithAnUnsupportedExtensionWarns) {
    AddLine(0);
    // An .hgl name gets one warning pair and leaves the drawing without a file name.
    SaveSample("a.hgl");
    EXPECT_EQ(dialogs.Shown, QStringList{Msg("406", "458")});
    EXPECT_TRUE(w->CurrentFileName().isEmpty());
    dialogs.Shown.clear();
    // A .dxf name gets a different pair of messages.
    SaveSample("a.dxf");
    EXPECT_EQ(dialogs.Shown, QStringList{Msg("404", "403")});
}

TEST_F(Window, OpenAnsweredNoChangesNothing) {
    AddLine(0);
    const QString path = SaveSample("a.tvd");
    // The second line makes the drawing differ from the file, so keeping it can be checked.
    AddLine(1);
    dialogs.Answers.push_back(false);
    // The discard question is answered No, so the drawing keeps both lines.
    w->OpenGeo(path, false);
    EXPECT_EQ(w->Drawing().ObjectsCount(), 2);
    EXPECT_EQ(dialogs.Shown, QStringList{Msg("450", "452")});
}

TEST_F(Window, MergeNeverAsksAndKeepsTheFileName) {
    AddLine(0);
    const QString path = SaveSample("a.tvd");
    dialogs.Files.push_back(path);
    // An empty path with merge set makes the window ask for the file, answered from the queue.
    w->OpenGeo(QString(), true);
    EXPECT_TRUE(dialogs.Shown.isEmpty());
    // One line drawn plus one merged from the file gives 2, with no question asked.
    EXPECT_EQ(w->Drawing().ObjectsCount(), 2);
    EXPECT_EQ(w->CurrentFileName(), path);
    EXPECT_EQ(w->windowTitle(), "Vornik - " + path);
}

TEST_F(Window, UnknownExtensionWarns) {
    const auto file = dir.path() / "a.xyz";
    // The contents do not matter; the extension alone is refused.
    test::WriteText(file, "x");
    w->OpenGeo(QString::fromStdString(file.string()), false);
    EXPECT_EQ(dialogs.Shown, QStringList{Msg("450", "458")});
    EXPECT_EQ(w->FileKind(), TFileKind::Unknown);
}

TEST_F(Window, NewOnAnEmptyDrawingDoesNothing) {
    // On an empty drawing New asks nothing.
    w->NewDrawing();
    EXPECT_TRUE(dialogs.Shown.isEmpty());
    AddLine(0);
    const QString path = SaveSample("a.tvd");
    // With an object drawn, New asks, and once answered Yes it clears the drawing, the file name,
    // the title and the tree.
    w->NewDrawing();
    EXPECT_EQ(dialogs.Shown, QStringList{Msg("450", "452")});
    EXPECT_EQ(w->Drawing().ObjectsCount(), 0);
    EXPECT_TRUE(w->CurrentFileName().isEmpty());
    EXPECT_EQ(w->windowTitle(), "Vornik");
    EXPECT_EQ(ObjectNodes(), 0);
}

TEST_F(Window, CloseAnsweredNoKeepsTheWindowAndWritesNothing) {
    // The window is shown so that isVisible can tell whether close went through.
    w->show();
    dialogs.Answers.push_back(false);
    // The close question is answered No: the window stays and no configuration file is written.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(std::filesystem::exists(config.ConfigFile));
    // With no answer queued the second close gets Yes and writes the configuration.
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(std::filesystem::exists(config.ConfigFile));
}

TEST_F(Window, RecentFilesKeepTheTenNewestAndSurviveARestart) {
    // Eleven names, f0 to f10: the list keeps ten with the newest first, so f0 is dropped.
    for (int i = 0; i < 11; ++i) w->RecentFiles().Add(QStringLiteral("/f%1.tvd").arg(i));
    ASSERT_EQ(w->RecentFiles().Names().size(), 10);
    EXPECT_EQ(w->RecentFiles().Names().front(), "/f10.tvd");
    EXPECT_EQ(w->RecentFiles().Names().back(), "/f1.tvd");
    // Adding a name already listed moves it to the front without a second entry; the size stays
    // 10.
    w->RecentFiles().Add("/f5.tvd");
    EXPECT_EQ(w->RecentFiles().Names().front(), "/f5.tvd");
    EXPECT_EQ(w->RecentFiles().Names().size(), 10);
    w->SaveSettings();
    // A second window built on the same configuration reads back the saved list.
    TfrmMain again(config, language, nullptr, &dialogs, false);
    EXPECT_EQ(again.RecentFiles().Names(), w->RecentFiles().Names());
}

TEST_F(Window, GeometryTreeFollowsAddDeleteAndUndo) {
    AddLine(0);
    AddLine(5);
    EXPECT_EQ(ObjectNodes(), 2);
    auto* layerNode = Tree()->topLevelItem(0)->child(0);
    // Object nodes are captioned with the type and the object's index.
    EXPECT_EQ(layerNode->child(0)->text(0), "Line [0]");
    const std::int32_t id = 1;
    // The delete of object 1 is recorded before the object is removed, giving sbtUndo an entry to
    // restore.
    w->Undo().Record(ukDelete, std::span(&id, 1));
    w->Drawing().DeleteObject(1);
    EXPECT_EQ(ObjectNodes(), 1);
    // Undoing the delete brings back both the object and its tree node.
    w->findChild<QAction*>("sbtUndo")->trigger();
    EXPECT_EQ(ObjectNodes(), 2);
    EXPECT_EQ(w->Drawing().ObjectsCount(), 2);
}

TEST_F(Window, OpeningALargeLayerListsItsObjectsWhenExpanded) {
    // One layer over the tree's eager limit, one small layer.
    const int big = static_cast<int>(TGeoTree::kEagerLimit) + 1;
    // The large layer gets one line more than the eager limit, the small layer one line.
    w->Drawing().CurrentLayer = 1;
    for (int i = 0; i < big; ++i) AddLine(i);
    w->Drawing().CurrentLayer = 2;
    AddLine(-1);
    const QString path = SaveSample("big.tvd");
    // New clears the drawing; its question is dropped from Shown so later checks start empty.
    w->NewDrawing();
    dialogs.Shown.clear();
    w->OpenGeo(path, false);
    ASSERT_EQ(w->Drawing().ObjectsCount(), big + 1);
    auto* root = Tree()->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* bigNode = root->child(0);
    QTreeWidgetItem* smallNode = root->child(1);
    // The large layer opens collapsed with no child nodes, but shows an expand indicator so it can
    // still be opened.
    EXPECT_EQ(bigNode->childCount(), 0);
    EXPECT_FALSE(bigNode->isExpanded());
    EXPECT_EQ(bigNode->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    // The small layer is filled and expanded at once.
    EXPECT_EQ(smallNode->childCount(), 1);
    EXPECT_TRUE(smallNode->isExpanded());
    // Expanding lists every object; deleting one then removes its node.
    bigNode->setExpanded(true);
    // Expanding fills the node with every object of the layer.
    ASSERT_EQ(bigNode->childCount(), big);
    EXPECT_EQ(bigNode->child(0)->text(0), "Line [0]");
    // Deleting object 0 removes its node from the now filled layer.
    w->Drawing().DeleteObject(0);
    EXPECT_EQ(bigNode->childCount(), big - 1);
}

TEST_F(Window, BlockLibraryAddsItsBlocksAndABrokenOneIsReported) {
    TPZ_01Cmp2D lib;
    // Block 7, "SCREW", holds one line and is marked as a library block before saving.
    auto block = std::make_unique<TSourceBlock2D>(
        7, "SCREW", std::vector<TGraphicObject*>{new TLine2D(-1, TPoint2D(0, 0), TPoint2D(1, 1))});
    block->IsLibraryBlock = true;
    lib.AddSourceBlock(7, std::move(block));
    TStreamWriter out;
    // A header of a string and a byte, then the source blocks.
    out.WriteBytes(std::string_view("PZ-3.6"));
    out.WriteU8(2);
    lib.SaveSourceBlocks(out, true);
    const auto bytes = out.TakeBytes();
    const auto good = dir.path() / "Library.blk", broken = dir.path() / "Broken.blk";
    test::WriteText(good, std::string(bytes.begin(), bytes.end()));
    // The broken file holds the header string only.
    test::WriteText(broken, "PZ-3.6");

    w->LoadBlockLibrary(dir.path() / "Missing.blk");  // no file: nothing, no message
    EXPECT_TRUE(dialogs.Shown.isEmpty());
    w->LoadBlockLibrary(good);
    // The loaded block keeps its library flag.
    ASSERT_NE(w->Drawing().FindSourceBlock("SCREW"), nullptr);
    EXPECT_TRUE(w->Drawing().FindSourceBlock("SCREW")->IsLibraryBlock);
    EXPECT_TRUE(dialogs.Shown.isEmpty());
    w->LoadBlockLibrary(broken);
    ASSERT_EQ(dialogs.Shown.size(), 1);
    // The one error message names the broken file.
    EXPECT_TRUE(dialogs.Shown[0].contains("Broken.blk")) << dialogs.Shown[0].toStdString();
}

TEST_F(Window, CommandPanelKeepsOneCommandAtATime) {
    auto& panel = w->ToolWin();
    // Opening a command shows the panel and disables the file toolbar and the tree tabs.
    w->findChild<QAction*>("sbtSetting")->trigger();
    EXPECT_TRUE(panel.IsShowing());
    EXPECT_EQ(panel.windowTitle(), "Settings");
    EXPECT_FALSE(w->findChild<QToolBar*>("tbrFile")->isEnabled());
    EXPECT_FALSE(w->findChild<QTabWidget*>("tabsTree")->isEnabled());
    // A single sheet shows no tab row.
    EXPECT_FALSE(panel.findChild<QTabWidget*>("pgcToolWin")->tabBar()->isVisibleTo(&panel));
    // A second command is refused while one is showing, and the title stays.
    EXPECT_FALSE(panel.OpenSheets({panel.SheetPostSel()}, 274, 382, "twPostSel"));
    EXPECT_EQ(panel.windowTitle(), "Settings");
    // Hiding the panel enables the toolbar again.
    panel.HidePanel();
    EXPECT_TRUE(w->findChild<QToolBar*>("tbrFile")->isEnabled());
    EXPECT_TRUE(
        panel.OpenSheets({panel.SheetPostSel(), panel.SheetSim(), panel.SheetSettings()}, 300, 300, "twSim"));
    auto* pages = panel.findChild<QTabWidget*>("pgcToolWin");
    EXPECT_TRUE(pages->tabBar()->isVisibleTo(&panel));
    EXPECT_EQ(pages->currentWidget(), panel.SheetPostSel());
}

TEST_F(Window, SettingsSheetWritesTheConfiguration) {
    auto& panel = w->ToolWin();
    panel.OpenSettings();
    auto* seg = panel.findChild<QLineEdit*>("txtMaxCurveSeg");
    seg->setText("5000");
    // setText does not emit editingFinished, so the signal is emitted by hand to commit the value.
    emit seg->editingFinished();
    // 5000 is over the limit and is stored and shown as 1000.
    EXPECT_EQ(seg->text(), "1000");
    EXPECT_EQ(config.MaxCurveSeg, 1000);
    auto* unit = panel.findChild<QComboBox*>("cboUnit");
    // Index 1 of the unit box stores Unit as false.
    unit->setCurrentIndex(1);
    EXPECT_FALSE(config.Unit);
    // Tolerances are shown with six decimals.
    EXPECT_EQ(panel.findChild<QLineEdit*>("txtSysTol")->text(), "0.000005");
    EXPECT_EQ(panel.findChild<QLineEdit*>("txtChainTol")->text(), "0.000100");
    // The fake colour dialog answers 0x00FF00FF, which goes into Grid.
    panel.findChild<QPushButton*>("clbGrid")->click();
    EXPECT_EQ(config.Grid, 0x00FF00FF);
}

TEST_F(Window, SkinChangesTheStyleAtOnceAndDefaultRestoresIt) {
    // The starting style is kept so the Default entry can be compared against it.
    const QString original = QApplication::style()->name();
    auto& panel = w->ToolWin();
    panel.OpenSettings();
    auto* skin = panel.findChild<QComboBox*>("cboSkin");
    const int fusion = skin->findText("Fusion");
    ASSERT_GE(fusion, 0);
    skin->setCurrentIndex(fusion);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand.
    emit skin->activated(fusion);
    EXPECT_EQ(config.SkinName, "Fusion");
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    // Index 0 is "Default" and restores the starting style.
    skin->setCurrentIndex(0);
    emit skin->activated(0);
    EXPECT_EQ(config.SkinName, "Default");
    EXPECT_EQ(QApplication::style()->name(), original);
    // A name this Qt does not know leaves the style alone.
    TfrmMain::ApplySkin("NoSuchSkin");
    EXPECT_EQ(QApplication::style()->name(), original);
}

TEST_F(Window, LanguageSwitchRelabelsBothWindows) {
    auto& panel = w->ToolWin();
    panel.OpenSettings();
    auto* lang = panel.findChild<QComboBox*>("cboLanguage");
    const int it = lang->findText("italiano");
    ASSERT_GE(it, 0);
    lang->setCurrentIndex(it);
    // Choosing italiano relabels the main window's action, the panel's checkbox and the panel
    // title.
    emit lang->activated(it);
    EXPECT_EQ(config.Language, "italiano");
    EXPECT_EQ(w->findChild<QAction*>("sbtNew")->text(), "Nuovo");
    EXPECT_EQ(panel.findChild<QWidget*>("chkShowHints")->property("text").toString(), "Mostra suggerimenti");
    EXPECT_EQ(panel.windowTitle(), "Impostazioni");
}

TEST_F(Window, ChoosingAPostReloadsTheWriter) {
    auto& panel = w->ToolWin();
    panel.OpenPostSelection();
    auto* posts = panel.findChild<QListWidget*>("lstPost");
    ASSERT_GT(posts->count(), 1);
    const auto found = posts->findItems("GRBL_Laser_mm", Qt::MatchFixedString);
    ASSERT_FALSE(found.isEmpty());
    // Start from another post, so a writer that kept its old post fails.
    ASSERT_NE(w->Writer().Post().PostName, "GRBL_Laser_mm");
    const std::string extensionBefore = w->Writer().FileExtension();
    // itemClicked is emitted by hand, as a click on the list would.
    emit posts->itemClicked(found.front());
    EXPECT_EQ(config.Pst, "GRBL_Laser_mm");
    // Writer and reader both load the chosen post; the dialect is read from the post's own file.
    EXPECT_EQ(w->Writer().Post().PostName, "GRBL_Laser_mm");
    EXPECT_EQ(w->Reader().Post().PostName, "GRBL_Laser_mm");
    EXPECT_EQ(w->Writer().Post().Dialect, TPostDialect::LASER);  // read from the laser post's file
    // The CNC tree's root caption ends with the post name.
    EXPECT_TRUE(w->findChild<QTreeWidget*>("TreeCnc")->topLevelItem(0)->text(0).endsWith("GRBL_Laser_mm"));
    // The extension field shows the reloaded writer's extension.
    EXPECT_EQ(panel.findChild<QLineEdit*>("txtExtension")->text().toStdString(), w->Writer().FileExtension());
}

TEST(LanguageFiles, HaveEveryKeyTheWindowsUse) {
    // Keys of the String, frmToolWin and frmMain sections that the windows look up.
    const char* strings[] = {"309", "400", "402", "403", "404", "405", "406", "416", "418", "435",
                             "445", "450", "451", "452", "458", "466", "720", "721", "722", "723"};
    const char* toolWin[] = {"twSettings", "twPostSel", "twGeo20", "twGeo30", "twGeo40",
                             "twGeo50",    "twGeo60",   "twGeo70", "twGeo80", "twGeo90",
                             "twGeoA0",    "twGeoB0",   "twGeoC0", "twGeoD0"};
    const char* main[] = {"GraphicView.Hint",      "mnuCncNew.Caption",  "mnuOnOff.Caption",
                          "mnuHideAllBut.Caption", "mnuShowAll.Caption", "mnuTreeDelete.Caption",
                          "mnuLayerDlg.Caption",   "sbtSave.Hint"};
    // Both language files must define every key with a non-empty text.
    for (const char* name : {"english", "italiano"}) {
        TLanguage l;
        ASSERT_TRUE(l.Open(kResources, std::string("languages/") + name));
        // A failure names the language, the section and the key.
        for (const char* k : strings) EXPECT_FALSE(l.StringText(k).empty()) << name << " String " << k;
        for (const char* k : toolWin) EXPECT_FALSE(l.ToolWinText(k).empty()) << name << " frmToolWin " << k;
        for (const char* k : main) EXPECT_FALSE(l.MainText(k).empty()) << name << " frmMain " << k;
    }
}

// The window reads foreign files through the same import as the command
// line: the SVG unit setting is honoured, PNG pictures open and are kept
// for the engraving, and a broken PNG is reported with nothing added.
TEST_F(Window, ForeignFilesComeInThroughTheOneImport) {
    const auto svg = dir.path() / "square.svg";
    // A 96-pixel square, read at 96 pixels per inch as 25.4 mm.
    test::WriteText(svg,
                    "<svg xmlns='http://www.w3.org/2000/svg' width='96px' height='96px'>"
                    "<rect x='0' y='0' width='96' height='96'/></svg>");
    // Width of the drawing's extent box.
    auto width = [&] {
        TRect2D box;
        w->Drawing().GetExtension(box);
        return box.SecondEdge.X - box.FirstEdge.X;
    };
    w->OpenGeo(QString::fromStdString(svg.string()), false);
    EXPECT_NEAR(width(), 25.4, 1e-9);  // 96 px at 96 per inch
    w->Drawing().DeleteAllObjects();
    // With user units taken as millimetres the same square merges as 96 mm wide.
    w->Config().SvgUserUnitMm = true;
    w->OpenGeo(QString::fromStdString(svg.string()), true);
    EXPECT_NEAR(width(), 96, 1e-9);  // one user unit a millimetre

    w->Drawing().DeleteAllObjects();
    // A PNG opens as one object, and its picture is kept in the session.
    w->OpenGeo(VORNIK_TEST_DATA_DIR "/images/t.png", true);
    ASSERT_EQ(w->Drawing().ObjectsCount(), 1);
    ASSERT_NE(w->Session().KeptImage, nullptr);
    EXPECT_GT(w->Session().KeptImage->Width, 0);

    dialogs.Shown.clear();
    // A truncated PNG adds nothing and shows a message naming the file.
    w->OpenGeo(VORNIK_TEST_DATA_DIR "/images/truncated.png", true);
    EXPECT_EQ(w->Drawing().ObjectsCount(), 1);
    ASSERT_FALSE(dialogs.Shown.isEmpty());
    EXPECT_TRUE(dialogs.Shown.back().contains("truncated.png"));
}

// File > Export writes the drawing as DXF or SVG for other programs; the
// DXF reads back with the same geometry.
TEST_F(Window, ExportsTheDrawingAsDxfAndSvg) {
    AddLine(5);
    // A circle added to the line, so the export has 2 shapes.
    w->Drawing().AddObject(-1, std::make_unique<TCerchio2D>(-1, TPoint2D(20, 20), TPoint2D(25, 20)));
    for (const char* name : {"part.dxf", "part.svg"}) {
        const QString file = QString::fromStdString((dir.path() / name).string());
        dialogs.Files.push_back(file);
        // Export takes its file name from the queued answer; the extension picks DXF or SVG.
        w->findChild<QAction*>("mnuExport")->trigger();
        ASSERT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
        EXPECT_TRUE(w->StatusMessage().startsWith("Exported 2 shapes")) << w->StatusMessage().toStdString();
    }
    TRect2D before;
    w->Drawing().GetExtension(before);
    w->Drawing().DeleteAllObjects();
    // The DXF, merged into an emptied drawing, brings back both shapes within 1e-6 of the earlier
    // extent.
    w->OpenGeo(QString::fromStdString((dir.path() / "part.dxf").string()), true);
    EXPECT_EQ(w->Drawing().ObjectsCount(), 2);
    TRect2D after;
    w->Drawing().GetExtension(after);
    EXPECT_NEAR(after.FirstEdge.X, before.FirstEdge.X, 1e-6);
    EXPECT_NEAR(after.SecondEdge.Y, before.SecondEdge.Y, 1e-6);
    // Nothing to export: a warning, no file.
    w->Drawing().DeleteAllObjects();
    // With nothing to export, one warning is shown and no file written.
    dialogs.Shown.clear();
    dialogs.Files.push_back(QString::fromStdString((dir.path() / "empty.dxf").string()));
    w->findChild<QAction*>("mnuExport")->trigger();
    EXPECT_FALSE(dialogs.Shown.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.dxf"));
}

// The import sheet places an opened drawing: the size keeps the proportions,
// the rotation turns it, and what it shows is what the command line makes of
// the same file and placement. Cancel takes a merged file back out.
TEST_F(Window, ImportSheetPlacesTheFileLikeTheCommandLine) {
    const auto svg = dir.path() / "plate.svg";
    test::WriteText(svg,
                    "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='50mm' viewBox='0 0 100 50'>"
                    "<rect x='10' y='10' width='40' height='20'/><circle cx='70' cy='25' r='10'/></svg>");
    // Opening an SVG shows the import sheet in the command panel, with the origin set to the
    // file's own.
    w->OpenGeo(QString::fromStdString(svg.string()), false);
    TImportSheet& sheet = w->ImportSheet();
    ASSERT_TRUE(sheet.IsOpen());
    EXPECT_TRUE(w->ToolWin().isVisible());
    EXPECT_EQ(sheet.grpInfo->title(), "SVG file");
    EXPECT_TRUE(sheet.rbtOriginDxf->isChecked());
    // 80 wide with the proportions kept: the height field follows.
    sheet.rbtOriginLL->setChecked(true);
    // setText does not emit textEdited, so the signal is sent by hand for the width field to take
    // effect.
    sheet.txtAttriba->setText("50");
    emit sheet.txtAttriba->textEdited("50");
    const TRect2D box = sheet.Placer()->Box();
    // The height follows as 50 times the placed box's height over its width; a box twice as wide
    // as tall gives 25.
    EXPECT_NEAR(sheet.txtAttribb->text().toDouble(),
                50 * (box.SecondEdge.Y - box.FirstEdge.Y) / (box.SecondEdge.X - box.FirstEdge.X), 1e-9);
    sheet.txtDxfRotate->setText("30");
    emit sheet.txtDxfRotate->textEdited("30");
    // While a change is pending, Apply is enabled and Done is not.
    EXPECT_TRUE(sheet.sbtOpenApply->isEnabled());
    EXPECT_FALSE(sheet.sbtOpenDone->isEnabled());
    sheet.sbtOpenApply->click();
    sheet.sbtOpenApply->click();  // nothing pending: applying again changes nothing
    TRect2D shown;
    w->Drawing().GetExtension(shown);

    // The command line imports the same file with the same lower-left origin, width 50 and
    // rotation 30; the corners must match exactly.
    TPZ_01Cmp2D cli;
    TImportOptions options = ImportOptionsFrom(w->Config());
    options.Placement.Origin = TImportOrigin::LowerLeft;
    options.Placement.Width = 50.0;
    options.Placement.Rotation = 30;
    ImportDrawing(svg, options, cli);
    TRect2D expected;
    cli.GetExtension(expected);
    EXPECT_EQ(shown.FirstEdge.X, expected.FirstEdge.X);
    EXPECT_EQ(shown.FirstEdge.Y, expected.FirstEdge.Y);
    EXPECT_EQ(shown.SecondEdge.X, expected.SecondEdge.X);
    EXPECT_EQ(shown.SecondEdge.Y, expected.SecondEdge.Y);
    // Done closes the sheet and hides the panel.
    sheet.sbtOpenDone->click();
    EXPECT_FALSE(w->ToolWin().isVisible());
    EXPECT_FALSE(sheet.IsOpen());

    // A merged file taken back out: only what was there before stays.
    const int before = w->Drawing().ObjectsCount();
    // Merging the file again adds its two shapes, the rectangle and the circle.
    w->OpenGeo(QString::fromStdString(svg.string()), true);
    EXPECT_EQ(w->Drawing().ObjectsCount(), before + 2);
    // The clicked point becomes the origin.
    sheet.SetOriginAt({70, 35});
    // With (70, 35) as origin, (80, 35) maps to (10, 0).
    EXPECT_PT_NEAR(sheet.Placer()->Applied().TransformPoint2D({80, 35}), TPoint2D(10, 0), 1e-9);
    EXPECT_EQ(sheet.txtOriginX->text(), "70");
    // Cancel removes the merged shapes, leaving only the objects there before.
    sheet.sbtOpenCancel->click();
    EXPECT_EQ(w->Drawing().ObjectsCount(), before);
    TRect2D after;
    w->Drawing().GetExtension(after);
    // The extent is back to the first placed import's right edge.
    EXPECT_EQ(after.SecondEdge.X, shown.SecondEdge.X);
}

#pragma once
// TfrmMain: the program's main window. Through its session it creates the
// global objects in order (configuration and language come from main,
// then the undo recorder, the display, the drawing component bound to the
// display and the geometry tree, the G-code writer and reader), hosts the
// tool bars, the status bar, the left tool window with the geometry and
// machining trees and the drawing view, and runs the file commands, the
// recent-files list, the geometry tree's commands and the view commands.
#include <QMainWindow>
#include <QPointer>
#include <filesystem>
#include <memory>

#include "app/dialogs.h"
#include "app/recent_files.h"
#include "app/session.h"
#include "config/app_config.h"
#include "config/language.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QToolBar;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace vornik {

class TPZScene;
class TPZ_01Cmp2D;
class TUndoRedo;
class TGeoTree;
class TUserBreak_ProgBar;
class TScriveGCode;
class TLeggeGCode;
class TContainer2D;
class TfrmToolWin;
class TImportSheet;
class IMessageSink;
class TOffsetSheet;
class TTransformSheet;
class TCadCommands;
class TCncTree;
class TGCodeOutput;
class TSimulationSheet;
class TfrmGCodeEditor;
class TfrmGRBL;
class TMachiningCommands;
class TTextSheet;
class TLabelSheet;
class TLayerToSheet;
class TfrmLayer;
class TVectorizeSheet;
struct TRaster32;

// The kind of the file opened last.
enum class TFileKind { None = 0, Drawing = 1, Dxf = 2, Bitmap = 3, Jpeg = 4, Svg = 5, Stl = 6, Unknown = 7 };

class TAboutDialog;
class TBackplot;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // `dialogs` answers every message box and file dialog (the real ones when
    // none is given); `allowOpenGL` false forces the painter view.
    TfrmMain(TAppConfig& config, TLanguage& language, QWidget* parent = nullptr, IDialogs* dialogs = nullptr,
             bool allowOpenGL = true);
    ~TfrmMain() override;

    // The window title base, the product name.
    static QString TitleBase() { return QStringLiteral("Vornik"); }

    // Applies the configuration's window position, size and maximized state.
    void RestoreWindowPosition();
    // Stores the window's current position and size into the configuration.
    void StoreWindowPosition();

    // ---- the global objects ----
    TSession& Session() { return session_; }
    TAppConfig& Config() { return config_; }
    TLanguage& Language() { return language_; }
    TPZ_01Cmp2D& Drawing() { return *drawing_; }
    TUndoRedo& Undo() { return *undo_; }
    TOpManager& Operations() { return *session_.Operations; }
    TCncTree& CncTree() { return *cncTree_; }
    // The output command (write all / write one).
    TGCodeOutput& Output() { return *output_; }
    TSimulationSheet& Simulation() { return *simulation_; }
    // The vectorize command (Tools > Vectorize).
    TVectorizeSheet& Vectorize() { return *vectorize_; }
    // The G-code editor, made when first asked for.
    TfrmGCodeEditor& GCodeEditor();
    bool HasGCodeEditor() const { return !gcodeEditor_.isNull(); }
    // The editor's backplot, made with the editor; none while it is closed.
    TBackplot* Backplot() const;
    // Shows the editor with the file in a new tab.
    void OpenInGCodeEditor(const QString& file);
    // The edit-NC command: asks for a program and opens it.
    void EditNc();
    TMachiningCommands& Machining() { return *machining_; }
    TPZScene& Scene() { return *scene_; }
    TScriveGCode& Writer() { return *writer_; }
    TLeggeGCode& Reader() { return *reader_; }
    TUserBreak_ProgBar& Progress() { return *progress_; }
    TfrmToolWin& ToolWin() { return *toolWin_; }
    TImportSheet& ImportSheet() { return *importSheet_; }
    TOffsetSheet& OffsetSheet() { return *offsetSheet_; }
    TTransformSheet& TransformSheet() { return *transformSheet_; }
    // The GRBL control panel, made at start-up and shown by its command.
    TfrmGRBL& GrblPanel() { return *grblPanel_; }
    // The CAD program and the drawing commands.
    TCadCommands& Cad() { return *cad_; }
    // The layers dialog, made at start-up; OpenLayersDialog shows it modally.
    TfrmLayer& LayersDialog() { return *layersDlg_; }
    // The text commands and their sheets.
    TTextSheet& TextSheet() { return *textSheet_; }
    TLabelSheet& LabelSheet() { return *labelSheet_; }
    TLayerToSheet& LayerToSheet() { return *layerToSheet_; }
    void OpenLayersDialog();
    IDialogs& Dialogs() { return *dialogs_; }
    TRecentFiles& RecentFiles() { return recent_; }
    const QString& CurrentFileName() const { return fileName_; }
    TFileKind FileKind() const { return fileKind_; }

    // ---- file commands ----
    // Opens (or merges) a file; without a name the open dialog asks.
    void OpenGeo(const QString& name, bool merge);
    // Asks whether the drawing may be discarded and discards it; true when it did.
    bool CancellatoTutto();
    void NewDrawing();
    // Reads a block library (Library.blk beside the program at start-up)
    // when the file exists; a broken one is reported and adds nothing.
    void LoadBlockLibrary(const std::filesystem::path& file);
    // Save and Save As run the same dialog sequence.
    void SaveDrawing(bool saveAs);
    // File > Export: the drawing as DXF (version 12) or SVG for other programs.
    // The drawing, or only the objects of `only`, as DXF or SVG.
    void ExportDrawing(const std::vector<std::int32_t>* only = nullptr);
    // The first command-line argument, opened when the window is first shown.
    QString StartFile;

    // ---- texts ----
    void SetStatusMessage(const QString& text);
    QString StatusMessage() const;
    // Applies the current language file to the main window and the panel.
    void ApplyLanguageToWindows();
    // The status bar's layer button and colour.
    void CurrLayerInfo();
    // ShowInt: hints of the tool bars, the status bar and the view.
    void ApplyHints();
    // TbrImagesOnly.
    void ApplyToolbarStyle();
    // SkinName: the widget style of the whole program ("Default" or empty:
    // the style it started with; a name this Qt lacks changes nothing).
    static void ApplySkin(const QString& name);
    // Recreates the drawing's display.
    void Redraw();
    void ZoomToExtension();

    // Writes the configuration, the tool-bar layout and the recent files.
    void SaveSettings();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddAction(QToolBar* bar, const char* name, const char* text, const char* icon);
    void BuildToolBars();
    void BuildToolWindow();
    void BuildStatusBar();
    void BuildMenus();
    void ConnectCommands();
    void RebuildRecentMenu();
    void UpdateCaption();
    void DeleteAllOperations();
    void BuildCncTree();
    void BuildMachining();
    void BuildGrblPanel();
    void SetStandardKeys();
    // The menu bar holding every command; built once all commands exist.
    void BuildMenuBar();
    void ShowAbout();
    // Tool tips end with the action's keys, as "(Ctrl+S)".
    void AddShortcutsToToolTips();
    // The window's action of that name (every name asked for exists).
    QAction* Action(const char* name) const;

public:
    // Fills the machining tree from the operation manager and shows its tab
    // when the drawing has operations.
    void ShowOperations();

private:
    void ShowError(const QString& text);

    // Geometry tree commands.
    void TreeContextMenu(const QPoint& pos);
    void TreeClicked(QTreeWidgetItem* item);
    void LayerOnOff(QTreeWidgetItem* node);
    void HideAllButThis(QTreeWidgetItem* node);
    void ShowAllLayers();
    void DeleteTreeObject(QTreeWidgetItem* node);

    TAppConfig& config_;
    TLanguage& language_;
    std::unique_ptr<IDialogs> ownDialogs_;
    IDialogs* dialogs_ = nullptr;
    // The global objects, created by the constructor in the start-up order
    // and freed by the session in the reverse one; the window's code names
    // them by these short aliases.
    TSession session_;
    std::unique_ptr<TPZ_01Cmp2D>& drawing_ = session_.Drawing;
    std::unique_ptr<TUndoRedo>& undo_ = session_.Undo;
    TPZScene*& scene_ = session_.Scene;
    std::unique_ptr<TSceneDisplay>& display_ = session_.Display;
    std::unique_ptr<TGeoTree>& geoTree_ = session_.GeoTree;
    std::unique_ptr<TScriveGCode>& writer_ = session_.Writer;
    std::unique_ptr<TLeggeGCode>& reader_ = session_.Reader;
    std::unique_ptr<TContainer2D>& workContainer_ = session_.WorkContainer;
    std::unique_ptr<TUserBreak_ProgBar>& progress_ = session_.Progress;
    std::unique_ptr<TRaster32>& keptImage_ = session_.KeptImage;
    TfrmToolWin* toolWin_ = nullptr;
    std::unique_ptr<TImportSheet> importSheet_;
    std::unique_ptr<TOffsetSheet> offsetSheet_;
    std::unique_ptr<TTransformSheet> transformSheet_;
    std::unique_ptr<IMessageSink> cadMessages_;  // the drawing commands' warnings, as message boxes
    TCadCommands* cad_ = nullptr;  // a child of the window
    TCncTree* cncTree_ = nullptr;  // a child of treeCnc_
    TMachiningCommands* machining_ = nullptr;  // a child of the command panel
    QTabWidget* treeTabs_ = nullptr;
    QTreeWidget* treeCnc_ = nullptr;
    QToolBar* fileBar_ = nullptr;
    QToolButton* runPst_ = nullptr;
    QToolButton* changePst_ = nullptr;
    QTreeWidget* treeGeo_ = nullptr;
    QTableWidget* infoGrid_ = nullptr;  // the info grid below the tree, and its Apply button
    QPushButton* infoApply_ = nullptr;
    QToolButton* showHidePath_ = nullptr;
    std::unique_ptr<TGCodeOutput> output_;
    std::unique_ptr<TSimulationSheet> simulation_;
    std::unique_ptr<TVectorizeSheet> vectorize_;
    QPointer<TfrmGCodeEditor> gcodeEditor_;
    QPointer<TBackplot> backplot_;  // a child of the editor
    TfrmGRBL* grblPanel_ = nullptr;  // a child of the window
    TfrmLayer* layersDlg_ = nullptr;  // a child of the window
    TTextSheet* textSheet_ = nullptr;  // a child of the command panel
    TLabelSheet* labelSheet_ = nullptr;  // a child of the command panel
    TLayerToSheet* layerToSheet_ = nullptr;  // a child of the command panel

    TRecentFiles recent_;
    QString fileName_;
    TFileKind fileKind_ = TFileKind::None;
    bool shownOnce_ = false;
    bool closing_ = false;
    QMenu* recentMenu_ = nullptr;
    QMenu* treeMenu_ = nullptr;
    QMenu* operationMenu_ = nullptr;  // the menu bar's selected-operation submenu
    TAboutDialog* about_ = nullptr;   // a child of the window, made on first use
    QTreeWidgetItem* currentLayerNode_ = nullptr;
    QTreeWidgetItem* menuNode_ = nullptr;
};

}  // namespace vornik

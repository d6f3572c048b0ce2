#pragma once
// The grid dialog TfrmGrid, which sets the displayed grid and the snap steps
// while it is open, and TSetGrid, which switches grid snap and keeps its
// three controls (the two "Grid" menu items and the dialog's check box) in
// step.
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace vornik {

class TPZScene;
class TPZ_00Prog;
class TAppConfig;

class TSetGrid {
public:
    // The grid-snap state last applied.
    bool Current = false;
    // False while the controls are being updated, so that their own click
    // handlers do nothing meanwhile.
    bool Ready = true;
    // Sets grid snap and updates the controls.
    std::function<void(bool on)> OnApply;

    // Nothing when `on` equals Current.
    void Apply(bool on);
};

class TfrmGrid : public QDialog {
    Q_OBJECT
public:
    // The grid items of the lists of steps.
    static QStringList StepItems();

    TfrmGrid(QWidget* parent, TPZScene& scene, TPZ_00Prog& prog, TAppConfig& config, TSetGrid& setGrid);

    // Fills the controls from the configuration (and the grid snap state).
    void Load();
    // Ticks the grid-snap box without running its handler's effect.
    void ShowSnapState(bool on);

    // OK stores the view's grid and the snap steps in the configuration;
    // anything else sets the snap steps, grid steps and subdivisions back.
    void done(int result) override;

private:
    QComboBox* Combo(const char* name, const QStringList& items);
    // Two lists whose texts follow each other while `link` is ticked; `apply`
    // takes each list's number (and is told which list, 0 or 1).
    void Link(QComboBox* a, QComboBox* b, QCheckBox* link, std::function<void(int, double)> apply);

    TPZScene& scene_;
    TPZ_00Prog& prog_;
    TAppConfig& config_;
    TSetGrid& setGrid_;
    QComboBox *gridX_, *gridY_, *subX_, *subY_, *snapX_, *snapY_;
    QLineEdit *sizeX_, *sizeY_;
    QRadioButton* origin_[5];
    QCheckBox *showGrid_, *snap2Grid_, *linkGrid_, *linkSub_, *linkSnap_;
    int openSubX_ = 0, openSubY_ = 0;
    bool loading_ = false;
};

}  // namespace vornik

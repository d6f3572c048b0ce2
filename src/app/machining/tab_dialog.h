#pragma once
// TfrmCncTab: the tab dialog of the laser cut sheet. A tool window kept on
// top: full or partial tabs with their thickness, the tab width, manual
// placement (the placement task runs in the view), and the list of the
// operation's tabs with delete and delete-all. It edits the tab list it is
// bound to; the owner draws the markers and runs the placement task.
#include <QWidget>
#include <functional>

#include "config/app_config.h"
#include "config/language.h"
#include "machining/op_params.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vornik {

class TfrmCncTab final : public QWidget {
public:
    TfrmCncTab(QWidget* parent, const TAppConfig& config, const TLanguage& language);

    // The tab list the dialog edits (none: nothing to edit).
    void Bind(TListaTab* tabs);
    TListaTab* Bound() const { return tabs_; }
    // Shows the bound list's settings and tabs.
    void Fill();
    // Adds a line for a tab appended to the bound list.
    void AddTabLine(const TDatiTab& tab);
    // Deletes tab `index` of the bound list, or all of them.
    void DeleteTab(int index);
    void DeleteAllTabs();

    // The placement button: the owner starts the placement task.
    std::function<void()> OnPlace;
    // The placement ends (the dialog closes or hides).
    std::function<void()> OnEndPlacement;
    // The width changed, or a tab was deleted: the owner redraws the markers.
    std::function<void()> OnChanged;
    // A line was clicked: the owner centres the view on that tab.
    std::function<void(int index)> OnCentre;

    QGroupBox *grpTabSet = nullptr, *grpTabPos = nullptr;
    QRadioButton *rbtTabFull = nullptr, *rbtTabPartial = nullptr, *rbtTabManual = nullptr,
                 *rbtTabAuto = nullptr;
    QLineEdit *txtTabThick = nullptr, *txtTabWidth = nullptr, *txtTabNum = nullptr;
    QPushButton *sbtTabPos = nullptr, *sbtTabOk = nullptr, *sbtTabCancel = nullptr;
    QListWidget* lstTabs = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QString Line(const TDatiTab& tab) const;
    void ReadSettings();

    const TAppConfig& config_;
    const TLanguage& language_;
    TListaTab* tabs_ = nullptr;
    bool filling_ = false;
};

}  // namespace vornik

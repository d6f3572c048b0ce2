#include "app/grid_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>

#include "app/apply_language.h"
#include "config/app_config.h"
#include "config/number_format.h"
#include "drafting/prog.h"
#include "view/pz_scene.h"

namespace vornik {

void TSetGrid::Apply(bool on) {
    if (on == Current) return;
    Current = on;
    Ready = false;
    if (OnApply) OnApply(on);
    Ready = true;
}

namespace {

// Digits, the decimal point and the minus sign only.
QValidator* NumberValidator(QObject* parent) {
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), parent);
}

std::optional<double> Number(const QString& text) {
    return ParseDouble(text.trimmed().toStdString());
}

}  // namespace

QStringList TfrmGrid::StepItems() {
    return {"0.001", "0.0025", "0.005", "0.01", "0.025", "0.05", "0.1", "0.25",
            "0.5",   "1",      "2.5",   "5",    "10",    "25",   "50"};
}

TfrmGrid::TfrmGrid(QWidget* parent, TPZScene& scene, TPZ_00Prog& prog, TAppConfig& config, TSetGrid& setGrid)
    : QDialog(parent), scene_(scene), prog_(prog), config_(config), setGrid_(setGrid) {
    setObjectName("frmGrid");
    setWindowTitle("Grid");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    auto label = [this, grid](const char* name, const char* text, int row, int col) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setObjectName(QString::fromLatin1(name));
        grid->addWidget(l, row, col);
    };
    auto check = [this](const char* name, const char* text) {
        auto* c = new QCheckBox(QString::fromLatin1(text), this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    label("lblGridX", "X", 0, 1);
    label("lblGridY", "Y", 0, 2);
    label("lblGridStep", "Grid step", 1, 0);
    label("lblGridSub", "Subdivisions", 2, 0);
    label("lblGridSize", "Grid size", 3, 0);
    label("lblSnapStep", "Snap step", 4, 0);
    gridX_ = Combo("nol_cboGridX", StepItems());
    gridY_ = Combo("nol_cboGridY", StepItems());
    const QStringList subs = {"0", "2", "3", "4", "5", "10"};
    subX_ = Combo("nol_cboGridSubX", subs);
    subY_ = Combo("nol_cboGridSubY", subs);
    snapX_ = Combo("nol_cboXSnap", StepItems());
    snapY_ = Combo("nol_cboYSnap", StepItems());
    sizeX_ = new QLineEdit("100", this);
    sizeX_->setObjectName("txtGridSizeX");
    sizeY_ = new QLineEdit("100", this);
    sizeY_->setObjectName("txtGridSizeY");
    for (QLineEdit* e : {sizeX_, sizeY_}) e->setValidator(NumberValidator(e));
    linkGrid_ = check("chkUnisceGrid", "Link");
    linkSub_ = check("chkUnisceSubGrid", "Link");
    linkSnap_ = check("chkUnisceSnap", "Link");
    grid->addWidget(gridX_, 1, 1);
    grid->addWidget(gridY_, 1, 2);
    grid->addWidget(linkGrid_, 1, 3);
    grid->addWidget(subX_, 2, 1);
    grid->addWidget(subY_, 2, 2);
    grid->addWidget(linkSub_, 2, 3);
    grid->addWidget(sizeX_, 3, 1);
    grid->addWidget(sizeY_, 3, 2);
    grid->addWidget(snapX_, 4, 1);
    grid->addWidget(snapY_, 4, 2);
    grid->addWidget(linkSnap_, 4, 3);

    // The origin buttons sit where the origin lies on the grid area.
    auto* origin = new QGroupBox("Origin", this);
    origin->setObjectName("grpOrigin");
    origin->setProperty("radioGroup", true);
    auto* originLayout = new QGridLayout(origin);
    const int cells[5][2] = {{2, 0}, {0, 0}, {0, 2}, {2, 2}, {1, 1}};
    for (int k = 0; k < 5; ++k) {
        origin_[k] = new QRadioButton(origin);
        origin_[k]->setObjectName(QStringLiteral("rbtOrigin%1").arg(k));
        originLayout->addWidget(origin_[k], cells[k][0], cells[k][1]);
        connect(origin_[k], &QRadioButton::toggled, this, [this, k](bool on) {
            if (on && !loading_) scene_.SetGridOrigin(k);
        });
    }
    layout->addWidget(origin);
    showGrid_ = check("chkShowGrid", "Show grid");
    snap2Grid_ = check("chkSnap2Grid", "Snap to grid");
    layout->addWidget(showGrid_);
    layout->addWidget(snap2Grid_);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton("&Ok", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOk");
    auto* cancel = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("btnCancel");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    Link(gridX_, gridY_, linkGrid_, [this](int i, double v) {
        if (i == 0)
            scene_.SetGridStepX(v);
        else
            scene_.SetGridStepY(v);
    });
    Link(subX_, subY_, linkSub_, [this](int i, double v) {
        const int n = static_cast<int>(std::lround(v));
        if (i == 0)
            scene_.SetGridSubX(n);
        else
            scene_.SetGridSubY(n);
    });
    Link(snapX_, snapY_, linkSnap_, [this](int i, double v) { (i == 0 ? prog_.XSnap : prog_.YSnap) = v; });
    connect(sizeX_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (auto v = Number(t); v && !loading_) scene_.SetGridSizeX(*v);
    });
    connect(sizeY_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (auto v = Number(t); v && !loading_) scene_.SetGridSizeY(*v);
    });
    connect(showGrid_, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_) return;
        scene_.ShowGrid(on);
        config_.SGrid = on;
        if (auto* toggle = parentWidget() ? parentWidget()->findChild<QAction*>("sbtGridOnOff") : nullptr)
            toggle->setChecked(on);
    });
    connect(snap2Grid_, &QCheckBox::toggled, this, [this](bool on) {
        if (setGrid_.Ready && !loading_) setGrid_.Apply(on);
    });
    for (QCheckBox* c : {linkGrid_, linkSub_, linkSnap_}) c->setChecked(true);
}

QComboBox* TfrmGrid::Combo(const char* name, const QStringList& items) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->addItems(items);
    c->setValidator(NumberValidator(c));
    return c;
}

void TfrmGrid::Link(QComboBox* a, QComboBox* b, QCheckBox* link, std::function<void(int, double)> apply) {
    auto follow = [this, link, apply](QComboBox* self, QComboBox* other, int index) {
        connect(self, &QComboBox::editTextChanged, this, [this, link, apply, other, index](const QString& t) {
            if (loading_) return;
            const std::optional<double> v = Number(t);
            if (!v) return;
            apply(index, *v);
            if (link->isChecked() && other->currentText() != t) other->setEditText(t);
        });
    };
    follow(a, b, 0);
    follow(b, a, 1);
}

void TfrmGrid::Load() {
    loading_ = true;
    auto text = [this](double v) { return QString::fromStdString(config_.FormatNumber(v)); };
    sizeX_->setText(text(config_.GridSizeX));
    sizeY_->setText(text(config_.GridSizeY));
    if (config_.GridOrigin >= 0 && config_.GridOrigin < 5) origin_[config_.GridOrigin]->setChecked(true);
    gridX_->setEditText(text(config_.GridX));
    gridY_->setEditText(text(config_.GridY));
    // The configuration keeps no subdivisions: the view's own come back on Cancel.
    openSubX_ = scene_.GridSubX;
    openSubY_ = scene_.GridSubY;
    subX_->setEditText(QString::number(openSubX_));
    subY_->setEditText(QString::number(openSubY_));
    showGrid_->setChecked(config_.SGrid);
    snap2Grid_->setChecked(prog_.Snap2Grid);
    snapX_->setEditText(text(config_.SnapX));
    snapY_->setEditText(text(config_.SnapY));
    loading_ = false;
}

void TfrmGrid::ShowSnapState(bool on) {
    snap2Grid_->setChecked(on);
}

void TfrmGrid::done(int result) {
    if (result == QDialog::Accepted) {
        config_.GridOrigin = scene_.GridOrigin;
        config_.GridSizeX = scene_.GridArea.MaxX - scene_.GridArea.MinX;
        config_.GridSizeY = scene_.GridArea.MaxY - scene_.GridArea.MinY;
        config_.GridX = scene_.GridStepX;
        config_.GridY = scene_.GridStepY;
        config_.SGrid = scene_.GridVisible;
        config_.SnapX = prog_.XSnap;
        config_.SnapY = prog_.YSnap;
        scene_.RebuildGrid();
    } else {
        // Size, origin and visibility changed here stay in the view.
        prog_.XSnap = config_.SnapX;
        prog_.YSnap = config_.SnapY;
        scene_.SetGridStepX(config_.GridX);
        scene_.SetGridStepY(config_.GridY);
        scene_.SetGridSubX(openSubX_);
        scene_.SetGridSubY(openSubY_);
    }
    QDialog::done(result);
}

}  // namespace vornik

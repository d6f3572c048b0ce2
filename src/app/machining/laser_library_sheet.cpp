#include "app/machining/laser_library_sheet.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apply_language.h"
#include "app/dialogs.h"
#include "app/machining/panel_fields.h"
#include "config/number_format.h"
#include "toolpath/new_operation.h"

namespace vornik {

namespace {

constexpr int kRecordRole = Qt::UserRole + 1;  // the record's address on its item

constexpr const char* kFilter = "LaserLib files (*.llb)|*.llb";

}  // namespace

TLaserLibrarySheet::TLaserLibrarySheet(TAppConfig& config, const TLanguage& language, IDialogs& dialogs)
    : config_(config), language_(language), dialogs_(dialogs) {
    sheet_ = NamedWidget<QWidget>("sheetLaserLib");
    auto* layout = new QVBoxLayout(sheet_);
    lsvLaser = NamedWidget<QListWidget>("lsvLaser");
    lsvLaser->setDragDropMode(QAbstractItemView::InternalMove);
    lsvLaser->setContextMenuPolicy(Qt::CustomContextMenu);
    lsvLaser->setMinimumHeight(90);
    layout->addWidget(lsvLaser);
    lblLaserLibName = NamedWidget<QLabel>("lblLaserLibName");
    lblLaserLibName->setWordWrap(true);
    layout->addWidget(lblLaserLibName);

    auto* columns = new QHBoxLayout;
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    layout->addLayout(columns);
    txtLasName = AddEditRow(left, "txtLasName", "Name", "txtUtName");
    txtLasPower = AddEditRow(left, "txtLasPower", "Power", "50");
    txtLasPowerMin = AddEditRow(left, "txtLasPowerMin", "Power min", "0");
    txtLasFeedrate = AddEditRow(left, "txtLasFeedrate", "Feed rate", "100");
    txtLasFeedrate2 = AddEditRow(left, "txtLasFeedrate2", "Feed rate 2", "100");
    txtLasDiametro = AddEditRow(right, "txtLasDiametro", "Spot diameter", "4");
    txtLasDwell1 = AddEditRow(right, "txtLasDwell1", "Dwell 1", "50");
    txtLasDwell2 = AddEditRow(right, "txtLasDwell2", "Dwell 2", "50");
    chkLaserGas = NamedWidget<QCheckBox>("chkLaserGas", "Gas");
    right->addRow(chkLaserGas);
    txtLasGasValue = AddEditRow(right, "txtLasGasValue", "Gas value", "50");
    txtLasGasDelay = AddEditRow(right, "txtLasGasDelay", "Gas delay", "50");
    lblLasGasValue = qobject_cast<QLabel*>(right->labelForField(txtLasGasValue));
    lblLasGasDelay = qobject_cast<QLabel*>(right->labelForField(txtLasGasDelay));
    GasToggled(false);

    auto* buttons = new QHBoxLayout;
    sbtAddLasSet = NamedWidget<QPushButton>("sbtAddLasSet", "Add");
    sbtModifyLas = NamedWidget<QPushButton>("sbtModifyLas", "Modify");
    sbtOpenLasLib = NamedWidget<QPushButton>("sbtOpenLasLib", "Open");
    sbtSaveLasLib = NamedWidget<QPushButton>("sbtSaveLasLib", "Save");
    for (QPushButton* b : {sbtAddLasSet, sbtModifyLas, sbtOpenLasLib, sbtSaveLasLib}) buttons->addWidget(b);
    layout->addLayout(buttons);
    txtOpCommentLa = NamedWidget<QLineEdit>("txtOpCommentLa");
    // The hint shows, in the inactive colour, only while the field is empty.
    txtOpCommentLa->setPlaceholderText(Q(language_.ToolWinText("txtOpComm")));
    layout->addWidget(txtOpCommentLa);

    connect(sbtAddLasSet, &QPushButton::clicked, this, [this] { Add(); });
    connect(sbtModifyLas, &QPushButton::clicked, this, [this] { Modify(); });
    connect(sbtOpenLasLib, &QPushButton::clicked, this, [this] { Open(); });
    connect(sbtSaveLasLib, &QPushButton::clicked, this, [this] { Save(); });
    connect(chkLaserGas, &QCheckBox::toggled, this, [this](bool on) { GasToggled(on); });
    connect(lsvLaser, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (auto* r = static_cast<const TDatiLaser*>(item->data(kRecordRole).value<void*>())) ShowSetting(*r);
    });
    connect(lsvLaser->model(), &QAbstractItemModel::rowsMoved, this, [this] { TakeListOrder(); });
    connect(lsvLaser, &QListWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu;
        QAction* del = menu.addAction(Q(language_.ToolWinText("mnuLasDel.Caption")));
        del->setObjectName("mnuLasDel");
        del->setEnabled(lsvLaser->currentItem() != nullptr);
        if (menu.exec(lsvLaser->viewport()->mapToGlobal(pos)) == del) DeleteSelected();
    });
    connect(txtLasDiametro, &QLineEdit::textEdited, this, [this] {
        if (auto d = EditNumber(txtLasDiametro); d && DiameterChanged) DiameterChanged(*d);
    });
    connect(txtOpCommentLa, &QLineEdit::editingFinished, this, [this] {
        if (CommentEdited) CommentEdited(Comment());
    });
}

void TLaserLibrarySheet::GasToggled(bool on) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{txtLasGasValue, txtLasGasDelay, lblLasGasValue, lblLasGasDelay})
        if (w) w->setEnabled(on);
}

void TLaserLibrarySheet::Warn(const char* textKey) {
    dialogs_.Message(IDialogs::Icon::Warning, Q(language_.StringText("450")),
                     Q(language_.StringText(textKey)));
}

QString TLaserLibrarySheet::ItemCaption(const TDatiUtBase& record) const {
    return Q(TLibreriaUtBase::Caption(record, language_.StringText("752"),
                                      config_.FormatNumber(record.ToolDiameter())));
}

void TLaserLibrarySheet::FillList(int select) {
    filling_ = true;
    lsvLaser->clear();
    for (const auto& record : library_.Records) {
        auto* item = new QListWidgetItem(ItemCaption(*record), lsvLaser);
        item->setData(kRecordRole, QVariant::fromValue(static_cast<void*>(record.get())));
    }
    filling_ = false;
    if (select >= 0 && select < lsvLaser->count()) lsvLaser->setCurrentRow(select);
}

void TLaserLibrarySheet::LoadConfigured() {
    if (!library_.Records.empty()) return;
    const std::filesystem::path file = ConfiguredLaserLibrary(config_);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) LoadFile(file);
}

void TLaserLibrarySheet::LoadFile(const std::filesystem::path& file) {
    try {
        library_.LoadFromFile(file);
    } catch (const std::exception&) {
        // What was read before the fault stays in the list.
        dialogs_.Message(IDialogs::Icon::Warning, Q(language_.StringText("450")),
                         Q(file.string() + " " + language_.StringText("453")));
    }
    FillList(0);
    if (!library_.Records.empty()) ShowSetting(static_cast<const TDatiLaser&>(*library_.Records.front()));
    lblLaserLibName->setText(Q(file.string()));
    config_.LaserLib = file.string();
}

void TLaserLibrarySheet::ShowSetting(const TDatiLaser& l) {
    txtLasPower->setText(QString::number(l.Power));
    txtLasPowerMin->setText(QString::number(l.PowerMin));
    txtLasFeedrate->setText(ShownNumber(config_, l.Feedrate));
    txtLasFeedrate2->setText(ShownNumber(config_, l.Feedrate2));
    txtLasDwell1->setText(ShownNumber(config_, l.Dwell1));
    txtLasDwell2->setText(ShownNumber(config_, l.Dwell2));
    txtLasName->setText(Q(l.ToolName));
    txtLasDiametro->setText(ShownNumber(config_, l.Diameter));
    chkLaserGas->setChecked(l.GasOn != 0);
    txtLasGasValue->setText(ShownNumber(config_, l.GasValue));
    txtLasGasDelay->setText(ShownNumber(config_, l.GasDelay));
}

bool TLaserLibrarySheet::ReadSetting(TDatiLaser& l) {
    auto bad = [this](QLineEdit* edit) {
        Warn("465");
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    auto integer = [&](QLineEdit* e, std::int32_t& field) {
        const auto v = EditInteger(e);
        if (v) field = *v;
        return v.has_value();
    };
    auto number = [&](QLineEdit* e, auto& field) {
        const auto v = EditNumber(e);
        if (v) field = static_cast<std::remove_reference_t<decltype(field)>>(*v);
        return v.has_value();
    };
    if (!integer(txtLasPower, l.Power)) return bad(txtLasPower);
    if (!integer(txtLasPowerMin, l.PowerMin)) return bad(txtLasPowerMin);
    if (!number(txtLasFeedrate, l.Feedrate)) return bad(txtLasFeedrate);
    if (!number(txtLasFeedrate2, l.Feedrate2)) return bad(txtLasFeedrate2);
    if (!number(txtLasDwell1, l.Dwell1)) return bad(txtLasDwell1);
    if (!number(txtLasDwell2, l.Dwell2)) return bad(txtLasDwell2);
    l.ToolName = txtLasName->text().toStdString().substr(0, kToolNameLength);
    if (!number(txtLasDiametro, l.Diameter)) return bad(txtLasDiametro);
    l.GasOn = chkLaserGas->isChecked() ? 1 : 0;
    if (!number(txtLasGasValue, l.GasValue)) return bad(txtLasGasValue);
    if (!number(txtLasGasDelay, l.GasDelay)) return bad(txtLasGasDelay);
    return true;
}

void TLaserLibrarySheet::ShowComment(const std::string& comment) {
    txtOpCommentLa->setText(Q(comment));
}

std::string TLaserLibrarySheet::Comment() const {
    return txtOpCommentLa->text().toStdString();
}

void TLaserLibrarySheet::Add() {
    TDatiLaser laser;
    if (!ReadSetting(laser)) return;  // nothing is added
    library_.Records.push_back(std::make_unique<TDatiLaser>(laser));
    FillList(static_cast<int>(library_.Records.size()) - 1);
}

void TLaserLibrarySheet::Modify() {
    const int row = lsvLaser->currentRow();
    if (row < 0 || row >= static_cast<int>(library_.Records.size())) return;
    auto& record = static_cast<TDatiLaser&>(*library_.Records[static_cast<std::size_t>(row)]);
    ReadSetting(record);
    lsvLaser->item(row)->setText(ItemCaption(record));
}

void TLaserLibrarySheet::DeleteSelected() {
    const int row = lsvLaser->currentRow();
    if (row < 0 || row >= static_cast<int>(library_.Records.size())) return;
    library_.Records.erase(library_.Records.begin() + row);
    FillList(std::min(row, static_cast<int>(library_.Records.size()) - 1));
}

void TLaserLibrarySheet::TakeListOrder() {
    if (filling_) return;
    std::vector<std::unique_ptr<TDatiUtBase>> ordered;
    for (int i = 0; i < lsvLaser->count(); ++i) {
        const void* wanted = lsvLaser->item(i)->data(kRecordRole).value<void*>();
        for (auto& r : library_.Records)
            if (r && r.get() == wanted) ordered.push_back(std::move(r));
    }
    // Anything the list did not show stays, after the shown ones.
    for (auto& r : library_.Records)
        if (r) ordered.push_back(std::move(r));
    library_.Records = std::move(ordered);
}

void TLaserLibrarySheet::Open() {
    const QString folder = Q(config_.ToolsFolder.string());
    const QString name = dialogs_.OpenFileName(folder, kFilter);
    if (name.isEmpty()) return;
    LoadFile(name.toStdString());
}

void TLaserLibrarySheet::Save() {
    const QString name = dialogs_.SaveFileName(Q(ConfiguredLaserLibrary(config_).string()), kFilter, "llb");
    if (name.isEmpty()) return;
    try {
        library_.SaveToFile(name.toStdString());
    } catch (const std::exception& e) {
        dialogs_.Message(IDialogs::Icon::Error, Q(language_.StringText("450")), QString::fromUtf8(e.what()));
        return;
    }
    config_.LaserLib = name.toStdString();
    lblLaserLibName->setText(name);
}

}  // namespace vornik

#include "app/label_sheet.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <array>
#include <typeinfo>

#include "app/apply_language.h"
#include "app/cad_commands.h"
#include "app/command_panel/command_panel.h"
#include "app/dialogs.h"
#include "app/machining/panel_fields.h"
#include "app/session.h"
#include "config/paths.h"
#include "config/text_encoding.h"
#include "drafting/tasks.h"
#include "fonts/label_text.h"
#include "model/drawing.h"
#include "model/stroke_font.h"
#include "model/undo.h"
#include "model/vector_text.h"
#include "toolpath/label_chains.h"
#include "toolpath/operations.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {

constexpr int kPanelWidth = 348, kPanelHeight = 476;
constexpr int kTagLabel = 703;  // after the two text commands on the recent-command bar

QString Number(double v) {
    return QString::number(v, 'g', 7);
}

}  // namespace

TLabelSheet::TLabelSheet(TSession& session, TfrmToolWin& panel, TCadCommands& cad, IDialogs& dialogs)
    : QObject(&panel), session_(session), panel_(panel), cad_(cad), dialogs_(dialogs) {
    strokeFiles_ = StrokeFontFiles(ProgramFolder());
    sheetLabel = NamedWidget<QWidget>("sheetLabel");
    auto* layout = new QVBoxLayout(sheetLabel);
    scbLabel = NamedWidget<QScrollArea>("scbLabel");
    scbLabel->setWidgetResizable(true);
    layout->addWidget(scbLabel, 1);
    auto* bottom = new QHBoxLayout;
    sbtEtiAdd = NamedWidget<QPushButton>("sbtEtiAdd", "+");
    sbtEtiRemove = NamedWidget<QPushButton>("sbtEtiRemove", "-");
    cboEtiFont = NamedWidget<QComboBox>("cboEtiFont");
    for (const auto& f : strokeFiles_) cboEtiFont->addItem(QString::fromStdString(f.stem().string()));
    sbtEtiApply = NamedWidget<QPushButton>("sbtEtiApply", "Apply");
    bottom->addWidget(sbtEtiAdd);
    bottom->addWidget(sbtEtiRemove);
    bottom->addWidget(cboEtiFont, 1);
    bottom->addWidget(sbtEtiApply);
    layout->addLayout(bottom);
    panel_.AddSheet(sheetLabel, "sheetLabel");
    connect(sbtEtiAdd, &QPushButton::clicked, this, [this] { AddEntry(); });
    connect(sbtEtiRemove, &QPushButton::clicked, this, [this] { RemoveEntry(); });
    connect(sbtEtiApply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(cboEtiFont, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (label_ && index >= 0) label_->FontIndex = index;
    });
    command_ = cad_.AddSplitCommand("sbtText", "mnuTextLabel", QStringLiteral("Label"), "text",
                                    [this] { CmdLabel(); });
}

void TLabelSheet::CmdLabel() {
    if (!session_.Drawing) return;
    TPZ_00Prog& prog = cad_.Prog();
    if (prog.Suspended()) return;
    prog.CancelOperation();
    TPZ_01Cmp2D& drawing = *session_.Drawing;
    const bool existed = drawing.Label != nullptr;
    TEtichetta* label = &DrawingLabel(drawing);
    // The containers of another drawing's label mean nothing here.
    if (label != label_ || &drawing != labelDrawing_) containerIds_.clear();
    label_ = label;
    labelDrawing_ = &drawing;
    op_ = nullptr;
    // A label the drawing was read with finds its container again, so that
    // Apply replaces it.
    if (existed && !label_->Container && label_->FontIndex >= 0 &&
        static_cast<std::size_t>(label_->FontIndex) < strokeFiles_.size()) {
        try {
            const auto font = TVectFont::FromData(
                LoadStrokeFontFile(strokeFiles_[static_cast<std::size_t>(label_->FontIndex)]));
            RelinkLabelContainer(drawing, *label_, *font);
        } catch (const std::exception&) {
            // Without its font the old container stays beside the new one.
        }
    }
    if (!panel_.OpenSheets({sheetLabel}, kPanelWidth, kPanelHeight, "twSLabel")) return;
    if (command_)
        cad_.RecentCommandAdd(kTagLabel, QStringLiteral("text"), command_->toolTip(), [this] { CmdLabel(); });
    ShowControls();
}

void TLabelSheet::BindOperation(TOpManagerField& op) {
    op_ = &op;
    label_ = op.Params->Labels.get();
    ShowControls();
}

void TLabelSheet::AddEntry() {
    if (!label_) return;
    label_->AddEntry();
    ShowControls();
}

void TLabelSheet::RemoveEntry() {
    if (!label_) return;
    label_->RemoveLastEntry();
    ShowControls();
}

void TLabelSheet::ShowControls() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    if (label_) {
        for (std::size_t i = 0; i < label_->Entries.size(); ++i) {
            auto* block = new QWidget;
            auto* grid = new QGridLayout(block);
            const auto caption = [this](const char* key, const char* fallback) {
                const std::string t = session_.Language.ToolWinText(std::string(key) + ".Caption");
                return t.empty() ? QString::fromLatin1(fallback) : Q(t);
            };
            const QString n = QString::number(i);
            auto edit = [&](const char* base, const QString& value) {
                auto* e = new QLineEdit(value);
                e->setObjectName(QString::fromLatin1(base) + n);
                return e;
            };
            TDatiEtichetta& entry = label_->Entries[i];
            auto* text = edit("txtEtiText", Q(Cp1252ToUtf8(entry.Text)));
            grid->addWidget(new QLabel("(" + QString::number(i + 1) + ") " + caption("lblEti1", "Text")), 0,
                            0);
            grid->addWidget(text, 0, 1, 1, 3);
            grid->addWidget(new QLabel(caption("lblEti2", "X")), 1, 0);
            auto* x = edit("txtEtiX", Number(entry.X));
            grid->addWidget(x, 1, 1);
            grid->addWidget(new QLabel(caption("lblEti3", "Y")), 1, 2);
            auto* y = edit("txtEtiY", Number(entry.Y));
            grid->addWidget(y, 1, 3);
            grid->addWidget(new QLabel(caption("lblEti4", "Height")), 2, 0);
            auto* height = edit("txtEtiHeight", Number(entry.Height));
            grid->addWidget(height, 2, 1);
            grid->addWidget(new QLabel(caption("lblEti5", "Spacing")), 2, 2);
            auto* spacing = edit("txtEtiSpacing", Number(entry.Spacing));
            grid->addWidget(spacing, 2, 3);
            auto* place = new QPushButton(caption("sbtEtiPosXY", "Place with the mouse"));
            place->setObjectName("sbtEtiPosXY" + n);
            grid->addWidget(place, 3, 1, 1, 3);
            connect(place, &QPushButton::clicked, this, [this, i, x, y] { PositionEntry(i, x, y); });
            column->addWidget(block);
            TEtichetta* label = label_;
            connect(text, &QLineEdit::textEdited, this, [label, i](const QString& t) {
                if (i < label->Entries.size()) label->Entries[i].Text = Utf8ToCp1252(t.toStdString());
            });
            auto number = [this, label, i](QLineEdit* e, float TDatiEtichetta::*field, bool positive) {
                connect(e, &QLineEdit::editingFinished, this, [label, i, e, field, positive] {
                    const auto v = EditNumber(e);
                    if (!v || i >= label->Entries.size() || (positive && *v <= 0)) return;
                    label->Entries[i].*field = static_cast<float>(*v);
                });
            };
            number(x, &TDatiEtichetta::X, false);
            number(y, &TDatiEtichetta::Y, false);
            number(height, &TDatiEtichetta::Height, true);
            number(spacing, &TDatiEtichetta::Spacing, false);
        }
        if (label_->FontIndex >= 0 && label_->FontIndex < cboEtiFont->count()) {
            const QSignalBlocker quiet(cboEtiFont);
            cboEtiFont->setCurrentIndex(label_->FontIndex);
        }
    }
    column->addStretch(1);
    scbLabel->setWidget(content);  // frees the previous blocks
}

std::unique_ptr<TVectFont> TLabelSheet::LoadFont() {
    if (!label_ || label_->FontIndex < 0 ||
        static_cast<std::size_t>(label_->FontIndex) >= strokeFiles_.size()) {
        dialogs_.Message(IDialogs::Icon::Warning, Q(session_.Language.StringText("450")),
                         QStringLiteral("No stroke font"));
        return nullptr;
    }
    try {
        return TVectFont::FromData(
            LoadStrokeFontFile(strokeFiles_[static_cast<std::size_t>(label_->FontIndex)]));
    } catch (const std::exception& e) {
        dialogs_.Message(IDialogs::Icon::Error, Q(session_.Language.StringText("450")), Q(e.what()));
        return nullptr;
    }
}

bool TLabelSheet::Apply() {
    if (!label_) return false;
    const std::unique_ptr<TVectFont> font = LoadFont();
    if (!font) return false;
    if (op_) {
        ApplyLabel(*label_, *font, nullptr);
        SetLabelChains(*op_);
        if (OnOperationChains) OnOperationChains();
    } else if (session_.Drawing) {
        ApplyToDrawing(*session_.Drawing, *font);
        if (session_.Scene) session_.Scene->Repaint();
    }
    return true;
}

void TLabelSheet::ApplyToDrawing(TPZ_01Cmp2D& drawing, const TVectFont& font) {
    // An undo took the label's container away and may have brought back the
    // one it had replaced: that one is the label's again, so this apply
    // replaces it instead of adding a second text beside it.
    if (!label_->Container)
        for (auto id = containerIds_.rbegin(); id != containerIds_.rend() && !label_->Container; ++id) {
            TGraphicObject* o = drawing.GetObject(*id);
            if (o && typeid(*o) == typeid(TContainer2D)) label_->Container = static_cast<TContainer2D*>(o);
        }
    const TContainer2D* old = label_->Container;
    const bool replaces = old && drawing.GetObject(old->ID) == old;
    // One user step: the old text comes back and the new one goes.
    if (replaces && session_.Undo) session_.Undo->Record(ukDelete, std::array{old->ID});
    ApplyLabel(*label_, font, &drawing);
    const std::int32_t id = label_->Container->ID;
    if (session_.Undo) session_.Undo->Record(ukCreate, std::array{id}, replaces);
    containerIds_.push_back(id);
}

void TLabelSheet::PositionEntry(std::size_t i, QLineEdit* x, QLineEdit* y) {
    TPZ_00Prog& prog = cad_.Prog();
    if (prog.Suspended()) return;
    prog.CancelOperation();
    if (!label_ || i >= label_->Entries.size() || label_->Entries[i].Text.empty()) return;
    const std::unique_ptr<TVectFont> font = LoadFont();
    if (!font) return;
    // The entry alone, its baseline starting at the origin: the box's corner
    // follows the cursor, and the baseline start is written back, so the
    // applied text lands where it was shown.
    TEtichetta one(-1);
    one.Entries = {label_->Entries[i]};
    one.Entries[0].X = one.Entries[0].Y = 0;
    TTextGeometry geometry = LabelGeometry(one, *font);
    if (geometry.PolylineCount() == 0) return;
    const TRect2D box = RectNormalize(geometry.Container->Box);
    const double dx = box.FirstEdge.X, dy = box.FirstEdge.Y;
    auto param = std::make_unique<TPZ_40PositionContainerParam>(std::move(geometry.Container));
    const QPointer<QLineEdit> xEdit(x), yEdit(y);
    param->EditX = [xEdit, dx](double v) {
        if (xEdit) xEdit->setText(Number(v - dx));
    };
    param->EditY = [yEdit, dy](double v) {
        if (yEdit) yEdit->setText(Number(v - dy));
    };
    TEtichetta* label = label_;
    param->ConfirmButton = [this, label, i, xEdit, yEdit] {
        if (label != label_ || i >= label->Entries.size() || !xEdit || !yEdit) return;
        const auto vx = EditNumber(xEdit), vy = EditNumber(yEdit);
        if (!vx || !vy) return;
        label->Entries[i].X = static_cast<float>(*vx);
        label->Entries[i].Y = static_cast<float>(*vy);
        Apply();
    };
    prog.UsaSnap = true;
    prog.LaunchOperation(TPZ_40PosizionaContainer::StaticClass(), std::move(param));
}

}  // namespace vornik

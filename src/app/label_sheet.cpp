#include "app/label_sheet.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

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
#include "model/vector_text.h"
#include "toolpath/label_chains.h"
#include "toolpath/operations.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {

constexpr int kPanelWidth = 348, kPanelHeight = 476;

QString Number(double v) {
    return QString::number(v, 'g', 7);
}

}  // namespace

TLabelSheet::TLabelSheet(QMainWindow& window, TSession& session, TfrmToolWin& panel, TCadCommands& cad,
                         IDialogs& dialogs)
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
    if (auto* menu = window.findChild<QMenu*>("sbtTextMenu")) {
        QAction* command = menu->addAction(QStringLiteral("Label"));
        command->setObjectName("mnuTextLabel");
        connect(command, &QAction::triggered, this, [this] { CmdLabel(); });
    }
}

void TLabelSheet::CmdLabel() {
    if (!session_.Drawing) return;
    TPZ_00Prog& prog = cad_.Prog();
    if (prog.Suspended()) return;
    if (prog.Busy()) {
        prog.PostUserEvent(ucCancel);
        prog.HaltOperation();
    }
    TPZ_01Cmp2D& drawing = *session_.Drawing;
    const bool existed = drawing.Label != nullptr;
    label_ = &DrawingLabel(drawing);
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

bool TLabelSheet::Apply() {
    if (!label_) return false;
    if (label_->FontIndex < 0 || static_cast<std::size_t>(label_->FontIndex) >= strokeFiles_.size()) {
        dialogs_.Message(IDialogs::Icon::Warning, Q(session_.Language.StringText("450")),
                         QStringLiteral("No stroke font"));
        return false;
    }
    std::unique_ptr<TVectFont> font;
    try {
        font = TVectFont::FromData(
            LoadStrokeFontFile(strokeFiles_[static_cast<std::size_t>(label_->FontIndex)]));
    } catch (const std::exception& e) {
        dialogs_.Message(IDialogs::Icon::Error, Q(session_.Language.StringText("450")), Q(e.what()));
        return false;
    }
    if (op_) {
        ApplyLabel(*label_, *font, nullptr);
        SetLabelChains(*op_);
        if (OnOperationChains) OnOperationChains();
    } else if (session_.Drawing) {
        ApplyLabel(*label_, *font, session_.Drawing.get());
        if (session_.Scene) session_.Scene->Repaint();
    }
    return true;
}

}  // namespace vornik

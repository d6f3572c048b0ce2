/*
 * Builds the outline-text and stroke-text sheets and wires their controls. Each setting edit
 * stores into the shared settings and, while a command is open, converts the text again. A
 * conversion cancels the program's running operation and launches a position-object operation on
 * the new geometry, whose after-state explodes the container. Outline text reads the font from the
 * font dialog; stroke fonts are files from the program folder, loaded on first use and cached by
 * list index. open_ is set by Start and cleared by Cancel, and it decides whether control changes
 * reconvert. Both previews redraw the glyph "b" whenever the font or the curve steps change.
 */
#include "app/text_sheet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "app/apply_language.h"
#include "app/cad_commands.h"
#include "app/command_panel/command_panel.h"
#include "app/dialogs.h"
#include "app/machining/panel_fields.h"
#include "app/session.h"
#include "config/paths.h"
#include "drafting/tasks.h"
#include "fonts/outline_font.h"
#include "model/stroke_font.h"
#include "model/vector_text.h"

namespace vornik {

namespace {

// These tags tell the two commands apart in the recent-command bar.
constexpr int kTagTrueType = 701;
constexpr int kTagStroke = 702;
// This is the panel size asked for when a text sheet opens.
constexpr int kPanelWidth = 260;
constexpr int kPanelHeight = 460;
// The font the outline command starts with, until the user chooses one; the
// program's own dependencies install it.
constexpr const char* kDefaultFamily = "DejaVu Sans";
// This point size is used for the sample label, and ChooseFont forces the chosen font back to it.
constexpr int kSampleSize = 28;

constexpr int kPreviewSize = 120;
constexpr char32_t kPreviewGlyph = U'b';

}  // namespace

// A small picture of one glyph: red lines, lime squares on the marked points.
class TGlyphPreview final : public QWidget {
public:
    TGlyphPreview() { setFixedSize(kPreviewSize, kPreviewSize); }
    struct Path {
        std::vector<QPointF> Points;
        std::vector<QPointF> Marks;
    };
    std::vector<Path> Paths;
    // A path of n points has n - 1 segments; the max keeps an empty path at 0 rather than -1.
    int Segments() const {
        int n = 0;
        for (const Path& p : Paths) n += std::max(0, static_cast<int>(p.Points.size()) - 1);
        return n;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        for (const Path& path : Paths) {
            painter.setPen(QPen(Qt::red, 1));
            painter.drawPolyline(path.Points.data(), static_cast<int>(path.Points.size()));
            for (const QPointF& m : path.Marks)
                painter.fillRect(QRectF(m.x() - 2, m.y() - 2, 4, 4), Qt::green);
        }
    }
};

// The panel is this object's Qt parent. Both sheets are built before they are added, and both
// commands go under the same split button.
TTextSheet::TTextSheet(TSession& session, TfrmToolWin& panel, TCadCommands& cad, IDialogs& dialogs)
    : QObject(&panel), session_(session), panel_(panel), cad_(cad), dialogs_(dialogs) {
    font_ = QFont(QString::fromLatin1(kDefaultFamily), kSampleSize);
    strokeFiles_ = StrokeFontFiles(ProgramFolder());
    sheetTextTT = BuildSheet(true);
    sheetTextSL = BuildSheet(false);
    panel_.AddSheet(sheetTextTT, "sheetTextTT");
    panel_.AddSheet(sheetTextSL, "sheetTextSL");
    cad_.AddSplitCommand("sbtText", "mnuTextTT", QStringLiteral("TrueType text"), "text",
                         [this] { CmdTrueTypeText(); });
    cad_.AddSplitCommand("sbtText", "mnuTextSL", QStringLiteral("Stroke-font text"), "text",
                         [this] { CmdStrokeText(); });
}

TTextSheet::~TTextSheet() = default;

QWidget* TTextSheet::BuildSheet(bool trueType) {
    // Each field name gets the suffix TT or SL, so the two sheets' controls have distinct object
    // names.
    auto name = [trueType](const char* base) { return QString::fromLatin1(base) + (trueType ? "TT" : "SL"); };
    auto* sheet = NamedWidget<QWidget>(trueType ? "sheetTextTT" : "sheetTextSL");
    auto* layout = new QVBoxLayout(sheet);
    auto* form = new QFormLayout;
    auto edit = [&](const char* base, const char* label, const char* initial) {
        // The byte array is kept in a local so constData stays valid during the call.
        const QByteArray n = name(base).toLatin1();
        return AddEditRow(form, n.constData(), label, QString::fromLatin1(initial));
    };
    QLineEdit* height = edit("txtAlt", "Height", "10");
    QLineEdit* hspace = edit("txtHSpa", "Character spacing", "2");
    QLineEdit* vspace = edit("txtVSpa", "Line spacing", "2");
    QLineEdit* angle = edit("txtRot", "Angle", "0");
    layout->addLayout(form);
    auto* memo = new QPlainTextEdit(QStringLiteral("type text here.."));
    memo->setObjectName(trueType ? "TntMemoTT" : "MemoSL");
    memo->setTabChangesFocus(true);
    auto* missing = NamedWidget<QLabel>(trueType ? "lblMissingTT" : "lblMissingSL");
    missing->setWordWrap(true);
    if (trueType) {
        txtAltTT = height, txtHSpaTT = hspace, txtVSpaTT = vspace, txtRotTT = angle, TntMemoTT = memo;
        lblMissingTT = missing;
        auto* fontRow = new QHBoxLayout;
        sbtTextTT = NamedWidget<QPushButton>("sbtTextTT", "Font...");
        lblFontSample = NamedWidget<QLabel>("lblFontSample", "Abc");
        lblFontSample->setFont(font_);
        fontRow->addWidget(sbtTextTT);
        fontRow->addWidget(lblFontSample, 1);
        layout->addLayout(fontRow);
        pbxTextTT = NamedWidget<TGlyphPreview>("pbxTextTT");
        layout->addWidget(pbxTextTT, 0, Qt::AlignHCenter);
        auto* stepsRow = new QHBoxLayout;
        stepsRow->addWidget(NamedWidget<QLabel>("lblApprFont", "Steps per curve"));
        sedApprFont = NamedWidget<QSpinBox>("sedApprFont");
        // The spin box and the slider share the range 1 to 10 and the starting value 4.
        sedApprFont->setRange(1, 10);
        sedApprFont->setValue(4);
        trkBarTT = NamedWidget<QSlider>("trkBarTT");
        trkBarTT->setOrientation(Qt::Horizontal);
        trkBarTT->setRange(1, 10);
        trkBarTT->setValue(4);
        stepsRow->addWidget(sedApprFont);
        stepsRow->addWidget(trkBarTT, 1);
        layout->addLayout(stepsRow);
        connect(sbtTextTT, &QPushButton::clicked, this, [this] { ChooseFont(); });
        // The spin edit and the track bar move together; the steps keep their
        // starting value until either is moved.
        connect(sedApprFont, &QSpinBox::valueChanged, this, [this](int v) {
            // Setting the slider makes it emit back to the spin box with the same value. The spin
            // box does not signal an unchanged value, so this does not loop.
            trkBarTT->setValue(v);
            settings_.SetSplineSteps(v);
            RepaintPreviews();
            // While no command is open, only the setting and the previews change.
            if (open_) Convert(true);
        });
        // The slider only forwards to the spin box, so the spin box handler does the storing and
        // converting once.
        connect(trkBarTT, &QSlider::valueChanged, sedApprFont, &QSpinBox::setValue);
    } else {
        txtAltSL = height, txtHSpaSL = hspace, txtVSpaSL = vspace, txtRotSL = angle, MemoSL = memo;
        lblMissingSL = missing;
        cboTextSL = NamedWidget<QComboBox>("cboTextSL");
        // The list shows file names without their extensions, in the order of strokeFiles_.
        for (const auto& f : strokeFiles_) cboTextSL->addItem(QString::fromStdString(f.stem().string()));
        // The simplex Roman face suits engraving best; the list is sorted by name.
        cboTextSL->setCurrentIndex(std::max(0, cboTextSL->findText(QStringLiteral("RomanS"))));
        auto* fontForm = new QFormLayout;
        fontForm->addRow(NamedWidget<QLabel>("lblTextSL", "Stroke font"), cboTextSL);
        layout->addLayout(fontForm);
        pbxTextSL = NamedWidget<TGlyphPreview>("pbxTextSL");
        layout->addWidget(pbxTextSL, 0, Qt::AlignHCenter);
        // Picking another stroke font redraws the previews and, when a command is open, places the
        // text in the new font.
        connect(cboTextSL, &QComboBox::currentIndexChanged, this, [this] {
            RepaintPreviews();
            if (open_) Convert(false);
        });
    }
    layout->addWidget(memo, 1);
    layout->addWidget(missing);
    auto* buttons = new QHBoxLayout;
    auto* ok = NamedWidget<QPushButton>(trueType ? "sbtOkTT" : "sbtOkSL", "OK");
    auto* cancel = NamedWidget<QPushButton>(trueType ? "sbtCancelTT" : "sbtCancelSL", "Cancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    (trueType ? sbtOkTT : sbtOkSL) = ok;
    (trueType ? sbtCancelTT : sbtCancelSL) = cancel;
    // OK converts the text of its own sheet's kind.
    connect(ok, &QPushButton::clicked, this, [this, trueType] { Convert(trueType); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    SettingEdited(height, &TTesto2Container::SetTextHeight, trueType);
    SettingEdited(hspace, &TTesto2Container::SetCharSpacing, trueType);
    SettingEdited(vspace, &TTesto2Container::SetLineSpacing, trueType);
    SettingEdited(angle, &TTesto2Container::SetTextAngle, trueType);
    return sheet;
}

void TTextSheet::SettingEdited(QLineEdit* edit, void (TTesto2Container::*set)(double), bool trueType) {
    // The handler is tied to textEdited, so only user typing stores a setting; text set in code
    // does not.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, set, trueType] {
        const auto v = EditNumber(edit);
        // Empty or non-numeric text is ignored, and the last valid value stays in the settings.
        if (!v) return;
        // A text needs a height, and the spacings are distances.
        if (set != &TTesto2Container::SetTextAngle &&
            (*v < 0 || (*v == 0 && set == &TTesto2Container::SetTextHeight)))
            return;
        (settings_.*set)(*v);
        if (open_) Convert(trueType);
    });
}

void TTextSheet::CmdTrueTypeText() {
    Start(true);
}

void TTextSheet::CmdStrokeText() {
    Start(false);
}

void TTextSheet::Start(bool trueType) {
    TPZ_00Prog& prog = cad_.Prog();
    // While the program is suspended the command does nothing.
    if (prog.Suspended()) return;
    prog.CancelOperation();
    // When the panel refuses to open the sheet, open_ stays as it was and nothing is converted.
    if (!panel_.OpenSheets({trueType ? sheetTextTT : sheetTextSL}, kPanelWidth, kPanelHeight,
                           trueType ? "twTextTT" : "twTextSL"))
        return;
    open_ = true;
    const char* hintKey = trueType ? "252" : "253";
    // The recent entry runs the same command again through its lambda.
    cad_.RecentCommandAdd(trueType ? kTagTrueType : kTagStroke, QStringLiteral("text"),
                          Q(session_.Language.StringText(hintKey)),
                          [this, trueType] { trueType ? CmdTrueTypeText() : CmdStrokeText(); });
    lblFontSample->setText(QStringLiteral("Abc"));
    RepaintPreviews();
    // Converting at once makes the text follow the mouse as soon as the sheet opens.
    Convert(trueType);
}

void TTextSheet::Cancel() {
    TPZ_00Prog& prog = cad_.Prog();
    prog.CancelOperation();
    open_ = false;
    panel_.HidePanel();
}

void TTextSheet::ChooseFont() {
    QFont chosen = font_;
    // The dialog edits a copy, so a cancelled dialog leaves font_ untouched.
    if (!dialogs_.ChooseScalableFont(chosen)) return;
    font_ = chosen;
    // Only the family, style, bold and italic reach FontSpec, so forcing the size affects just the
    // sample label.
    font_.setPointSize(kSampleSize);
    lblFontSample->setFont(font_);
    RepaintPreviews();
    if (open_) Convert(true);
}

TFontSpec TTextSheet::FontSpec() const {
    TFontSpec wanted;
    wanted.Family = font_.family().toStdString();
    wanted.Style = font_.styleName().toStdString();
    wanted.Bold = font_.bold();
    wanted.Italic = font_.italic();
    return wanted;
}

int TTextSheet::PreviewSegments(bool trueType) const {
    return (trueType ? pbxTextTT : pbxTextSL)->Segments();
}

void TTextSheet::RepaintPreviews() {
    // Outline: the glyph scaled into the box with a margin of 10 pixels, Y up.
    pbxTextTT->Paths.clear();
    std::optional<TGlyphOutline> glyph;
    try {
        // A font that cannot be read throws here; the preview is left empty.
        glyph = TOutlineFont(FontSpec()).Glyph(kPreviewGlyph, settings_.SplineSteps);
    } catch (const std::exception&) {
        // The conversion reports the font; the preview stays empty.
    }
    if (glyph && glyph->HasBox) {
        const TRect2D& box = glyph->Box;
        const double w = box.SecondEdge.X - box.FirstEdge.X, h = box.SecondEdge.Y - box.FirstEdge.Y;
        // The +1 avoids dividing by zero for a flat glyph. For example, a box of 50 by 80 gives k
        // = min(100/51, 100/81) ≈ 1.23, so the height is drawn at about 99 of the 100 pixels
        // between the margins.
        const double k = std::min((kPreviewSize - 20) / (w + 1), (kPreviewSize - 20) / (h + 1));
        for (const auto& contour : glyph->Contours) {
            TGlyphPreview::Path path;
            for (std::size_t i = 0; i < contour.size(); ++i) {
                // Y is flipped so the box's bottom edge sits 10 pixels above the bottom of the
                // preview.
                const QPointF p(10 + (contour[i].X - box.FirstEdge.X) * k,
                                kPreviewSize - 10 - (contour[i].Y - box.FirstEdge.Y) * k);
                path.Points.push_back(p);
                if (i + 1 < contour.size()) path.Marks.push_back(p);  // where each edge starts
            }
            pbxTextTT->Paths.push_back(std::move(path));
        }
    }
    pbxTextTT->update();
    // Stroke: glyph units at 100 pixels, the baseline 110 pixels down.
    pbxTextSL->Paths.clear();
    const TVectFont* font = nullptr;
    try {
        font = StrokeFont();
    } catch (const std::exception&) {
        // The conversion reports the font.
    }
    // The preview glyph is looked up by byte; a missing font or glyph leaves the stroke preview
    // empty.
    if (const TVectChar* g = font ? font->Glyph(static_cast<unsigned char>(kPreviewGlyph)) : nullptr)
        for (const TPointsSet2D& stroke : g->Strokes) {
            TGlyphPreview::Path path;
            for (const TPoint2D& q : stroke.Points()) {
                const TPoint2D c = CartesianPoint2D(q);
                path.Points.emplace_back(100 * c.X, 110 - 100 * c.Y);
                // Every point after the first is marked, one mark for each segment's end.
                if (path.Points.size() > 1) path.Marks.push_back(path.Points.back());
            }
            pbxTextSL->Paths.push_back(std::move(path));
        }
    pbxTextSL->update();
}

const TVectFont* TTextSheet::StrokeFont() {
    const int index = cboTextSL->currentIndex();
    // An index of -1 (an empty list) or out of range gives null.
    if (index < 0 || index >= static_cast<int>(strokeFiles_.size())) return nullptr;
    auto& font = strokeFonts_[index];
    // The map entry is created before loading. If loading throws, the entry stays null and the
    // next call tries the file again.
    if (!font) font = TVectFont::FromData(LoadStrokeFontFile(strokeFiles_[static_cast<std::size_t>(index)]));
    return font.get();
}

bool TTextSheet::Convert(bool trueType) {
    TPZ_00Prog& prog = cad_.Prog();
    // The earlier placement is cancelled first, so each conversion replaces the text that follows
    // the mouse.
    prog.CancelOperation();
    QLabel* missing = trueType ? lblMissingTT : lblMissingSL;
    missing->clear();
    TTextGeometry geometry;
    try {
        const auto lines = SplitTextLines((trueType ? TntMemoTT : MemoSL)->toPlainText().toStdString());
        if (trueType) {
            geometry = settings_.TrueTypeToContainer(lines, TOutlineFont(FontSpec()));
        } else {
            const TVectFont* font = StrokeFont();
            // Without a stroke font the call returns false with no message, and the missing list
            // stays cleared.
            if (!font) return false;
            geometry = settings_.StrokeTextToContainer(lines, *font);
        }
    } catch (const std::exception& e) {
        // A font that cannot be read: nothing is placed.
        dialogs_.Message(IDialogs::Icon::Error, Q(session_.Language.StringText("450")), Q(e.what()));
        return false;
    }
    QString list;
    // Missing characters are described and joined with ", ".
    for (char32_t c : geometry.Missing) list += (list.isEmpty() ? "" : ", ") + Q(DescribeCharacter(c));
    // Left out without a message box: the conversion runs again at every change.
    missing->setText(list.isEmpty() ? QString() : Q(session_.Language.StringText("254")).arg(list));
    // When nothing could be drawn the call returns false, but the missing list is still shown.
    if (geometry.PolylineCount() == 0) return false;
    auto param = std::make_unique<TPZ_40PositionObjectParam>(std::move(geometry.Container));
    param->AfterState = TPZ_40ExplodeContainer::StaticClass();
    // Snap is switched on so the click that places the text snaps.
    prog.UsaSnap = true;
    prog.LaunchOperation(TPZ_40PositionObject::StaticClass(), std::move(param));
    return true;
}

}  // namespace vornik

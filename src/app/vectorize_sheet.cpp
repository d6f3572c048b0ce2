/*
 * Runs the vectorize command's sheet. It replaces a picture's image with a thresholded
 * black-and-white version, removes spots from that shown image, traces it on a worker thread and
 * adds the traced shapes to the drawing. The command's state hangs on bitmapId_: Start sets it and
 * copies the picture's image into source_, and Release puts source_ back and sets the ID to -1,
 * which is what Active reads. Preview hands a copy of shown_ to a std::thread, which queues
 * TraceEnded back onto the GUI thread. run_ numbers each preview, so a result arriving after
 * Release or after a newer preview is dropped. The event filter calls Release whenever the panel
 * hides the sheet, whatever closed it.
 */
#include "app/vectorize_sheet.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTime>
#include <QVBoxLayout>

#include "app/apply_language.h"
#include "app/command_panel/command_panel.h"
#include "app/dialogs.h"
#include "app/machining/panel_fields.h"
#include "app/session.h"
#include "config/number_format.h"
#include "model/bitmap_object.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "model/undo.h"
#include "view/display_objects.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {

// The preview's colours (0x00BBGGRR): arcs red, lines and polylines yellow.
constexpr std::uint32_t kArcColour = 0x000000FF;
constexpr std::uint32_t kLineColour = 0x0000FFFF;

QLabel* NamedLabel(const char* name, const char* text) {
    return NamedWidget<QLabel>(name, QString::fromLatin1(text));
}

}  // namespace

// The sheet is built once and kept on the panel; the filter lets a hide by any route end the
// command.
TVectorizeSheet::TVectorizeSheet(TSession& session, TfrmToolWin& panel, IDialogs& dialogs,
                                 std::function<void(const QString&)> status, QObject* parent)
    : QObject(parent), session_(session), panel_(panel), dialogs_(dialogs), status_(std::move(status)) {
    sheet_ = BuildSheet();
    panel_.AddSheet(sheet_, "sheetVect");
    sheet_->installEventFilter(this);
}

// The thread must be joined before the std::thread member is destroyed, because destroying a
// joinable std::thread calls std::terminate.
TVectorizeSheet::~TVectorizeSheet() {
    StopWorker();
}

QWidget* TVectorizeSheet::BuildSheet() {
    auto* sheet = NamedWidget<QWidget>("sheetVect");
    auto* layout = new QVBoxLayout(sheet);

    // The three thresholds: a track bar and a spin edit kept in step.
    auto* colours = new QGridLayout;
    // Builds one threshold row. The label's name is "lbl" plus the bar's name without its first
    // three letters; for example, "tbrRosso" gives "lblRosso".
    const auto thresholdRow = [&](int row, const char* label, const char* bar, const char* spin, int value,
                                  QSlider*& slider, QSpinBox*& edit) {
        colours->addWidget(NamedLabel(QByteArray("lbl").append(bar + 3).constData(), label), row, 0);
        slider = NamedWidget<QSlider>(bar);
        slider->setOrientation(Qt::Horizontal);
        slider->setRange(0, 255);
        slider->setValue(value);
        edit = NamedWidget<QSpinBox>(spin);
        edit->setRange(0, 255);
        edit->setValue(value);
        colours->addWidget(slider, row, 1);
        colours->addWidget(edit, row, 2);
        QSlider* s = slider;
        QSpinBox* e = edit;
        // Moving the bar shows its value without a second thresholding; the
        // picture follows when the bar is let go.
        connect(s, &QSlider::valueChanged, this, [e](int v) {
            const QSignalBlocker block(e);
            e->setValue(v);
        });
        // setChecked emits toggled, not clicked, so turning View Original off here does not run
        // Threshold by itself.
        connect(s, &QSlider::sliderPressed, this, [this] { chkViewOriginal->setChecked(false); });
        connect(s, &QSlider::sliderReleased, this, [this] { Threshold(); });
        // Typing in the spin box moves the bar under a blocker, so the bar's handler does not
        // write back, and then thresholds at once.
        connect(e, &QSpinBox::valueChanged, this, [this, s](int v) {
            {
                const QSignalBlocker block(s);
                s->setValue(v);
            }
            Threshold();
        });
    };
    thresholdRow(0, "Red", "tbrRosso", "sedRosso", 128, tbrRosso, sedRosso);
    thresholdRow(1, "Green", "tbrVerde", "sedVerde", 127, tbrVerde, sedVerde);
    thresholdRow(2, "Blue", "tbrBlu", "sedBlu", 126, tbrBlu, sedBlu);
    layout->addLayout(colours);
    chkViewOriginal = NamedWidget<QCheckBox>("chkViewOriginal", "View Original");
    layout->addWidget(chkViewOriginal);
    connect(chkViewOriginal, &QCheckBox::clicked, this, [this] { Threshold(); });

    auto* spots = new QFormLayout;
    sedSpotsNeri = NamedWidget<QSpinBox>("sedSpotsNeri");
    sedSpotsBianchi = NamedWidget<QSpinBox>("sedSpotsBianchi");
    for (QSpinBox* s : {sedSpotsNeri, sedSpotsBianchi}) {
        // Both spot sizes run from 1 to 8 pixels.
        s->setRange(1, 8);
        s->setValue(1);
    }
    spots->addRow(NamedLabel("lblSpotsNeri", "Black spots size (pixel):"), sedSpotsNeri);
    spots->addRow(NamedLabel("lblSpotsBianchi", "White spots size (pixel):"), sedSpotsBianchi);
    layout->addLayout(spots);
    auto* spotButtons = new QHBoxLayout;
    sbtVec2a = NamedWidget<QPushButton>("sbtVec2a", "Remove");
    sbtVec2b = NamedWidget<QPushButton>("sbtVec2b", "Cancel");
    spotButtons->addWidget(sbtVec2a);
    spotButtons->addWidget(sbtVec2b);
    layout->addLayout(spotButtons);
    connect(sbtVec2a, &QPushButton::clicked, this, [this] { RemoveSpots(); });
    // Cancel starts again from the picture's own image.
    connect(sbtVec2b, &QPushButton::clicked, this, [this] { Threshold(); });

    auto* tracer = new QFormLayout;
    sedError_threshold = NamedWidget<QDoubleSpinBox>("sedError_threshold");
    sedError_threshold->setRange(0.0025, 100);
    sedError_threshold->setDecimals(3);
    sedError_threshold->setSingleStep(0.5);
    sedError_threshold->setValue(0.1);
    sedFilter_iterations = NamedWidget<QSpinBox>("sedFilter_iterations");
    sedFilter_iterations->setRange(0, 5);
    sedFilter_iterations->setValue(1);
    sedCorner_threshold = NamedWidget<QSpinBox>("sedCorner_threshold");
    sedCorner_threshold->setRange(0, 180);
    sedCorner_threshold->setValue(90);
    chkCenterline = NamedWidget<QCheckBox>("chkCenterline");
    tracer->addRow(NamedLabel("lblError_threshold", "Error threshold:"), sedError_threshold);
    tracer->addRow(NamedLabel("lblFilter_iterations", "Filter iterations:"), sedFilter_iterations);
    tracer->addRow(NamedLabel("lblCorner_threshold", "Corner threshold:"), sedCorner_threshold);
    tracer->addRow(NamedLabel("lblCenterline", "Centerline:"), chkCenterline);
    txtVecRemove = AddEditRow(tracer, "txtVecRemove", "Remove vectors smaller than:", "0.1");
    layout->addLayout(tracer);

    chkVecFilter = NamedWidget<QCheckBox>("chkVecFilter", "Lines and arcs");
    layout->addWidget(chkVecFilter);
    auto* filter = new QFormLayout;
    txtVecFilterTol = AddEditRow(filter, "txtVecFilterTol", "Tolerance", "0.1");
    txtVecFilterMin = AddEditRow(filter, "txtVecFilterMin", "Minimum radius", "1");
    txtVecFilterMax = AddEditRow(filter, "txtVecFilterMax", "Maximum radius", "500");
    layout->addLayout(filter);
    // Enables or disables the three refit fields together with their labels. They start disabled
    // because Lines and arcs starts unchecked.
    const auto filterFields = [this, filter](bool on) {
        for (QLineEdit* e : {txtVecFilterTol, txtVecFilterMin, txtVecFilterMax}) {
            e->setEnabled(on);
            if (QWidget* l = filter->labelForField(e)) l->setEnabled(on);
        }
    };
    filterFields(false);
    connect(chkVecFilter, &QCheckBox::toggled, this, filterFields);

    sbtVecOnLayer = NamedWidget<QPushButton>("sbtVecOnLayer", "Vector on layer:");
    layout->addWidget(sbtVecOnLayer);
    // ShowLayer runs after the dialog so the caption shows the current layer the dialog may have
    // changed.
    connect(sbtVecOnLayer, &QPushButton::clicked, this, [this] {
        if (OpenLayersDialog) OpenLayersDialog();
        ShowLayer();
    });

    sbtPreviewVect = NamedWidget<QPushButton>("sbtPreviewVect", "Preview");
    layout->addWidget(sbtPreviewVect);
    connect(sbtPreviewVect, &QPushButton::clicked, this, [this] { Preview(); });
    layout->addWidget(NamedLabel("lblVecReport", "Report:"));
    memVecReport = NamedWidget<QPlainTextEdit>("memVecReport");
    memVecReport->setReadOnly(true);
    layout->addWidget(memVecReport, 1);
    auto* buttons = new QHBoxLayout;
    sbtVectDone = NamedWidget<QPushButton>("sbtVectDone", "Done");
    sbtVectCancel = NamedWidget<QPushButton>("sbtVectCancel", "Cancel");
    buttons->addWidget(sbtVectDone);
    buttons->addWidget(sbtVectCancel);
    layout->addLayout(buttons);
    connect(sbtVectDone, &QPushButton::clicked, this, [this] { Done(); });
    connect(sbtVectCancel, &QPushButton::clicked, this, [this] { Cancel(); });
    return sheet;
}

// The picture is looked up by ID on each call rather than held as a pointer. The result is null
// when no command is active or when the ID does not give a TBitmap2D.
TBitmap2D* TVectorizeSheet::Picture() const {
    if (bitmapId_ < 0) return nullptr;
    return dynamic_cast<TBitmap2D*>(session_.Drawing->GetObject(bitmapId_));
}

const TRaster32* TVectorizeSheet::ShownImage() const {
    const TBitmap2D* b = Picture();
    return b ? &b->Image : nullptr;
}

// Among the selected objects, the first picture wins. Without a selected picture, ForEach keeps
// overwriting `picture`, so the last picture it visits is used.
bool TVectorizeSheet::Start() {
    if (panel_.IsShowing() || Active()) return false;
    // The picture picked in the view, else the one placed last.
    TBitmap2D* picture = nullptr;
    for (TGraphicObject* o : session_.Scene->SelectionList)
        if (auto* b = dynamic_cast<TBitmap2D*>(o)) {
            picture = b;
            break;
        }
    if (!picture)
        session_.Drawing->Objects.ForEach([&picture](TGraphicObject& o) {
            if (auto* b = dynamic_cast<TBitmap2D*>(&o)) picture = b;
        });
    const TLanguage& l = session_.Language;
    if (!picture || picture->Image.Empty()) {
        dialogs_.Message(IDialogs::Icon::Warning, Q(l.StringText("450")), Q(l.StringText("strVecNoPicture")));
        return false;
    }
    // The panel is opened before any state is set, so a refused open leaves the command inactive.
    if (!panel_.OpenSheets({sheet_}, 300, 720, "twVect")) return false;
    bitmapId_ = picture->ID;
    // source_ keeps the picture's own image; everything shown afterwards is written into the
    // picture object itself.
    source_ = picture->Image;
    place_ = PicturePlaceOf(*picture);
    result_.reset();
    memVecReport->clear();
    chkViewOriginal->setChecked(false);
    sbtVectDone->setEnabled(false);
    sbtPreviewVect->setEnabled(true);
    sbtVecOnLayer->setEnabled(static_cast<bool>(OpenLayersDialog));
    ShowLayer();
    if (status_) status_(QString());
    // Shows the first black-and-white image straight away, using the thresholds left in the bars.
    Threshold();
    return true;
}

// Does nothing once the picture is gone; otherwise it writes `image` into the picture and rebuilds
// the scene.
void TVectorizeSheet::Show(const TRaster32& image) {
    TBitmap2D* b = Picture();
    if (!b) return;
    b->Image = image;
    session_.Scene->Rebuild(false);
}

// Always starts again from source_, so any spot removal done on shown_ is thrown away; this is why
// the spots Cancel button calls it.
void TVectorizeSheet::Threshold() {
    if (!Active() || running_) return;
    if (chkViewOriginal->isChecked()) {
        shown_ = source_;
    } else {
        const TThresholds t{sedRosso->value(), sedVerde->value(), sedBlu->value()};
        shown_ = ThresholdImage(source_, t);
    }
    Show(shown_);
}

// Works in place on shown_, so repeated presses add up. If the original is showing, the
// thresholded image is made first so spots are never removed from the colour picture.
void TVectorizeSheet::RemoveSpots() {
    if (!Active() || running_) return;
    if (chkViewOriginal->isChecked()) {
        chkViewOriginal->setChecked(false);
        Threshold();
    }
    NormaliseMarks(shown_);
    RemoveBlackSpots(shown_, sedSpotsNeri->value());
    RemoveWhiteSpots(shown_, sedSpotsBianchi->value());
    Show(shown_);
}

// Each line is prefixed with the current time in the locale's short format.
void TVectorizeSheet::Report(const QString& line) {
    memVecReport->appendPlainText(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat) + " " +
                                  line);
}

void TVectorizeSheet::ShowLayer() {
    sbtVecOnLayer->setText(Q(session_.Language.ToolWinText("sbtVecOnLayer.Caption")) + " " +
                           QString::number(session_.Drawing->CurrentLayer));
}

// The `>= 0` test is false for NaN as well as for negatives, so both warn and start nothing.
void TVectorizeSheet::Preview() {
    if (!Active() || running_) return;
    const TLanguage& l = session_.Language;
    const auto limit = EditNumber(txtVecRemove);
    if (!limit || !(*limit >= 0)) {
        dialogs_.Message(IDialogs::Icon::Warning, Q(l.StringText("450")), Q(l.StringText("strVecSize")));
        return;
    }
    if (chkViewOriginal->isChecked()) {
        chkViewOriginal->setChecked(false);
        Threshold();
    }
    NormaliseMarks(shown_);
    TVectorizeRequest request;
    request.Tracer.ErrorThreshold = sedError_threshold->value();
    request.Tracer.FilterIterations = sedFilter_iterations->value();
    request.Tracer.CornerThreshold = sedCorner_threshold->value();
    request.Tracer.Centerline = chkCenterline->isChecked();
    request.MinSize = *limit;
    request.Place = place_;
    // A field that is not a number leaves the refit out of this run.
    if (chkVecFilter->isChecked())
        request.Refit =
            ArcRefitFromTexts(txtVecFilterTol->text().toStdString(), txtVecFilterMin->text().toStdString(),
                              txtVecFilterMax->text().toStdString());

    // The picture shows what is traced in see-through marks, so the vectors
    // show over it.
    TRaster32 marked = shown_;
    // Every pixel equal to kTraceDark becomes kMarkDark, and all others become kMarkLight. Only
    // the copy is marked; shown_ stays as it was, so a later preview traces the same image.
    for (std::uint32_t& p : marked.Pixels) p = p == kTraceDark ? kMarkDark : kMarkLight;
    Show(marked);
    // The old preview, its result and both buttons are cleared until TraceEnded re-enables
    // Preview.
    session_.Scene->ClearContainer(session_.Scene->MarkerContainer);
    result_.reset();
    sbtVectDone->setEnabled(false);
    sbtPreviewVect->setEnabled(false);
    Report(Q(l.StringText("strVec1")));
    if (status_) status_(Q(l.StringText("strVec1")));

    // The previous thread is cancelled and joined before the token is reset; resetting first would
    // let the old run keep going.
    StopWorker();
    token_.Reset();
    // The sheet owns the progress object and only frees it after the thread using it has been
    // joined, in TraceEnded or in Release.
    progress_ = std::make_unique<TSharedProgress>(token_);
    running_ = true;
    // Each preview gets a new number, and only a result carrying the latest number is taken.
    const std::uint64_t run = ++run_;
    TTracerRun tracer = Tracer;
    tracer.Progress = progress_.get();
    TVectorizeSheet* self = this;
    // The thread works only on its own copies of the tracer, the request and the image, so the GUI
    // can change the sheet's members meanwhile. An exception becomes a Failed result carrying its
    // message.
    worker_ = std::thread([self, run, tracer, request, image = shown_]() {
        auto result = std::make_shared<TVectorizeResult>();
        try {
            *result = Vectorize(image, request, tracer);
        } catch (const std::exception& e) {
            result->Failure = TVectorizeFailure::Failed;
            result->Message = e.what();
        }
        // Back to the GUI thread, which takes the result; Qt drops the call
        // when the sheet is gone first (its destructor waits for this thread).
        QMetaObject::invokeMethod(
            self, [self, run, result] { self->TraceEnded(run, result); }, Qt::QueuedConnection);
    });
}

// A stale run returns without joining; its thread is joined by the next StopWorker. For the
// current run the thread has already queued this call, so the join only waits for it to return.
void TVectorizeSheet::TraceEnded(std::uint64_t run, std::shared_ptr<TVectorizeResult> result) {
    if (run != run_) return;  // a preview given up since
    if (worker_.joinable()) worker_.join();
    running_ = false;
    progress_.reset();
    sbtPreviewVect->setEnabled(true);
    const TLanguage& l = session_.Language;
    if (status_) status_(QString());
    // A cancelled trace ends quietly; any other failure is both reported and shown in a warning.
    // Finished is emitted in either case.
    if (!result->Ok()) {
        if (result->Failure != TVectorizeFailure::Cancelled) {
            const QString text = Q(l.StringText("strVecFailed")) + " " + Q(result->Message);
            Report(text);
            dialogs_.Message(IDialogs::Icon::Warning, Q(l.StringText("450")), text);
        }
        emit Finished();
        return;
    }
    result_ = std::make_unique<TVectorizeResult>(std::move(*result));
    // The arguments fill strVec2 in the order traced, points, removed.
    Report(Q(l.StringText("strVec2")).arg(result_->Traced).arg(result_->Points).arg(result_->Removed));
    if (result_->Arcs + result_->Lines > 0)
        Report(Q(l.StringText("strFilter1")).arg(result_->Arcs).arg(result_->Lines));
    ShowPreview();
    sbtVectDone->setEnabled(true);
    emit Finished();
}

// Draws arcs red and every other shape yellow, both at width 3, with the identity matrix, into the
// marker container cleared beforehand.
void TVectorizeSheet::ShowPreview() {
    TPZScene& scene = *session_.Scene;
    scene.ClearContainer(scene.MarkerContainer);
    if (!result_) return;
    const TLayerLookup arcs = [](int) { return TLayerLook{kArcColour, 3}; };
    const TLayerLookup lines = [](int) { return TLayerLook{kLineColour, 3}; };
    for (const auto& s : result_->Shapes)
        EmitObjectShapes(*s, TMatrix4(), dynamic_cast<const TArco2D*>(s.get()) ? arcs : lines,
                         scene.MarkerContainer);
    scene.Repaint();
}

// The layer is narrowed to eight bits. Each non-null shape is moved into the drawing, so the now
// moved-from list is cleared, and all the new IDs are recorded together as one undo step.
void TVectorizeSheet::Done() {
    if (!Active() || running_ || !result_) return;
    TPZ_01Cmp2D& drawing = *session_.Drawing;
    const auto layer = static_cast<std::uint8_t>(drawing.CurrentLayer);
    std::vector<std::int32_t> ids;
    for (auto& s : result_->Shapes)
        if (s) ids.push_back(drawing.AddObjectOnLayer(-1, layer, std::move(s))->ID);
    result_->Shapes.clear();
    if (!ids.empty() && session_.Undo) session_.Undo->Record(ukCreate, ids);
    panel_.HidePanel();
    // If hiding the panel already released the command through eventFilter, this call returns at
    // once because Active is false.
    Release();
}

void TVectorizeSheet::Cancel() {
    panel_.HidePanel();
    Release();
}

// The join waits however long the tracer takes to stop after the cancel.
void TVectorizeSheet::StopWorker() {
    token_.Cancel();
    if (worker_.joinable()) worker_.join();
}

// run_ is raised first, so a TraceEnded still queued finds a different number and is ignored. The
// picture then gets source_ back and the preview markers go.
void TVectorizeSheet::Release() {
    if (!Active()) return;
    ++run_;  // a result still on its way is not wanted any more
    StopWorker();
    running_ = false;
    progress_.reset();
    result_.reset();
    if (TBitmap2D* b = Picture()) b->Image = source_;
    bitmapId_ = -1;
    source_ = {};
    shown_ = {};
    TPZScene& scene = *session_.Scene;
    scene.ClearContainer(scene.MarkerContainer);
    scene.Rebuild(false);
    if (status_) status_(QString());
}

// Only a non-spontaneous hide of this sheet counts, while a command is active and the panel itself
// no longer shows.
bool TVectorizeSheet::eventFilter(QObject* watched, QEvent* event) {
    // The panel hid (Done, Cancel, its close box, Escape): the command ends.
    if (watched == sheet_ && event->type() == QEvent::Hide && !event->spontaneous() && Active() &&
        !panel_.IsShowing())
        Release();
    return QObject::eventFilter(watched, event);
}

}  // namespace vornik

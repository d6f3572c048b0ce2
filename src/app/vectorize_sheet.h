#pragma once
// The vectorize command: its sheet "sheetVect" of the command panel turns a
// picture of the drawing into vectors. The three colour thresholds show the
// picture in black and white at once (or the original, on request), spots
// are removed on the shown image, Preview runs the tracer on a worker thread
// and shows what it traced over the picture (marked see-through) in the
// view, and Done adds it to the drawing on the current layer as one undo
// step. Closing the sheet gives the picture its own image back.
//
// It is handed the session (drawing, scene, language, undo), the command
// panel, the dialogs and a status sink.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "config/reporting.h"
#include "exchange/vectorize.h"
#include "model/raster.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

namespace vornik {

struct TSession;
class TBitmap2D;
class TfrmToolWin;
class IDialogs;

class TVectorizeSheet final : public QObject {
    Q_OBJECT
public:
    TVectorizeSheet(TSession& session, TfrmToolWin& panel, IDialogs& dialogs,
                    std::function<void(const QString&)> status, QObject* parent = nullptr);
    ~TVectorizeSheet() override;

    // Starts the command for the picture selected in the view, else the
    // drawing's last picture; without one it warns and does nothing. False
    // also while the panel shows another command.
    bool Start();
    // The thresholds (or the original) shown on the picture.
    void Threshold();
    // Removes black, then white spots of the sheet's sizes from the shown image.
    void RemoveSpots();
    // Starts the tracer on the shown black-and-white image; Finished is
    // emitted when its result has been taken (or refused).
    void Preview();
    // Adds the previewed vectors to the drawing and closes the sheet.
    void Done();
    void Cancel();

    bool Active() const { return bitmapId_ >= 0; }
    bool Tracing() const { return running_; }
    // The vectors the last preview traced (none before, or after a failure).
    const TVectorizeResult* Result() const { return result_.get(); }
    // The image the picture shows now.
    const TRaster32* ShownImage() const;

    // Opens the layers dialog for "Vector on layer"; none disables the button.
    std::function<void()> OpenLayersDialog;
    // The tracer to start (beside the program unless a test says otherwise).
    TTracerRun Tracer;

    QWidget* Sheet() const { return sheet_; }
    QSlider *tbrRosso = nullptr, *tbrVerde = nullptr, *tbrBlu = nullptr;
    QSpinBox *sedRosso = nullptr, *sedVerde = nullptr, *sedBlu = nullptr;
    QCheckBox* chkViewOriginal = nullptr;
    QSpinBox *sedSpotsNeri = nullptr, *sedSpotsBianchi = nullptr;
    QPushButton *sbtVec2a = nullptr, *sbtVec2b = nullptr;
    QDoubleSpinBox* sedError_threshold = nullptr;
    QSpinBox *sedFilter_iterations = nullptr, *sedCorner_threshold = nullptr;
    QCheckBox* chkCenterline = nullptr;
    QLineEdit* txtVecRemove = nullptr;
    QCheckBox* chkVecFilter = nullptr;
    QLineEdit *txtVecFilterTol = nullptr, *txtVecFilterMin = nullptr, *txtVecFilterMax = nullptr;
    QPushButton *sbtVecOnLayer = nullptr, *sbtPreviewVect = nullptr, *sbtVectDone = nullptr,
                *sbtVectCancel = nullptr;
    QPlainTextEdit* memVecReport = nullptr;

signals:
    // A preview's tracer ended and its result was shown (or its failure told).
    void Finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildSheet();
    TBitmap2D* Picture() const;
    // The picture shows `image`, redrawn in the view.
    void Show(const TRaster32& image);
    void Report(const QString& line);
    void ShowLayer();
    void ShowPreview();
    void TraceEnded(std::uint64_t run, std::shared_ptr<TVectorizeResult> result);
    // The sheet hid: a running tracer is stopped, the preview goes and the
    // picture gets its own image back.
    void Release();
    void StopWorker();

    TSession& session_;
    TfrmToolWin& panel_;
    IDialogs& dialogs_;
    std::function<void(const QString&)> status_;
    QWidget* sheet_ = nullptr;
    std::int32_t bitmapId_ = -1;
    TRaster32 source_;  // the picture's own image
    TRaster32 shown_;   // black and white (or the source), as the picture shows it
    TPicturePlace place_;
    std::unique_ptr<TVectorizeResult> result_;
    TCancelToken token_;
    std::unique_ptr<TSharedProgress> progress_;
    std::thread worker_;
    std::uint64_t run_ = 0;  // the preview whose result is awaited
    bool running_ = false;
    bool filling_ = false;
};

}  // namespace vornik

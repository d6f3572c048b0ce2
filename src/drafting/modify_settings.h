#pragma once
// What the modify and transform commands take from the window and tell it
// back: one struct, TPZ_00Prog::Modify. The window writes the values when
// the user edits the matching field (or before it starts the command) and
// assigns the callbacks once; a callback left empty drops the report.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geometry/point.h"
#include "model/edit/edit.h"

namespace vornik {

class TObject2D;

struct TModifySettings {
    // ---- values the window supplies ----
    double FilletRadius = 0;          // fillet page row 0, read when the fillet state runs
    double ExtendLength = 0;          // extend page row 0 (negative shortens; 0 does nothing)
    double SimplifyTolerance = 0.01;  // simplify page row 0
    std::uint8_t TargetLayer = 0;     // cboLayerTo of the layer sheet
    bool CopySwitch = false;          // the transform sheets' move/copy choice: true copies
    bool UniformScale = true;         // rbtScaleUniform
    std::int32_t RepeatCount = 1;     // txtTransRepeat / txtRotateRepeat / txtScaleRepeat
    // Typed values, read on ucTranslateEdited, ucRotateEdited, ucScaleEdited
    // and ucMirrorAxisChanged. A typed offset that is not a number is sent as 0.
    double TypedDx = 0, TypedDy = 0;
    double TypedAngleDeg = 0;
    double TypedScaleX = 1, TypedScaleY = 1;
    int MirrorAxisItem = 0;  // 0: the axis through the two points; 1 X axis, 2 Y axis, 3 origin
    // The view has the keyboard focus: typed values are then ignored.
    bool ViewHasFocus = false;

    // ---- what the commands report ----
    // A warning box: caption key ("" for none) and text keys joined by line
    // breaks. Unset: the program's Messages sink gets the language texts.
    std::function<void(const std::string& captionKey, const std::vector<std::string>& textKeys)> OnMessage;
    // The intersections a break cut at (drawing units), for the 5-pixel marks.
    std::function<void(const std::vector<TPoint2D>&)> OnBreakMarks;
    // The explode sheet's counts ("300" when Objects is 0; else "301".."304").
    std::function<void(const TExplodeReport&)> OnExplodeReport;
    // The info grid's points before and after a simplify.
    std::function<void(const TSimplifyReport&)> OnSimplifyReport;
    // The layer sheet's report: moved (false) or copied, how many, to which layer.
    std::function<void(bool copied, int count, int layer)> OnLayerReport;
    // A transform selection ended: show the sheet of kind ("twTrans",
    // "twRotate", "twScale", "twMirror").
    std::function<void(TTransformKind kind)> OnShowTransformSheet;
    // While the mouse moves over the view: rotate shows the angle in degrees
    // (first), scale sx and sy (second only for non-uniform scale).
    std::function<void(TTransformKind kind, double first, double second)> OnTransformFields;
    // The previewed objects carry the transformation as their pending
    // transformation: redraw them. Unset: the view repaints.
    std::function<void(const std::vector<TObject2D*>&)> OnPreview;
};

}  // namespace vornik

#pragma once
// Translate, rotate, scale and mirror of a selection. The command starts a
// selection (pick or window, aperture 5) whose AfterState is one of the four
// selection-end states; that state builds the transform parameter of its
// kind and continues with TPZ_80TrasformaOggetti: a first click sets the
// base point, the mouse moves preview the selection through the objects'
// own (pending) transformation, and the second click, ucDone or the typed
// values apply it (TPZ_00Prog::Modify: CopySwitch, RepeatCount,
// UniformScale, Typed*, MirrorAxisItem). ucCancel drops the preview.
//
// Starting, e.g. translate: Prog.UsaSnap = false; Prog.Modify.CopySwitch =
// the sheet's copy button; LaunchOperation(TPZ_50SelectObjects, a
// TPZ_50SelectObjectsParam(5) with AfterState
// TPZ_81TraslaSelectedObjects::StaticClass()), then ucDone ends the pick.
#include "drafting/tasks.h"
#include "model/edit/edit.h"

namespace vornik {

class TPZ_80TransformObjectsParam : public TPZ_00CADPrgParam {
public:
    // Throws EKernixException "TPZ_80TOP: Invalid list" for no objects.
    TPZ_80TransformObjectsParam(TTransformKind kind, const std::vector<TGraphicObject*>& objects);

    TPoint2D BasePoint;
    TPoint2D CurrentPoint;
    TRect2D SelectionBox;            // union of the objects' boxes
    TGraphicObjList Objects{false};  // the selection, not owned
    TMatrix4 Transform;              // for CurrentPoint
    TTransformKind Kind;
    int Clicks = 0;
    std::int32_t RepeatCount = 1;
    std::unique_ptr<TLine2D> RubberLine;  // BasePoint to CurrentPoint

    // The transformation for the base point and `point`; `pixelSize` is
    // the drawing units of one view pixel (the scale's drag distance).
    virtual TMatrix4 ComputeTransform(const TPoint2D& base, const TPoint2D& point, double pixelSize,
                                      const TModifySettings& settings) = 0;
    // The sheet's repeat count; mirror keeps 1.
    virtual void ReadRepeatCount(const TModifySettings& settings) { RepeatCount = settings.RepeatCount; }
    // The numbers the sheet shows for the last ComputeTransform.
    double ShownFirst = 0, ShownSecond = 0;
};

class TPZ_81TraslaObjectsParam : public TPZ_80TransformObjectsParam {
public:
    explicit TPZ_81TraslaObjectsParam(const std::vector<TGraphicObject*>& objects)
        : TPZ_80TransformObjectsParam(TTransformKind::Translate, objects) {}
    TMatrix4 ComputeTransform(const TPoint2D& base, const TPoint2D& point, double pixelSize,
                              const TModifySettings& settings) override;
};

class TPZ_82RuotaObjectsParam : public TPZ_80TransformObjectsParam {
public:
    explicit TPZ_82RuotaObjectsParam(const std::vector<TGraphicObject*>& objects)
        : TPZ_80TransformObjectsParam(TTransformKind::Rotate, objects) {}
    TMatrix4 ComputeTransform(const TPoint2D& base, const TPoint2D& point, double pixelSize,
                              const TModifySettings& settings) override;
};

class TPZ_84ScalaObjectsParam : public TPZ_80TransformObjectsParam {
public:
    explicit TPZ_84ScalaObjectsParam(const std::vector<TGraphicObject*>& objects)
        : TPZ_80TransformObjectsParam(TTransformKind::Scale, objects) {}
    TMatrix4 ComputeTransform(const TPoint2D& base, const TPoint2D& point, double pixelSize,
                              const TModifySettings& settings) override;
};

class TPZ_83SpecchiaObjectsParam : public TPZ_80TransformObjectsParam {
public:
    explicit TPZ_83SpecchiaObjectsParam(const std::vector<TGraphicObject*>& objects)
        : TPZ_80TransformObjectsParam(TTransformKind::Mirror, objects) {}
    TMatrix4 ComputeTransform(const TPoint2D& base, const TPoint2D& point, double pixelSize,
                              const TModifySettings& settings) override;
    void ReadRepeatCount(const TModifySettings&) override { RepeatCount = 1; }
};

// The selection-end states: an empty selection ends the command; otherwise
// object snap goes on, this state becomes the CurrentOperation, the sheet
// is shown and TPZ_80TrasformaOggetti follows.
class TPZ_81TraslaSelectedObjects : public TPZ_00Task {
    VORNIK_TASK(TPZ_81TraslaSelectedObjects)
};
class TPZ_82RuotaSelectedObjects : public TPZ_00Task {
    VORNIK_TASK(TPZ_82RuotaSelectedObjects)
};
class TPZ_84ScalaSelectedObjects : public TPZ_00Task {
    VORNIK_TASK(TPZ_84ScalaSelectedObjects)
};
class TPZ_83SpecchiaSelectedObjects : public TPZ_00Task {
    VORNIK_TASK(TPZ_83SpecchiaSelectedObjects)
};

class TPZ_80TrasformaOggetti : public TPZ_00Task {
    VORNIK_TASK(TPZ_80TrasformaOggetti)
    ~TPZ_80TrasformaOggetti() override;
    void StopState() override;

private:
    TPZ_80TransformObjectsParam& P() const { return static_cast<TPZ_80TransformObjectsParam&>(*Param); }
    // Ortho, CurrentPoint, Transform and the preview for point p.
    void Update(TPoint2D p);
    void ShowPreview();
    void DropPreview();
    bool Apply(TCADStateClass& next);
    std::vector<TObject2D*> Objects() const;
    // The selection's frame, shown until the first click.
    std::unique_ptr<TFrame2D> frame_;
};

}  // namespace vornik

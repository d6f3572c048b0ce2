#include "nc/operation_view.h"

namespace vornik {

TGCodeJob JobOf(const TOpManagerField& op) {
    TGCodeJob job;
    const TParametriOperazione& p = *op.Params;
    job.ZSafe = p.ZSafe;
    job.ZTop = p.ZTop;
    job.ZFeed = p.ZFeed;
    job.ZStep = p.ZStep;
    job.StockXY = p.StockXY;
    job.MillRetract = p.MillRetract;
    job.MillRetractOn = p.MillRetractOn != 0;
    job.Comment = op.Comment;
    if (const auto* laser = dynamic_cast<const TDatiLaser*>(p.ToolData.get())) {
        // A laser has no tool number: every laser operation uses the same
        // "tool", so no tool change is written between them.
        job.ToolNumber = 1;
        job.Laser = true;
        job.PowerPercent = p.PowerPercent != 0;
        job.LaserMode = p.Raster.LaserMode;
        job.SpindleSpeed = laser->Power;
        job.SpindleDir = laser->PowerMin;
        job.Feedrate = laser->Feedrate;
        job.PlungeRate = laser->Feedrate2;
        job.Dwell1 = laser->Dwell1;
        job.Dwell2 = laser->Dwell2;
        job.ToolName = laser->ToolName;
        job.Diameter = laser->Diameter;
        job.GasOn = laser->GasOn != 0;
        job.GasValue = laser->GasValue;
        job.GasDelay = laser->GasDelay;
    } else if (const auto* mill = dynamic_cast<const TDatiUtFresa*>(p.ToolData.get())) {
        job.ToolNumber = mill->ToolNumber;
        job.SpindleSpeed = mill->SpindleSpeed;
        job.SpindleDir = mill->SpindleDir;
        job.Feedrate = mill->Feedrate;
        job.PlungeRate = mill->PlungeRate;
        job.Coolant = mill->Coolant != 0;
        job.ToolName = mill->ToolName;
        job.Diameter = mill->Diameter;
        // [cutviewer_ltool] writes c0, 90 - c0 - c1, c2, c3.
        job.CutViewer = {mill->Angle, 0, mill->Diameter, mill->CornerRadius};
    } else if (const auto* lathe = dynamic_cast<const TDatiUtTornio*>(p.ToolData.get())) {
        job.ToolNumber = lathe->ToolNumber;
        job.SpindleSpeed = lathe->SpindleSpeed;
        job.SpindleDir = lathe->SpindleMode;
        job.Feedrate = lathe->Feedrate;
        job.Coolant = lathe->Coolant != 0;
        job.ToolName = lathe->ToolName;
        job.Diameter = lathe->NoseRadius * 2;
        job.CutViewer = {lathe->InsertB, lathe->InsertAngle, lathe->NoseRadius, lathe->InsertA};
    }
    return job;
}

TProgramOperation ProgramView(const TOpManagerField& op) {
    TProgramOperation view;
    view.Kind = op.Kind;
    view.Disabled = op.Disabled != 0;
    view.Job = JobOf(op);
    view.CompOffset = op.Params->CompOffset;
    view.Description = op.Comment;
    view.Paths.reserve(op.Toolpath.size());
    for (const auto& curve : op.Toolpath) view.Paths.push_back({curve.CompCode, curve.KindCode, curve.Points()});
    return view;
}

std::vector<TProgramOperation> ProgramViews(const TOpManager& manager) {
    std::vector<TProgramOperation> views;
    views.reserve(manager.Operations.size());
    for (const auto& op : manager.Operations) views.push_back(ProgramView(*op));
    return views;
}

}  // namespace vornik

/*
 * Sets up a new laser operation: the laser library's file path, a copy of the first laser setting
 * in it, and an operation preset for its kind.
 */
#include "toolpath/new_operation.h"

namespace vornik {

std::filesystem::path ConfiguredLaserLibrary(const TAppConfig& config) {
    return config.ToolsFolder / config.LaserLib;
}

std::unique_ptr<TDatiLaser> FirstLaserSetting(const TLibreriaUtBase& library) {
    // A first record that is not a laser setting falls through to the defaults, just as an empty
    // library does.
    if (!library.Records.empty())
        if (const auto* first = dynamic_cast<const TDatiLaser*>(library.Records.front().get()))
            return std::make_unique<TDatiLaser>(*first);
    return std::make_unique<TDatiLaser>();
}

std::unique_ptr<TOpManagerField> NewLaserOperation(std::uint8_t kind, const TDatiLaser& laser) {
    auto op = std::make_unique<TOpManagerField>(kind);
    TParametriOperazione& p = *op->Params;
    switch (kind) {
        case kOpLaserCut:
        case kOpLabels:
            p.CompSide = -1;
            // The compensation offset is half the spot diameter, e.g. 0.1 for a 0.2 spot.
            p.CompOffset = laser.Diameter / 2;
            p.FinishCount = 1;
            p.ZSafe = 2;
            p.CutOrder = 3;  // inner parts first on a short tour
            break;
        case kOpLaserPocket:
            p.CompSide = 1;
            p.CompOffset = laser.Diameter / 2;  // the spot's radius
            p.StepOver = 60;
            p.Method = 1;
            p.DepthOrder = 1;
            p.ZSafe = 2;
            p.CutOrder = 3;
            break;
        case kOpLaserEngrave:
            p.RoughStep = 0.3;  // along the scan line
            p.StepOver = 0.3;   // between scan lines
            break;
        default:
            break;
    }
    // Only laser kinds receive the setting's copy and the power-scale mark; other kinds keep the
    // bare parameters from the switch.
    if (IsLaserKind(kind)) {
        p.ToolData = std::make_unique<TDatiLaser>(laser);
        p.MarkPowerScale();
    }
    return op;
}

}  // namespace vornik

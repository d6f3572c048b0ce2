#include "app/session.h"

#include <optional>

#include "app/geo_tree.h"
#include "app/progress_bar.h"
#include "model/containers.h"
#include "model/raster.h"
#include "model/undo.h"
#include "simulation/machine_profile.h"
#include "simulation/simulator.h"
#include "nc/gcode_reader.h"
#include "nc/gcode_writer.h"
#include "view/pz_scene.h"

namespace vornik {

void TSceneDisplay::DrawObject(TGraphicObject& object) {
    scene_.DrawObject(object);
}

void TSceneDisplay::Repaint() {
    scene_.Rebuild(false);
}

TSession::TSession(TAppConfig& config, TLanguage& language) : Config(config), Language(language) {}

void TSession::LoadPost() {
    auto post = TPostProcessor::Read(Config.DataFolder, Config.Pst, Config.Unit, Config.SystemTol);
    Writer->SetPost(post);
    Reader->SetPost(post);
}

std::string TSession::ApplyPostMachine(TSimulatore2D& sim) const {
    try {
        const std::optional<TMachineProfile> machine = LoadPostMachine(Config.DataFolder, Config.Pst);
        sim.SetMachine(machine ? &*machine : nullptr);
        return {};
    } catch (const std::exception& e) {
        sim.SetMachine(nullptr);
        return e.what();
    }
}

TSession::~TSession() {
    // The display goes with its panel: unbind it from the drawing first.
    if (Drawing) {
        Drawing->Scene = nullptr;
        Drawing->TreeGeo = nullptr;
        Drawing->Operations = nullptr;
    }
}

}  // namespace vornik

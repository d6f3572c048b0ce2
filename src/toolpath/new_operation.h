#pragma once
// What a new laser operation starts with, the same for the window's
// new-operation commands and the command line: the laser setting taken from
// the configured library and the defaults of each laser kind.
#include <filesystem>
#include <memory>

#include "config/app_config.h"
#include "machining/tool_library.h"
#include "toolpath/operations.h"

namespace vornik {

// The configured laser library file: LaserLib in the tools folder (an
// absolute LaserLib names the file itself).
std::filesystem::path ConfiguredLaserLibrary(const TAppConfig& config);

// The laser setting a new operation takes: a copy of the library's first
// setting, or the setting's own defaults when the library is empty.
std::unique_ptr<TDatiLaser> FirstLaserSetting(const TLibreriaUtBase& library);

// A new operation of a laser kind (laser cut, labels, laser pocket, laser
// engrave) holding a copy of `laser`, with the defaults of its sheet:
// - cut and labels: outside compensation by half the spot, one finish pass,
//   one pass, safe Z 2, feed plane 0;
// - pocket: inside compensation by half the spot, 60 % step-over, hatch at
//   0 degrees, nested method, chain-major, safe Z 2;
// - engrave: 0.3 along and between the scan lines.
// Other kinds get the bare record.
std::unique_ptr<TOpManagerField> NewLaserOperation(std::uint8_t kind, const TDatiLaser& laser);

}  // namespace vornik

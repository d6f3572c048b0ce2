#pragma once
// Starting a program part way: the lines that put the controller into the
// state the program had reached before the chosen line, so that the rest
// runs as it would have in the whole run.
#include <string>
#include <string_view>
#include <vector>

namespace vornik {

// The modal state after `before` (the program's lines before the start line),
// as commands, the laser off while the machine goes to the point reached:
//   units (G20/G21), plane, feed mode, work coordinate system, G90, M5,
//   G0 to the last programmed X Y (and Z) in absolute coordinates,
//   the motion mode (G0/G1 as a move to the same point), the feed F,
//   G91 when the program was in relative mode, and the laser mode with its
//   power (M3/M4 S, or S alone while it was off).
// Only what the lines set is restored; axes never programmed are not moved.
// A G28/G30 (return to a stored position), a G53 move or a change of the
// work offsets (G10, G92) makes the position unknown until the program
// sets each axis again.
std::vector<std::string> ResumePreamble(const std::vector<std::string>& before);

}  // namespace vornik

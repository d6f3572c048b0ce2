/*
 * Gives the one-line help text of an option for a command, looked up in a table keyed by command
 * and option name. A command's own entry wins over the shared entry filed under the empty command.
 * This lets an option such as --width, --height, --order or --repeat mean different things in
 * different commands, while shared ones like -o, --json or the placement options are written once.
 * An option found in neither place gives an empty string.
 */
#include <map>
#include <utility>

#include "cli/commands.h"

namespace vornik::cli {

// One line for each option of the usage lines in commands.cpp. An option
// several commands share in one meaning is listed once under "". The manual
// page is written from the --help texts these make.
std::string OptionText(const std::string& command, const std::string& option) {
    // Built once, on the first call, as a function-local static. Each key is a (command, option)
    // pair, so an option whose meaning differs by command needs one entry per command. Where a
    // pair appears twice in the list, the map keeps the first one inserted.
    static const std::map<std::pair<std::string, std::string>, std::string> texts = {
        {{"", "-o"}, "The file to write (written whole or not at all)."},
        {{"", "--json"}, "Print the answer as JSON."},
        {{"", "--op"}, "Only operation N of the drawing, counted from 1."},
        {{"", "--post"}, "The post-processor: a name from the data folder's pst/ folder or a .pst file."},
        {{"", "--port"}, "The serial device of the controller, e.g. /dev/ttyUSB0."},
        {{"", "--baud"}, "The serial speed in baud (default 115200)."},
        {{"", "--laser-lib"}, "The laser library to take the setting from (default: the configured one)."},
        {{"", "--laser"}, "The setting of the library, by number or name (default: its first)."},
        {{"", "--origin"},
         "The point of the imported geometry that goes to the drawing origin: X,Y in the file's units, or "
         "file, "
         "lower-left, upper-left, upper-right, lower-right or centre (default: file)."},
        {{"", "--width"}, "The width of the imported geometry in drawing units; alone, the height follows."},
        {{"", "--height"}, "The height of the imported geometry in drawing units; alone, the width follows."},
        {{"", "--rotate"}, "Turn the imported geometry by DEG degrees counter-clockwise (DXF and SVG)."},
        {{"stream", "--repeat"}, "Send the file N times, 1 to 99 (default 1)."},
        {{"stream", "--mode"},
         "buffered: as many lines as the controller's 127-byte input buffer holds (default); send-response: "
         "one line at a time."},
        {{"stream", "--from-line"},
         "Start the first pass at line N, after the units, coordinates, laser mode and power and feed the "
         "lines before it set, entering with the laser off (resume after an abort at the last acknowledged "
         "line + 1)."},
        {{"grbl", "--send"}, "Send each following word as one command, in order, and print the replies."},
        {{"grbl", "--save-machine"},
         "Read the controller's build info and settings into the machine profile NAME of the data folder."},
        {{"grbl", "--settings"},
         "List the controller's settings ($$) with GRBL 1.1's name, unit and meaning of each."},
        {{"grbl", "--backup"}, "Save the controller's settings ($$) in FILE, one $n=value line each."},
        {{"grbl", "--restore"},
         "Write the settings of a --backup FILE to the controller, each alone and checked; stops at the "
         "first refused one."},
        {{"grbl", "--list-ports"}, "List the serial ports a controller may be on, one path a line."},
        {{"grbl", "--dev"}, "The device folder --list-ports looks in (default /dev)."},
        {{"simulate", "--machine"},
         "Also plan the time with the machine profile NAME or FILE (acceleration, limits)."},
        {{"convert", "--svg-units"},
         "What one SVG user unit is: as the file says (file) or a millimetre (mm)."},
        {{"offset", "--distance"}, "How far the parallel lies from the chain, in drawing units."},
        {{"offset", "--flip"},
         "The other side: closed outlines shrink, open ones go to the left of their travel."},
        {{"offset", "--layer"}, "The layer of the new objects (default: the drawing's current layer)."},
        {{"tp2geo", "--dxf"}, "Write the geometry to a DXF file instead of a drawing."},
        {{"cut", "--side"}, "The side of the line the cut keeps to: outside, inside or on the line (off)."},
        {{"cut", "--kerf"}, "The distance between the line and the beam's path, in drawing units."},
        {{"cut", "--method"},
         "0 offsets each chain on its own, 1 offsets outlines and the holes inside them together, 2 offsets "
         "each "
         "chain segment by segment."},
        {{"cut", "--cut-rule"},
         "The order of the cuts: 0 as chained, 1 nearest next, 2 holes before outlines."},
        {{"cut", "--lead-in"}, "The entry move: none, a line or an arc of length LEN (2 when left out)."},
        {{"cut", "--lead-out"}, "The exit move, as --lead-in."},
        {{"cut", "--mid"}, "Start closed chains in the middle of their first segment."},
        {{"cut", "--reverse"}, "Cut every chain in the other direction."},
        {{"cut", "--passes"}, "The number of passes over each path, 1 to 1000."},
        {{"cut", "--chain-major"}, "Make all passes of a chain before the next chain (else pass by pass)."},
        {{"cut", "--tabs"}, "Leave tabs at the chain points nearest to these positions."},
        {{"cut", "--tab-width"}, "The length of each tab."},
        {{"cut", "--tab-partial"}, "Make partial tabs of this thickness instead of full ones."},
        {{"cut", "--repeat"}, "Repeat the part XN by YN times, DX and DY apart."},
        {{"cut", "--g41g42"}, "Mark the cuts with G41 or G42, the side of the kerf, for the post to write."},
        {{"cut", "--layer-priority"}, "Chain the drawing layer by layer."},
        {{"cut", "--comment"}, "A comment for the operation."},
        {{"cut", "--order"},
         "Plan the order of the cuts instead of the method's own: as drawn, holes and inner parts before "
         "what "
         "lies around them, or that on a short tour with chosen start points."},
        {{"engrave", "--width"}, "The image's width in drawing units; alone, the height follows."},
        {{"layers", "--width"}, "The layer's pen width."},
        {{"engrave", "--height"}, "The image's height in drawing units; alone, the width follows."},
        {{"engrave", "--dpi"}, "The image's resolution in dots per inch (default: the one the file gives)."},
        {{"engrave", "--grey"}, "Engrave grey levels (else black and white)."},
        {{"engrave", "--dots"}, "Fire single dots (else joined runs)."},
        {{"engrave", "--vertical"}, "Scan in columns (else in rows)."},
        {{"engrave", "--one-way"}, "Scan in one direction only (else back and forth)."},
        {{"engrave", "--dither"},
         "Black and white by threshold (default), floyd-steinberg, atkinson, jarvis, stucki, sierra, burkes, "
         "bayer4 or bayer8, on a grid no finer than the laser spot."},
        {{"engrave", "--brightness"},
         "Lighten (or darken, below 0) the image by PCT of full scale, -100 to 100."},
        {{"engrave", "--contrast"}, "Raise (or lower, below 0) the contrast by PCT, -100 to 100."},
        {{"engrave", "--gamma"},
         "The gamma curve applied to the image, 0.1 to 10 (above 1 lightens mid-tones)."},
        {{"engrave", "--invert"}, "Engrave the negative of the image."},
        {{"engrave", "--min-power"},
         "Grey levels: the power of the lightest burnt grey, percent of the setting's."},
        {{"engrave", "--max-power"},
         "Grey levels: the power of black, percent of the setting's (default 100)."},
        {{"engrave", "--overscan"}, "Run the head this far with the laser off before and after every row."},
        {{"engrave", "--blank-rapid"},
         "Cross blank stretches and row changes longer than D by a rapid (else with the laser off at the "
         "engraving speed)."},
        {{"engrave", "--laser-mode"},
         "Constant power (m3) or dynamic power (m4) (default: the post's choice)."},
        {{"trace", "--width"}, "The image's width in drawing units; alone, the height follows."},
        {{"trace", "--height"}, "The image's height in drawing units; alone, the width follows."},
        {{"trace", "--threshold"},
         "Pixels whose red, green and blue are all above N (0 to 255) are white, the others black (default "
         "128, 127 and 126)."},
        {{"trace", "--turdsize"}, "Leave out black spots and white holes of at most N pixels (default 2)."},
        {{"trace", "--arcs"},
         "Refit the traced paths as lines and arcs that stay within TOL of them (else polylines)."},
        {{"trace", "--centerline"},
         "Trace thin strokes as single lines along their middles instead of outlines."},
        {{"pocket", "--type"}, "Fill with rings following the outline or with hatch lines."},
        {{"pocket", "--step-over"},
         "The distance between rings or lines, in percent of the beam (default 60)."},
        {{"pocket", "--angle"}, "The angle of the hatch lines, in degrees."},
        {{"pocket", "--spiral"}, "Cut the innermost ring first."},
        {{"pocket", "--keep-down"},
         "Join rings or lines without switching the beam off where the move stays inside."},
        {{"pocket", "--finish"}, "Add N finishing passes along the outline, STEP apart."},
        {{"pocket", "--stock"}, "Material left along the outline."},
        {{"pocket", "--z-step"}, "The depth increment kept with the operation for the post."},
        {{"pocket", "--order"},
         "Plan the order of the pockets: as drawn (also inner-first) or on a short tour."},
        {{"posts", "--tokens"}, "List the words a post's template lines may hold."},
        {{"posts", "--machine"},
         "Time the programs of the post (--post, else the current one) with the machine profile NAME of the "
         "data "
         "folder, in simulate and in the window."},
        {{"posts", "--no-machine"}, "Time the post's programs with the plain estimate again."},
        {{"post-test", "--cycle"}, "Write the holes of drilling cycle 1 instead of a line and an arc."},
        {{"text", "--font"},
         "An installed scalable font by family and optional style (\"DejaVu Sans:Bold\"), or a font "
         "file; the text becomes closed outlines."},
        {{"text", "--stroke"},
         "A stroke font of the program's SFonts folder by name (e.g. RomanS) or a .fnd file; the text "
         "becomes single-line strokes."},
        {{"text", "--height"}, "The height of a capital letter in drawing units."},
        {{"text", "--angle"}, "Turn the text by DEG degrees counter-clockwise."},
        {{"text", "--spacing"}, "The extra distance after every character (default 2)."},
        {{"text", "--line-spacing"},
         "The extra distance between lines (default 2); a line break is \\n in TEXT."},
        {{"text", "--steps"},
         "The straight segments each curve of an outline is cut into, 1 to 100 (default 6)."},
        {{"text", "--at"}, "Where the lower-left corner of the text's box goes (default 0,0)."},
        {{"text", "--layer"}, "The layer the polylines go on (default: the drawing's current layer)."},
        {{"text", "--into"}, "Add the text to this drawing instead of a new one."},
        {{"transform", "--translate"},
         "Move by DX, DY (each rounded to single precision, as typed in the window)."},
        {{"transform", "--rotate"}, "Turn by DEG degrees counter-clockwise about X,Y (default: the origin)."},
        {{"transform", "--scale"},
         "Scale by SX (and SY, else SX) about X,Y (default: the origin); unequal factors turn circles and "
         "arcs into polylines."},
        {{"transform", "--mirror"},
         "Mirror about the X axis (x), the Y axis (y), through the origin, or about the line through two "
         "points."},
        {{"transform", "--copies"},
         "Keep the objects and add N transformed copies, each one step further (1 to 1000)."},
        {{"transform", "--layer"}, "Only the objects of layer N (0 to 255); copies go to that layer too."},
        {{"clean", "--delete-small"},
         "Delete objects (not points) whose box is narrower and lower than T drawing units."},
        {{"clean", "--simplify"},
         "Drop polyline points that lie within TOL of the line through the points kept around them."},
        {{"clean", "--explode"},
         "Turn polylines and rectangles into lines and block references into their contents."},
        {{"label", "--text"},
         "One line of the label; repeat it for more lines. Windows-1252 characters only."},
        {{"label", "--at"}, "Where the baseline of the matching --text starts (default 0,0)."},
        {{"label", "--height"}, "The height of the matching --text's letters (default 10)."},
        {{"label", "--spacing"},
         "The extra distance after every character of the matching --text (default 1)."},
        {{"label", "--stroke"},
         "A stroke font of the program's SFonts folder by name (e.g. RomanS); the label keeps its position "
         "in "
         "that list. Default: the label's own font, the first for a new label."},
        {{"label", "--op"},
         "new: add a labels operation with this label; N: replace the label of labels operation N. The "
         "operation's chains become the label's strokes and it is calculated. Without it the drawing's own "
         "label is set."},
        {{"label", "--laser-lib"},
         "The laser library of a new labels operation (default: the configured one)."},
        {{"label", "--laser"}, "The laser setting of a new labels operation, by number from 1 or by name."},
    };
    // The command's own key is tried first, then the empty command. For example, (engrave,
    // --width) finds the image's width text. A command with no --width entry of its own falls back
    // to the shared placement text. The lookup does not check whether the command takes the option
    // at all.
    for (const std::string& key : {command, std::string()})
        if (auto it = texts.find({key, option}); it != texts.end()) return it->second;
    // An option in neither place yields an empty string rather than an error, so the caller
    // decides what to show.
    return {};
}

}  // namespace vornik::cli

#include "cli/commands.h"

namespace vornik::cli {

const std::vector<Subcommand>& Subcommands() {
    static const std::vector<Subcommand> commands = {
        {"settings", "Print the effective configuration, one Section.Key=value line per key of vornik.ini.",
         "", RunSettings},
        {"stream",
         "Stream a G-code file to a GRBL controller, keeping its input buffer filled (or each line after the "
         "answer to the one before).",
         "FILE --port DEV [--baud 115200] [--repeat N] [--mode buffered|send-response] "
         "[--from-line N]",
         RunStream},
        {"grbl", "Send commands to a GRBL controller and print its replies (e.g. $$, $#, ?).",
         "--port DEV [--baud 115200] (--send TEXT... | --save-machine NAME | --settings | --backup FILE | "
         "--restore FILE) | --list-ports [--dev /dev]",
         RunGrbl},
        {"simulate",
         "Estimate the machining time, moves and limits of a G-code program (backplot through a post) or of "
         "a "
         "drawing's operations.",
         "FILE.nc|FILE.tvd [--op N] [--post NAME] [--machine NAME|FILE] [--json]", RunSimulate},
        {"info",
         "Describe a drawing, DXF or SVG file: layers, objects, extents, blocks, label and operations.",
         "FILE [--json] [--origin X,Y|NAME] [--width W] [--height H] [--rotate DEG]", RunInfo},
        {"convert",
         "Import a DXF or SVG file and save it as a drawing file, or save a drawing, DXF or SVG file as DXF "
         "(version 12) or SVG (millimetres).",
         "IN.dxf|IN.svg|IN.tvd OUT.tvd|OUT.dxf|OUT.svg [--svg-units file|mm] [--origin X,Y|NAME] [--width W] "
         "[--height H] "
         "[--rotate DEG]",
         RunConvert},
        {"cut",
         "Chain a drawing, DXF or SVG file, add a laser cut operation, calculate it and save the drawing.",
         "IN -o OUT.tvd [--side outside|inside|off] [--kerf D] [--method 0|1|2] [--cut-rule 0|1|2] "
         "[--lead-in none|line:LEN|arc:LEN] [--lead-out ...] [--mid] [--reverse] [--passes N] "
         "[--chain-major] "
         "[--tabs X,Y[;X,Y...]] [--tab-width W] [--tab-partial T] [--repeat XN,YN,DX,DY] [--laser-lib FILE] "
         "[--laser N|NAME] [--g41g42] [--layer-priority] [--comment TEXT] [--origin X,Y|NAME] [--width W] "
         "[--height H] [--rotate DEG] [--order as-drawn|inner-first|shortest] [--json]",
         RunCut},
        {"offset",
         "Draw the parallel of every chain of a drawing, DXF or SVG file at a distance (closed outlines "
         "grow, open ones go to the right of their travel), or of the chain nearest a point through that "
         "point, once or in several copies, and save the drawing.",
         "IN -o OUT.tvd (--distance D [--flip] | --through X,Y) [--copies N] [--layer N] [--origin X,Y|NAME] "
         "[--width W] [--height H] [--rotate DEG]",
         RunOffset},
        {"tp2geo", "Turn the toolpath of one operation into lines and arcs of the drawing, or a DXF file.",
         "IN.tvd --op N (--dxf OUT.dxf | -o OUT.tvd)", RunTp2Geo},
        {"layers",
         "Change one layer of a drawing, DXF or SVG file: name (31 characters at most), pen colour "
         "0x00BBGGRR, pen "
         "width, visibility, current layer; save the drawing and/or the changed layers to Layers.ini.",
         "IN --layer N [--name TEXT] [--color BGR] [--width W] [--hide | --show] [--current] [-o OUT.tvd] "
         "[--save-settings]",
         RunLayers},
        {"transform",
         "Translate, rotate, scale or mirror the objects of a drawing, DXF or SVG file (all, or one "
         "layer's), "
         "or add transformed copies, and save the drawing.",
         "IN -o OUT.tvd (--translate DX,DY | --rotate DEG[@X,Y] | --scale SX[,SY][@X,Y] | --mirror "
         "x|y|origin|X1,Y1,X2,Y2) [--copies N] [--layer N]",
         RunTransform},
        {"clean",
         "Tidy a drawing, DXF or SVG file: simplify polylines, explode polylines, rectangles and block "
         "references into their parts, delete small entities; print what was done and save the drawing.",
         "IN -o OUT.tvd [--delete-small T] [--simplify TOL] [--explode]", RunClean},
        {"engrave",
         "Place an image as a bitmap, add a raster laser engraving of it, calculate it and save the drawing.",
         "IMAGE -o OUT.tvd [--width W] [--height H] [--dpi N] [--origin X,Y|NAME] [--grey] [--dots] "
         "[--vertical] "
         "[--one-way] [--dither METHOD] [--brightness PCT] [--contrast PCT] [--gamma G] [--invert] "
         "[--min-power PCT] [--max-power PCT] [--overscan D] [--blank-rapid D] [--laser-mode m3|m4] "
         "[--laser-lib FILE] [--laser N|NAME]",
         RunEngrave},
        {"trace",
         "Trace the black areas of an image (after a threshold) as outlines, or thin strokes as centre "
         "lines, and save them as polylines, or lines and arcs, of a drawing.",
         "IMAGE -o OUT.tvd [--threshold N] [--turdsize N] [--arcs TOL] [--centerline] [--origin X,Y|NAME] "
         "[--width W] [--height H]",
         RunTrace},
        {"pocket",
         "Chain a drawing, DXF or SVG file, add a laser pocket operation, calculate it and save the drawing.",
         "IN -o OUT.tvd --type rings|hatch [--step-over PCT] [--angle DEG] [--spiral] [--keep-down] "
         "[--finish N,STEP] [--stock D] [--z-step D] [--laser-lib FILE] [--laser N|NAME] [--origin X,Y|NAME] "
         "[--width W] [--height H] [--rotate DEG] [--order as-drawn|inner-first|shortest] [--json]",
         RunPocket},
        {"posts",
         "List the post-processors of the data folder; * marks the current one. --tokens lists the words a "
         "post's template lines may hold; --machine chooses the machine profile that times a post's "
         "programs.",
         "[--tokens] [--json] | (--machine NAME | --no-machine) [--post NAME]", RunPosts},
        {"post",
         "Write the G-code program of a drawing's operations (all enabled ones, or one) through a post.",
         "IN.tvd -o OUT.nc [--post NAME|FILE.pst] [--op N]", RunPost},
        {"post-test",
         "Write the test program of a post: a short path with a line and an arc, or with --cycle the same "
         "points "
         "as the holes of drilling cycle 1.",
         "-o OUT [--post NAME|FILE.pst] [--cycle]", RunPostTest},
        {"text",
         "Write text as geometry: closed outlines of an installed font or single-line strokes of a stroke "
         "font.",
         "TEXT (--font FAMILY[:STYLE]|FILE | --stroke NAME) --height H -o OUT.tvd [--angle DEG] "
         "[--spacing S] [--line-spacing L] [--steps N] [--at X,Y] [--layer N] [--into IN.tvd]",
         RunText},
        {"label",
         "Set the label of a drawing (single-line stroke-font texts, each with its place, height and "
         "spacing) "
         "and apply it: its polylines replace the label's last ones. With --op the label belongs to a labels "
         "operation instead, whose chains it becomes and which is calculated.",
         "IN -o OUT.tvd --text TEXT [--at X,Y] [--height H] [--spacing S] [--text TEXT ...] [--stroke NAME] "
         "[--op new|N] [--laser-lib FILE] [--laser N|NAME]",
         RunLabel},
    };
    return commands;
}

}  // namespace vornik::cli

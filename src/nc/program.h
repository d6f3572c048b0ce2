#pragma once
// Assembly of a whole G-code program from the machining operations: family
// checks, the order of sections and moves for every operation kind, and the
// output file. The program is built in memory and saved only when complete.
#include "config/reporting.h"
#include "nc/gcode_writer.h"

#include <span>
#include <string>
#include <vector>

namespace vornik {

// Path kinds of a toolpath that the assembly tells apart.
enum : int {
    kPathGreyLine = 76,
    kPathGreyDots = 77,
    kPathOnOffLine = 78,
    kPathDots = 79,
    kPathCycle1 = 81,
    kPathCycle3 = 83,
};

// One path of an operation's toolpath, viewed in place (no copy of points).
struct TProgramPath {
    int CompCode = 0;  // 41 left, 42 right, 0 none
    int KindCode = 0;
    std::span<const TAVertice3d> Points;
};

// What the assembly needs of one operation.
struct TProgramOperation {
    int Kind = 9;  // operation kind code: 8 engraving, 9 laser cut, ...
    bool Disabled = false;
    TGCodeJob Job;
    std::vector<TProgramPath> Paths;
    double CompOffset = 0;    // half the kerf: the radius of the swept width, drawing units
    std::string Description;  // shown by the simulation when moving between operations
};

// The outcome: Saved when a file was written; otherwise the language keys of
// the message box to show (caption and text, both in section "String").
struct TProgramResult {
    bool Saved = false;
    MessageKind Kind = MessageKind::Information;
    std::string CaptionKey, TextKey;
    // The progress object asked to stop: no file was written (the progress
    // display has told the user).
    bool Cancelled = false;
};

enum class TOpFamily { None, Milling, Lathe, Laser };
TOpFamily OperationFamily(int kind);

// Writes every enabled operation in list order as one program and saves it
// to the writer's output file name.
TProgramResult WriteAllOperations(TScriveGCode& writer, const std::vector<TProgramOperation>& ops,
                                  IProgress& progress);
// Writes one operation alone (no family check).
TProgramResult WriteOneOperation(TScriveGCode& writer, const TProgramOperation& op, IProgress& progress);

// The sequences; exposed for the post editor's test and for tests. False
// when the progress object asked to stop (the program is incomplete).
bool WriteOperation(TScriveGCode& writer, const TProgramOperation& op, int index, IProgress& progress);

}  // namespace vornik

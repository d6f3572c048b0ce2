#include <algorithm>
#include <cmath>

#include "cli/commands.h"
#include "cli/drawing_input.h"
#include "cli/laser_options.h"
#include "config/app_config.h"
#include "config/number_format.h"
#include "config/paths.h"
#include "config/text_encoding.h"
#include "fonts/label_text.h"
#include "model/stroke_font.h"
#include "model/vector_text.h"
#include "toolpath/label_chains.h"
#include "toolpath/laser_cut.h"
#include "toolpath/new_operation.h"

namespace vornik::cli {

namespace {

std::string Shown(double v) {
    return TrimZeros(FormatFixed(v, 4));
}

double Number(const std::string& option, const std::string& text, double lo, double hi) {
    const auto v = ParseDouble(text);
    if (!v) throw UsageError("option " + option + ": \"" + text + "\" is not a number");
    if (*v < lo || *v > hi)
        throw UsageError("option " + option + ": must be from " + Shown(lo) + " to " + Shown(hi));
    return *v;
}

// The entries of the command line: the i-th --at, --height and --spacing
// belong to the i-th --text; entries without one keep a new entry's value.
std::vector<TDatiEtichetta> Entries(const Args& args) {
    const auto texts = args.Values("--text");
    if (texts.empty()) throw UsageError("missing --text TEXT");
    const auto at = args.Values("--at"), heights = args.Values("--height"),
               spacings = args.Values("--spacing");
    for (const auto* option : {"--at", "--height", "--spacing"})
        if (args.Values(option).size() > texts.size())
            throw UsageError(std::string("more ") + option + " than --text options");
    std::vector<TDatiEtichetta> entries(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        TDatiEtichetta& e = entries[i];
        if (texts[i].find_first_of("\r\n") != std::string::npos)
            throw UserError("--text: a label entry is one line; give one --text per line");
        e.Text = Utf8ToCp1252(texts[i]);
        if (Cp1252ToUtf8(e.Text) != texts[i])
            throw UserError("--text: \"" + texts[i] +
                            "\" holds characters a label cannot keep (Windows-1252 only)");
        if (i < at.size()) {
            const auto [x, y] = ParseXY("--at", at[i]);
            if (std::abs(x) > 1e6 || std::abs(y) > 1e6)
                throw UsageError("option --at: expected X,Y within 1000000, not \"" + at[i] + "\"");
            e.X = static_cast<float>(x);
            e.Y = static_cast<float>(y);
        }
        if (i < heights.size()) {
            e.Height = static_cast<float>(Number("--height", heights[i], 0, 1e5));
            if (e.Height <= 0) throw UsageError("option --height: must be above 0");
        }
        if (i < spacings.size()) e.Spacing = static_cast<float>(Number("--spacing", spacings[i], -1e5, 1e5));
    }
    return entries;
}

// The label's stroke font: --stroke by name among the program's stroke fonts
// (the label keeps its position in that list), else the label's own.
std::unique_ptr<TVectFont> LabelFont(const Args& args, TEtichetta& label, const CliEnv& env,
                                     std::string& name) {
    const auto files = StrokeFontFiles(env.programFolder);
    if (files.empty())
        throw UserError("no stroke fonts are installed in " + (env.programFolder / "SFonts").string());
    if (const auto wanted = args.Value("--stroke")) {
        std::string names;
        std::string lower = *wanted;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        int found = -1;
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::string stem = files[i].stem().string();
            names += (names.empty() ? "" : ", ") + stem;
            std::transform(stem.begin(), stem.end(), stem.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (stem == lower) found = static_cast<int>(i);
        }
        if (found < 0)
            throw UserError("--stroke: no stroke font \"" + *wanted + "\" (there are " + names + ")");
        label.FontIndex = found;
    }
    if (label.FontIndex < 0 || static_cast<std::size_t>(label.FontIndex) >= files.size())
        throw UserError("the label's font is number " + std::to_string(label.FontIndex + 1) + " of " +
                        std::to_string(files.size()) + " stroke fonts; choose one with --stroke NAME");
    const auto& file = files[static_cast<std::size_t>(label.FontIndex)];
    name = file.stem().string();
    try {
        return TVectFont::FromData(LoadStrokeFontFile(file));
    } catch (const StrokeFontError& e) {
        throw UserError(e.what());
    }
}

void WarnMissing(const std::vector<char32_t>& missing, CliEnv& env) {
    TTextGeometry g;
    g.Missing = missing;
    if (!missing.empty()) env.err << "vornik-cli label: warning: " << g.MissingMessage() << "\n";
}

}  // namespace

int RunLabel(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(
        argv, {},
        {"-o", "--text", "--at", "--height", "--spacing", "--stroke", "--op", "--laser-lib", "--laser"});
    args.ExpectPositional(1, 1);
    const auto output = args.Value("-o");
    if (!output) throw UsageError("missing -o OUT.tvd");
    if (DrawingKind(*output) != "drawing") throw UsageError(*output + ": label writes .tvd drawing files");
    const std::vector<TDatiEtichetta> entries = Entries(args);
    const auto opText = args.Value("--op");
    std::optional<long long> opNumber;
    if (opText && *opText != "new") {
        opNumber = ParseInteger(*opText);
        if (!opNumber || *opNumber < 1)
            throw UsageError("option --op: expected new or an operation number from 1");
    }
    if (!opText && (args.Has("--laser") || args.Has("--laser-lib")))
        throw UsageError("--laser and --laser-lib apply to --op new only");
    const std::filesystem::path input = args.Positional()[0];

    PrepareDataFolder(env.dataFolder, env.programFolder);
    TAppConfig config(env.dataFolder);
    config.Load();
    RegisterStartupFonts(env.programFolder);
    TOpManager operations;
    TPZ_01Cmp2D drawing;
    drawing.Operations = &operations;
    LoadDrawingFile(input, drawing, config);

    std::string fontName;
    if (!opText) {
        const bool existed = drawing.Label != nullptr;
        TEtichetta& label = DrawingLabel(drawing);
        // The container of the label as it was read is replaced, not kept
        // beside the new one; it is found by the geometry its entries gave
        // in its own font, before --stroke changes that.
        if (existed) {
            const auto files = StrokeFontFiles(env.programFolder);
            if (label.FontIndex >= 0 && static_cast<std::size_t>(label.FontIndex) < files.size()) {
                try {
                    const auto previous = TVectFont::FromData(
                        LoadStrokeFontFile(files[static_cast<std::size_t>(label.FontIndex)]));
                    RelinkLabelContainer(drawing, label, *previous);
                } catch (const StrokeFontError&) {
                    // A broken font found nothing: the new container is added beside.
                }
            }
        }
        const auto font = LabelFont(args, label, env, fontName);
        label.Entries = entries;
        WarnMissing(ApplyLabel(label, *font, &drawing), env);
        try {
            drawing.SaveToFile(*output);
        } catch (const std::exception& e) {
            throw UserError(*output + ": " + e.what());
        }
        const TContainer2D& c = *label.Container;
        env.out << "Label of " << entries.size() << (entries.size() == 1 ? " entry" : " entries")
                << " in stroke font " << fontName << ": ";
        if (c.Objects.Count() == 0)
            env.out << "no polylines";
        else
            env.out << c.Objects.Count() << " open polylines from " << Shown(c.Box.FirstEdge.X) << ","
                    << Shown(c.Box.FirstEdge.Y) << " to " << Shown(c.Box.SecondEdge.X) << ","
                    << Shown(c.Box.SecondEdge.Y);
        env.out << "; saved " << output->c_str() << "\n";
        return 0;
    }

    TOpManagerField* op = nullptr;
    if (opNumber) {
        if (*opNumber > static_cast<long long>(operations.Operations.size()))
            throw UserError("--op: the drawing has " + std::to_string(operations.Operations.size()) +
                            " operations");
        op = operations.Operations[static_cast<std::size_t>(*opNumber - 1)].get();
        if (op->Kind != kOpLabels || !op->Params->Labels)
            throw UserError("--op: operation " + std::to_string(*opNumber) + " is not a labels operation");
    } else {
        op = &operations.Add(NewLaserOperation(kOpLabels, *ChooseLaser(args, config)));
        opNumber = static_cast<long long>(operations.Operations.size());
    }
    TEtichetta& label = *op->Params->Labels;
    const auto font = LabelFont(args, label, env, fontName);
    label.Entries = entries;
    WarnMissing(ApplyLabel(label, *font, nullptr), env);
    SetLabelChains(*op);
    if (op->Chains.Chains.empty()) throw UserError("the label draws nothing to cut");
    NullProgress progress;
    const TLaserCutReport report = TLaserCut(*op, progress, config.SystemTol, config.ChainTol).Run();
    if (!report.Ok) throw UserError("the labels operation has no chains");
    op->Computed = 1;
    try {
        drawing.SaveToFile(*output);
    } catch (const std::exception& e) {
        throw UserError(*output + ": " + e.what());
    }
    env.out << "Labels operation " << *opNumber << " in stroke font " << fontName << ": "
            << op->Chains.Count() << " chains, " << op->Toolpath.size() << " paths, "
            << TotalNcVertices(op->Toolpath) << " vertices; saved " << output->c_str() << "\n";
    return 0;
}

}  // namespace vornik::cli

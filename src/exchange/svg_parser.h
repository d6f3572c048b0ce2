#pragma once
// A reader for the part of SVG a cutting job needs: path, rect, circle, line,
// polyline, polygon and g elements with presentation attributes, style and
// transforms, plus ellipse, use, visibility and display. Contents of defs,
// symbol, marker, clipPath, mask and pattern elements are not drawn where they
// stand, only where a use element refers to them. It fills a vertex storage of path commands and one
// attribute entry per shape; circles and elliptical arcs stay single commands so the import can make true
// circles and arcs of them.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vornik {

// Every failure of the parser; the message says what and, for XML errors,
// where.
class ESvgError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Path commands of the vertex storage.
enum TSvgCommand : int {
    kSvgStop = 0,
    kSvgMoveTo = 1,
    kSvgLineTo = 2,
    kSvgCurve3 = 3,   // two vertices: control, end
    kSvgCurve4 = 4,   // three vertices: control 1, control 2, end
    kSvgCircle = 8,   // two vertices: centre; then the radius in x
    kSvgArc = 9,      // four vertices: (rx, ry), (phi, phi), (large, sweep), end
    kSvgEndPoly = 79  // close the current sub-path
};

struct TSvgVertex {
    int Command = kSvgStop;
    double X = 0, Y = 0;
};

struct TSvgColour {
    std::uint8_t R = 0, G = 0, B = 0, A = 255;
    bool operator==(const TSvgColour&) const = default;
};

// x' = Sx x + Shx y + Tx, y' = Shy x + Sy y + Ty.
struct TSvgTransform {
    double Sx = 1, Shy = 0, Shx = 0, Sy = 1, Tx = 0, Ty = 0;
    // This transform with `first` applied before it.
    TSvgTransform Then(const TSvgTransform& first) const;
    void Apply(double& x, double& y) const;
};

struct TSvgAttributes {
    std::int32_t Index = 0;
    TSvgColour FillColor, StrokeColor;
    std::uint8_t FillFlag = 1, StrokeFlag = 0, EvenOdd = 0;
    std::int32_t LineJoin = 0, LineCap = 0;
    double MiterLimit = 4.0, StrokeWidth = 1.0;
    TSvgTransform Transform;
    bool Hidden = false;        // visibility: hidden or collapse (inherited, a child may show itself again)
    bool NotDisplayed = false;  // display: none (the element and everything in it)
};

// The root svg element's size and viewBox, as the file gives them.
struct TSvgViewport {
    std::string Width, Height;  // as written; empty when absent
    bool HasViewBox = false;    // a viewBox of four numbers, width and height above 0
    double ViewX = 0, ViewY = 0, ViewWidth = 0, ViewHeight = 0;
    std::string PreserveAspectRatio;  // as written; empty means "xMidYMid meet"
};

// The mapping of a viewBox onto a viewport of `width` by `height` by the
// preserveAspectRatio text (empty means "xMidYMid meet").
TSvgTransform SvgViewBoxTransform(double width, double height, double viewX, double viewY, double viewWidth,
                                  double viewHeight, std::string_view preserveAspectRatio);

// The most element copies use elements may make in one file; more are left
// out with a warning, so a file of uses of uses cannot grow without end.
inline constexpr std::size_t kSvgMaxUseCopies = 200000;

class TSvgParser {
public:
    // Reads the whole file (unpacking a gzip-compressed one), then parses
    // it. Throws ESvgError.
    void Parse(const std::filesystem::path& fileName);
    // The same on text already in memory.
    void ParseText(std::string_view text);

    std::size_t AttributeCount() const { return attributes_.size(); }
    const TSvgAttributes& Attribute(std::size_t i) const { return attributes_.at(i); }
    std::size_t VertexCount() const { return vertices_.size(); }
    const TSvgVertex& Vertex(std::size_t i) const { return vertices_.at(i); }
    const std::string& Title() const { return title_; }
    const TSvgViewport& Viewport() const { return viewport_; }
    // What was skipped of a file that is otherwise read: a circle of radius
    // 0, the rest of a path's data from a bad segment on. Each is the message
    // the error would have, in file order.
    const std::vector<std::string>& Warnings() const { return warnings_; }

    // Exposed for tests: colour, number and transform texts.
    static TSvgColour ParseColour(std::string_view text);
    static TSvgTransform ParseTransform(std::string_view text);

    // Element callbacks of the XML tokenizer: the document is kept as a tree
    // first, as a use element may refer to an element further on.
    void StartElement(const char* name, const char** attributes);
    void EndElement(const char* name);
    void CharacterData(const char* data, int length);

private:
    struct Node {
        std::string Name;
        std::vector<std::string> Attributes;  // name, value, name, value...
        std::string Text;                     // of a title only
        std::vector<std::size_t> Children;
    };
    enum class FrameKind : std::uint8_t { Element, Use, Symbol };
    struct Frame {
        std::size_t Node;
        FrameKind Kind;
        std::size_t Next = 0;                               // the next child to visit
        std::size_t Target = static_cast<std::size_t>(-1);  // of a use: the element it draws, or none
        bool HasTarget = false;
    };
    // Walks the tree, drawing the elements in document order and each use's
    // copy in its place; without recursion, so deep nesting is no danger.
    void Draw();
    void Enter(std::vector<Frame>& frames, std::size_t node, FrameKind kind);
    void Leave(const Frame& frame);
    // A use element: its own presentation and transform, and the element it
    // refers to when that can be drawn (a missing reference or a cycle is a
    // warning).
    void OpenUse(Frame& frame);
    // A group of the presentation attributes given; display: none skips what it holds.
    void OpenGroup(const char** attributes);
    void CloseGroup();
    std::vector<const char*> AttributeList(const Node& node) const;
    void Open(const char* name, const char** attributes);
    void Close(const char* name);
    void Text(const char* data, std::size_t length);

    TSvgAttributes& Current();
    void BeginShape();
    void EndShape();
    void StartPath();
    void Add(int command, double x, double y) { vertices_.push_back({command, x, y}); }
    void ApplyPresentation(std::string_view name, std::string_view value);
    void ApplyStyle(std::string_view style);
    void ParsePathData(std::string_view d);
    // Throws at a bad segment; `kept` is the vertex count after the last complete one.
    void ParsePathSegments(std::string_view d, std::size_t& kept);
    void ReadViewport(const char** attributes);
    void ParseRect(const char** attributes);
    // A radius of 0 adds nothing but a warning.
    void ParseCircle(const char** attributes);
    void ParseLine(const char** attributes);
    // An rx or ry of 0 adds nothing but a warning.
    void ParseEllipse(const char** attributes);
    void ParsePoly(const char** attributes, bool close);

    std::vector<TSvgVertex> vertices_;
    std::vector<TSvgAttributes> attributes_;
    std::vector<TSvgAttributes> stack_;
    bool pathOpen_ = false;
    bool inTitle_ = false;
    int depth_ = 0;     // elements open around the one starting
    int skipping_ = 0;  // elements open inside one that draws nothing of its own
    TSvgViewport viewport_;
    std::string title_;
    std::vector<std::string> warnings_;

    std::vector<Node> nodes_;
    std::vector<std::size_t> building_;  // the open elements while the XML is read
    std::unordered_map<std::string, std::size_t> ids_;
    std::vector<int> onPath_;  // per node: how often it is open in the walk
    std::size_t copies_ = 0;   // elements drawn through use elements
    int inUse_ = 0;
    bool warnedCopies_ = false;
    std::pair<double, double> useSize_{0, 0};  // width and height of the use opening a symbol
};

}  // namespace vornik

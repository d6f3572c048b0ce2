#pragma once
// Recorders for the drawing component's interfaces, shared by the drawing,
// file and undo tests.
#include <string>
#include <vector>

#include "config/reporting.h"
#include "model/drawing.h"

namespace vornik::test {

struct RecordingSink final : IMessageSink {
    std::vector<std::string> texts;
    void Message(MessageKind, const std::string&, const std::string& text) override { texts.push_back(text); }
};

// Keeps one entry per node: the object's ID and the layer it hangs under.
struct RecordingTree final : IGeometryTree {
    struct Node {
        std::int32_t id;
        int layer;
    };
    std::vector<Node> nodes;
    std::vector<int> layerNodes;
    int updates = 0;
    void NodeAdded(TGraphicObject& o, TPZ_21Layer& layer) override {
        if (!layer.TreeNode) {
            layerNodes.push_back(layer.Index());
            layer.TreeNode = &layerNodes;
        }
        nodes.push_back({o.ID, layer.Index()});
        o.TreeNode = &nodes;
    }
    void NodeMoved(TGraphicObject& o, TPZ_21Layer&, TPZ_21Layer& to) override {
        for (Node& n : nodes)
            if (n.id == o.ID) n.layer = to.Index();
    }
    void NodeRemoved(TGraphicObject& o) override {
        std::erase_if(nodes, [&](const Node& n) { return n.id == o.ID; });
        o.TreeNode = nullptr;
    }
    void BeginUpdate() override { ++updates; }
    int LayerOf(std::int32_t id) const {
        for (const Node& n : nodes)
            if (n.id == id) return n.layer;
        return -1;
    }
};

}  // namespace vornik::test

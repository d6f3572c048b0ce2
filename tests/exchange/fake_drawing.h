#pragma once
// A drawing for the importer tests: keeps what the importer hands over.
#include <memory>
#include <string>
#include <vector>

#include "exchange/dxf_import.h"

namespace vornik::test {

class FakeImportDrawing : public IDXFImportDrawing {
public:
    struct Layer {
        std::string Name;
        std::uint32_t Color = 0;
        bool Set = false;
    };
    void SetDXFLayer(int layer, const std::string& name, std::uint32_t color) override {
        layers.at(static_cast<std::size_t>(layer)) = {name, color, true};
    }
    void SetCurrentLayer(int layer) override { current = layer; }
    void AddObject(std::unique_ptr<TObject2D> object) override {
        object->ID = nextId++;
        objects.push_back(std::move(object));
    }
    int SourceBlockCount() const override { return static_cast<int>(blocks.size()); }
    void AddSourceBlock(std::unique_ptr<TSourceBlock2D> block) override {
        block->ID = nextId++;
        blocks.push_back(std::move(block));
    }
    void BeginUpdate() override { ++updates; }
    void EndUpdate() override { --updates; }

    template <class T>
    T* At(std::size_t i) const {
        return i < objects.size() ? dynamic_cast<T*>(objects[i].get()) : nullptr;
    }

    std::vector<Layer> layers = std::vector<Layer>(256);
    std::vector<std::unique_ptr<TObject2D>> objects;
    std::vector<std::unique_ptr<TSourceBlock2D>> blocks;
    int current = -1;
    int updates = 0;
    std::int32_t nextId = 1;

    // References go before the blocks they use, nested ones included.
    ~FakeImportDrawing() override {
        objects.clear();
        for (auto& b : blocks) b->Objects.Clear();
    }
};

}  // namespace vornik::test

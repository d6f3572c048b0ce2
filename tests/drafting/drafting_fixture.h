/*
 * The fixture also routes the program's reported exceptions into errors and every message into a
 * sink that keeps its text, so tests can count both. Member order matters: undo is built from
 * drawing, and prog, declared last, is destroyed before the objects it points to.
 */
#pragma once
// A program bound to the fake view port, a drawing with its undo recorder and
// the English texts; helpers that click and move at drawing coordinates.
#include <gtest/gtest.h>

#include "config/language.h"
#include "config/reporting.h"
#include "drafting/tasks.h"
#include "fake_view_port.h"
#include "model/drawing.h"
#include "model/undo.h"

namespace vornik::test {

// Each message is stored as caption|text; its kind is not kept.
struct RecordingSink : IMessageSink {
    std::vector<std::string> Texts;
    void Message(MessageKind, const std::string& caption, const std::string& text) override {
        Texts.push_back(caption + "|" + text);
    }
};

class DraftingTest : public ::testing::Test {
protected:
    // undo can take drawing here only because drawing is declared, and so constructed, first.
    DraftingTest() : undo(drawing) {
        language.Open(VORNIK_SOURCE_DIR "/resources", "languages/english");
        prog.Language = &language;
        prog.Drawing = &drawing;
        prog.UndoRedo = &undo;
        prog.Messages = &sink;
        prog.SetViewPort(&view);
        prog.OnException = [this](const std::string& m) { errors.push_back(m); };
    }

    void Move(double x, double y) {
        const TScreenPoint p = view.Px(x, y);
        prog.ViewMouseMove(p.X, p.Y, 0);
    }
    void Down(double x, double y, std::uint8_t button = kButtonLeft) {
        const TScreenPoint p = view.Px(x, y);
        prog.ViewMouseDown(button, p.X, p.Y, 0);
    }
    void Up(double x, double y, std::uint8_t button = kButtonLeft) {
        const TScreenPoint p = view.Px(x, y);
        prog.ViewMouseUp(button, p.X, p.Y, 0);
    }
    // A move comes before the button, so the task sees the cursor at the point before the down and
    // up arrive.
    void Click(double x, double y) {
        Move(x, y);
        Down(x, y);
        Up(x, y);
    }
    // Sends the double click and then a release, with no move and no separate down.
    void DoubleClick(double x, double y) {
        const TScreenPoint p = view.Px(x, y);
        prog.ViewDoubleClick(kButtonLeft, p.X, p.Y, 0);
        Up(x, y);
    }
    std::string Text(const char* key) const { return language.StringText(key); }
    // Needs a current state, as it dereferences it.
    std::string Prompt() const { return prog.CurrentState()->Description(); }
    // The drawing's objects in order.
    std::vector<TGraphicObject*> Objects() const {
        std::vector<TGraphicObject*> out;
        drawing.Objects.ForEach([&](TGraphicObject& o) { out.push_back(&o); });
        return out;
    }
    template <typename T>
    T* Add(std::unique_ptr<T> o) {
        return drawing.AddObject(-1, std::move(o));
    }

    // The line starts with both points at the origin as the primitive to be sized by the clicks.
    void StartLine() {
        prog.LaunchOperation(TPZ_40DrawSizedPrimitive::StaticClass(),
                             std::make_unique<TPZ_40DrawSizedPrimitiveParam>(
                                 std::make_unique<TLine2D>(-1, Point2D(0, 0), Point2D(0, 0))));
    }
    void StartPolyline() {
        prog.LaunchOperation(
            TPZ_40DrawUnSizedPrimitive::StaticClass(),
            std::make_unique<TPZ_40DrawUnSizedPrimitiveParam>(std::make_unique<TPolyline2D>(-1)));
    }

    TPZ_01Cmp2D drawing;
    TUndoRedo undo;
    TLanguage language;
    RecordingSink sink;
    FakeViewPort view;
    // Declared last so it is destroyed first, while the drawing, undo, language, sink and view it
    // points to still exist.
    TPZ_00Prog prog;
    std::vector<std::string> errors;
};

inline void ExpectPoint(const TPoint2D& p, double x, double y) {
    EXPECT_NEAR(p.X, x, 1e-9);
    EXPECT_NEAR(p.Y, y, 1e-9);
}

}  // namespace vornik::test

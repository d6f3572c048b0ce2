#pragma once
// The small interfaces through which core modules talk to the user: the GUI
// implements them with Qt, the command-line program prints, tests record.
#include <string>

namespace vornik {

enum class MessageKind { Information, Warning, Error };

// Message boxes and warnings. The caption and text are already translated.
class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    virtual void Message(MessageKind kind, const std::string& caption, const std::string& text) = 0;
};

// Progress of a long computation and the user's request to stop it.
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Begin() = 0;
    // Reports done of total; returns true when the caller must stop.
    virtual bool Step(double total, double done) = 0;
    // Progress without a known total; returns true when the caller must stop.
    virtual bool StepNoTotal() = 0;
    virtual void Finish() = 0;
};

// A progress object that shows nothing and never stops.
class NullProgress final : public IProgress {
public:
    void Begin() override {}
    bool Step(double, double) override { return false; }
    bool StepNoTotal() override { return false; }
    void Finish() override {}
};

}  // namespace vornik

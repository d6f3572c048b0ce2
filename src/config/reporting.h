#pragma once
// The small interfaces through which core modules talk to the user: the GUI
// implements them with Qt, the command-line program prints, tests record.
#include <atomic>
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

// The user's request to stop a long computation. The command that starts
// the computation owns it and resets it when it starts; Escape or a Cancel
// button sets it from the GUI thread while the computation may read it on a
// worker thread.
class TCancelToken {
public:
    void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    void Reset() { cancelled_.store(false, std::memory_order_relaxed); }
    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> cancelled_{false};
};

// The progress of a computation on a worker thread: it stores the position
// (0..100) for the thread that shows it and answers "stop" once the token is
// cancelled. Every call checks the token, so a stop is seen at the next step.
class TSharedProgress final : public IProgress {
public:
    explicit TSharedProgress(const TCancelToken& token) : token_(token) {}
    void Begin() override { position_.store(0, std::memory_order_relaxed); }
    bool Step(double total, double done) override {
        const double f = total > 0 ? done / total : 0;
        position_.store(static_cast<int>(f < 0 ? 0 : f > 1 ? 100 : f * 100 + 0.5), std::memory_order_relaxed);
        return Answer();
    }
    bool StepNoTotal() override {
        // 0, 20, ..., 100, then back to 20, as the status bar shows it.
        const int p = position_.load(std::memory_order_relaxed);
        position_.store(p + 20 > 100 ? p - 80 : p + 20, std::memory_order_relaxed);
        return Answer();
    }
    void Finish() override {}
    int Position() const { return position_.load(std::memory_order_relaxed); }
    // Whether a step answered "stop".
    bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

private:
    bool Answer() {
        if (!token_.Cancelled()) return false;
        stopped_.store(true, std::memory_order_relaxed);
        return true;
    }
    const TCancelToken& token_;
    std::atomic<int> position_{0};
    std::atomic<bool> stopped_{false};
};

}  // namespace vornik

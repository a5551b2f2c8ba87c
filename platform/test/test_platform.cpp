// The platform's own bookkeeping: which worker makes each call, the counts, the error box, the layer.

#include "test_platform.h"

#include <atomic>

namespace {

struct WorkerIdentity {
    std::uint64_t serial = 0; // unique for the life of the process, unlike thread ids
    TestPlatform::Kind kind = TestPlatform::Kind::Unknown;
};

thread_local WorkerIdentity t_identity;
std::atomic<std::uint64_t> g_nextSerial{0};

} // namespace

TestPlatform::TestPlatform(std::int32_t width, std::int32_t height, ColorRef fill)
    : screen_(width, height, fill), reportedWidth_(width), reportedHeight_(height)
{
}

TestPlatform::~TestPlatform() = default;

void TestPlatform::WorkerStarts(Worker worker)
{
    std::lock_guard lock(mutex_);
    t_identity = {++g_nextSerial, worker == Worker::Render ? Kind::Render : Kind::Input};
    ++(worker == Worker::Render ? counts_.renderThreads : counts_.inputThreads);
    Track();
}

TestPlatform::Kind TestPlatform::Track()
{
    std::uint64_t* owner = t_identity.kind == Kind::Render  ? &renderOwner_
                           : t_identity.kind == Kind::Input ? &inputOwner_
                                                            : nullptr;
    if (owner != nullptr) {
        if (t_identity.serial < *owner) {
            ++counts_.interleavings;
        } else {
            *owner = t_identity.serial;
        }
    }
    return t_identity.kind;
}

void TestPlatform::ShowErrorBox(std::string_view caption, std::string_view text)
{
    std::unique_lock lock(mutex_);
    Track();
    ++counts_.errorBoxes;
    boxCaption_ = caption;
    boxText_ = text;
    boxOpen_ = true;
    boxCloseRequested_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return boxCloseRequested_; });
    boxOpen_ = false;
}

bool TestPlatform::AwaitErrorBox()
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWaitBound, [this] { return boxOpen_; });
}

void TestPlatform::CloseErrorBox()
{
    std::lock_guard lock(mutex_);
    boxCloseRequested_ = true;
    changed_.notify_all();
}

TestPlatform::Counts TestPlatform::GetCounts()
{
    std::lock_guard lock(mutex_);
    return CountsLocked();
}

TestPlatform::Counts TestPlatform::CountsLocked() const
{
    Counts counts = counts_;
    counts.pixelReads = pixelReads_;
    counts.pixelWrites = pixelWrites_;
    counts.copiesIn = copiesIn_;
    counts.copiesOut = copiesOut_;
    counts.missteps = missteps_;
    counts.pixelsCopiedIn = pixelsCopiedIn_;
    return counts;
}

std::string TestPlatform::ErrorBoxCaption()
{
    std::lock_guard lock(mutex_);
    return boxCaption_;
}

std::string TestPlatform::ErrorBoxText()
{
    std::lock_guard lock(mutex_);
    return boxText_;
}

bool TestPlatform::AwaitCounts(const std::function<bool(const Counts&)>& done)
{
    // Counts change under mutex_ without a notification for each; poll them with short waits.
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    std::unique_lock lock(mutex_);
    while (!done(CountsLocked())) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
}

void TestPlatform::UseLayer()
{
    layer_ = std::make_unique<RecordingLayer>();
    sinks_.SetLayerTileCost(kTestLayerTileCost);
}

LayerWindows* TestPlatform::Layer() { return layer_.get(); }

TestPlatform::LayerRecord TestPlatform::GetLayerRecord() { return layer_ ? layer_->Get() : LayerRecord{}; }

#include "Mirvak/platform/PulseConnection.h"

#include "Mirvak/platform/CaptureStartError.h"
#include "Mirvak/platform/X11Display.h"
#include "MirvakCore/platform/DomainError.h"
#include "MirvakCore/platform/UptimeClock.h"

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace mirvak {

namespace {

DomainError connectionError(int code, const std::string& what) {
    return DomainError(PulseConnection::errorDomain, code,
                         fmt::format("{}: {}", what, pa_strerror(code)));
}

// Set by the event thread's first pass: whether that thread runs at all.
struct LoopRunning {
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
};

// The wait for the event thread's first pass, which comes at once when the
// thread exists: the bound only keeps a thread that was never made from
// hanging the caller, never a claim about speed.
constexpr std::chrono::seconds loopStartBound{10};

} // namespace

PulseConnection::StartFailure::StartFailure(const std::string& what)
    : DomainError(PulseConnection::errorDomain, PA_ERR_INTERNAL, CaptureStartError(what).description()) {}

PulseConnection::PulseConnection(const std::string& clientName, const std::string& threadName) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) {
        throw StartFailure("the sound server's event loop could not be made");
    }
    pa_threaded_mainloop_set_name(loop_, threadName.c_str());
    {
        // The client reads the server's address and cookie from the X
        // display's root window when it is made.
        const auto opening = X11Display::opening();
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName.c_str());
    }
    if (context_ == nullptr) {
        pa_threaded_mainloop_free(loop_);
        throw StartFailure("the sound server's client could not be made");
    }
    pa_context_set_state_callback(context_, &PulseConnection::contextStateChanged, this);
    // Never start a server of our own: capture only makes sense against
    // the one the desktop plays through.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        int code = pa_context_errno(context_);
        pa_context_unref(context_);
        pa_threaded_mainloop_free(loop_);
        throw connectionError(code, "Cannot connect to the sound server");
    }
    // libpulse does not tell a thread the system refused to make (it
    // answers the start as done), and the waits below would then never
    // end: the thread's first pass, asked for before it starts, tells.
    auto running = std::make_shared<LoopRunning>();
    pa_mainloop_api_once(
        pa_threaded_mainloop_get_api(loop_),
        [](pa_mainloop_api*, void* opaque) {
            std::unique_ptr<std::shared_ptr<LoopRunning>> held(static_cast<std::shared_ptr<LoopRunning>*>(opaque));
            {
                const std::lock_guard lock((*held)->mutex);
                (*held)->running = true;
            }
            (*held)->changed.notify_all();
        },
        new std::shared_ptr<LoopRunning>(running));
    errno = 0;
    const bool started = pa_threaded_mainloop_start(loop_) >= 0;
    const int startErrno = errno;
    bool runs = false;
    if (started) {
        std::unique_lock lock(running->mutex);
        runs = running->changed.wait_for(lock, loopStartBound, [&] { return running->running; });
    }
    if (!started) {
        pa_context_unref(context_);
        pa_threaded_mainloop_free(loop_);
        throw StartFailure("the sound server's event thread could not be started");
    }
    if (!runs) {
        // The loop holds a thread handle that names no thread: freeing it
        // would join that handle. Left as it is, a few bytes at a time when
        // the process has run out of threads or memory anyway.
        throw StartFailure(fmt::format("the sound server's event thread could not be started ({})",
                                       std::strerror(startErrno != 0 ? startErrno : EAGAIN)));
    }
    pa_threaded_mainloop_lock(loop_);
    for (;;) {
        pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) {
            established_ = true;
            break;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            int code = pa_context_errno(context_);
            pa_threaded_mainloop_unlock(loop_);
            pa_threaded_mainloop_stop(loop_);
            pa_context_unref(context_);
            pa_threaded_mainloop_free(loop_);
            throw connectionError(code, "Cannot connect to the sound server");
        }
        pa_threaded_mainloop_wait(loop_);
    }
    pa_threaded_mainloop_unlock(loop_);
}

PulseConnection::~PulseConnection() {
    pa_threaded_mainloop_lock(loop_);
    lostHandler_ = nullptr;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_context_unref(context_);
    pa_threaded_mainloop_free(loop_);
}

PulseConnection::Lock::Lock(const PulseConnection& connection)
    : loop_(connection.loop_), locked_(!connection.inEventThread()) {
    if (locked_) {
        pa_threaded_mainloop_lock(loop_);
    }
}

PulseConnection::Lock::~Lock() {
    if (locked_) {
        pa_threaded_mainloop_unlock(loop_);
    }
}

bool PulseConnection::inEventThread() const {
    return pa_threaded_mainloop_in_thread(loop_) != 0;
}

bool PulseConnection::await(pa_operation* operation) const {
    if (operation == nullptr) {
        int code = pa_context_errno(context_);
        throw connectionError(code, "The sound server refused a request");
    }
    pa_operation_set_state_callback(
        operation, [](pa_operation*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
        loop_);
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        pa_threaded_mainloop_wait(loop_);
    }
    bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    return done;
}

void PulseConnection::signal() const {
    pa_threaded_mainloop_signal(loop_, 0);
}

void PulseConnection::wait() const {
    pa_threaded_mainloop_wait(loop_);
}

bool PulseConnection::isReady() const {
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

int PulseConnection::errorCode() const {
    return pa_context_errno(context_);
}

std::string PulseConnection::errorText() const {
    return pa_strerror(pa_context_errno(context_));
}

void PulseConnection::setLostHandler(std::function<void()> handler) {
    Lock lock(*this);
    lostHandler_ = std::move(handler);
}

void PulseConnection::contextStateChanged(pa_context* context, void* opaque) {
    auto* self = static_cast<PulseConnection*>(opaque);
    pa_context_state_t state = pa_context_get_state(context);
    if (self->established_ && !PA_CONTEXT_IS_GOOD(state) && !self->lostReported_) {
        self->lostReported_ = true;
        if (self->lostHandler_) {
            self->lostHandler_();
        }
    }
    pa_threaded_mainloop_signal(self->loop_, 0);
}

double pulseBlockCaptureStart(pa_stream* stream, std::int64_t frames, double sampleRate) {
    const double now = hostUptime();
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) == 0) {
        const double seconds = static_cast<double>(latency) / PA_USEC_PER_SEC;
        return negative != 0 ? now + seconds : now - seconds;
    }
    return now - static_cast<double>(frames) / sampleRate;
}

} // namespace mirvak

#pragma once

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

namespace tarnel::layer::pulse {

// A single-threaded PulseAudio main loop that frees itself.
class Mainloop {
public:
    Mainloop() : loop_(pa_mainloop_new()) {}
    Mainloop(const Mainloop&) = delete;
    Mainloop& operator=(const Mainloop&) = delete;
    ~Mainloop() {
        if (loop_ != nullptr)
            pa_mainloop_free(loop_);
    }
    pa_mainloop* get() const { return loop_; }

private:
    pa_mainloop* loop_;
};

// A PulseAudio main loop running on a thread of its own; stopped and freed when it goes.
class ThreadedMainloop {
public:
    ThreadedMainloop() : loop_(pa_threaded_mainloop_new()) {}
    ThreadedMainloop(const ThreadedMainloop&) = delete;
    ThreadedMainloop& operator=(const ThreadedMainloop&) = delete;
    ~ThreadedMainloop() {
        if (loop_ == nullptr)
            return;
        if (running_)
            pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    bool start() { return loop_ != nullptr && (running_ = pa_threaded_mainloop_start(loop_) == 0); }
    pa_threaded_mainloop* get() const { return loop_; }

private:
    pa_threaded_mainloop* loop_;
    bool running_ = false;
};

// Holds the lock of a threaded main loop for a scope.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;
    ~MainloopLock() { pa_threaded_mainloop_unlock(loop_); }

private:
    pa_threaded_mainloop* loop_;
};

// A connection to a PulseAudio server that disconnects and frees itself (before its main loop).
class Context {
public:
    Context(pa_mainloop* loop, const char* name) : ctx_(pa_context_new(pa_mainloop_get_api(loop), name)) {}
    Context(pa_threaded_mainloop* loop, const char* name)
        : ctx_(pa_context_new(pa_threaded_mainloop_get_api(loop), name)) {}
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context() {
        if (ctx_ != nullptr) {
            pa_context_disconnect(ctx_);
            pa_context_unref(ctx_);
        }
    }
    pa_context* get() const { return ctx_; }

private:
    pa_context* ctx_;
};

// A playback stream that disconnects and frees itself (before its context).
class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { reset(); }
    void reset() {
        if (stream_ == nullptr)
            return;
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    bool create(pa_context* ctx, const char* name, const pa_sample_spec& spec) {
        stream_ = pa_stream_new(ctx, name, &spec, nullptr);
        return stream_ != nullptr;
    }
    pa_stream* get() const { return stream_; }

private:
    pa_stream* stream_ = nullptr;
};

// A pending server request that is released when it goes out of scope.
class Operation {
public:
    explicit Operation(pa_operation* op) : op_(op) {}
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    ~Operation() {
        if (op_ != nullptr)
            pa_operation_unref(op_);
    }
    bool running() const { return op_ != nullptr && pa_operation_get_state(op_) == PA_OPERATION_RUNNING; }
    bool valid() const { return op_ != nullptr; }
    void cancel() const {
        if (op_ != nullptr)
            pa_operation_cancel(op_);
    }

private:
    pa_operation* op_;
};

} // namespace tarnel::layer::pulse

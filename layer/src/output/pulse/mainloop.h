#pragma once

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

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

// A connection to a PulseAudio server that disconnects and frees itself (before its main loop).
class Context {
public:
    Context(pa_mainloop* loop, const char* name) : ctx_(pa_context_new(pa_mainloop_get_api(loop), name)) {}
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

private:
    pa_operation* op_;
};

} // namespace tarnel::layer::pulse

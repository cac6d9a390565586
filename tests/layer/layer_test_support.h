#pragma once

#include "support/audio_test_support.h"
#include "tarnel_layer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnel::layer::test {

// The frames of `ms` milliseconds of the mix.
constexpr std::size_t kRate = ::tarnel::test::kSinkRate;
constexpr std::size_t Frames(int ms) {
    return static_cast<std::size_t>(ms) * kRate / 1000;
}

using namespace ::tarnel::test;

// Everything the engine posted to the host, with arrival times.
struct HostLog {
    struct Post {
        uint32_t message;
        int32_t wParam;
        int32_t lParam;
        std::chrono::steady_clock::time_point at;
    };
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Post> posts;
    voSSLayerHost host{sizeof(voSSLayerHost), this, &HostLog::Receive};

    // Waits for the end post of `handle`.
    std::optional<Post> waitEnd(int32_t handle, std::chrono::milliseconds timeout);

private:
    static void Receive(void* context, uint32_t message, int32_t wParam, int32_t lParam);
};

// One engine session: pre-initialised, diagnostic lines collected, the end callback on `log`, and released
// (every engine thread joined) at the end.
class LayerSession {
public:
    LayerSession();
    ~LayerSession();
    LayerSession(const LayerSession&) = delete;
    LayerSession& operator=(const LayerSession&) = delete;
    HostLog log;
    // Index of the first device of `kind` (VOSSLAYER_DEVICE_*), -1 when none.
    int deviceOfKind(int kind) const;
    static std::vector<std::string>& Lines();
};

// A test fixture `Base` whose engine plays into the null sink of a PulseAudio server of the suite's own;
// its tests skip where no server can start.
template <typename Base> class WithPulse : public Base {
protected:
    static void SetUpTestSuite() {
        Server() = std::make_unique<PulseServer>();
        if (!Server()->start(Error()))
            Server().reset();
    }
    static void TearDownTestSuite() { Server().reset(); }
    void SetUp() override {
        if (Server() == nullptr)
            GTEST_SKIP() << "no PulseAudio server for the test: " << Error();
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        voSSLayer_Close(0);
        ASSERT_NE(voSSLayer_Init(voSSLayer_GetDeviceFromSSLIDW(u"pulse:testsink"), nullptr, 0, 0), 0);
    }

private:
    static std::unique_ptr<PulseServer>& Server() {
        static std::unique_ptr<PulseServer> server;
        return server;
    }
    static std::string& Error() {
        static std::string error;
        return error;
    }
};

} // namespace tarnel::layer::test

// A layer whose own dependency is not installed: the loader refuses it before any of its code runs.
#define TARNEL_LAYER_BUILD
#include "tarnel_layer.h"

extern "C" int tarnel_test_absent_value();

extern "C" TARNEL_LAYER_API int32_t voSSLayer_Version(uint32_t) {
    return tarnel_test_absent_value();
}

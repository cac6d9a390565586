// A layer that refuses every interface version.
#define TARNEL_LAYER_BUILD
#include "tarnel_layer.h"

extern "C" TARNEL_LAYER_API int32_t voSSLayer_Version(uint32_t) {
    return 0;
}

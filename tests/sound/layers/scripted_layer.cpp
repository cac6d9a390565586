// A small layer for the binding's tests: it accepts the interface version, answers a few queries and texts,
// and lacks every other export (among them voSSLayer_SetSpectrum). Built twice, as layer A and layer B.
#define TARNEL_LAYER_BUILD
#include "tarnel_layer.h"

#include <string>

namespace {

voSSLayerDebugCallback debugCallback = nullptr;
std::u16string lastText;

#ifdef TEST_LAYER_B
const char16_t* const kName = u"Layer B";
#else
const char16_t* const kName = u"Layer A";
#endif

} // namespace

extern "C" {

TARNEL_LAYER_API int32_t voSSLayer_Version(uint32_t interfaceVersion) {
    return interfaceVersion == VOSSLAYER_INTERFACE_VERSION ? 1 : 0;
}
TARNEL_LAYER_API int32_t voSSLayer_PreInit(const voSSLayerHost*) {
    return 1;
}
TARNEL_LAYER_API int32_t voSSLayer_CanUseItem(int32_t code) {
    return code == 7 ? 1 : 0;
}
TARNEL_LAYER_API const char16_t* voSSLayer_GetInfoStringW(int32_t code) {
    lastText = code == 0 ? kName : u"";
    return lastText.c_str();
}
TARNEL_LAYER_API void voSSLayer_SetDebuggerW(voSSLayerDebugCallback callback, int32_t) {
    debugCallback = callback;
}
// Says goodbye through the debug callback, so a test sees it ran while the library was still there.
TARNEL_LAYER_API void voSSLayer_DllRelease(void) {
    if (debugCallback != nullptr)
        debugCallback(u"released", 0);
    debugCallback = nullptr;
}
}

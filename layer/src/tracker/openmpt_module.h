#pragma once

#include <libopenmpt/libopenmpt.h>
#include <memory>

namespace tarnel::layer::tracker {

struct ModuleDestroy {
    void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};

// A loaded module that destroys itself.
using OpenmptModule = std::unique_ptr<openmpt_module, ModuleDestroy>;

} // namespace tarnel::layer::tracker

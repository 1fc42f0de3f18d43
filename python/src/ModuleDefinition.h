#pragma once

#include <pybind11/pybind11.h>

namespace Tesmora {
namespace Python {

// Everything of the module `tesmora`: enums, records, listener base classes,
// the adapters and the exit hook.
void DefineModule(pybind11::module_& module);

} // namespace Python
} // namespace Tesmora

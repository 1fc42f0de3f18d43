#pragma once

#include <pybind11/pybind11.h>

namespace Tesmora {
namespace Python {

// tesmora.Trade and tesmora.Market over the library's two factories.
void DefineAdapters(pybind11::module_& module);

} // namespace Python
} // namespace Tesmora

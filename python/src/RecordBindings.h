#pragma once

// Every file that passes records to or from Python includes this first, so
// that all of them agree on how the configuration map crosses: as a mapping
// the record owns, whose changes stick.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl_bind.h>

#include <map>
#include <string>

PYBIND11_MAKE_OPAQUE(std::map<std::string, std::string>)

namespace Tesmora {
namespace Python {

// The enumerations as enum.IntEnum classes, and the records and parameters as
// Python classes with the C++ member names.
void DefineRecords(pybind11::module_& module);

} // namespace Python
} // namespace Tesmora

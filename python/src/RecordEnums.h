#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace Tesmora {
namespace Python {

// An enumeration of the records as a Python enum.IntEnum class, with the
// map from numbers to members that the record properties look up.
struct EnumClass {
    pybind11::object Type;
    pybind11::dict Members;

    // The member for a known number, the plain number otherwise (an unset
    // OptionsType, a number a newer front sends).
    pybind11::object Of(int32_t value) const {
        pybind11::int_ number(value);
        PyObject* member = PyDict_GetItem(Members.ptr(), number.ptr());
        return member == nullptr ? pybind11::object(number)
                                 : pybind11::reinterpret_borrow<pybind11::object>(member);
    }

    // "DirectionType.Buy" (str() of an IntEnum member is its number), or the number.
    std::string Shown(int32_t value) const {
        PyObject* member = PyDict_GetItem(Members.ptr(), pybind11::int_(value).ptr());
        return member == nullptr ? std::to_string(value)
                                 : std::string(pybind11::str(Type.attr("__name__"))) + "." +
                                       std::string(pybind11::str(pybind11::handle(member).attr("name")));
    }
};

// The enumerations of the records, each an enum.IntEnum of the module.
struct Enums {
    EnumClass DirectionType;
    EnumClass OpenCloseType;
    EnumClass PriceCond;
    EnumClass TimeCond;
    EnumClass VolumeCond;
    EnumClass HedgeType;
    EnumClass OrderStatus;
    EnumClass ActionType;
    EnumClass OrderKind;
    EnumClass ExecResult;
    EnumClass ProductType;
    EnumClass OptionsType;
    EnumClass InstrumentStatus;
    EnumClass NotifyType;
    EnumClass NotifyResult;
};

// Defines them in the module.
Enums MakeEnums(pybind11::module_& module);

} // namespace Python
} // namespace Tesmora

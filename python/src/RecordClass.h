#pragma once

#include "RecordBindings.h" // first of the record headers: the configuration map crosses as a mapping
#include "RecordEnums.h"

#include "TradeApi/UnsetValues.h"

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tesmora {
namespace Python {
namespace Bindings {

namespace py = pybind11;
using TradeApi::UnsetDouble;
using TradeApi::UnsetInt32;
using TradeApi::UnsetInt64;

// Texts cross as str. A byte sequence that is not UTF-8 (a front's text the
// adapter could not convert) becomes U+FFFD rather than an exception in the
// middle of a callback.
inline py::str Text(const std::string& text) {
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (decoded == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::str>(decoded);
}

// Numbers that are not set (NaN, the largest or smallest double, the
// smallest integer) read as None, and None writes the value for "not set".
template <typename Value>
constexpr bool HasUnset = std::is_same<Value, double>::value || std::is_same<Value, int32_t>::value ||
                          std::is_same<Value, int64_t>::value;
inline bool IsUnset(double value) {
    return UnsetDouble(value);
}
inline bool IsUnset(int32_t value) {
    return value == UnsetInt32;
}
inline bool IsUnset(int64_t value) {
    return value == UnsetInt64;
}
inline double UnsetOf(double) {
    return TradeApi::UnsetDoubleValue;
}
inline int32_t UnsetOf(int32_t) {
    return UnsetInt32;
}
inline int64_t UnsetOf(int64_t) {
    return UnsetInt64;
}

inline py::object Item(const std::string& text) {
    return Text(text);
}
template <typename Value> py::object Item(const Value& value) {
    if constexpr (HasUnset<Value>) {
        if (IsUnset(value)) {
            return py::none();
        }
    }
    return py::cast(value);
}
template <typename Value> Value FromItem(const py::handle& item) {
    if constexpr (HasUnset<Value>) {
        if (item.is_none()) {
            return UnsetOf(Value());
        }
    }
    return item.template cast<Value>();
}

// A record's member as == and pickle take it: a mapping as a dict.
inline py::object Plain(py::object value) {
    if (py::hasattr(value, "keys") && py::hasattr(value, "items") && !py::isinstance<py::dict>(value)) {
        return py::dict(value);
    }
    return value;
}

// A member as __repr__ shows it; empty for a member that is not set.
inline std::string Shown(const std::string& text) {
    return text.empty() ? std::string() : std::string(py::repr(Text(text)));
}
inline std::string Shown(double value) {
    return UnsetDouble(value) ? std::string() : std::string(py::repr(py::float_(value)));
}
inline std::string Shown(int64_t value) {
    return value == UnsetInt64 ? std::string() : std::to_string(value);
}
inline std::string Shown(int32_t value) {
    return value == UnsetInt32 ? std::string() : std::to_string(value);
}
inline std::string Shown(bool value) {
    return value ? "True" : "False";
}
template <typename Value> std::string Shown(const std::vector<Value>& values) {
    return values.empty() ? std::string() : std::string(py::repr(py::cast(values)));
}
// Depth and other arrays: the leading levels that are set.
template <typename Value, size_t N> std::string Shown(const Value (&values)[N]) {
    std::string text;
    for (const Value& value : values) {
        const std::string item = Shown(value);
        if (item.empty()) {
            break;
        }
        text += text.empty() ? "[" : ", ";
        text += item;
    }
    return text.empty() ? text : text + "]";
}
// A nested record: shown unless nothing of it is set.
template <typename Record> std::string Shown(const Record& record) {
    const std::string text = py::repr(py::cast(record));
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "()") == 0 ? std::string() : text;
}

// One record's Python class: a property per member under the member's name,
// keyword construction, copying and a __repr__ of the members that are set
// (the Reserved ones left out).
template <typename Record> class RecordClass {
public:
    RecordClass(
        py::module_& module, const char* name, const char* doc, Record (*make)() = [] { return Record(); })
        : class_(module, name, doc), name_(name), make_(make) {}

    template <typename Value> RecordClass& Field(const char* name, Value Record::*member) {
        if constexpr (HasUnset<Value>) {
            class_.def_property(
                name, [member](const Record& record) { return Item(record.*member); },
                [member](Record& record, const py::object& value) {
                    record.*member = FromItem<Value>(value);
                });
        } else {
            class_.def_readwrite(name, member);
        }
        return Show(name, [member](const Record& record) { return Shown(record.*member); });
    }

    RecordClass& Field(const char* name, std::string Record::*member) {
        class_.def_property(
            name, [member](const Record& record) { return Text(record.*member); },
            [member](Record& record, std::string text) { record.*member = std::move(text); });
        return Show(name, [member](const Record& record) { return Shown(record.*member); });
    }

    template <typename Value, size_t N> RecordClass& Field(const char* name, Value (Record::*member)[N]) {
        class_.def_property(
            name,
            // A tuple: writing one level of a copy would be lost without a word.
            [member](const Record& record) {
                py::tuple items(N);
                for (size_t i = 0; i < N; ++i) {
                    items[i] = Item((record.*member)[i]);
                }
                return items;
            },
            [member, name](Record& record, const py::sequence& items) {
                if (items.size() != N) {
                    throw py::value_error(std::string(name) + " takes " + std::to_string(N) + " items");
                }
                for (size_t i = 0; i < N; ++i) {
                    (record.*member)[i] = FromItem<Value>(items[i]);
                }
            });
        return Show(name, [member](const Record& record) { return Shown(record.*member); });
    }

    RecordClass& EnumField(const char* name, int32_t Record::*member, const EnumClass& type) {
        class_.def_property(
            name,
            [member, type](const Record& record) {
                return record.*member == UnsetInt32 ? py::object(py::none()) : type.Of(record.*member);
            },
            [member, name](Record& record, const py::object& value) {
                if (value.is_none()) {
                    record.*member = UnsetInt32;
                    return;
                }
                // An int or a member; int() would also take "3" and 3.7.
                if (!py::isinstance<py::int_>(value)) {
                    throw py::type_error(std::string(name) +
                                         " takes a member of its enumeration or an int, not " +
                                         std::string(py::str(value.get_type().attr("__name__"))));
                }
                record.*member = value.cast<int32_t>();
            });
        return Show(name, [member, type](const Record& record) {
            return record.*member == UnsetInt32 ? std::string() : type.Shown(record.*member);
        });
    }

    // A member __repr__ must not print.
    RecordClass& SecretField(const char* name, std::string Record::*member) {
        class_.def_readwrite(name, member);
        return Show(name, [member](const Record& record) { return (record.*member).empty() ? "" : "'***'"; });
    }

    template <typename Getter, typename Setter>
    RecordClass& Property(const char* name, Getter getter, Setter setter) {
        class_.def_property(name, getter, setter);
        names_.emplace_back(name);
        return *this;
    }

    void Finish() {
        class_.def(py::init([make = make_](const py::kwargs& members) {
            // Through the Python object, so a misspelt member is an AttributeError.
            py::object record = py::cast(make(), py::return_value_policy::move);
            for (const auto& member : members) {
                py::setattr(record, member.first, member.second);
            }
            return record.cast<Record>();
        }));
        // Equal when every member is, the Reserved ones too; mutable, so unhashable.
        class_.def("__eq__", [names = names_](const py::object& self, const py::object& other) -> py::object {
            if (!py::isinstance(other, self.get_type())) {
                return py::reinterpret_borrow<py::object>(Py_NotImplemented);
            }
            for (const std::string& name : names) {
                if (!Plain(self.attr(name.c_str())).equal(Plain(other.attr(name.c_str())))) {
                    return py::bool_(false);
                }
            }
            return py::bool_(true);
        });
        class_.attr("__hash__") = py::none();
        // Pickled as its members' values, in their order.
        class_.def(py::pickle(
            [names = names_](const py::object& self) {
                py::tuple state(names.size());
                for (size_t i = 0; i < names.size(); ++i) {
                    state[i] = Plain(self.attr(names[i].c_str()));
                }
                return state;
            },
            [names = names_, make = make_](const py::tuple& state) {
                if (state.size() != names.size()) {
                    throw std::runtime_error("a pickled record of another version");
                }
                py::object record = py::cast(make(), py::return_value_policy::move);
                for (size_t i = 0; i < names.size(); ++i) {
                    py::setattr(record, names[i].c_str(), state[i]);
                }
                return record.cast<Record>();
            }));
        class_.def("__copy__", [](const Record& record) { return Record(record); });
        class_.def("__deepcopy__", [](const Record& record, const py::dict&) { return Record(record); });
        class_.def("__repr__", [name = name_, shown = shown_](const Record& record) {
            std::string text = name + "(";
            bool first = true;
            for (const auto& member : shown) {
                const std::string value = member.second(record);
                if (value.empty()) {
                    continue;
                }
                text += first ? "" : ", ";
                text += member.first;
                text += "=";
                text += value;
                first = false;
            }
            return text + ")";
        });
    }

private:
    RecordClass& Show(const char* name, std::function<std::string(const Record&)> show) {
        names_.emplace_back(name);
        if (std::strncmp(name, "Reserved", 8) != 0) {
            shown_.emplace_back(name, std::move(show));
        }
        return *this;
    }

    py::class_<Record> class_;
    std::string name_;
    Record (*make_)();
    std::vector<std::string> names_; // every member, in order
    std::vector<std::pair<std::string, std::function<std::string(const Record&)>>> shown_;
};

} // namespace Bindings
} // namespace Python
} // namespace Tesmora

/*
 * Binds a fastcall call's arguments to a function's parameter table and converts each one into its
 * typed slot of Args. bind_arguments first refuses surplus positional arguments. It then places
 * positional arguments by index and keywords by name into one slots array, and reports every
 * missing required parameter in a single error. Finally it writes defaults for absent parameters
 * and converts the present ones. Each failure sets a TypeError, or leaves the interpreter's own
 * exception, and returns false.
 */
#include "binding.hpp"

#include <string>
#include <vector>

namespace vantrel_module {

namespace {

// Drops any dotted prefix, so "numpy.ndarray" gives "ndarray"; a name with no dot is kept whole.
std::string type_name(PyObject* obj) {
    std::string_view full = Py_TYPE(obj)->tp_name;
    auto dot = full.rfind('.');
    return std::string(dot == std::string_view::npos ? full : full.substr(dot + 1));
}

// One name gives 'a', two give 'a' and 'b', and three or more give 'a', 'b', and 'c'.
std::string quoted_name_list(const std::vector<const char*>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            if (names.size() == 2) out += " and ";
            else if (i + 1 == names.size()) out += ", and ";
            else out += ", ";
        }
        out += '\'';
        out += names[i];
        out += '\'';
    }
    return out;
}

// With optional parameters the range is spelled out, e.g. 2 required of 3 and 4 given reads "f()
// takes from 2 to 3 positional arguments but 4 were given".
void raise_too_many(const FunctionSignature& sig, Py_ssize_t given) {
    std::size_t required = 0;
    for (std::size_t i = 0; i < sig.count; ++i)
        if (!sig.params[i].optional) ++required;
    std::string msg = std::string(sig.name) + "() takes ";
    if (required != sig.count)
        msg += "from " + std::to_string(required) + " to " + std::to_string(sig.count);
    else
        msg += std::to_string(sig.count);
    msg += " positional arguments but " + std::to_string(given) + (given == 1 ? " was" : " were") +
           " given";
    PyErr_SetString(PyExc_TypeError, msg.c_str());
}

void raise_missing(const FunctionSignature& sig, const std::vector<const char*>& missing) {
    std::string msg = std::string(sig.name) + "() missing " + std::to_string(missing.size()) +
                      " required positional argument" + (missing.size() == 1 ? "" : "s") + ": " +
                      quoted_name_list(missing);
    PyErr_SetString(PyExc_TypeError, msg.c_str());
}

void raise_conversion(const char* param, PyObject* obj, const char* target) {
    std::string msg = std::string("argument '") + param + "': '" + type_name(obj) +
                      "' object cannot be converted to '" + target + "'";
    PyErr_SetString(PyExc_TypeError, msg.c_str());
}

// Recognised by the type's name alone, both spellings, so numpy need not be imported here.
bool is_numpy_bool(PyObject* obj) {
    std::string_view name = Py_TYPE(obj)->tp_name;
    return name == "numpy.bool_" || name == "numpy.bool";
}

// The range of the str's characters its kind tells: a str is made in the narrowest
// kind that holds its widest character.
std::uint32_t max_char_of(PyObject* str) {
    if (PyUnicode_IS_ASCII(str)) return 0x7F;
    switch (PyUnicode_KIND(str)) {
        case PyUnicode_1BYTE_KIND: return 0xFF;
        case PyUnicode_2BYTE_KIND: return 0xFFFF;
        default: return 0x10FFFF;
    }
}

// out views the UTF-8 buffer the str keeps inside itself, so it stays valid only while obj lives.
bool convert_str(const Param& p, PyObject* obj, std::string_view& out, std::uint32_t& max_char) {
    if (!PyUnicode_Check(obj)) {
        raise_conversion(p.name, obj, "PyString");
        return false;
    }
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(obj, &size);
    if (!data) return false;  // the interpreter's UnicodeEncodeError stands
    out = std::string_view(data, static_cast<std::size_t>(size));
    max_char = max_char_of(obj);
    return true;
}

// Only Python bools and numpy bools pass; ints such as 0 or 1 are refused.
bool convert_bool(const Param& p, PyObject* obj, bool& out) {
    if (PyBool_Check(obj)) {
        out = obj == Py_True;
        return true;
    }
    if (is_numpy_bool(obj)) {
        int truth = PyObject_IsTrue(obj);
        if (truth < 0) return false;
        out = truth == 1;
        return true;
    }
    raise_conversion(p.name, obj, "PyBool");
    return false;
}

// PyFloat_AsDouble also takes objects convertible to float, and -1.0 is a real value, so only a
// set error marks failure; that error's text is reissued as a TypeError prefixed with the
// parameter name.
bool convert_float(const Param& p, PyObject* obj, double& out) {
    double value = PyFloat_AsDouble(obj);
    if (value == -1.0 && PyErr_Occurred()) {
        PyObject *type, *exc, *trace;
        PyErr_Fetch(&type, &exc, &trace);
        PyErr_NormalizeException(&type, &exc, &trace);
        // If the text cannot be had, the prefix alone remains; every fetched reference is dropped
        // before the new error is set.
        PyObject* text = exc ? PyObject_Str(exc) : nullptr;
        const char* reason = text ? PyUnicode_AsUTF8(text) : nullptr;
        std::string msg = std::string("argument '") + p.name + "': " + (reason ? reason : "");
        Py_XDECREF(text);
        Py_XDECREF(type);
        Py_XDECREF(exc);
        Py_XDECREF(trace);
        PyErr_Clear();
        PyErr_SetString(PyExc_TypeError, msg.c_str());
        return false;
    }
    out = value;
    return true;
}

// Writes only the array of the parameter's type at this index; the other arrays at that index keep
// what they held.
bool convert(const Param& p, std::size_t index, PyObject* obj, Args& out) {
    switch (p.type) {
        case ParamType::Str: return convert_str(p, obj, out.str[index], out.max_char[index]);
        case ParamType::Bool: return convert_bool(p, obj, out.flag[index]);
        case ParamType::Float: return convert_float(p, obj, out.number[index]);
    }
    return false;
}

// Places keyword arguments into `slots`; false with an exception set on failure.
bool bind_keywords(const FunctionSignature& sig, PyObject* const* args, Py_ssize_t nargs,
                   PyObject* kwnames, std::array<PyObject*, kMaxParams>& slots) {
    // In fastcall the keyword values follow the positional ones, so the k-th name's value is
    // args[nargs + k].
    Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* key = PyTuple_GET_ITEM(kwnames, k);
        const char* name = PyUnicode_AsUTF8(key);
        if (!name) return false;
        // sig.count stands for "not found" until a linear search of the table matches the name.
        std::size_t index = sig.count;
        for (std::size_t i = 0; i < sig.count; ++i) {
            if (std::string_view(name) == sig.params[i].name) {
                index = i;
                break;
            }
        }
        if (index == sig.count) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%s'", sig.name,
                         name);
            return false;
        }
        // A slot already filled by a positional argument or an earlier keyword means a duplicate.
        if (slots[index]) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", sig.name,
                         name);
            return false;
        }
        slots[index] = args[nargs + k];
    }
    return true;
}

}  // namespace

bool bind_arguments(const FunctionSignature& sig, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, Args& out) {
    // Checked before any slot is written, so positional writes stay below sig.count, which the
    // table must keep at most kMaxParams.
    if (static_cast<std::size_t>(nargs) > sig.count) {
        raise_too_many(sig, nargs);
        return false;
    }
    std::array<PyObject*, kMaxParams> slots{};
    for (Py_ssize_t i = 0; i < nargs; ++i) slots[i] = args[i];
    if (kwnames && !bind_keywords(sig, args, nargs, kwnames, slots)) return false;

    // All missing names are gathered first, so two missing give one error ending "arguments: 'a'
    // and 'b'".
    std::vector<const char*> missing;
    for (std::size_t i = 0; i < sig.count; ++i)
        if (!slots[i] && !sig.params[i].optional) missing.push_back(sig.params[i].name);
    if (!missing.empty()) {
        raise_missing(sig, missing);
        return false;
    }

    for (std::size_t i = 0; i < sig.count; ++i) {
        const Param& p = sig.params[i];
        // An absent optional parameter gets every default written, whatever its type; a null
        // default_str becomes an empty view.
        if (!slots[i]) {
            out.flag[i] = p.default_bool;
            out.number[i] = p.default_float;
            out.str[i] = p.default_str ? std::string_view(p.default_str) : std::string_view();
            out.max_char[i] = 0x7F;  // the defaults are ASCII
            continue;
        }
        // Stops at the first failing conversion; slots of out converted before it are already
        // filled.
        if (!convert(p, i, slots[i], out)) return false;
    }
    return true;
}

}  // namespace vantrel_module

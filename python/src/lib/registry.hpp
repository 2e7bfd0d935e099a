#pragma once
// Module members register themselves by name; the module's execution step adds them
// in its fixed table order, skipping names that no source file provides (the tests
// hold the list of names provided, so a provider missing from the build fails them).

#include <Python.h>

#include <string_view>

namespace quorlane::py {

struct Member {
    PyMethodDef* function = nullptr;  // a module function
    PyObject* (*type)(PyObject* module) = nullptr;  // a class: makes its type object for the module
};

// Called from static initialisers: one call per member name.
void register_member(const char* name, Member member);
const Member* find_member(std::string_view name);

struct Registrar {
    Registrar(const char* name, Member member) { register_member(name, member); }
};

}  // namespace quorlane::py

// Registers a module function whose body is `Ref body(const Arguments&)` and whose
// Signature object is `sig`. `doc` begins with the text signature and "--".
#define QUORLANE_FUNCTION(pyname, sig, body, doc)                                                    \
    static PyMethodDef quorlane_def_##pyname = {                                                     \
        #pyname, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(                         \
                     &::quorlane::py::fast_entry<sig, body>)),                                      \
        METH_FASTCALL | METH_KEYWORDS, doc};                                                         \
    static ::quorlane::py::Registrar quorlane_registrar_##pyname(#pyname, {&quorlane_def_##pyname, nullptr})

// Registers a module function without arguments, body `Ref body()`.
#define QUORLANE_FUNCTION_NOARGS(pyname, body, doc)                                                  \
    static PyMethodDef quorlane_def_##pyname = {                                                     \
        #pyname, &::quorlane::py::noargs_entry<body>, METH_NOARGS, doc};                             \
    static ::quorlane::py::Registrar quorlane_registrar_##pyname(#pyname, {&quorlane_def_##pyname, nullptr})

// Registers a class under `pyname`; `type_maker` makes its type object for a module
// (ClassType::create).
#define QUORLANE_CLASS(pyname, type_maker)                                                           \
    static ::quorlane::py::Registrar quorlane_registrar_class_##pyname(#pyname, {nullptr, type_maker})

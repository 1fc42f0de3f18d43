/*
 * Entry point of the extension module `tesmora`; DefineModule builds all of it.
 */
#include "ModuleDefinition.h"

PYBIND11_MODULE(tesmora, module) {
    Tesmora::Python::DefineModule(module);
}

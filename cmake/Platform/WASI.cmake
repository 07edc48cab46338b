# CMake 3.25 knows no WASI system; cmake/wasi.cmake puts this directory on
# CMAKE_MODULE_PATH, where CMake looks for Platform/<CMAKE_SYSTEM_NAME>.cmake.
# A WASI program is one WebAssembly module, linked statically; `WASI` tells
# the project's own files which system this is.
set(WASI 1)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)

# WebAssembly with Debian's emscripten. Its linker runs Node scripts that need
# Debian's acorn module, which Node finds only through NODE_PATH.
set(TESMORA_NODE_MODULES /usr/share/nodejs CACHE PATH "Debian's Node module folder (acorn, for emcc)")
set(ENV{NODE_PATH} "${TESMORA_NODE_MODULES}")
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${TESMORA_NODE_MODULES}")
# The library answers a failed allocation with TESMORA_ERR_NO_MEMORY by catching
# it; emscripten catches only when built with exceptions (else it aborts).
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")

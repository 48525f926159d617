# ONNX Runtime 1.22 as fetched by scripts/setup.sh: a prebuilt shared library and the C/C++ API headers.
set(TALVO_ORT_DIR "${CMAKE_SOURCE_DIR}/third_party/onnxruntime" CACHE PATH "ONNX Runtime folder")
if(WIN32)
    # Windows: onnxruntime.dll is loaded at run time by full path from the module's own folder (there
    # is no import library), so programs only see the headers; TALVO_ORT_LIBRARY is what they ship.
    set(TALVO_ORT_LIBRARY "${TALVO_ORT_DIR}/lib/win-x64/onnxruntime.dll")
    if(NOT EXISTS "${TALVO_ORT_LIBRARY}")
        message(FATAL_ERROR "ONNX Runtime for Windows not found at ${TALVO_ORT_LIBRARY}: run scripts/setup.sh first")
    endif()
    add_library(onnxruntime::onnxruntime INTERFACE IMPORTED GLOBAL)
    set_target_properties(onnxruntime::onnxruntime PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${TALVO_ORT_DIR}/include"
        INTERFACE_COMPILE_DEFINITIONS "ORT_API_MANUAL_INIT")
    return()
endif()

set(TALVO_ORT_LIBRARY "${TALVO_ORT_DIR}/lib/libonnxruntime.so.1")
if(NOT EXISTS "${TALVO_ORT_LIBRARY}")
    message(FATAL_ERROR "ONNX Runtime not found in ${TALVO_ORT_DIR}: run scripts/setup.sh first")
endif()
add_library(onnxruntime::onnxruntime SHARED IMPORTED GLOBAL)
set_target_properties(onnxruntime::onnxruntime PROPERTIES
    IMPORTED_LOCATION "${TALVO_ORT_LIBRARY}"
    IMPORTED_SONAME "libonnxruntime.so.1"
    INTERFACE_INCLUDE_DIRECTORIES "${TALVO_ORT_DIR}/include"
    # The installed headers are newer than the library: nothing past API version 22 may be called.
    INTERFACE_COMPILE_DEFINITIONS "ORT_API_MANUAL_INIT")

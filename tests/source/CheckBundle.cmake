# Checks the plug-in library of the bundle: the VST3 entry points are exported and nothing of JUCE is,
# its only search path is its own folder, and ONNX Runtime lies there.
# Usage: cmake -DNM=<nm> -DREADELF=<readelf> -DLIBRARY=<library> -P CheckBundle.cmake
execute_process(COMMAND "${NM}" -D --defined-only -C "${LIBRARY}" OUTPUT_VARIABLE table RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
foreach(entry GetPluginFactory ModuleEntry ModuleExit)
    if(NOT table MATCHES " T ${entry}\n")
        message(SEND_ERROR "entry point not exported: ${entry}")
    endif()
endforeach()
if(table MATCHES "juce::")
    message(SEND_ERROR "JUCE symbols are exported")
endif()

execute_process(COMMAND "${READELF}" -d "${LIBRARY}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
string(REGEX MATCH "(RUNPATH|RPATH)[^\n]*\\[([^]]*)\\]" match "${dynamic}")
if(NOT CMAKE_MATCH_2 STREQUAL "$ORIGIN")
    message(SEND_ERROR "search path is '${CMAKE_MATCH_2}', not $ORIGIN")
endif()

get_filename_component(folder "${LIBRARY}" DIRECTORY)
if(NOT EXISTS "${folder}/libonnxruntime.so.1")
    message(SEND_ERROR "libonnxruntime.so.1 is missing next to ${LIBRARY}")
endif()

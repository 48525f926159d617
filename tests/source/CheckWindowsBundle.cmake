# Checks the Windows plug-in library of the bundle: it exports the VST3 entry points, imports no
# compiler runtime DLL (they are linked in) and not ONNX Runtime (loaded at run time by full path),
# and ONNX Runtime lies beside it.
# Usage: cmake -DOBJDUMP=<objdump> -DLIBRARY=<library> -P CheckWindowsBundle.cmake
execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${LIBRARY}")
endif()

string(FIND "${headers}" "[Ordinal/Name Pointer] Table" at)
if(at EQUAL -1)
    message(FATAL_ERROR "no export table in ${LIBRARY}")
endif()
string(SUBSTRING "${headers}" ${at} -1 exports)
foreach(entry GetPluginFactory InitDll ExitDll)
    if(NOT exports MATCHES "\\] ${entry}\n")
        message(SEND_ERROR "entry point not exported: ${entry}")
    endif()
endforeach()
if(exports MATCHES "juce")
    message(SEND_ERROR "JUCE symbols are exported")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
foreach(import IN LISTS imports)
    string(TOLOWER "${import}" import)
    if(import MATCHES "libstdc|libgcc|libwinpthread|onnxruntime")
        message(SEND_ERROR "the library imports ${import}")
    endif()
endforeach()

get_filename_component(folder "${LIBRARY}" DIRECTORY)
if(NOT EXISTS "${folder}/onnxruntime.dll")
    message(SEND_ERROR "onnxruntime.dll is missing next to ${LIBRARY}")
endif()

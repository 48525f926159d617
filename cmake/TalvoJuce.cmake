# JUCE from the system package. Our libraries only see JUCE's headers (talvo_juce_headers); the modules'
# sources are compiled once into talvo_juce for tests and tools, and once more inside the plug-in.
find_package(JUCE CONFIG REQUIRED)

set(TALVO_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_formats juce_audio_processors juce_dsp)

# The same switches for every compilation of JUCE, so all translation units see the same classes.
set(TALVO_JUCE_CONFIG
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    # Debian's JUCE takes FLAC and Vorbis from the system; nothing here reads or writes them.
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0)

add_library(talvo_juce_headers INTERFACE)
target_include_directories(talvo_juce_headers SYSTEM INTERFACE "${JUCE_MODULES_DIR}")
target_compile_definitions(talvo_juce_headers INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<$<PLATFORM_ID:Linux>:LINUX=1>
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    ${TALVO_JUCE_CONFIG})
foreach(module IN LISTS TALVO_JUCE_MODULES)
    target_compile_definitions(talvo_juce_headers INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

# Compiled JUCE for test programs and tools: VST3 hosting on (the tests load the real plug-in) and
# modal loops permitted (the UI tests drive message loops).
add_library(talvo_juce STATIC)
foreach(module IN LISTS TALVO_JUCE_MODULES)
    target_link_libraries(talvo_juce PRIVATE juce::${module})
endforeach()
target_link_libraries(talvo_juce PUBLIC talvo_juce_headers)
# JUCE's own targets get the system image libraries through juce_add_*; a plain library must ask.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(talvo_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
target_compile_definitions(talvo_juce PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1)
set_target_properties(talvo_juce PROPERTIES EXCLUDE_FROM_ALL ON)

# JUCE 7.0.5's GIF decoder reads two bytes before its buffer when it starts a data block
# (GIFLoader::getCode, juce_GIFLoader.cpp); it decodes JUCE's built-in mouse cursors, so every UI test
# reaches it. UBSan's bounds check is off for that one module of JUCE, in the sanitizer build only.
if(TALVO_SANITIZE STREQUAL "address")
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp"
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=bounds")
endif()

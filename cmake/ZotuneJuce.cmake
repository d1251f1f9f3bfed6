# JUCE is compiled once per configuration, inside the plug-in's shared-code archive
# (cmake/ZotunePlugin.cmake), which every program of the build links. Our own static
# libraries (engine, ui) only see JUCE's headers, with exactly the configuration JUCE is
# compiled with, so that the class layouts agree wherever the libraries are linked.

set(ZOTUNE_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_audio_basics juce_audio_devices
    juce_audio_formats juce_audio_processors juce_audio_utils juce_graphics
    juce_gui_basics juce_gui_extra juce_dsp)

add_library(zotune_juce_config INTERFACE)
target_compile_definitions(zotune_juce_config INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_PLUGINHOST_VST3=1)
target_link_libraries(zotune_juce_config INTERFACE
    juce::juce_recommended_config_flags)

# Headers only: include path and the definitions JUCE's own targets would add.
add_library(zotune_juce_headers INTERFACE)
target_include_directories(zotune_juce_headers SYSTEM INTERFACE
    $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(zotune_juce_headers INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)
foreach(module IN LISTS ZOTUNE_JUCE_MODULES)
    target_compile_definitions(zotune_juce_headers INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_link_libraries(zotune_juce_headers INTERFACE zotune_juce_config)

# Most of the time a compile of ours takes goes into parsing JUCE's module headers, which
# every source includes: each target parses them once, into a precompiled header, before
# its sources (and after it, anything the target names, such as the test framework).
set(ZOTUNE_JUCE_PRECOMPILED_HEADERS
    <juce_audio_utils/juce_audio_utils.h>
    <juce_gui_extra/juce_gui_extra.h>)

function(zotune_precompile_headers target)
    target_precompile_headers(${target} PRIVATE ${ZOTUNE_JUCE_PRECOMPILED_HEADERS} ${ARGN})
endfunction()

function(zotune_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

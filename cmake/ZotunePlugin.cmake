# The plug-in a host loads (VST3) and the standalone program, for Linux x86_64.
# AAX and the Windows and macOS builds need their SDKs and platforms and are not built here.
#
# The plug-in's shared-code target compiles JUCE itself, with the same configuration
# (zotune_juce_config) the engine and UI libraries were compiled against.

juce_add_plugin(Zotune
    PRODUCT_NAME "Zotune"
    COMPANY_NAME "Kobaltone"
    VERSION 3.1.1
    BUNDLE_ID com.kobaltone.zotune
    PLUGIN_MANUFACTURER_CODE Kblt
    PLUGIN_CODE Zotn
    FORMATS VST3 Standalone
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Instrument Generator
    COPY_PLUGIN_AFTER_BUILD FALSE)

set(zotune_plugin_links zotune_engine)
if(TARGET zotune_ui)
    list(PREPEND zotune_plugin_links zotune_ui)
endif()

target_link_libraries(Zotune
    PRIVATE
        ${zotune_plugin_links}
        zotune_juce_config
    PUBLIC
        juce::juce_recommended_config_flags)

foreach(module IN LISTS ZOTUNE_JUCE_MODULES)
    target_link_libraries(Zotune PRIVATE juce::${module})
endforeach()

# The standalone program is ours, not the framework's standard shell: our application
# object and window around the device holder.
if(TARGET Zotune_Standalone)
    target_compile_definitions(Zotune_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
    target_sources(Zotune_Standalone PRIVATE ${CMAKE_SOURCE_DIR}/standalone/KTStandaloneApp.cpp)
    target_link_libraries(Zotune_Standalone PRIVATE zotune_standalone)
endif()

# The compiled JUCE lives in the shared-code archive, which the linker reads before the
# engine and UI archives that use it: name the archive once more after them, followed by
# the system libraries the JUCE modules need (flags, which the link line keeps as given).
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZOTUNE_PLUGIN_SYSTEM_LIBS REQUIRED alsa freetype2 libpng libjpeg)
set(zotune_compiled_juce "$<TARGET_FILE:Zotune>" ${ZOTUNE_PLUGIN_SYSTEM_LIBS_LDFLAGS} ${CMAKE_DL_LIBS} -lpthread -lrt)
target_link_libraries(Zotune INTERFACE ${zotune_compiled_juce})

# The other programs of the build (tests, benchmarks, the contact sheet) link the same
# archive, after their own libraries: no JUCE module is compiled twice in one
# configuration, and the tests run the framework code the plug-in ships. The modules'
# own link needs (zlib, atomics) come with them, since nothing links the modules here.
add_library(zotune_juce INTERFACE)
target_link_libraries(zotune_juce INTERFACE zotune_juce_headers ${zotune_compiled_juce} z juce::juce_atomic_wrapper)
add_dependencies(zotune_juce Zotune)

# A host process may hold other copies of JUCE (its own, other plug-ins): the bundle
# exports only its entry points, never the code of the libraries inside it.
if(TARGET Zotune_VST3)
    target_link_options(Zotune_VST3 PRIVATE "LINKER:--exclude-libs,ALL")
endif()

# `cmake --install`: the standalone program into <prefix>/bin, the VST3 bundle into the installing
# user's ~/.vst3, where Linux hosts look, and the factory content into that user's data folders.
# The home is read when the install runs, not when the build is configured; file (INSTALL)
# puts DESTDIR in front of it as in front of the prefix.

install (TARGETS Driftwave_Standalone RUNTIME DESTINATION bin)

install (CODE "set (driftwave_vst3_bundle \"$<GENEX_EVAL:$<TARGET_PROPERTY:Driftwave_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>\")
set (driftwave_install_content \"$<TARGET_FILE:DriftwaveInstallContent>\")")

install (CODE [[
    if (NOT DEFINED ENV{HOME} OR "$ENV{HOME}" STREQUAL "")
        message (FATAL_ERROR "HOME is not set: no ~/.vst3 to install the plug-in into")
    endif()

    file (INSTALL "${driftwave_vst3_bundle}" DESTINATION "$ENV{HOME}/.vst3" USE_SOURCE_PERMISSIONS)

    # A staged install (DESTDIR) is packaged for others: the content is left to their first start.
    if ("$ENV{DESTDIR}" STREQUAL "")
        message (STATUS "Installing: the factory content into the user's data folders")
        execute_process (COMMAND "${driftwave_install_content}" RESULT_VARIABLE driftwave_content_result)

        if (NOT driftwave_content_result EQUAL 0)
            message (FATAL_ERROR "The factory content could not be installed (${driftwave_content_result})")
        endif()
    endif()
]])

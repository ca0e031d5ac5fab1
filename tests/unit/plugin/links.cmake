# The plug-in's spine against a test host built from host/: the entry compiled in (it is the
# module's own file), tactline_core, the host's suites, its dialog toolkit, its project and its
# sound. The built module is the resource file the entry loads its bitmaps from; the test
# plug-ins give files without those resources.
include(${PROJECT_SOURCE_DIR}/tests/plugins/plugins.cmake)
target_sources(plugin_tests PRIVATE ${PROJECT_SOURCE_DIR}/plugin/session/entry.cpp)
target_link_libraries(plugin_tests PRIVATE tactline_core host_aegp host_adm host_project host_audio
                                           PkgConfig::SNDFILE)
add_dependencies(plugin_tests tactline_module test_plugins)
target_compile_definitions(plugin_tests PRIVATE
  TACTLINE_MODULE_PATH="$<TARGET_FILE:tactline_module>"
  TACTLINE_TEST_PLUGIN_DIR="${TACTLINE_TEST_PLUGIN_DIR}")

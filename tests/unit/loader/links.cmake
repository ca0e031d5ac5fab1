include(${PROJECT_SOURCE_DIR}/tests/plugins/plugins.cmake)
target_link_libraries(loader_tests PRIVATE host_loader)
add_dependencies(loader_tests test_plugins)
target_compile_definitions(loader_tests PRIVATE TACTLINE_TEST_PLUGIN_DIR="${TACTLINE_TEST_PLUGIN_DIR}")

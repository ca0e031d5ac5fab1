target_link_libraries(winlite_tests PRIVATE winlite)

# Resources: the small library winres_fixture carries a .winres section built by winres_attach
# from tests/fixtures/winlite/fixture.winres; make_fixtures writes the files the manifest names.
set(winres_fixture_dir "${CMAKE_CURRENT_BINARY_DIR}/winres_fixture")
set(winres_fixture_files glyph4.bmp photo24.bmp short.bmp pipl.bin en.txt de.txt fr.txt)
list(TRANSFORM winres_fixture_files PREPEND "${winres_fixture_dir}/")
add_executable(winres_fixture_data ${PROJECT_SOURCE_DIR}/tests/fixtures/winlite/make_fixtures.cpp)
add_custom_command(
  OUTPUT ${winres_fixture_files}
  COMMAND winres_fixture_data "${winres_fixture_dir}"
  DEPENDS winres_fixture_data
  COMMENT "Writing the resource files of winres_fixture"
  VERBATIM)
configure_file(${PROJECT_SOURCE_DIR}/tests/fixtures/winlite/fixture.winres
               ${winres_fixture_dir}/fixture.winres COPYONLY)
add_library(winres_fixture MODULE ${PROJECT_SOURCE_DIR}/tests/fixtures/winlite/fixture_module.cpp)
winres_attach(winres_fixture ${winres_fixture_dir}/fixture.winres DEPENDS ${winres_fixture_files})
add_dependencies(winlite_tests winres_fixture)
target_compile_definitions(winlite_tests PRIVATE
  WINRES_FIXTURE_MODULE="$<TARGET_FILE:winres_fixture>"
  WINRES_FIXTURE_DIR="${winres_fixture_dir}"
  WINRES_TOOL="$<TARGET_FILE:winres>"
  WINLITE_LIBRARY="$<TARGET_FILE:winlite>")

# The PNG tests read snapshots back with libpng.
target_link_libraries(winlite_tests PRIVATE PkgConfig::PNG)

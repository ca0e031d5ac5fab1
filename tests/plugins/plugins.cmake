# The test plug-ins, built for the loader's unit tests and the script tests (both include this
# file; it defines the targets once).
#
#   tests/plugins/hello/hello.aex      a working general plug-in (hello/hello.cpp), entry "HelloMain"
#   tests/plugins/broken/*.aex         files the loader must skip (all built from broken/broken.cpp), one per problem:
#     nopipl.aex      no resources at all
#     wrongkind.aex   a property list of kind "eFKT" (an effect, not a general plug-in)
#     badlayout.aex   a property list cut short in its last property
#     noentry.aex     a good property list naming an entry the file does not export
#   tests/plugins/dialogs/dialogs.aex  a plug-in with a dialog of every item kind (dialogs/dialogs.cpp),
#                                      entry "DialogsMain", for the dialog commands' script tests
#   tests/plugins/resizable/resizable.aex  a resizable dialog that reports its bounds (resizable/resizable.cpp),
#                                      entry "ResizableMain", for the live tests
#
# TACTLINE_TEST_PLUGIN_DIR is the folder that holds hello/, broken/ and dialogs/.
if(TARGET hello_plugin)
  return()
endif()

set(TACTLINE_TEST_PLUGIN_DIR "${PROJECT_BINARY_DIR}/tests/plugins")
set(plugin_work_dir "${PROJECT_BINARY_DIR}/tests/plugins-work")
file(MAKE_DIRECTORY "${plugin_work_dir}")

add_executable(make_pipl ${PROJECT_SOURCE_DIR}/tests/plugins/make_pipl.cpp)
target_link_libraries(make_pipl PRIVATE host_loader)

# test_plugin(TARGET NAME FOLDER SOURCE [PIPL make_pipl-arguments...])
function(test_plugin target name folder source)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "PIPL")
  add_library(${target} MODULE ${PROJECT_SOURCE_DIR}/tests/plugins/${source})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".aex" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY "${TACTLINE_TEST_PLUGIN_DIR}/${folder}")
  if(arg_PIPL)
    set(pipl "${plugin_work_dir}/${name}.pipl")
    add_custom_command(
      OUTPUT "${pipl}"
      COMMAND make_pipl "${pipl}" ${arg_PIPL}
      DEPENDS make_pipl
      COMMENT "Writing the property list of ${name}.aex"
      VERBATIM)
    set(manifest "${plugin_work_dir}/${name}.winres")
    file(CONFIGURE OUTPUT "${manifest}" CONTENT "PIPL 16000 ${name}.pipl 1033\n")
    winres_attach(${target} "${manifest}" DEPENDS "${pipl}")
  endif()
endfunction()

test_plugin(hello_plugin hello hello hello/hello.cpp PIPL HelloMain)
test_plugin(nopipl_plugin nopipl broken broken/broken.cpp)
test_plugin(wrongkind_plugin wrongkind broken broken/broken.cpp PIPL BrokenMain --kind eFKT)
test_plugin(badlayout_plugin badlayout broken broken/broken.cpp PIPL BrokenMain --cut 4)
test_plugin(noentry_plugin noentry broken broken/broken.cpp PIPL MissingMain)
test_plugin(dialogs_plugin dialogs dialogs dialogs/dialogs.cpp PIPL DialogsMain)
target_link_libraries(dialogs_plugin PRIVATE winlite)
test_plugin(resizable_plugin resizable resizable resizable/resizable.cpp PIPL ResizableMain)

add_custom_target(test_plugins DEPENDS hello_plugin nopipl_plugin wrongkind_plugin badlayout_plugin
                                       noentry_plugin dialogs_plugin resizable_plugin)

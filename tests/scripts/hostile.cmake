# Hostile and clumsy input: projects, sound files and scripts that try to break the host or the
# plug-in, host calls that fail, files the host must not overwrite. Included by CMakeLists.txt.
set(hostile_dir ${PROJECT_SOURCE_DIR}/tests/fixtures/hostile)
foreach(fixture huge-layer-project.json shared-nesting-project.json)
  configure_file(${hostile_dir}/${fixture} ${work_dir}/${fixture} COPYONLY)
endforeach()

# One over-run report, after which nothing goes on with unscaled times.
script_test(tactline_over_run 0 ${tactline} --project huge-layer-project.json
            ${script_dir}/tactline-over-run.script
            OUTPUT "-> 0\ninfo \"Fatal Internal Error: Base conversion over-run.\"\n$")

# Files the host writes: through a symbolic link to its target, never over a read-only file or
# anything that is not a regular file, and never by reading a FIFO as a project.
add_test(NAME script_hostile_files_make COMMAND ${CMAKE_COMMAND} -DSTEP=make -P ${script_dir}/hostile_files.cmake
         WORKING_DIRECTORY ${work_dir})
script_test(write_through_link 0 --project beat-project.json
            -e "render-sound \"beat.wav\" 0 0.1 1 hostile-link.wav")
script_test(write_read_only 2 -e "save hostile-locked.json"
            OUTPUT "-e 1:1:1: save: cannot save 'hostile-locked.json': it is read-only")
script_test(write_fifo_save 2 -e "save hostile-fifo"
            OUTPUT "cannot save 'hostile-fifo': it is not a regular file")
script_test(project_fifo 2 --project hostile-fifo
            OUTPUT "hostile-fifo': not a regular file")
# Scripts and plug-in files are read as projects are: a FIFO, a device or a folder is refused at
# once instead of waited on or read without end.
script_test(script_fifo 2 hostile-fifo
            OUTPUT "cannot read the script: 'hostile-fifo': not a regular file but a FIFO, not a script file")
script_test(script_device 2 /dev/zero
            OUTPUT "cannot read the script: '/dev/zero': not a regular file but a device, not a script file")
script_test(script_folder 2 .
            OUTPUT "cannot read the script: '.': is a folder, not a script file")
script_test(plugin_fifo 0 --plugins hostile-plugins -e "expect-transcript \"plugin-skipped\""
            OUTPUT "skipping plug-in 'hostile-plugins/fifo.aex': not a regular file but a FIFO")
add_test(NAME script_hostile_files_check COMMAND ${CMAKE_COMMAND} -DSTEP=check -P ${script_dir}/hostile_files.cmake
         WORKING_DIRECTORY ${work_dir})
set_tests_properties(script_hostile_files_make PROPERTIES FIXTURES_SETUP hostile_files)
set_tests_properties(script_write_through_link script_write_read_only script_write_fifo_save script_project_fifo
                     script_script_fifo script_script_device script_script_folder script_plugin_fifo PROPERTIES FIXTURES_REQUIRED hostile_files FIXTURES_SETUP hostile_files_written)
set_tests_properties(script_hostile_files_check PROPERTIES FIXTURES_REQUIRED hostile_files_written)
set_tests_properties(script_project_fifo script_script_fifo script_script_device script_plugin_fifo
                     PROPERTIES TIMEOUT 20)

# Thirty compositions, each holding the one below twice: rendered at once, not as 2^30 clips.
script_test(shared_nesting 0 --project shared-nesting-project.json
            -e "render-sound \"Level 29\" 0 0.5 2 shared-nesting.wav")
# Byte counts that would wrap are refused.
script_test(memory_limit_wraps 2 --memory-limit 9999999999999G
            OUTPUT "--memory-limit must be a byte count")

# Script values that cannot be set are refused with FILE:LINE, not ignored or clamped.
dialog_error(popup_negative_number "set \"Sample\" 7 \"#-1\"" "set: item 7 \\(ADM Scrolling Popup List Type\\)[^\n]*: \"#-1\" is no entry number")
dialog_error(popup_number_past_32_bits "set \"Sample\" 7 \"#4294967296\"" "set: item 7 \\(ADM Scrolling Popup List Type\\)[^\n]*: \"#4294967296\" is no entry number")
dialog_error(slider_out_of_range "set \"Sample\" 8 101" "set: item 8 \\(ADM Slider Type\\) of \"Sample\" takes a value from 0 to 100, not 101")
dialog_error(spin_out_of_range "set \"Sample\" 5 -1e12" "set: item 5 \\(ADM Spin Edit Type\\) of \"Sample\" takes a value from")

# Standard output that cannot be written fails the run instead of losing the transcript, a "-"
# output or a listing without a word.
script_test(output_full_transcript 2 ${hello} ${script_dir}/hello.script STDOUT /dev/full
            OUTPUT "tactline-host: cannot write to standard output: No space left on device")
script_test(output_full_dump 2 ${dialogs} --transcript output-full-transcript.txt -e "menu \"Sample Dialog\""
            -e "dump-items \"Sample\" -" STDOUT /dev/full
            OUTPUT "-e 2:1:1: dump-items: cannot write to standard output: No space left on device")
script_test(output_full_listing 2 --list-failure-names STDOUT /dev/full
            OUTPUT "cannot write to standard output: No space left on device")

# The failure-injection sweep over a session from loading to writing keyframes, under the asan
# preset, split into four tests that run side by side.
if(TACTLINE_SANITIZE STREQUAL "address" OR TACTLINE_FAILURE_SWEEP)
  foreach(part RANGE 3)
    add_test(NAME script_failure_sweep_${part}
             COMMAND ${CMAKE_COMMAND} -DHOST=$<TARGET_FILE:tactline-host> -DPLUGINS=${PROJECT_BINARY_DIR}/plugins
                     -DPROJECT=beat-project.json -DSCRIPT=${script_dir}/failure-sweep.script
                     -DPART=${part} -DPARTS=4 -P ${script_dir}/failure_sweep.cmake
             WORKING_DIRECTORY ${work_dir})
    set_tests_properties(script_failure_sweep_${part} PROPERTIES TIMEOUT 1200)
  endforeach()
endif()

# Hostile and clumsy input: projects, sound files and scripts that try to break the host or the
# plug-in, host calls that fail, files the host must not overwrite. Included by CMakeLists.txt.
set(hostile_dir ${PROJECT_SOURCE_DIR}/tests/fixtures/hostile)
foreach(fixture huge-layer-project.json)
  configure_file(${hostile_dir}/${fixture} ${work_dir}/${fixture} COPYONLY)
endforeach()

# One over-run report, after which nothing goes on with unscaled times.
script_test(tactline_over_run 0 ${tactline} --project huge-layer-project.json
            ${script_dir}/tactline-over-run.script
            OUTPUT "-> 0\ninfo \"Fatal Internal Error: Base conversion over-run.\"\n$")

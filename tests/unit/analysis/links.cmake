# The plug-in's analysis core, run against the host's own suites.
target_link_libraries(analysis_tests PRIVATE tactline_core host_aegp)

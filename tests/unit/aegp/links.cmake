target_link_libraries(aegp_tests PRIVATE host_aegp PkgConfig::SNDFILE)

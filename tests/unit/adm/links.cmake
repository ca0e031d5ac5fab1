# The toolkit's tests drive it through its suites and host/adm/drive.h; the picture test reads the
# stored PNG back with libpng.
target_link_libraries(adm_tests PRIVATE host_adm winlite PkgConfig::PNG)

target_link_libraries(audio_tests PRIVATE host_audio PkgConfig::SNDFILE)

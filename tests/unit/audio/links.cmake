target_link_libraries(audio_tests PRIVATE host_audio PkgConfig::SNDFILE)

# The sound of the beats tool as WAV and, made from it with the ffmpeg command, as AAC in .m4a and
# .mp4 and as the sound track of a video file (.mov), with broken copies: the first 40000 bytes of
# an .m4a whose index (the moov box) was at its end and of an .mp4 whose index comes first (cut
# about half way through its sound), and that .mp4 whole with a kilobyte of its sound zeroed.
find_program(FFMPEG_COMMAND ffmpeg REQUIRED)
set(ffmpeg_fixtures ${CMAKE_CURRENT_BINARY_DIR}/ffmpeg-fixtures)
set(ffmpeg_run ${FFMPEG_COMMAND} -nostdin -loglevel error -y)
add_custom_command(
  OUTPUT ${ffmpeg_fixtures}/beat.wav ${ffmpeg_fixtures}/beat.m4a ${ffmpeg_fixtures}/beat.mp4
         ${ffmpeg_fixtures}/beat-video.mov ${ffmpeg_fixtures}/cut.m4a ${ffmpeg_fixtures}/cut-faststart.mp4
         ${ffmpeg_fixtures}/damaged.mp4
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ffmpeg_fixtures}
  COMMAND beats ${ffmpeg_fixtures}/beat.wav --seconds 3 --bpm 120
  COMMAND ${ffmpeg_run} -i ${ffmpeg_fixtures}/beat.wav -c:a aac -b:a 256k ${ffmpeg_fixtures}/beat.m4a
  COMMAND ${ffmpeg_run} -i ${ffmpeg_fixtures}/beat.wav -c:a aac -b:a 256k ${ffmpeg_fixtures}/beat.mp4
  COMMAND ${ffmpeg_run} -f lavfi -i color=c=gray:s=64x48:r=30:d=3 -i ${ffmpeg_fixtures}/beat.wav
          -c:v mpeg4 -c:a aac -b:a 256k ${ffmpeg_fixtures}/beat-video.mov
  COMMAND ${ffmpeg_run} -i ${ffmpeg_fixtures}/beat.wav -c:a aac -b:a 256k -movflags +faststart
          ${ffmpeg_fixtures}/faststart.mp4
  COMMAND dd if=${ffmpeg_fixtures}/beat.m4a of=${ffmpeg_fixtures}/cut.m4a bs=40000 count=1 status=none
  COMMAND dd if=${ffmpeg_fixtures}/faststart.mp4 of=${ffmpeg_fixtures}/cut-faststart.mp4 bs=40000 count=1
          status=none
  COMMAND ${CMAKE_COMMAND} -E copy ${ffmpeg_fixtures}/faststart.mp4 ${ffmpeg_fixtures}/damaged.mp4
  COMMAND dd if=/dev/zero of=${ffmpeg_fixtures}/damaged.mp4 bs=1024 seek=39 count=1 conv=notrunc status=none
  DEPENDS beats VERBATIM)
add_custom_target(ffmpeg_fixtures ALL DEPENDS ${ffmpeg_fixtures}/beat.m4a)
add_dependencies(audio_tests ffmpeg_fixtures)
target_compile_definitions(audio_tests PRIVATE TACTLINE_FFMPEG_FIXTURES="${ffmpeg_fixtures}")

# The beat for 30 seconds as AAC in .m4a: longer than a file kept decoded, so that renderings read
# it span by span through FFmpeg; and a copy with a kilobyte of its sound zeroed 200 KB in.
add_custom_command(
  OUTPUT ${ffmpeg_fixtures}/long.m4a ${ffmpeg_fixtures}/long-damaged.m4a
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ffmpeg_fixtures}
  COMMAND beats ${ffmpeg_fixtures}/long.wav --seconds 30 --bpm 120
  COMMAND ${ffmpeg_run} -i ${ffmpeg_fixtures}/long.wav -c:a aac -b:a 128k ${ffmpeg_fixtures}/long.m4a
  COMMAND ${CMAKE_COMMAND} -E copy ${ffmpeg_fixtures}/long.m4a ${ffmpeg_fixtures}/long-damaged.m4a
  COMMAND dd if=/dev/zero of=${ffmpeg_fixtures}/long-damaged.m4a bs=1024 seek=200 count=1 conv=notrunc
          status=none
  DEPENDS beats VERBATIM)
add_custom_target(ffmpeg_long_fixture ALL DEPENDS ${ffmpeg_fixtures}/long.m4a)
add_dependencies(audio_tests ffmpeg_long_fixture)

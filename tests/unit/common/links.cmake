# The target-neutral library alone: no winlite, so that its transcript is the only one here.
target_link_libraries(common_tests PRIVATE tactline_common)

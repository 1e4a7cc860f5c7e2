# The reader's own sources (no Qt), and libsmf to compare against.
target_sources(${name} PRIVATE
  ${PROJECT_SOURCE_DIR}/src/music/midi/StandardMidiFile.cpp
  ${PROJECT_SOURCE_DIR}/src/music/midi/NotePairing.cpp)
if(NOT TARGET PkgConfig::SMF)
  pkg_check_modules(SMF REQUIRED IMPORTED_TARGET GLOBAL smf)
endif()
target_link_libraries(${name} PRIVATE PkgConfig::SMF)

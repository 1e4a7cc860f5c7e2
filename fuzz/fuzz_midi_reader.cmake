# The reader's own sources; nothing else of the application.
target_sources(${name} PRIVATE
  ${PROJECT_SOURCE_DIR}/src/music/midi/StandardMidiFile.cpp
  ${PROJECT_SOURCE_DIR}/src/music/midi/NotePairing.cpp)

target_link_libraries(${name} PRIVATE clavern_practice)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)

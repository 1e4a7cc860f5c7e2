target_link_libraries(${name} PRIVATE clavern_practice Qt6::Test)
target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(${name} PRIVATE CLAVERN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

find_package(Qt6 REQUIRED COMPONENTS Gui Quick)
target_link_libraries(${name} PRIVATE Qt6::Gui Qt6::Quick)
target_compile_definitions(${name} PRIVATE CLAVERN_APP="$<TARGET_FILE:clavern>")
add_dependencies(${name} clavern)

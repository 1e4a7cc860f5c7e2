target_link_libraries(${name} PRIVATE clavern_practice)

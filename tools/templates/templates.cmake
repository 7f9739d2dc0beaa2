# gx42_templates(TARGET NAMESPACE FOLDER): builds the mustache templates of FOLDER (*.mustache)
# into TARGET, as NAMESPACE::TemplateSources() (see render.h), and links mstch.
find_package(mstch REQUIRED)
set(gx42_embed_script ${CMAKE_CURRENT_LIST_DIR}/embed.cmake)
set(gx42_templates_include ${CMAKE_CURRENT_LIST_DIR})
function(gx42_templates target namespace folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.mustache)
  list(JOIN sources "|" list)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}-templates.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNAMESPACE=${namespace} "-DFILES=${list}" -P ${gx42_embed_script}
    DEPENDS ${sources} ${gx42_embed_script} VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${gx42_templates_include})
  target_link_libraries(${target} PRIVATE mstch::mstch)
endfunction()

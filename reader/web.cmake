# The browser's reader (scripts/web.sh reader): tavro.js and tavro.wasm, with
# the page that starts them (reader/web/index.html) beside them in read/, as
# `tavro-tool publish --reader` copies them into a site.
# ASYNCIFY sets the program's stack aside while the browser runs between two
# frames, so every nested viewer level keeps its loop as on the desktop.
add_executable(tavro-web web_main.cpp replay.cpp replay_web.cpp)
target_link_libraries(tavro-web PRIVATE tavro_reader_core tavro_platform_web tavro_warnings)
set(web_folder ${CMAKE_BINARY_DIR}/read)
set_target_properties(tavro-web PROPERTIES OUTPUT_NAME tavro RUNTIME_OUTPUT_DIRECTORY ${web_folder})
# SDL's audio calls its callback with dynCall and resumes the page's audio on
# the first key or click with autoResumeAudioContext: the runtime's own
# functions, linked only when asked for (named in a file, as their names'
# dollar signs would not pass the shell).
target_link_options(tavro-web PRIVATE -sASYNCIFY -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
                    "-sEXPORTED_RUNTIME_METHODS=['FS']"
                    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_SOURCE_DIR}/web/runtime_functions.json"
                    -sINITIAL_MEMORY=33554432 --closure=0)
add_custom_command(OUTPUT ${web_folder}/index.html
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/web/index.html ${web_folder}/index.html
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/index.html)
add_custom_target(tavro-web-page ALL DEPENDS ${web_folder}/index.html)
set_property(TARGET tavro-web APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/runtime_functions.json)

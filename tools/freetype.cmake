# FreeType renders the glyphs of `tavro-tool fontstrip`.
find_package(Freetype REQUIRED)
target_link_libraries(tavro-tool PRIVATE Freetype::Freetype)

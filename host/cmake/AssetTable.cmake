# kelvoria_asset_table(<target> <dir>): a static library holding every file under
# <dir>, Brotli-compressed, as kelvoria::embedded_assets(). Re-generated when a file
# is added, removed or changed.
function(kelvoria_asset_table target dir)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  file(MAKE_DIRECTORY "${out}")
  set(files "")
  if(IS_DIRECTORY "${dir}")
    file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${dir}/*")
  else()
    message(WARNING "${dir} does not exist (build the client first); ${target} will be empty")
    # Notice the directory once it appears.
    file(GLOB files CONFIGURE_DEPENDS "${dir}")
  endif()
  add_custom_command(
    OUTPUT "${out}/assets_index.cpp" "${out}/assets_blob.S" "${out}/assets_blob.bin"
    COMMAND kelvoria-assetgen --dist "${dir}" --out "${out}" --quality "${KELVORIA_ASSET_QUALITY}"
            --symbol "${target}_blob"
    DEPENDS kelvoria-assetgen ${files}
    COMMENT "Compressing ${dir} into ${target}"
    VERBATIM)
  # The assembler cannot see what .incbin pulls in.
  set_source_files_properties("${out}/assets_blob.S" PROPERTIES OBJECT_DEPENDS "${out}/assets_blob.bin")
  add_library(${target} STATIC "${out}/assets_index.cpp" "${out}/assets_blob.S")
  target_link_libraries(${target} PUBLIC kelvoria_core)
endfunction()

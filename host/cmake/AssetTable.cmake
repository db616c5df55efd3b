# kelvoria_asset_table(<target> <dir>): a static library holding every file under
# <dir>, Brotli-compressed, as kelvoria::host::embedded_assets(). Re-generated when a file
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
  # A removed file changes no remaining input, so the list itself is an input too
  # (rewritten only when it changes, to keep its time stamp otherwise).
  string(REPLACE ";" "\n" listing "${files}")
  set(listing_file "${out}/inputs.txt")
  set(previous "")
  if(EXISTS "${listing_file}")
    file(READ "${listing_file}" previous)
  endif()
  if(NOT previous STREQUAL listing)
    file(WRITE "${listing_file}" "${listing}")
  endif()
  add_custom_command(
    OUTPUT "${out}/assets_index.cpp" "${out}/assets_blob.S" "${out}/assets_blob.bin"
    COMMAND kelvoria-assetgen --dist "${dir}" --out "${out}" --quality "${KELVORIA_ASSET_QUALITY}"
            --symbol "${target}_blob"
    DEPENDS kelvoria-assetgen "${listing_file}" ${files}
    COMMENT "Compressing ${dir} into ${target}"
    VERBATIM)
  # The assembler cannot see what .incbin pulls in.
  set_source_files_properties("${out}/assets_blob.S" PROPERTIES OBJECT_DEPENDS "${out}/assets_blob.bin")
  add_library(${target} STATIC "${out}/assets_index.cpp" "${out}/assets_blob.S")
  target_link_libraries(${target} PUBLIC kelvoria_core)
endfunction()

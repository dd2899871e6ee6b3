# cover_embed(<target> <symbol> <file>): compiles <file>'s bytes into <target>
# as `const unsigned char <symbol>[]` and `const std::size_t <symbol>_size`.
function(cover_embed target symbol file)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND embed ${file} ${out} ${symbol}
    DEPENDS embed ${file}
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# Sources of the LZH codec, added to the squeezer library.
set(SQZ_LZH_SOURCES
  lzh/lzh_tables.cpp
  lzh/lzh_model.cpp
  lzh/lzh_decode.cpp
  lzh/lzh_match_trees.cpp
  lzh/lzh_encode.cpp
)

# The coder's hot loops (the match-tree walk, the model update, the decoder's
# items) gain from -O3 (measured with bench/sqz_bench); not in the size-built
# stub, nor in debug builds.
if(NOT SQZ_STUB_BUILD)
  set_source_files_properties(lzh/lzh_decode.cpp lzh/lzh_match_trees.cpp lzh/lzh_encode.cpp
    PROPERTIES COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O3>")
endif()

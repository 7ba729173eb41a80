# Sources of the LH5 codec, added to the squeezer library.
set(SQZ_LH5_SOURCES
  lh5/lh5_tables.cpp
  lh5/lh5_decode.cpp
  lh5/lh5_match_finder.cpp
  lh5/lh5_huffman.cpp
  lh5/lh5_encode.cpp
)

# The codec's two hot loops gain a few per cent from -O3 (measured with
# bench/sqz_bench); not in the size-built stub, nor in debug builds.
if(NOT SQZ_STUB_BUILD)
  set_source_files_properties(lh5/lh5_encode.cpp lh5/lh5_decode.cpp
    PROPERTIES COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O3>")
endif()

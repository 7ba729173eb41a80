# Sources of the LH5 codec, added to the squeezer library.
set(SQZ_LH5_SOURCES
  lh5/lh5_tables.cpp
  lh5/lh5_decode.cpp
  lh5/lh5_match_finder.cpp
  lh5/lh5_huffman.cpp
  lh5/lh5_encode.cpp
)

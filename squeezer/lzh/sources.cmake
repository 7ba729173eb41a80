# Sources of the LZH codec, added to the squeezer library.
set(SQZ_LZH_SOURCES
  lzh/lzh_tables.cpp
  lzh/lzh_model.cpp
  lzh/lzh_decode.cpp
  lzh/lzh_match_trees.cpp
  lzh/lzh_encode.cpp
)

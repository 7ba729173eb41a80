# Sources of the LZH codec, added to the squeezer library.
set(SQZ_LZH_SOURCES lzh/pending.cpp)
